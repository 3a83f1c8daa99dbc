#pragma once

#include <QCoroTask>

namespace velk {

enum class LocationPermissionState { notDetermined, denied, whileInUse, always };

// What the operating system currently allows for positioning. Velk never asks: only a permission
// given beforehand lets the device's location be used.
class LocationPermission {
public:
    virtual ~LocationPermission() = default;
    virtual QCoro::Task<LocationPermissionState> current() = 0;
};

// Qt 6.4 has no permission API. On Linux the positioning service's own agent decides, so a
// default position source means "while in use" and none means denied.
class QtLocationPermission : public LocationPermission {
public:
    QCoro::Task<LocationPermissionState> current() override;
};

} // namespace velk
