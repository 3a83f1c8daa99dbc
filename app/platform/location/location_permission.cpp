#include "platform/location/location_permission.h"

#include <QGeoPositionInfoSource>

#include <memory>

namespace velk {

QCoro::Task<LocationPermissionState> QtLocationPermission::current()
{
    std::unique_ptr<QGeoPositionInfoSource> source(QGeoPositionInfoSource::createDefaultSource(nullptr));
    co_return source ? LocationPermissionState::whileInUse : LocationPermissionState::denied;
}

} // namespace velk
