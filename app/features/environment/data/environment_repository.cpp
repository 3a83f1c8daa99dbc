/*
 * Turns positions, IP lookups and web replies into named places and weather conditions. A location
 * stream is handed to a LocationRun, which calls back into deviceLocation for fixes and
 * networkLocation for lookups; the returned subscription controls how long it lives. Device fixes
 * pass through locationAt, which names them from the loaded tables, while weather and search
 * replies go from the request helpers to the domain readers. The coroutines copy the services they
 * need after a wait into locals or tasks before they suspend.
 */
#include "features/environment/data/environment_repository.h"

#include "features/environment/data/environment_requests.h"
#include "features/environment/data/location_run.h"
#include "features/environment/domain/environment_replies.h"

#include <cmath>

namespace velk {

namespace {

// Ties the run to the handle the caller holds: dropping the handle cancels the run. Ownership is
// shared because a coroutine of the run that is still waiting holds its own reference, so the run
// object can outlast this handle.
class LocationRunSubscription : public LocationSubscription {
public:
    explicit LocationRunSubscription(std::shared_ptr<LocationRun> run) : m_run(std::move(run)) {}
    ~LocationRunSubscription() override { m_run->cancel(); }

private:
    std::shared_ptr<LocationRun> m_run;
};

} // namespace

EnvironmentRepository::EnvironmentRepository(EnvironmentRepositoryServices services)
    : m_services(std::move(services))
{
}

// Leaves `bases` untouched, so the services keep the standard addresses set by the struct's
// default.
EnvironmentRepositoryServices EnvironmentRepository::platformServices(HttpClient http,
                                                                      const QString& assetsPath)
{
    EnvironmentRepositoryServices services;
    services.http = std::move(http);
    services.tables = PlaceTableLoader::forAssets(assetsPath);
    services.positions = std::make_shared<QtPositionSource>();
    services.permission = std::make_shared<QtLocationPermission>();
    // A factory, not a monitor: LocationRun calls it when it turns to the network, so a run that
    // stays with the device creates none.
    services.connectivity = [] { return std::make_shared<QtConnectivityMonitor>(); };
    services.timers = std::make_shared<QtTimerSource>();
    services.clock = std::make_shared<SystemClock>();
    return services;
}

std::unique_ptr<LocationSubscription> EnvironmentRepository::watchLocations(const QString& languageTag,
                                                                            bool deviceAllowed,
                                                                            bool networkAllowed,
                                                                            LocationListener listener)
{
    // The run holds a copy of this repository's services, not the repository.
    auto self = std::make_shared<EnvironmentRepository>(m_services);
    LocationRun::Services services;
    services.positions = m_services.positions;
    services.permission = m_services.permission;
    services.connectivity = m_services.connectivity;
    services.timers = m_services.timers;
    // The member coroutines read m_services through their object, so each closure owns `self`. The
    // stream therefore keeps working when the repository that started it is gone.
    services.nameFix = [self, languageTag](PositionFix fix) {
        return self->deviceLocation(languageTag, fix);
    };
    services.lookUp = [self, languageTag](HttpCancelToken cancel) {
        return self->networkLocation(languageTag, cancel);
    };
    auto run = std::make_shared<LocationRun>(std::move(services), deviceAllowed, networkAllowed,
                                             std::move(listener));
    // Must follow make_shared, since start() takes a weak reference to the run. Events begin on a
    // later turn of the event loop, so the caller can store the subscription before the first one
    // arrives.
    run->start();
    return std::make_unique<LocationRunSubscription>(run);
}

QCoro::Task<DashboardEnvironment> EnvironmentRepository::conditions(DashboardLocation location)
{
    const HttpClient http = m_services.http;
    const std::shared_ptr<Clock> clock = m_services.clock;
    // Both requests are under way before either is awaited.
    auto forecastRequest =
        optionalEnvironmentJson(http, forecastUri(m_services.bases, location.latitude, location.longitude));
    auto airRequest =
        optionalEnvironmentJson(http, airQualityUri(m_services.bases, location.latitude, location.longitude));
    // The waits overlap: if the forecast takes 3 s and the air quality 5 s, the whole takes about
    // 5 s, not 8. A half that failed arrives as none and the other is still read.
    const std::optional<JsonValue> forecast = co_await std::move(forecastRequest);
    const std::optional<JsonValue> air = co_await std::move(airRequest);
    co_return readConditions(location, forecast, air, clock->nowLocal());
}

QCoro::Task<QList<DashboardLocation>> EnvironmentRepository::searchLocations(QString query,
                                                                             QString languageTag)
{
    // Uses the throwing helper, not the optional one, so that a failed search is not mistaken for
    // one without matches.
    auto getTask =
        getEnvironmentObject(m_services.http, placeSearchUri(m_services.bases, query, languageTag));
    const JsonValue reply = co_await getTask;
    co_return readPlaceSearch(reply);
}

QCoro::Task<DashboardLocation>
EnvironmentRepository::locationAt(QString languageTag, double latitude, double longitude,
                                  std::optional<double> accuracy, std::optional<double> elevation,
                                  std::optional<Instant> locatedAt, DashboardLocationSource source)
{
    const std::shared_ptr<PlaceTableLoader> tables = m_services.tables;
    auto countriesTask = tables->countries();
    const std::shared_ptr<const CountryTable> countries = co_await countriesTask;
    std::shared_ptr<const NearbyPlaceTable> places;
    // Only device positions need the table of nearby places. For other sources it is not
    // requested, which spares loading and unpacking it; the country table is enough.
    if (source == DashboardLocationSource::device) {
        auto nearbyPlacesTask = tables->nearbyPlaces();
        places = co_await nearbyPlacesTask;
    }
    // An lvalue of the same const type lets the conditional below pass a reference; a temporary
    // there would copy the whole loaded table.
    static const NearbyPlaceTable noPlaces;
    co_return nameLocation(*countries, places ? *places : noPlaces, languageTag, latitude, longitude,
                           accuracy, elevation, locatedAt, source);
}

QCoro::Task<std::optional<DashboardLocation>> EnvironmentRepository::networkLocation(QString languageTag,
                                                                                     HttpCancelToken cancel)
{
    auto optionalEnvironmentJsonTask = optionalEnvironmentJson(
        m_services.http, ipLookupUri(m_services.bases, languageTag), std::move(cancel));
    const std::optional<JsonValue> reply = co_await optionalEnvironmentJsonTask;
    if (!reply)
        co_return std::nullopt;
    co_return readIpLookup(*reply);
}

QCoro::Task<DashboardLocation> EnvironmentRepository::deviceLocation(QString languageTag, PositionFix fix)
{
    std::optional<double> elevation;
    // The altitude counts only with a positive vertical accuracy. An altitude of 35 with accuracy
    // 0, -1 or NaN gives no elevation, because the comparison is false for all three.
    if (fix.verticalAccuracy > 0 && std::isfinite(fix.altitude))
        elevation = fix.altitude;
    std::optional<double> accuracy;
    if (fix.horizontalAccuracy > 0 && std::isfinite(fix.horizontalAccuracy))
        accuracy = fix.horizontalAccuracy;
    auto locationAtTask = locationAt(std::move(languageTag), fix.latitude, fix.longitude, accuracy, elevation,
                                     fix.timestamp, DashboardLocationSource::device);
    co_return co_await locationAtTask;
}

} // namespace velk
