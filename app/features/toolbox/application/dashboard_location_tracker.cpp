/*
 * Follows the device's location, or keeps a place picked by hand, and fetches the environment's
 * conditions for it. The user's choices and the last environment live in the record's m_location
 * and are saved with it, while progress flags and counters stay here. trackLocation opens a
 * subscription, its events reach onLocationEvent, and that decides whether readConditions fetches
 * or just the position moves. Two counters drop late results: m_subscriptionRun for location
 * events and m_conditionsToken for readings. Tracking starts once the record is loaded, and the
 * record is held by reference, so it must outlive the tracker's use of it.
 */
#include "features/toolbox/application/dashboard_location_tracker.h"

#include "core/number/geo_distance.h"
#include "features/toolbox/application/dashboard_record.h"

#include <QPointer>

namespace velk {

namespace {

constexpr qint64 freshMicroseconds = 15LL * 60 * 1000 * 1000;
// With conditions shown for one point, a device fix 3 km away still belongs to the same area, and
// one exactly 5 km away no longer does.
constexpr double deviceAreaMetres = 5000;
constexpr double otherAreaMetres = 100;

} // namespace

DashboardLocationTracker::DashboardLocationTracker(DashboardRecord& record,
                                                   std::shared_ptr<DashboardEnvironmentRepository> repository)
    : m_record(record), m_repository(std::move(repository))
{
}

DashboardLocationTracker::~DashboardLocationTracker() = default;

// Refers straight into the record, so the value changes with the next reading or fix; copy it
// before waiting on anything.
const std::optional<DashboardEnvironment>& DashboardLocationTracker::environment() const
{
    return m_record.m_location.environment;
}

bool DashboardLocationTracker::followsDeviceLocation() const
{
    return m_record.m_location.followDeviceLocation;
}

bool DashboardLocationTracker::networkLocationApproved() const
{
    return m_record.m_location.networkLocationApproved;
}

bool DashboardLocationTracker::deviceLocationAllowed() const
{
    return m_record.m_location.deviceLocationAllowed;
}

bool DashboardLocationTracker::locationPermissionRequested() const
{
    return m_record.m_location.locationPermissionRequested;
}

void DashboardLocationTracker::setLocationVisibility(bool visible, const QString& languageTag)
{
    if (visible == m_dashboardVisible && languageTag == m_languageTag)
        return;
    m_dashboardVisible = visible;
    m_languageTag = languageTag;
    // A place picked by hand needs no subscription, so visibility and language are just remembered
    // for when following is turned on.
    if (m_record.m_location.followDeviceLocation)
        trackLocation();
}

void DashboardLocationTracker::setFollowDeviceLocation(bool on)
{
    if (on == m_record.m_location.followDeviceLocation)
        return;
    // The order matters when following is turned off: stopLocation looks at the flag to decide
    // whether to cancel the reading and reset the progress flags, so the flag changes afterwards.
    stopLocation();
    m_record.m_location.followDeviceLocation = on;
    // Turning following on is the user's approval of the IP lookup; turning it off withdraws it.
    m_record.m_location.networkLocationApproved = on;
    if (on)
        m_record.m_location.locationPermissionRequested = false;
    m_locationUnavailable = false;
    m_record.commit();
    if (on)
        trackLocation();
}

void DashboardLocationTracker::setDeviceLocationAllowed(bool allowed)
{
    if (allowed == m_record.m_location.deviceLocationAllowed)
        return;
    m_record.m_location.deviceLocationAllowed = allowed;
    m_record.m_location.locationPermissionRequested = false;
    m_record.commit();
    // Restarts the subscription with the new permission. Without following it returns at once, so
    // the answer is just stored.
    trackLocation();
}

QCoro::Task<> DashboardLocationTracker::selectEnvironment(DashboardLocation location)
{
    if (!location.valid())
        co_return;
    setFollowDeviceLocation(false);
    auto readConditionsTask = readConditions(std::move(location), false);
    co_await readConditionsTask;
}

void DashboardLocationTracker::refreshEnvironment()
{
    // With a reading or a search for the location under way, a second request is ignored rather
    // than stacked on the first.
    if (!m_record.loaded() || m_environmentLoading || m_locating)
        return;
    if (m_record.m_location.followDeviceLocation) {
        trackLocation(true);
        return;
    }
    // Passing true marks the place as unchanged, so a fetch without conditions leaves the earlier
    // ones on show.
    if (m_record.m_location.environment)
        readConditions(m_record.m_location.environment->location, true);
}

void DashboardLocationTracker::clearEnvironment()
{
    stopLocation();
    ++m_conditionsToken;
    m_record.m_location.followDeviceLocation = false;
    m_record.m_location.networkLocationApproved = false;
    m_record.m_location.environment.reset();
    m_environmentLoading = false;
    m_locationUnavailable = false;
    m_environmentUnavailable = false;
    m_record.commit();
}

void DashboardLocationTracker::stopLocation()
{
    m_locationSubscription.reset();
    // An event already on its way carries the old run number and fails the comparison in the
    // listener.
    ++m_subscriptionRun;
    if (m_record.m_location.followDeviceLocation) {
        ++m_conditionsToken;
        m_locating = false;
        m_environmentLoading = false;
    }
}

void DashboardLocationTracker::trackLocation(bool refresh)
{
    if (!m_record.loaded() || !m_record.m_location.followDeviceLocation || m_record.disposed())
        return;
    stopLocation();
    if (!m_dashboardVisible) {
        // stopLocation may have just cleared the progress flags, so the change is announced
        // although nothing new starts.
        m_record.notify();
        return;
    }
    const bool device = m_record.m_location.deviceLocationAllowed;
    // The IP lookup tells an outside service where the user is: only with the user's approval.
    const bool network = m_record.m_location.networkLocationApproved;
    if (!device && !network) {
        m_locating = false;
        m_locationUnavailable = true;
        m_record.notify();
        return;
    }
    m_locating = true;
    m_locationUnavailable = false;
    m_record.notify();

    m_firstLocatedEvent = true;
    const quint64 run = m_subscriptionRun;
    QPointer<DashboardLocationTracker> self(this);
    m_locationSubscription = m_repository->watchLocations(
        m_languageTag, device, network,
        [self, run, refresh](const DashboardEnvironmentRepository::LocationEvent& event) {
            if (!self || self->m_record.disposed() || self->m_subscriptionRun != run)
                return;
            self->onLocationEvent(event, refresh);
        });
}

void DashboardLocationTracker::onLocationEvent(const DashboardEnvironmentRepository::LocationEvent& event,
                                               bool refresh)
{
    m_locating = false;
    m_locationUnavailable = !event;
    if (!event) {
        // After a gap the next location counts as a first one again, so stale conditions are read
        // anew even for a device fix.
        m_firstLocatedEvent = true;
        m_record.notify();
        return;
    }
    const DashboardLocation& location = *event;
    const bool area =
        sameArea(m_record.m_location.environment ? std::optional(m_record.m_location.environment->location)
                                                 : std::nullopt,
                 location);
    const auto updatedAt =
        m_record.m_location.environment ? m_record.m_location.environment->updatedAt : std::nullopt;
    const bool fresh = updatedAt && m_record.now().microsecondsSince(*updatedAt) < freshMicroseconds;
    const bool first = m_firstLocatedEvent;
    m_firstLocatedEvent = false;
    const bool fromDevice = location.source == DashboardLocationSource::device;

    const bool read = !area || (first && (!fresh || refresh)) || (!first && !fromDevice && !fresh);
    if (read) {
        readConditions(location, area);
        return;
    }
    // Conditions stay as they are and just the position follows the device, for instance after a
    // walk of 800 m within the area.
    if (fromDevice && m_record.m_location.environment) {
        m_record.m_location.environment = m_record.m_location.environment->atLocation(
            carryLocationMetadata(location, m_record.m_location.environment->location));
        m_record.persist();
    }
    m_record.notify();
}

QCoro::Task<> DashboardLocationTracker::readConditions(DashboardLocation location, bool area)
{
    const quint64 token = ++m_conditionsToken;
    const std::optional<DashboardEnvironment> previous = m_record.m_location.environment;
    const bool fromDevice = location.source == DashboardLocationSource::device;

    if (!area) {
        // A new place is shown and saved at once with just its location, so the old place's
        // conditions don't stand under it while the fetch runs.
        m_record.m_location.environment = DashboardEnvironment(location);
        m_record.persist();
    } else if (fromDevice && m_record.m_location.environment) {
        m_record.m_location.environment = m_record.m_location.environment->atLocation(
            carryLocationMetadata(location, m_record.m_location.environment->location));
        m_record.persist();
    }
    m_environmentLoading = true;
    m_environmentUnavailable = false;
    m_record.notify();

    QPointer<DashboardLocationTracker> self(this);
    const auto repository = m_repository;
    std::optional<DashboardEnvironment> answer;
    try {
        auto conditionsTask = repository->conditions(location);
        answer = co_await conditionsTask;
    } catch (...) {
        // A failed fetch is handled like an answer without conditions: the fallback below carries
        // just the location.
        answer.reset();
    }
    if (!answer)
        answer = DashboardEnvironment(location);
    if (!self || self->m_record.disposed() || self->m_conditionsToken != token)
        co_return;

    const bool hasConditions = answer->hasConditions();
    m_environmentUnavailable = !hasConditions;
    // Needs both a reading for the same area and earlier conditions; for a new place the empty
    // answer is taken over and m_environmentUnavailable tells the rest.
    if (!hasConditions && area && previous && previous->hasConditions()) {
        // Keep showing the earlier conditions of this area rather than a blank panel.
    } else {
        DashboardLocation shown = answer->location;
        // A newer fix in the same area may have moved the position while the fetch ran, without
        // raising the token. That position is kept, and the answer's location fills in a time zone
        // it lacks.
        if (m_record.m_location.environment && fromDevice &&
            sameArea(m_record.m_location.environment->location, location))
            shown = carryLocationMetadata(m_record.m_location.environment->location, answer->location);
        if (area && previous)
            m_record.m_location.environment = answer->atLocation(shown, previous->forecast);
        else
            m_record.m_location.environment = answer->atLocation(shown);
        m_record.persist();
    }
    m_environmentLoading = false;
    m_record.notify();
}

bool DashboardLocationTracker::sameArea(const std::optional<DashboardLocation>& first,
                                        const DashboardLocation& second)
{
    if (!first)
        return false;
    if (first->source != second.source || first->name != second.name || first->country != second.country ||
        first->countryCode != second.countryCode)
        return false;
    const double limit =
        first->source == DashboardLocationSource::device ? deviceAreaMetres : otherAreaMetres;
    return geoDistanceMetres(first->latitude, first->longitude, second.latitude, second.longitude) < limit;
}

DashboardLocation DashboardLocationTracker::carryLocationMetadata(const DashboardLocation& fix,
                                                                  const DashboardLocation& earlier)
{
    DashboardLocation carried = fix;
    if (!carried.timezone)
        carried.timezone = earlier.timezone;
    // Elevation holds for the exact coordinates, so it is dropped as soon as either one differs.
    if (!carried.elevation && fix.latitude == earlier.latitude && fix.longitude == earlier.longitude)
        carried.elevation = earlier.elevation;
    return carried;
}

// Opens a subscription apart from m_locationSubscription: its events go to the given listener and
// change nothing here, and stopLocation does not end it. The permissions are passed as they stand
// at the call.
std::unique_ptr<LocationSubscription>
DashboardLocationTracker::watchLocations(const QString& languageTag,
                                         DashboardEnvironmentRepository::LocationListener listener)
{
    if (!m_repository || m_record.disposed())
        return nullptr;
    return m_repository->watchLocations(languageTag, m_record.m_location.deviceLocationAllowed,
                                        m_record.m_location.networkLocationApproved, std::move(listener));
}

} // namespace velk
