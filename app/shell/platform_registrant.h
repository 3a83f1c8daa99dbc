#pragma once

#include "platform/preferences_store.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace velk {

// The application-side platform services, made once at start and handed down from the root.
struct AppPlatformServices {
    std::shared_ptr<PreferencesStore> preferences;
};

struct PlatformRegistration {
    QString name;
    std::function<void()> run;
};

// The eight registrations in their order: Bluetooth LE, secure store, package information, folders,
// share sheet, preferences, URL launcher, file picker.
std::vector<PlatformRegistration> velkPlatformRegistrations(AppPlatformServices& services);

// Runs every registration in order. One that throws is reported (by default on the debug output)
// with its name and error, and the others still run. Yields how many failed.
int registerPlatformServices(const std::vector<PlatformRegistration>& registrations,
                             const std::function<void(const QString& line)>& report = {});

} // namespace velk
