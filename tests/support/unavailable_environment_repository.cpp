/*
 * Answers the repository's calls without looking anything up. A watch reports no location, a
 * search fails, and the other two calls give back only what the caller passed in.
 */
#include "support/unavailable_environment_repository.h"

#include <QObject>
#include <QTimer>

#include <stdexcept>

namespace velk {

namespace {

class PendingNone : public LocationSubscription {
public:
    explicit PendingNone(DashboardEnvironmentRepository::LocationListener listener)
    {
        // The zero timer fires from the event loop, not inside this constructor, so the caller
        // already holds the subscription when its listener runs.
        QTimer::singleShot(0, &m_context, [listener = std::move(listener)] { listener(std::nullopt); });
    }

private:
    // Destroying the subscription destroys the context and with it the pending call.
    QObject m_context;
};

} // namespace

std::unique_ptr<LocationSubscription>
UnavailableEnvironmentRepository::watchLocations(const QString&, bool, bool, LocationListener listener)
{
    return std::make_unique<PendingNone>(std::move(listener));
}

QCoro::Task<DashboardEnvironment> UnavailableEnvironmentRepository::conditions(DashboardLocation location)
{
    co_return DashboardEnvironment(std::move(location));
}

QCoro::Task<QList<DashboardLocation>> UnavailableEnvironmentRepository::searchLocations(QString, QString)
{
    // The co_return below is never reached, but it makes this function a coroutine. The exception
    // is therefore kept in the task and rethrown where it is awaited, instead of leaving the call
    // itself.
    throw std::runtime_error("Place search is not available");
    co_return {};
}

QCoro::Task<DashboardLocation>
UnavailableEnvironmentRepository::locationAt(QString, double latitude, double longitude,
                                             std::optional<double> accuracy, std::optional<double> elevation,
                                             std::optional<Instant> locatedAt, DashboardLocationSource source)
{
    // The language tag is ignored, and fields not set here keep their defaults.
    DashboardLocation location;
    location.latitude = latitude;
    location.longitude = longitude;
    location.accuracy = accuracy;
    location.elevation = elevation;
    location.locatedAt = locatedAt;
    location.source = source;
    co_return location;
}

} // namespace velk
