#pragma once

#include "features/environment/domain/dashboard_environment.h"
#include "features/environment/domain/dashboard_location.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velk {

// One listener's run of the location stream; destroying it cancels the run, its timers and
// whatever inner subscriptions it holds.
class LocationSubscription {
public:
    virtual ~LocationSubscription() = default;
};

// Where the toolbox gets places and weather from: the device's positioning service or an IP
// lookup, offline place naming, and the weather and air-quality services. The real one belongs
// to the environment feature; the controller only sees this face of it, so tests script it.
class DashboardEnvironmentRepository {
public:
    // A place, or none when no location can be had now.
    using LocationEvent = std::optional<DashboardLocation>;
    using LocationListener = std::function<void(const LocationEvent&)>;

    virtual ~DashboardEnvironmentRepository() = default;

    // Starts a run of its own for this listener. With `deviceAllowed` it reads the device's
    // positions and falls back after 12 s without one (or when positioning is off or refused) to
    // IP lookups; those run only with `networkAllowed`, because they send the user's address to
    // an outside service. Events are delivered on the UI thread, never from inside this call.
    virtual std::unique_ptr<LocationSubscription> watchLocations(const QString& languageTag,
                                                                 bool deviceAllowed, bool networkAllowed,
                                                                 LocationListener listener) = 0;

    // The weather and air at the place; the place comes back completed with the time zone and
    // elevation that the weather service reports. May throw; callers treat a throw as no data.
    virtual QCoro::Task<DashboardEnvironment> conditions(DashboardLocation location) = 0;

    // Places that match a name, in the service's order. Throws when the request fails.
    virtual QCoro::Task<QList<DashboardLocation>> searchLocations(QString query, QString languageTag) = 0;

    // The place at exactly these coordinates, named offline from the shipped tables.
    virtual QCoro::Task<DashboardLocation> locationAt(QString languageTag, double latitude, double longitude,
                                                      std::optional<double> accuracy,
                                                      std::optional<double> elevation,
                                                      std::optional<Instant> locatedAt,
                                                      DashboardLocationSource source) = 0;
};

} // namespace velk
