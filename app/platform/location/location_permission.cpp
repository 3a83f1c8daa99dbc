#include "platform/location/location_permission.h"

#include "platform/location/position_source.h"

namespace velk {

QCoro::Task<LocationPermissionState> QtLocationPermission::current()
{
    // Qt asks no permission on the desktop: a default source means the position may be read.
    QtPositionSource source;
    QCoro::Task<bool> enabled = source.serviceEnabled();
    const bool available = co_await enabled;
    co_return available ? LocationPermissionState::whileInUse : LocationPermissionState::denied;
}

} // namespace velk
