// Location following and the environment's conditions, kept by DashboardController.
#include "features/toolbox/application/dashboard_controller.h"

#include <QGeoCoordinate>

namespace velk {

namespace {

// Fifteen minutes as 900,000,000 µs, the unit microsecondsSince gives. The comparison is strict,
// so conditions exactly this old already count as stale.
constexpr qint64 freshMicroseconds = 15LL * 60 * 1000 * 1000;
constexpr double deviceAreaMetres = 5000;
constexpr double otherAreaMetres = 100;

} // namespace

// The subscription gets the language tag when it is made, so a new tag needs a new subscription.
// Hiding the dashboard takes the same path: trackLocation drops the subscription and returns
// before opening another.
void DashboardController::setLocationVisibility(bool visible, const QString& languageTag)
{
    if (visible == m_dashboardVisible && languageTag == m_languageTag)
        return;
    m_dashboardVisible = visible;
    m_languageTag = languageTag;
    if (m_followDeviceLocation)
        trackLocation();
}

void DashboardController::setFollowDeviceLocation(bool on)
{
    if (on == m_followDeviceLocation)
        return;
    // Has to run while the flag still holds its old value: when following is being turned off, the
    // flag is what makes stopLocation cancel the reading under way and clear m_locating. Left set,
    // m_locating would make refreshEnvironment return early.
    stopLocation();
    m_followDeviceLocation = on;
    // Turning following on is the user's approval of the IP lookup; turning it off withdraws it.
    m_networkLocationApproved = on;
    if (on)
        m_locationPermissionRequested = false;
    m_locationUnavailable = false;
    commit();
    if (on)
        trackLocation();
}

void DashboardController::setDeviceLocationAllowed(bool allowed)
{
    if (allowed == m_deviceLocationAllowed)
        return;
    m_deviceLocationAllowed = allowed;
    m_locationPermissionRequested = false;
    commit();
    trackLocation();
}

QCoro::Task<> DashboardController::selectEnvironment(DashboardLocation location)
{
    if (!location.valid())
        co_return;
    // Comes before the reading, so that a late event of the old subscription can't replace the
    // place picked here. An invalid location has returned above and leaves following as it was.
    setFollowDeviceLocation(false);
    auto readConditionsTask = readConditions(std::move(location), false);
    co_await readConditionsTask;
}

void DashboardController::refreshEnvironment()
{
    if (!m_loaded || m_environmentLoading || m_locating)
        return;
    if (m_followDeviceLocation) {
        trackLocation(true);
        return;
    }
    if (m_environment)
        readConditions(m_environment->location, true);
}

void DashboardController::clearEnvironment()
{
    stopLocation();
    // stopLocation raises the token only while following. This covers the reading of a place
    // picked by hand, whose answer would otherwise bring the environment back after the reset.
    ++m_conditionsToken;
    m_followDeviceLocation = false;
    m_networkLocationApproved = false;
    m_environment.reset();
    m_environmentLoading = false;
    m_locationUnavailable = false;
    m_environmentUnavailable = false;
    commit();
}

void DashboardController::stopLocation()
{
    m_locationSubscription.reset();
    ++m_subscriptionRun;
    // A reading for a place picked by hand does not depend on the subscription, so without
    // following it goes on.
    if (m_followDeviceLocation) {
        ++m_conditionsToken;
        m_locating = false;
        m_environmentLoading = false;
    }
}

void DashboardController::trackLocation(bool refresh)
{
    if (!m_loaded || !m_followDeviceLocation || m_disposed)
        return;
    stopLocation();
    if (!m_dashboardVisible) {
        notify();
        return;
    }
    const bool device = m_deviceLocationAllowed;
    // The IP lookup tells an outside service where the user is: only with the user's approval.
    const bool network = m_networkLocationApproved;
    if (!device && !network) {
        m_locating = false;
        m_locationUnavailable = true;
        notify();
        return;
    }
    m_locating = true;
    m_locationUnavailable = false;
    notify();

    m_firstLocatedEvent = true;
    // Taken after stopLocation raised it: if that made it 5, this listener keeps 5, and the next
    // restart makes it 6 and shuts this one out.
    const quint64 run = m_subscriptionRun;
    QPointer<DashboardController> self(this);
    m_locationSubscription = m_services.environment->watchLocations(
        m_languageTag, device, network,
        [self, run, refresh](const DashboardEnvironmentRepository::LocationEvent& event) {
            if (!self || self->m_disposed || self->m_subscriptionRun != run)
                return;
            self->onLocationEvent(event, refresh);
        });
}

void DashboardController::onLocationEvent(const DashboardEnvironmentRepository::LocationEvent& event,
                                          bool refresh)
{
    m_locating = false;
    m_locationUnavailable = !event;
    if (!event) {
        m_firstLocatedEvent = true;
        notify();
        return;
    }
    const DashboardLocation& location = *event;
    const bool area =
        sameArea(m_environment ? std::optional(m_environment->location) : std::nullopt, location);
    const auto updatedAt = m_environment ? m_environment->updatedAt : std::nullopt;
    const bool fresh = updatedAt && now().microsecondsSince(*updatedAt) < freshMicroseconds;
    const bool first = m_firstLocatedEvent;
    m_firstLocatedEvent = false;
    const bool fromDevice = location.source == DashboardLocationSource::device;

    // A new area is read in any case. Within the area the first event reads when the conditions
    // are stale or a refresh was asked for; later events read on age just when they don't come
    // from the device. So a first fix 2 km away with conditions 5 minutes old reads nothing, with
    // conditions 20 minutes old it reads, and a later device fix at 20 minutes just moves the
    // position.
    const bool read = !area || (first && (!fresh || refresh)) || (!first && !fromDevice && !fresh);
    if (read) {
        readConditions(location, area);
        return;
    }
    if (fromDevice && m_environment) {
        m_environment = m_environment->atLocation(carryLocationMetadata(location, m_environment->location));
        persist();
    }
    notify();
}

QCoro::Task<> DashboardController::readConditions(DashboardLocation location, bool area)
{
    // A newer reading, clearEnvironment, or stopLocation while following raises the token, and the
    // answer of this reading is then dropped.
    const quint64 token = ++m_conditionsToken;
    const std::optional<DashboardEnvironment> previous = m_environment;
    const bool fromDevice = location.source == DashboardLocationSource::device;

    if (!area) {
        m_environment = DashboardEnvironment(location);
        persist();
    } else if (fromDevice && m_environment) {
        m_environment = m_environment->atLocation(carryLocationMetadata(location, m_environment->location));
        persist();
    }
    m_environmentLoading = true;
    m_environmentUnavailable = false;
    notify();

    QPointer<DashboardController> self(this);
    // A copy of the shared pointer keeps the repository alive through the await even if the
    // controller is destroyed meanwhile.
    const auto repository = m_services.environment;
    std::optional<DashboardEnvironment> answer;
    try {
        auto conditionsTask = repository->conditions(location);
        answer = co_await conditionsTask;
    } catch (...) {
        answer.reset();
    }
    if (!answer)
        answer = DashboardEnvironment(location);
    // Until this check passes no member may be touched, because the controller can be gone after
    // the await. A newer reading owns the loading flag, so it is left alone here.
    if (!self || self->m_disposed || self->m_conditionsToken != token)
        co_return;

    const bool hasConditions = answer->hasConditions();
    m_environmentUnavailable = !hasConditions;
    if (!hasConditions && area && previous && previous->hasConditions()) {
        // Keep showing the earlier conditions of this area rather than a blank panel.
    } else {
        DashboardLocation shown = answer->location;
        if (m_environment && fromDevice && sameArea(m_environment->location, location))
            shown = carryLocationMetadata(m_environment->location, answer->location);
        if (area && previous)
            m_environment = answer->atLocation(shown, previous->forecast);
        else
            m_environment = answer->atLocation(shown);
        persist();
    }
    m_environmentLoading = false;
    notify();
}

// Source and naming must match exactly before distance counts: a fix 200 m away that carries
// another name is a new area. Without a first location there is no area to share.
bool DashboardController::sameArea(const std::optional<DashboardLocation>& first,
                                   const DashboardLocation& second)
{
    if (!first)
        return false;
    if (first->source != second.source || first->name != second.name || first->country != second.country ||
        first->countryCode != second.countryCode)
        return false;
    const QGeoCoordinate a(first->latitude, first->longitude);
    const QGeoCoordinate b(second.latitude, second.longitude);
    const double limit =
        first->source == DashboardLocationSource::device ? deviceAreaMetres : otherAreaMetres;
    return a.distanceTo(b) < limit;
}

DashboardLocation DashboardController::carryLocationMetadata(const DashboardLocation& fix,
                                                             const DashboardLocation& earlier)
{
    DashboardLocation carried = fix;
    if (!carried.timezone)
        carried.timezone = earlier.timezone;
    // Elevation belongs to the exact point, so a fix that moved even slightly doesn't inherit it,
    // while the time zone is carried over regardless of the distance.
    if (!carried.elevation && fix.latitude == earlier.latitude && fix.longitude == earlier.longitude)
        carried.elevation = earlier.elevation;
    return carried;
}

std::unique_ptr<LocationSubscription>
DashboardController::watchLocations(const QString& languageTag,
                                    DashboardEnvironmentRepository::LocationListener listener)
{
    if (!m_services.environment || m_disposed)
        return nullptr;
    return m_services.environment->watchLocations(languageTag, m_deviceLocationAllowed,
                                                  m_networkLocationApproved, std::move(listener));
}

} // namespace velk
