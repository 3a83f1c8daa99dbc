/*
 * Runs the product discovery controller through loading, scheduled checks, research, approval and
 * disposal, with no real time or network. The fixture shares one store, clock, timer source and
 * fake backend with the controllers it makes, so a test can prepare stored state beforehand and
 * inspect it afterwards. Stored schedules and briefs must be in place before start, because
 * loading reads them and may begin research at once. From there tests move time by hand or hold a
 * search open to look at the controller midway.
 */
#include "brief_fixtures.h"
#include "core/system/timer_source.h"
#include "features/product_discovery/application/product_discovery_controller.h"
#include "features/product_discovery/domain/discovery_topic.h"
#include "platform/in_memory_preferences_store.h"
#include "support/fake_discovery_backend.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace velk;
using namespace velk::test;

namespace {

// Used both as the finding's address and as the cited source, so that the default reply is backed
// by its sources.
const QString found = fdUrl("net.example.tally");

// A controller over an in-memory store, a hand-set clock in Berlin, hand-moved timers and fake
// model services with one web-capable model.
class DiscoveryControllerTest : public ::testing::Test {
protected:
    // The default is a search that succeeds: one model that can search the web, and a reply with
    // one finding as JSON text. Tests change only the part they are about.
    void SetUp() override
    {
        backend->settings = ModelSettings({discoveryModel("web", "web-model", true)});
        backend->response.text = JsonValue::array({findingJson(found)}).toCompactString();
        backend->response.sources = citedSources({found});
    }

    std::unique_ptr<ProductDiscoveryController> make()
    {
        DiscoveryControllerServices services;
        services.preferences = preferences;
        services.clock = clock;
        services.timers = timers;
        services.backend = backend;
        return std::make_unique<ProductDiscoveryController>(services);
    }

    // Writes the stored form directly to the preferences, as if an earlier run had saved it.
    // Without a last attempt the schedule reads as never tried.
    void storeSchedule(bool automatic, DiscoveryCadence cadence, std::optional<const char*> lastAttempt)
    {
        DiscoverySchedule schedule;
        schedule.automatic = automatic;
        schedule.cadence = cadence;
        if (lastAttempt)
            schedule.lastAttempt = instantAt(*lastAttempt);
        preferences->putString(ProductBriefStore::scheduleKey, schedule.toStoredText());
    }

    void storeBriefs(const QList<ProductBrief>& briefs)
    {
        preferences->putStringList(ProductBriefStore::briefsKey, ProductBriefStore::encode(briefs));
    }

    // Starts in the foreground and loads, then lets whatever the load started finish.
    void start(ProductDiscoveryController& controller)
    {
        controller.setForeground(true);
        finishTask(controller.load());
        // A failed ASSERT in a helper leaves only the helper; the test body goes on with its next
        // line.
        ASSERT_TRUE(controller.loaded());
        settle(controller);
    }

    void settle(ProductDiscoveryController& controller)
    {
        // Being idle is awaited first and events are drained after it, so that notifications still
        // queued are delivered before a test looks.
        ASSERT_TRUE(waitUntil([&] { return controller.idle(); }));
        drainEvents();
    }

    // Moves the clock and the timers on together.
    void advance(std::chrono::milliseconds by)
    {
        // The clock counts in microseconds and moves first, so a timer that fires in the next line
        // already sees the new time.
        clock->advance(std::chrono::duration_cast<std::chrono::microseconds>(by).count());
        timers->advance(by);
    }

    // Reads back what was saved, which may differ from the schedule the controller holds in
    // memory.
    DiscoverySchedule storedSchedule()
    {
        return DiscoverySchedule::fromStoredText(preferences->string(ProductBriefStore::scheduleKey));
    }

    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    // Berlin is one hour ahead of UTC on this date, so tests begin at 10:00 local time, 14 hours
    // before midnight.
    std::shared_ptr<FakeClock> clock =
        std::make_shared<FakeClock>(instantAt("2026-03-05T09:00:00Z"), QTimeZone("Europe/Berlin"));
    std::shared_ptr<FakeTimerSource> timers = std::make_shared<FakeTimerSource>();
    std::shared_ptr<FakeDiscoveryBackend> backend = std::make_shared<FakeDiscoveryBackend>();
};

TEST_F(DiscoveryControllerTest, DueCheckAtStartGeneratesTheTopicOfTheDay)
{
    // Yesterday 23:59 Berlin time; now 10:00 Berlin time.
    storeSchedule(true, DiscoveryCadence::daily, "2026-03-04T22:59:00Z");
    auto controller = make();
    start(*controller);
    ASSERT_EQ(backend->queries.size(), 1);
    const DashboardTool topic = discoveryTopic(QDate(2026, 3, 5));
    EXPECT_TRUE(backend->queries[0].startsWith(
        QStringLiteral("Research small, focused utilities related to \"") + toolName(topic) + u'"'));
    ASSERT_EQ(controller->briefs().size(), 1);
    EXPECT_EQ(controller->briefs()[0].topic(), topic);
    EXPECT_EQ(controller->briefs()[0].day(), QStringLiteral("2026-03-05"));
    // The fake clock stands still during the research, so the recorded attempt equals the current
    // time exactly.
    EXPECT_EQ(controller->schedule().lastAttempt, clock->now());
    EXPECT_EQ(storedSchedule().lastAttempt, clock->now());
    EXPECT_EQ(controller->error(), std::nullopt);
    // The next check is tomorrow's midnight.
    EXPECT_TRUE(controller->hasCheckTimer());
    EXPECT_EQ(timers->nextDue(), std::chrono::hours(14));
}

TEST_F(DiscoveryControllerTest, ABriefOfTodayStopsTheCheck)
{
    storeSchedule(true, DiscoveryCadence::daily, "2026-03-04T22:59:00Z");
    // The schedule is as overdue as in the test above, but this brief was made at 08:00 Berlin
    // time today, and that alone prevents a query.
    storeBriefs({brief("2026-03-05T07:00:00Z", DashboardTool::dice, {found})});
    auto controller = make();
    start(*controller);
    EXPECT_TRUE(backend->queries.isEmpty());
    EXPECT_FALSE(controller->hasCheckTimer());
    EXPECT_FALSE(controller->generating());
}

TEST_F(DiscoveryControllerTest, TimerRunsUntilTheNextLocalMidnight)
{
    // This is 07:00 in Berlin on the same day, so a daily check is next due at the coming midnight
    // and nothing runs at start.
    storeSchedule(true, DiscoveryCadence::daily, "2026-03-05T06:00:00Z");
    auto controller = make();
    start(*controller);
    EXPECT_TRUE(backend->queries.isEmpty());
    ASSERT_EQ(timers->activeCount(), 1);
    EXPECT_EQ(timers->nextDue(), std::chrono::hours(14));
    // Brings the clock to exactly 00:00 on 6 March in Berlin, which must already count as the new
    // day for both the brief and its topic.
    advance(std::chrono::hours(14));
    settle(*controller);
    ASSERT_EQ(backend->queries.size(), 1);
    EXPECT_EQ(controller->briefs()[0].day(), QStringLiteral("2026-03-06"));
    EXPECT_EQ(controller->briefs()[0].topic(), discoveryTopic(QDate(2026, 3, 6)));
}

TEST_F(DiscoveryControllerTest, LongWaitsAreReArmedDayByDay)
{
    storeSchedule(true, DiscoveryCadence::everySixMonths, "2026-03-05T06:00:00Z");
    auto controller = make();
    start(*controller);
    const Instant due = controller->nextCheck().value();
    // Midnight of 5 September in Berlin. Summer time is two hours ahead of UTC, hence 22:00 on the
    // 4th, whereas a March midnight falls at 23:00 UTC.
    EXPECT_EQ(due, instantAt("2026-09-04T22:00:00Z"));
    int steps = 0;
    // Each round jumps to the next timer and lets the controller settle. The limit of 400 ends the
    // loop if the check never comes.
    while (backend->queries.isEmpty() && steps < 400) {
        const auto wait = timers->nextDue();
        ASSERT_TRUE(wait);
        EXPECT_LE(*wait, std::chrono::hours(24));
        advance(*wait);
        ++steps;
        settle(*controller);
    }
    EXPECT_EQ(backend->queries.size(), 1);
    // The last timer must end on the due time itself, neither a full day later nor early.
    EXPECT_EQ(clock->now(), due);
    // From 5 March 09:00 to 4 September 22:00 UTC is 183 days and 13 hours, so waits of at most 24
    // hours need at least 184 rounds; 180 is a loose lower bound.
    EXPECT_GE(steps, 180);
}

TEST_F(DiscoveryControllerTest, LeavingTheForegroundCancelsResearch)
{
    auto controller = make();
    start(*controller);
    // Set before the research starts, so that the search stays open and the controller can be seen
    // at work.
    backend->holdSearch = true;
    auto generating = startTask(controller->generate(DashboardTool::dice));
    ASSERT_TRUE(waitUntil([&] { return backend->queries.size() == 1; }));
    EXPECT_TRUE(controller->generating());
    EXPECT_EQ(controller->activeModel(), QStringLiteral("web-model"));
    controller->setForeground(false);
    ASSERT_TRUE(waitUntil([&] { return generating->done; }));
    EXPECT_FALSE(controller->generating());
    // Cancelling is a state of its own and not an error, but the attempt is still recorded in the
    // saved schedule.
    EXPECT_TRUE(controller->cancelled());
    EXPECT_EQ(controller->error(), std::nullopt);
    EXPECT_TRUE(controller->briefs().isEmpty());
    EXPECT_EQ(storedSchedule().lastAttempt, clock->now());
    EXPECT_FALSE(controller->hasCheckTimer());
}

TEST_F(DiscoveryControllerTest, OneBriefPerDayAndTopic)
{
    auto controller = make();
    start(*controller);
    finishTask(controller->generate(DashboardTool::dice));
    EXPECT_EQ(backend->queries.size(), 1);
    // A second request for the same day and topic ends without a query.
    finishTask(controller->generate(DashboardTool::dice));
    EXPECT_EQ(backend->queries.size(), 1);
    ASSERT_TRUE(controller->briefFor(clock->now(), DashboardTool::dice));
    // A brief without a topic is a separate case: the one for dice does not answer for it, so the
    // next request does query.
    EXPECT_FALSE(controller->briefFor(clock->now(), std::nullopt));
    finishTask(controller->generate(std::nullopt));
    EXPECT_EQ(backend->queries.size(), 2);
    EXPECT_EQ(controller->briefs().size(), 2);
}

TEST_F(DiscoveryControllerTest, ChoosesAModelThatSearches)
{
    // The model named as the chosen one cannot search the web, so the other must be picked.
    backend->settings = ModelSettings(
        {discoveryModel("local", "local-model", false), discoveryModel("web", "second-model", true, 8000)},
        QStringLiteral("local"));
    auto controller = make();
    start(*controller);
    // The active model is cleared when the research ends, so it has to be collected from change
    // signals while it runs.
    QStringList active;
    QObject::connect(controller.get(), &ProductDiscoveryController::changed, [&] {
        if (controller->activeModel())
            active.append(*controller->activeModel());
    });
    finishTask(controller->generate(std::nullopt));
    ASSERT_EQ(backend->models.size(), 1);
    EXPECT_EQ(backend->models[0].id, QStringLiteral("web"));
    EXPECT_TRUE(active.contains(QStringLiteral("second-model")));
    EXPECT_EQ(controller->activeModel(), std::nullopt);
}

TEST_F(DiscoveryControllerTest, OutputLimitIsCapped)
{
    struct Case {
        std::optional<qint64> limit;
        qint64 sent;
    };
    // The limit sent is the smaller of the model's own and 3600: 8000 becomes 3600, 1000 stays,
    // and a model without a limit gets 3600.
    for (const Case& c : {Case{8000, 3600}, Case{1000, 1000}, Case{std::nullopt, 3600}}) {
        EXPECT_EQ(ProductResearch::requestModel(discoveryModel("m", "m", true, c.limit)).outputLimit, c.sent);
    }
    const CustomModel model = discoveryModel("m", "m", true, 1000);
    // Adjusting the limit must not add or drop fields in the model's JSON form.
    EXPECT_EQ(ProductResearch::requestModel(model).toJson().keys(), model.toJson().keys());
}

// The steps share one controller and build on each other, so each cause of failure is cleared
// before the next is set up.
TEST_F(DiscoveryControllerTest, ErrorsOfAGeneration)
{
    auto controller = make();
    start(*controller);

    backend->settings = ModelSettings({discoveryModel("local", "local-model", false)});
    finishTask(controller->generate(DashboardTool::dice));
    EXPECT_EQ(controller->error(), DiscoveryError::modelRequired);
    // Without a model that can search, nothing was attempted, so no attempt is recorded. A request
    // that the service turns down, as below, does count.
    EXPECT_EQ(storedSchedule().lastAttempt, std::nullopt);

    backend->settings = ModelSettings({discoveryModel("web", "web-model", true)});
    backend->failure = ModelFailure::rateLimit;
    finishTask(controller->generate(DashboardTool::dice));
    EXPECT_EQ(controller->error(), DiscoveryError::request);
    EXPECT_EQ(storedSchedule().lastAttempt, clock->now());

    backend->failure.reset();
    // The reply still contains the finding, but no source cites it any more, which makes the
    // research fail as a request.
    backend->response.sources = {};
    finishTask(controller->generate(DashboardTool::dice));
    EXPECT_EQ(controller->error(), DiscoveryError::request);

    backend->response.sources = citedSources({found});
    preferences->setWritesFail(true);
    finishTask(controller->generate(DashboardTool::dice));
    // A write that fails during a generation is reported as a request error, unlike a failed write
    // in configure, and the brief is not kept in memory either.
    EXPECT_EQ(controller->error(), DiscoveryError::request);
    EXPECT_TRUE(controller->briefs().isEmpty());
}

TEST_F(DiscoveryControllerTest, ChangesWaitForGeneration)
{
    storeBriefs({brief("2026-03-04T07:00:00Z", DashboardTool::dice, {found})});
    auto controller = make();
    start(*controller);
    const ProductBrief stored = controller->briefs()[0];
    backend->holdSearch = true;
    auto generating = startTask(controller->generate(std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return backend->queries.size() == 1; }));
    // The same approval is refused while research is running and succeeds after it, further down.
    EXPECT_FALSE(finishTask(controller->approve(stored, stored.findings()[0])));
    // The change is ignored rather than queued: the schedule is still not automatic.
    finishTask(controller->configure(true, DiscoveryCadence::weekly));
    EXPECT_FALSE(controller->schedule().automatic);
    backend->release();
    ASSERT_TRUE(waitUntil([&] { return generating->done; }));

    EXPECT_TRUE(finishTask(controller->approve(stored, stored.findings()[0])));
    // The id is worked out on a separate copy of the brief, which works because approving the same
    // finding gives the same task id.
    const auto task = controller->findDevelopmentTask(
        stored.approve(stored.findings()[0]).developmentTask(stored.findings()[0])->id());
    ASSERT_TRUE(task);
    EXPECT_TRUE(task->first.sameBrief(stored));
    // A change the store refuses is a storage error.
    EXPECT_FALSE(finishTask(
        controller->updateDevelopmentStatus(brief("2026-03-04T07:00:01Z", DashboardTool::dice, {found}),
                                            stored.findings()[0], DevelopmentStatus::completed)));
    // The brief passed in was created one second after the stored one, so it is not a brief the
    // store knows.
    EXPECT_EQ(controller->error(), DiscoveryError::storage);
}

TEST_F(DiscoveryControllerTest, ConfigureSavesAndSchedules)
{
    auto controller = make();
    start(*controller);
    finishTask(controller->generate(DashboardTool::dice));
    // A generation by hand records an attempt but arms no timer while the schedule is not
    // automatic.
    EXPECT_FALSE(controller->hasCheckTimer());
    finishTask(controller->configure(true, DiscoveryCadence::weekly));
    EXPECT_TRUE(storedSchedule().automatic);
    EXPECT_EQ(storedSchedule().cadence, DiscoveryCadence::weekly);
    // Changing the schedule keeps the earlier attempt, from which the next check is counted.
    EXPECT_EQ(storedSchedule().lastAttempt, clock->now());
    EXPECT_TRUE(controller->hasCheckTimer());
    preferences->setWritesFail(true);
    finishTask(controller->configure(false, DiscoveryCadence::daily));
    EXPECT_EQ(controller->error(), DiscoveryError::storage);
    // When saving fails the controller stays with the schedule it had, so memory and store still
    // agree.
    EXPECT_TRUE(controller->schedule().automatic);
}

TEST_F(DiscoveryControllerTest, LoadingAndDisposal)
{
    // This text is not valid JSON. It matters only for the second load, as the first fails on
    // reading at all.
    preferences->putString(ProductBriefStore::scheduleKey, QStringLiteral("{oops"));
    preferences->setReadsFail(true);
    auto controller = make();
    int changes = 0;
    QObject::connect(controller.get(), &ProductDiscoveryController::changed, [&] { ++changes; });
    finishTask(controller->load());
    EXPECT_FALSE(controller->loaded());
    EXPECT_EQ(controller->error(), DiscoveryError::storage);
    preferences->setReadsFail(false);
    finishTask(controller->load());
    EXPECT_TRUE(controller->loaded());
    EXPECT_EQ(controller->error(), std::nullopt);
    // The broken text counts as a default schedule and does not make the load fail, and the error
    // of the first load is gone.
    EXPECT_EQ(controller->schedule(), DiscoverySchedule());

    backend->holdSearch = true;
    controller->setForeground(true);
    auto generating = startTask(controller->generate(DashboardTool::dice));
    ASSERT_TRUE(waitUntil([&] { return backend->queries.size() == 1; }));
    // Counted after the research has begun, so its opening signals are included and any increase
    // would come from dispose or later.
    const int before = changes;
    controller->dispose();
    // The caller's task must still end after disposal, though without another change signal and
    // without a brief.
    ASSERT_TRUE(waitUntil([&] { return generating->done; }));
    EXPECT_EQ(changes, before);
    EXPECT_TRUE(controller->briefs().isEmpty());
    EXPECT_GE(backend->cancels, 1);
}

TEST_F(DiscoveryControllerTest, OneTopicPerLocalDate)
{
    // Tokyo is nine hours ahead of UTC all year, so 15:00 UTC on 4 March is midnight of the 5th.
    // The day lasts up to 14:59:59 UTC on 5 March, and one second before its start is still the
    // 4th.
    clock->setLocalZone(QTimeZone("Asia/Tokyo"));
    auto controller = make();
    const QDate first = controller->localDate(instantAt("2026-03-04T15:00:00Z"));
    EXPECT_EQ(first, QDate(2026, 3, 5));
    EXPECT_EQ(controller->localDate(instantAt("2026-03-05T14:59:59Z")), first);
    EXPECT_EQ(controller->localDate(instantAt("2026-03-04T14:59:59Z")), QDate(2026, 3, 4));
}

} // namespace
