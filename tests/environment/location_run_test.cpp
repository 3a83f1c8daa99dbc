/*
 * Drives watchLocations through fakes for positions, permission, timers, connectivity and the HTTP
 * server, and checks which place events come out. A run prefers the device's position and turns to
 * network lookups when the device is unusable, gives no valid fix in twelve seconds or ends its
 * stream. Without network approval it reports an empty event in place of a lookup. Timeouts pass
 * only when a test advances rig.timers. Tests wait for the position watch before sending a fix,
 * and drain events before asserting that nothing more happened.
 */
#include "environment_fakes.h"

#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QSemaphore>
#include <QThreadPool>

#include <memory>

namespace velk::test {
namespace {

using namespace std::chrono_literals;
using RunEvent = DashboardEnvironmentRepository::LocationEvent;

// One listener's run against the rig, with what it emitted so far.
struct RunProbe {
    // Held by reference, so the rig has to be declared before the probe and outlive it.
    EnvironmentRig& rig;
    // An event without a value means that no place could be given.
    QList<RunEvent> events;
    // Resetting this cancels the run. It is declared after events and so destroyed before it,
    // which ends the subscription while the list its callback writes to still exists.
    std::unique_ptr<LocationSubscription> subscription;

    explicit RunProbe(EnvironmentRig& rig) : rig(rig) {}

    // The callback holds a pointer to this probe, so the probe must not move while the
    // subscription lives.
    void start(bool deviceAllowed, bool networkAllowed = true, const char* key = "en")
    {
        // This repository object is gone when start returns, while the run goes on, so the
        // subscription must not depend on it.
        auto repository = rig.repository();
        subscription = repository.watchLocations(QString::fromUtf8(key), deviceAllowed, networkAllowed,
                                                 [this](const RunEvent& event) { events.append(event); });
        EXPECT_TRUE(events.isEmpty()) << "nothing is emitted from inside the call";
    }
    // Waits for at least this many events. Tests that need an exact number drain the queue and
    // compare the size afterwards.
    bool waitForEvents(qsizetype count)
    {
        return waitUntil([&] { return events.size() >= count; });
    }
    // The IP lookup is the request to the root path, so counting those requests counts the
    // lookups.
    int lookups() const { return rig.requestsTo("/"); }
};

// A rig whose IP lookup succeeds and names Sydney, for tests in which only the route to the lookup
// matters.
struct LookupRig : EnvironmentRig {
    LookupRig()
    {
        server.setScript("/",
                         HttpScript::response(200, sydneyIpReply(), {{"content-type", "application/json"}}));
    }
};

TEST(LocationRun, DeviceServiceOffOrPermissionMissingLooksUpAtOnce)
{
    // Road 0 turns the location service off, road 1 denies permission and road 2 leaves it
    // undecided. An undecided permission is treated like a denied one.
    for (const int road : {0, 1, 2}) {
        LookupRig rig;
        if (road == 0)
            rig.positions->enabled = false;
        else
            rig.permission->state =
                road == 1 ? LocationPermissionState::denied : LocationPermissionState::notDetermined;
        RunProbe run(rig);
        run.start(true);
        ASSERT_TRUE(run.waitForEvents(1)) << road;
        ASSERT_TRUE(run.events[0]) << road;
        EXPECT_EQ(run.events[0]->source, DashboardLocationSource::network);
        EXPECT_EQ(run.events[0]->name, QStringLiteral("Sydney"));
        EXPECT_EQ(run.lookups(), 1);
        // The position stream is never opened. The timers are not advanced in this test either, so
        // the lookup cannot have waited for the twelve seconds.
        EXPECT_EQ(rig.positions->watchCount, 0);
        EXPECT_EQ(rig.server.requests()[0].target, "/?fields=success%2Ccountry%2Ccountry_code%2Cregion%"
                                                   "2Ccity%2Clatitude%2Clongitude%2Ctimezone.id&lang=en");
    }
}

TEST(LocationRun, NoValidFixWithinTwelveSecondsSwitchesToLookups)
{
    LookupRig rig;
    RunProbe run(rig);
    run.start(true);
    ASSERT_TRUE(waitUntil([&] { return rig.positions->watching(); }));

    // An invalid place is dropped and leaves the timer running.
    rig.positions->send(positionFix(95, 2));
    drainEvents(20);
    // Stops one millisecond short: 11999 ms passes in silence, and the 1 ms added below completes
    // the 12000 ms. If the invalid fix had restarted the timer, that last step would not trigger
    // the lookup.
    rig.timers->advance(11999ms);
    drainEvents();
    EXPECT_TRUE(run.events.isEmpty());
    EXPECT_EQ(run.lookups(), 0);

    rig.timers->advance(1ms);
    ASSERT_TRUE(run.waitForEvents(1));
    EXPECT_EQ(run.events[0]->source, DashboardLocationSource::network);
    EXPECT_FALSE(rig.positions->watching()) << "the position stream is given up";
}

TEST(LocationRun, AFirstValidFixAtElevenSecondsKeepsTheDevice)
{
    LookupRig rig;
    RunProbe run(rig);
    run.start(true);
    ASSERT_TRUE(waitUntil([&] { return rig.positions->watching(); }));
    rig.timers->advance(11s);
    rig.positions->send(positionFix(2, 2));
    ASSERT_TRUE(run.waitForEvents(1));
    // Alpha is the name the rig gives to a fix at 2, 2.
    EXPECT_EQ(run.events[0]->name, QStringLiteral("Alpha"));
    EXPECT_EQ(run.events[0]->source, DashboardLocationSource::device);

    // This takes the timers to 71 seconds, far past the limit. No lookup follows, because the
    // first valid fix has ended the wait for good.
    rig.timers->advance(60s);
    drainEvents();
    EXPECT_EQ(run.events.size(), 1);
    EXPECT_EQ(run.lookups(), 0);
    EXPECT_TRUE(rig.positions->watching());
}

TEST(LocationRun, StreamEndSwitchesToLookups)
{
    LookupRig rig;
    RunProbe run(rig);
    run.start(true);
    ASSERT_TRUE(waitUntil([&] { return rig.positions->watching(); }));
    // The stream ends before any fix and the timers are not moved, so the switch must come from
    // the end itself and not from the timeout.
    rig.positions->end();
    ASSERT_TRUE(run.waitForEvents(1));
    EXPECT_EQ(run.events[0]->source, DashboardLocationSource::network);
}

TEST(LocationRun, ADeviceFixKeepsOnlyAccuraciesAboveZero)
{
    struct Case {
        double horizontal, altitude, vertical;
        std::optional<double> accuracy, elevation;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // An accuracy must be finite and above zero, so 0, NaN and infinity all leave it absent.
    // Elevation needs a numeric altitude as well as a vertical accuracy above zero: 35 with 5 is
    // kept, while 35 with 0 or -1 is dropped.
    const Case cases[] = {
        {20, 35, 5, 20.0, 35.0},
        {0, 35, 0, std::nullopt, std::nullopt},
        {nan, 35, nan, std::nullopt, std::nullopt},
        {20, nan, 5, 20.0, std::nullopt},
        {std::numeric_limits<double>::infinity(), 35, -1, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EnvironmentRig rig;
        auto repository = rig.repository();
        // Converts a fix directly, without a run, so no timer or lookup is involved.
        const DashboardLocation place = finishTask(repository.deviceLocation(
            QStringLiteral("en"), positionFix(2, 2, c.horizontal, c.altitude, c.vertical)));
        EXPECT_EQ(place.accuracy, c.accuracy) << c.horizontal;
        EXPECT_EQ(place.elevation, c.elevation) << c.altitude << " " << c.vertical;
        // The expected value comes from a second fix, which works because positionFix gives the
        // same timestamp each time.
        EXPECT_EQ(place.locatedAt, positionFix(2, 2).timestamp);
    }
}

TEST(LocationRun, ACancelDuringNamingEmitsNothing)
{
    LookupRig rig;
    RunProbe run(rig);
    run.start(true);
    ASSERT_TRUE(waitUntil([&] { return rig.positions->watching(); }));
    // The fixture tables decode in microseconds: on a busy machine they could be done before the
    // naming awaits them, and the fix named before the cancel. The pool is held until then.
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    // Starts with no permits, so each task below blocks its thread. It is shared with the tasks
    // because one may still be using it after this function has returned.
    auto gate = std::make_shared<QSemaphore>();
    for (int i = 0; i < threads; ++i)
        pool->start([gate] { gate->acquire(); });
    // The fix is sent and the run cancelled with no event processing in between, and the held pool
    // keeps the table decoding from finishing first.
    rig.positions->send(positionFix(2, 2));
    run.subscription.reset();
    // One permit for each held task. Without it the pool would stay blocked for everything that
    // runs later.
    gate->release(threads);
    EXPECT_FALSE(rig.positions->watching());
    EXPECT_EQ(rig.timers->activeCount(), 0);
    // Lets the decoding finish first, so that the silence checked below is not just work still
    // waiting to run.
    waitUntil([&] { return rig.tables->nearbyDecodeCount() == 1; });
    drainEvents(50);
    // Goes past the twelve seconds, so a timer left behind by the cancelled run would show itself
    // as a lookup.
    rig.timers->advance(20s);
    drainEvents(20);
    EXPECT_TRUE(run.events.isEmpty());
    EXPECT_EQ(run.lookups(), 0);
}

TEST(LocationRun, WithoutNetworkApprovalEachRoadEmitsOneNoneAndNoRequest)
{
    // Road 0 does not allow the device, 1 turns the service off, 2 denies permission, 3 lets the
    // twelve seconds run out and 4 ends the stream. Only the last two get as far as watching
    // positions.
    for (const int road : {0, 1, 2, 3, 4}) {
        LookupRig rig;
        if (road == 1)
            rig.positions->enabled = false;
        if (road == 2)
            rig.permission->state = LocationPermissionState::denied;
        RunProbe run(rig);
        run.start(road != 0, false);
        if (road == 3 || road == 4) {
            ASSERT_TRUE(waitUntil([&] { return rig.positions->watching(); }));
            if (road == 3)
                rig.timers->advance(12s);
            else
                rig.positions->end();
        }
        ASSERT_TRUE(run.waitForEvents(1)) << road;
        drainEvents(20);
        // A further minute checks that the empty event is not repeated.
        rig.timers->advance(60s);
        drainEvents(20);
        ASSERT_EQ(run.events.size(), 1) << road;
        EXPECT_FALSE(run.events[0]) << road;
        // Counts requests to any path, not only lookups.
        EXPECT_EQ(rig.server.requests().size(), 0) << road;
    }
}

TEST(LocationRun, WithoutNetworkApprovalALateDeviceFixStillShowsThePlace)
{
    LookupRig rig;
    RunProbe run(rig);
    run.start(true, false);
    ASSERT_TRUE(waitUntil([&] { return rig.positions->watching(); }));
    // Without approval there is nothing to switch to, so the timeout reports no place but keeps
    // the stream open. With approval the stream is given up at this point.
    rig.timers->advance(12s);
    ASSERT_TRUE(run.waitForEvents(1));
    EXPECT_FALSE(run.events[0]);
    rig.positions->send(positionFix(2, 2));
    ASSERT_TRUE(run.waitForEvents(2));
    EXPECT_EQ(run.events[1]->name, QStringLiteral("Alpha"));
    EXPECT_EQ(rig.server.requests().size(), 0);
}

TEST(LocationRun, ConnectivityChangesDriveTheLookups)
{
    using K = ConnectionKind;
    struct Case {
        const char* name;
        Connectivity first;
        QList<Connectivity> changes;
        int lookups;
        QList<bool> placeEvents; // true: a place, false: none
    };
    // A new lookup needs a change in the set of kinds, so wifi to wifi plus ethernet asks twice,
    // while reordered or repeated kinds ask once. A lone none is offline and gives an empty event
    // with no request. Beside another kind it is ignored, and an empty state counts as online.
    const Case cases[] = {
        {"same kinds again", {K::wifi}, {{K::wifi}}, 1, {true}},
        {"another kind added", {K::wifi}, {{K::wifi, K::ethernet}}, 2, {true, true}},
        {"order and repeats ignored", {K::wifi, K::ethernet}, {{K::ethernet, K::wifi, K::wifi}}, 1, {true}},
        {"offline", {K::none}, {}, 0, {false}},
        {"offline among others", {K::wifi, K::none}, {}, 1, {true}},
        {"offline, then back", {K::none}, {{K::wifi}}, 1, {false, true}},
        {"empty state", {}, {}, 1, {true}},
    };
    for (const Case& c : cases) {
        LookupRig rig;
        rig.monitor->first = c.first;
        RunProbe run(rig);
        // Leaving the device out makes connectivity the only thing that drives this run.
        run.start(false);
        ASSERT_TRUE(run.waitForEvents(1)) << c.name;
        for (const Connectivity& change : c.changes) {
            rig.monitor->change(change);
            drainEvents();
        }
        ASSERT_TRUE(run.waitForEvents(c.placeEvents.size())) << c.name;
        // First waits for the expected number, then drains and compares exactly, so a lookup too
        // many is caught as well as one too few.
        ASSERT_TRUE(waitUntil([&] { return run.lookups() >= c.lookups; })) << c.name;
        drainEvents(20);
        EXPECT_EQ(run.lookups(), c.lookups) << c.name;
        ASSERT_EQ(run.events.size(), c.placeEvents.size()) << c.name;
        for (qsizetype i = 0; i < c.placeEvents.size(); ++i)
            EXPECT_EQ(run.events[i].has_value(), c.placeEvents[i]) << c.name << " " << i;
    }
}

TEST(LocationRun, AMissingMonitorSaysNoneOnceAndAFailedFirstQueryLooksUp)
{
    {
        LookupRig rig;
        // With no monitor the run cannot learn that it is online, so it reports no place once and
        // asks nothing.
        rig.monitorMissing = true;
        RunProbe run(rig);
        run.start(false);
        ASSERT_TRUE(run.waitForEvents(1));
        drainEvents(20);
        EXPECT_EQ(run.events, QList<RunEvent>{std::nullopt});
        EXPECT_EQ(run.lookups(), 0);
    }
    {
        LookupRig rig;
        // Here the monitor exists but its first query gives no answer. The run then goes ahead as
        // if online.
        rig.monitor->first.reset();
        RunProbe run(rig);
        run.start(false);
        ASSERT_TRUE(run.waitForEvents(1));
        drainEvents(20);
        EXPECT_EQ(run.lookups(), 1);
        ASSERT_EQ(run.events.size(), 1);
        EXPECT_TRUE(run.events[0]);
    }
}

TEST(LocationRun, FailedOrUnsuccessfulLookupsSayNone)
{
    // These arrive with status 200 yet hold no usable place: an unsuccessful reply, coordinates as
    // text, a latitude out of range, a list, and a body that is not JSON. Each must end in an
    // empty event, not in silence.
    const QByteArray replies[] = {
        R"({"success":false})",
        R"({"success":true,"latitude":"1","longitude":"2"})",
        R"({"success":true,"latitude":95,"longitude":2})",
        R"([])",
        "{",
    };
    for (const QByteArray& reply : replies) {
        EnvironmentRig rig;
        rig.server.setScript("/", HttpScript::response(200, reply));
        RunProbe run(rig);
        run.start(false);
        ASSERT_TRUE(run.waitForEvents(1)) << reply.constData();
        EXPECT_FALSE(run.events[0]) << reply.constData();
    }
    EnvironmentRig rig;
    // The loop above varies the body under status 200, while this covers a failing status.
    rig.server.setScript("/", HttpScript::response(502));
    RunProbe run(rig);
    run.start(false);
    ASSERT_TRUE(run.waitForEvents(1));
    EXPECT_FALSE(run.events[0]);
}

TEST(LocationRun, TheLookupAsksInTheUiLanguage)
{
    LookupRig rig;
    RunProbe run(rig);
    run.start(false, true, "zh-Hant");
    ASSERT_TRUE(run.waitForEvents(1));
    // lang is the last parameter, so checking the end of the target is enough. The key zh-Hant is
    // sent as zh-CN.
    EXPECT_TRUE(rig.server.requests()[0].target.endsWith("&lang=zh-CN"));
}

} // namespace
} // namespace velk::test
