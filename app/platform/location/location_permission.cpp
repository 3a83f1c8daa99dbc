#include "platform/location/location_permission.h"

#include "platform/location/position_source.h"

namespace velk {

QCoro::Task<LocationPermissionState> QtLocationPermission::current()
{
    // Qt asks no permission on the desktop: a default source means the position may be read.
    const bool available = co_await QtPositionSource().serviceEnabled();
    co_return available ? LocationPermissionState::whileInUse : LocationPermissionState::denied;
}

} // namespace velk
