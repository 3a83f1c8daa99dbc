/*
 * Checks when the controller watches for a place, when it reads conditions for it and what it
 * keeps or drops afterwards. A typical test turns following on, delivers a fix to the newest
 * watch, answers the resulting request by index and waits until loading has ended. The lengths of
 * the repository's watch and request lists show what was asked for, and moving the clock makes the
 * held conditions older. Approval of the network lookup is tracked apart from following itself,
 * and several tests check the two separately.
 */
#include "controller_fixture.h"
#include "features/toolbox/application/dashboard_location_tracker.h"

using namespace velk;
using namespace velk::test;
using namespace std::chrono_literals;

namespace {

// About 300 m north of the first place.
constexpr double nearLatitudeStep = 0.0027;

// The name and country are the same for any coordinates, so tests tell places apart by coordinates
// and source. Nothing is checked here, which lets a test build a place with an impossible
// latitude.
DashboardLocation place(double latitude, double longitude, DashboardLocationSource source,
                        std::optional<QString> timezone = std::nullopt)
{
    DashboardLocation location;
    location.latitude = latitude;
    location.longitude = longitude;
    location.name = QStringLiteral("Paris");
    location.country = QStringLiteral("France");
    location.countryCode = QStringLiteral("FR");
    location.timezone = std::move(timezone);
    location.source = source;
    return location;
}

DashboardEnvironment withTemperature(const DashboardLocation& location, double temperature, const Instant& at)
{
    DashboardEnvironment environment(location);
    environment.temperature = temperature;
    environment.updatedAt = at;
    return environment;
}

} // namespace

// Gives the tests a common start with one running watch. Turning following on also approves the
// network lookup, so with deviceAllowed left false the watch runs on the network alone.
class LocationTest : public ControllerTest {
protected:
    // Loaded, following on by the user, dashboard shown.
    DashboardController& following(bool deviceAllowed = false)
    {
        auto& dashboard = createLoaded();
        if (deviceAllowed)
            dashboard.location().setDeviceLocationAllowed(true);
        dashboard.location().setFollowDeviceLocation(true);
        // Shown last, when both settings are in place, so that the helper leaves a single watch
        // behind. The test that switches the subscription counts on this.
        dashboard.location().setLocationVisibility(true, QStringLiteral("en"));
        drainEvents(10);
        return dashboard;
    }
};

TEST_F(LocationTest, AFreshRecordMakesNoLocationOrIpRequest)
{
    // A fresh record has neither following nor the network approval, so showing the dashboard must
    // not start a watch or a read.
    auto& dashboard = createLoaded();
    dashboard.location().setLocationVisibility(true, QStringLiteral("en"));
    drainEvents(10);
    EXPECT_FALSE(dashboard.location().followsDeviceLocation());
    EXPECT_FALSE(dashboard.location().networkLocationApproved());
    EXPECT_TRUE(repository->watches.empty());
    EXPECT_TRUE(repository->requests.empty());
}

TEST_F(LocationTest, AStoredFollowWithoutApprovalNeverAsksTheIpLookup)
{
    // Must be stored before the controller is created, as loading reads it. The record has
    // following but no approval, and the missing approval counts as a no.
    preferences->putString(dashboardKey, QStringLiteral(R"({"followDeviceLocation":true})"));
    auto& dashboard = createLoaded();
    dashboard.location().setLocationVisibility(true, QStringLiteral("en"));
    EXPECT_TRUE(dashboard.location().followsDeviceLocation());
    EXPECT_TRUE(repository->watches.empty());
    // With neither the device nor the network allowed there is no source to start, and that is
    // reported as unavailable.
    EXPECT_TRUE(dashboard.location().locationUnavailable());

    // Device positioning alone may run: it does not leave the machine.
    dashboard.location().setDeviceLocationAllowed(true);
    ASSERT_EQ(repository->activeWatches(), 1);
    EXPECT_TRUE(repository->lastWatch()->deviceAllowed);
    EXPECT_FALSE(repository->lastWatch()->networkAllowed);
}

TEST_F(LocationTest, TurningFollowingOnApprovesAndShowsTheFirstFixAtOnce)
{
    auto& dashboard = following();
    EXPECT_TRUE(dashboard.location().networkLocationApproved());
    ASSERT_EQ(repository->activeWatches(), 1);
    EXPECT_TRUE(repository->lastWatch()->networkAllowed);
    EXPECT_FALSE(repository->lastWatch()->deviceAllowed);
    EXPECT_TRUE(dashboard.location().locating());

    // The fix brings a place but no conditions. The place shows at once, while the conditions are
    // still loading through request 0.
    repository->deliver(place(48.85, 2.35, DashboardLocationSource::network));
    EXPECT_FALSE(dashboard.location().locating());
    ASSERT_TRUE(dashboard.location().environment().has_value());
    EXPECT_EQ(dashboard.location().environment()->location.name,
              std::optional<QString>(QStringLiteral("Paris")));
    EXPECT_FALSE(dashboard.location().environment()->hasConditions());
    EXPECT_TRUE(dashboard.location().environmentLoading());
    ASSERT_EQ(repository->requests.size(), 1u);

    repository->answer(0, withTemperature(place(48.85, 2.35, DashboardLocationSource::network,
                                                QStringLiteral("Europe/Paris")),
                                          12, clock->now()));
    ASSERT_TRUE(waitUntil([&] { return !dashboard.location().environmentLoading(); }));
    EXPECT_TRUE(dashboard.location().environment()->hasConditions());
    EXPECT_FALSE(dashboard.location().environmentUnavailable());
    // The environment is saved after it is shown, so the stored record catches up a little later.
    ASSERT_TRUE(waitUntil([&] { return stored()[u"environment"].isObject(); }));
}

TEST_F(LocationTest, ANearDeviceFixMovesThePlaceWithoutAReadButANetworkFixReads)
{
    auto& dashboard = following(true);
    repository->deliver(place(48.85, 2.35, DashboardLocationSource::device, QStringLiteral("Europe/Paris")));
    repository->answer(0, withTemperature(place(48.85, 2.35, DashboardLocationSource::device,
                                                QStringLiteral("Europe/Paris")),
                                          12, clock->now()));
    ASSERT_TRUE(waitUntil([&] { return !dashboard.location().environmentLoading(); }));

    // Thirty minutes would be old enough for a new read on the first fix of a new watch, as the
    // freshness test shows at twenty. A near device fix within a running watch still makes no
    // request.
    advance(30min);
    repository->deliver(place(48.85 + nearLatitudeStep, 2.35, DashboardLocationSource::device));
    EXPECT_EQ(repository->requests.size(), 1u);
    EXPECT_DOUBLE_EQ(dashboard.location().environment()->location.latitude, 48.85 + nearLatitudeStep);
    // The new fix has no zone of its own and takes the earlier one.
    EXPECT_EQ(dashboard.location().environment()->location.timezone,
              std::optional<QString>(QStringLiteral("Europe/Paris")));
    EXPECT_TRUE(dashboard.location().environment()->hasConditions());

    // The same distance by IP lookup is another area.
    dashboard.location().setDeviceLocationAllowed(false);
    // One request was made so far. The first network fix makes the second, and the step of about
    // 300 m makes the third, although the same step by device made none.
    repository->deliver(place(48.85, 2.35, DashboardLocationSource::network));
    repository->deliver(place(48.85 + nearLatitudeStep, 2.35, DashboardLocationSource::network));
    EXPECT_EQ(repository->requests.size(), 3u);
}

TEST_F(LocationTest, FreshConditionsAreNotReadAgainOnTheFirstFixButOldOnesAre)
{
    auto& dashboard = following();
    repository->deliver(place(48.85, 2.35, DashboardLocationSource::network));
    repository->answer(
        0, withTemperature(place(48.85, 2.35, DashboardLocationSource::network), 12, clock->now()));
    ASSERT_TRUE(waitUntil([&] { return !dashboard.location().environmentLoading(); }));

    // Hiding and showing again starts a new watch, so the next fix is a first fix once more.
    // Conditions ten minutes old are still fresh enough to keep.
    advance(10min);
    dashboard.location().setLocationVisibility(false, QStringLiteral("en"));
    dashboard.location().setLocationVisibility(true, QStringLiteral("en"));
    repository->deliver(place(48.85, 2.35, DashboardLocationSource::network));
    EXPECT_EQ(repository->requests.size(), 1u);

    // The age still counts from the first answer: 10 + 10 = 20 minutes. The same steps now make a
    // second request.
    advance(10min);
    dashboard.location().setLocationVisibility(false, QStringLiteral("en"));
    dashboard.location().setLocationVisibility(true, QStringLiteral("en"));
    repository->deliver(place(48.85, 2.35, DashboardLocationSource::network));
    EXPECT_EQ(repository->requests.size(), 2u);
}

TEST_F(LocationTest, AFailedReadInTheSameAreaKeepsTheOldConditions)
{
    auto& dashboard = following();
    repository->deliver(place(48.85, 2.35, DashboardLocationSource::network));
    repository->answer(
        0, withTemperature(place(48.85, 2.35, DashboardLocationSource::network), 12, clock->now()));
    ASSERT_TRUE(waitUntil([&] { return !dashboard.location().environmentLoading(); }));

    // The clock has not moved since the answer, so the conditions are fresh. The second request
    // comes from the refresh, not from their age.
    dashboard.location().refreshEnvironment();
    repository->deliver(place(48.85, 2.35, DashboardLocationSource::network));
    ASSERT_EQ(repository->requests.size(), 2u);
    repository->failRequest(1);
    ASSERT_TRUE(waitUntil([&] { return !dashboard.location().environmentLoading(); }));
    // The failure is reported, yet the temperature from the first read stays, because the place is
    // still in the same area.
    EXPECT_TRUE(dashboard.location().environmentUnavailable());
    EXPECT_EQ(dashboard.location().environment()->temperature, std::optional<double>(12));
}

TEST_F(LocationTest, HidingTheDashboardDuringAReadDropsTheAnswer)
{
    auto& dashboard = following();
    repository->deliver(place(48.85, 2.35, DashboardLocationSource::network));
    ASSERT_TRUE(dashboard.location().environmentLoading());

    // Hiding ends the loading state and the watch at once, while the request itself is still
    // waiting at its gate.
    dashboard.location().setLocationVisibility(false, QStringLiteral("en"));
    EXPECT_FALSE(dashboard.location().environmentLoading());
    EXPECT_EQ(repository->activeWatches(), 0);
    repository->answer(
        0, withTemperature(place(48.85, 2.35, DashboardLocationSource::network), 12, clock->now()));
    // Gives the late answer the chance to arrive. Without this the checks below would pass even if
    // the answer were going to be applied.
    drainEvents(10);
    EXPECT_FALSE(dashboard.location().environment()->hasConditions());
    EXPECT_FALSE(dashboard.location().environmentLoading());
}

TEST_F(LocationTest, SelectEnvironmentIgnoresAnInvalidPlaceAndOtherwiseStopsFollowing)
{
    auto& dashboard = following();
    const int before = notifications;
    // A latitude of 95 is beyond the pole at 90. The call has to return before it changes
    // anything, so following, the watch and the notification count stay as they were.
    runTask(dashboard.location().selectEnvironment(place(95, 2.35, DashboardLocationSource::manual)));
    EXPECT_TRUE(dashboard.location().followsDeviceLocation());
    EXPECT_EQ(notifications, before);
    EXPECT_EQ(repository->activeWatches(), 1);

    // Started without running it to the end, because it cannot finish before the request is
    // answered below. The checks in between show that following stops and the new place appears
    // before the read is done.
    auto selecting = startTask(
        dashboard.location().selectEnvironment(place(35.68, 139.69, DashboardLocationSource::manual)));
    EXPECT_FALSE(dashboard.location().followsDeviceLocation());
    EXPECT_FALSE(dashboard.location().networkLocationApproved());
    EXPECT_EQ(repository->activeWatches(), 0);
    ASSERT_TRUE(dashboard.location().environment().has_value());
    EXPECT_DOUBLE_EQ(dashboard.location().environment()->location.latitude, 35.68);
    // Index 0, since no fix was delivered before and the selection makes the first request.
    repository->answer(
        0, withTemperature(place(35.68, 139.69, DashboardLocationSource::manual), 20, clock->now()));
    ASSERT_TRUE(waitUntil([&] { return selecting->done; }));
    EXPECT_EQ(dashboard.location().environment()->temperature, std::optional<double>(20));
}

TEST_F(LocationTest, ANoneEventKeepsThePlaceAndClearEnvironmentForgetsIt)
{
    auto& dashboard = following();
    repository->deliver(place(48.85, 2.35, DashboardLocationSource::network));
    repository->answer(
        0, withTemperature(place(48.85, 2.35, DashboardLocationSource::network), 12, clock->now()));
    ASSERT_TRUE(waitUntil([&] { return !dashboard.location().environmentLoading(); }));
    // An empty event means that no place could be found. It sets the unavailable flag but leaves
    // the known place alone.
    repository->deliver(std::nullopt);
    EXPECT_TRUE(dashboard.location().locationUnavailable());
    EXPECT_TRUE(dashboard.location().environment().has_value());

    // Clearing also withdraws following and the network approval, so a later showing does not
    // start the lookup again by itself.
    dashboard.location().clearEnvironment();
    EXPECT_FALSE(dashboard.location().environment().has_value());
    EXPECT_FALSE(dashboard.location().followsDeviceLocation());
    EXPECT_FALSE(dashboard.location().networkLocationApproved());
    EXPECT_FALSE(dashboard.location().locationUnavailable());
    EXPECT_EQ(repository->activeWatches(), 0);
    // The isObject check makes sure that a record is really there, because stored() also gives a
    // default value when nothing could be read.
    ASSERT_TRUE(waitUntil([&] { return stored()[u"environment"].isNull() && stored().isObject(); }));
}

TEST_F(LocationTest, DisposeCancelsTheSubscription)
{
    auto& dashboard = following();
    ASSERT_EQ(repository->activeWatches(), 1);
    // TearDown disposes the controller once more, so dispose has to bear a second call.
    dashboard.dispose();
    EXPECT_EQ(repository->activeWatches(), 0);
}

TEST_F(LocationTest, AllowingTheDeviceWhileFollowingSwitchesTheRunningSubscription)
{
    auto& dashboard = following();
    ASSERT_EQ(repository->watches.size(), 1u);
    dashboard.location().setDeviceLocationAllowed(true);
    EXPECT_EQ(repository->activeWatches(), 1);
    // The switch cancels the old watch and starts a second one. The old record stays in the list,
    // so its listener can be called directly below, which deliver would not do for a cancelled
    // watch.
    ASSERT_EQ(repository->watches.size(), 2u);
    EXPECT_TRUE(repository->watches.front()->cancelled);
    EXPECT_TRUE(repository->lastWatch()->deviceAllowed);
    EXPECT_TRUE(repository->lastWatch()->networkAllowed);
    EXPECT_FALSE(dashboard.location().locationPermissionRequested());
    // A late event of the cancelled run is ignored.
    repository->watches.front()->listener(std::nullopt);
    EXPECT_FALSE(dashboard.location().locationUnavailable());
}
