/*
 * Drives the dashboard controller over an in-memory preferences store to check when its record is
 * read, written, announced to listeners and given up. Record operations return tasks: a test
 * starts one and pumps events until it is done, or runs it to its end at once. Holding or failing
 * the store's reads and writes fixes the moment at which a load, a failure or a dispose meets a
 * queued save. Most tests share the fixture's store, controller and notification counter, and
 * compare what the controller holds in memory with what reached the store.
 */
#include "controller_fixture.h"

#include "features/environment/data/environment_repository.h"
#include "features/toolbox/application/dashboard_location_tracker.h"
#include "features/toolbox/application/dashboard_record.h"

using namespace velk;
using namespace velk::test;
using namespace std::chrono_literals;

namespace {

// Falls back to a marker text when the stored record has no favorites list. An empty list and an
// absent one therefore compare differently, and a test expecting an empty list cannot pass on a
// record that was never written.
QStringList favorites(const JsonValue& record)
{
    return record[u"library"][u"favorites"].asStringList().value_or(QStringList{QStringLiteral("<absent>")});
}

} // namespace

TEST_F(ControllerTest, TwoQuickFavoriteTogglesBothWriteAndEndWithoutTheTool)
{
    auto& dashboard = createLoaded();
    // Taken after loading and compared as a difference, so writes made while the controller was
    // set up do not count.
    const int writesBefore = preferences->writeCount();

    // Both toggles start before either is awaited. The second has to see the result of the first:
    // dice is added, then taken out again, and the list ends empty. If both worked from the same
    // starting list, dice would remain.
    auto first = startTask(dashboard.record().toggleFavorite(DashboardTool::dice));
    auto second = startTask(dashboard.record().toggleFavorite(DashboardTool::dice));
    ASSERT_TRUE(waitUntil([&] { return first->done && second->done; }));

    EXPECT_TRUE(*first->value);
    EXPECT_TRUE(*second->value);
    EXPECT_TRUE(dashboard.record().library().favorites.isEmpty());
    // Main and backup key for each of the two saves.
    EXPECT_EQ(preferences->writeCount() - writesBefore, 4);
    EXPECT_EQ(favorites(stored()), QStringList{});
}

TEST_F(ControllerTest, SaveNoteWithAStaleExpectedNoteWritesNothing)
{
    auto& dashboard = createLoaded();
    EXPECT_TRUE(finish(dashboard.record().saveNote(QStringLiteral("first"))));
    // The baselines come after the first save, so the checks below measure the refused save alone.
    const int writesBefore = preferences->writeCount();
    const int notificationsBefore = notifications;

    // The second argument is the note the caller believes is saved. The saved one is "first", so
    // the expectation fails and the task ends false before the store, the note or the listeners
    // are touched.
    EXPECT_FALSE(
        finish(dashboard.record().saveNote(QStringLiteral("second"), QStringLiteral("not the note"))));
    EXPECT_EQ(preferences->writeCount(), writesBefore);
    EXPECT_EQ(dashboard.record().note(), QStringLiteral("first"));
    EXPECT_EQ(notifications, notificationsBefore);

    // With the right expectation, it goes through.
    EXPECT_TRUE(finish(dashboard.record().saveNote(QStringLiteral("second"), QStringLiteral("first"))));
    EXPECT_EQ(stored()[u"note"].asString(), QStringLiteral("second"));
}

TEST_F(ControllerTest, FailingMainWriteKeepsTheUseButNotTheHistoryAndRecoversOnTheNextSave)
{
    auto& dashboard = createLoaded();
    // Switched on after loading, so the failure hits a save and not the load.
    preferences->setWritesFail(true);

    // Started without awaiting, because the next checks look at the state before the write has
    // ended.
    auto use = startTask(dashboard.record().recordUse(DashboardTool::dice));
    // The count and last use are there at once, with one notification.
    EXPECT_EQ(dashboard.record().usage().value(DashboardTool::dice), 1);
    EXPECT_TRUE(dashboard.record().activity().lastUse(DashboardTool::dice).has_value());
    EXPECT_EQ(notifications, 1);
    ASSERT_TRUE(waitUntil([&] { return use->done; }));
    EXPECT_FALSE(*use->value);
    EXPECT_TRUE(dashboard.record().saveFailed());
    // History follows the write, unlike the use count: after the failed save the count is still 1
    // while history is empty. The second notification announces the failure.
    EXPECT_TRUE(dashboard.record().library().history.isEmpty());
    EXPECT_EQ(notifications, 2);

    // A second failure does not notify again.
    EXPECT_FALSE(finish(dashboard.record().toggleFavorite(DashboardTool::qr)));
    EXPECT_EQ(notifications, 2);
    EXPECT_TRUE(dashboard.record().library().favorites.isEmpty());

    // The next good save clears the flag and notifies, even though it changed nothing visible.
    preferences->setWritesFail(false);
    // No task is awaited for this change, so the test waits for the failure flag instead. The
    // change notifies when it is queued (3), and clearing the flag notifies once more (4).
    dashboard.record().setManual();
    EXPECT_EQ(notifications, 3);
    ASSERT_TRUE(waitUntil([&] { return !dashboard.record().saveFailed(); }));
    EXPECT_EQ(notifications, 4);
    // The use counted during the failed save reaches the store with this later one, so a failed
    // write delays the count but does not lose it.
    EXPECT_EQ(stored()[u"usage"][u"dice"].asInteger(), 1);
}

TEST_F(ControllerTest, ACommitNotifiesOnceWhenItQueuesAndNotAgainWhenItWrites)
{
    auto& dashboard = createLoaded();
    dashboard.record().setManual();
    EXPECT_EQ(notifications, 1);
    drainEvents(20);
    // Waits until a record is really in the store. Checking the counter sooner would not show that
    // the write itself stays silent.
    ASSERT_TRUE(waitUntil([&] { return stored().isObject(); }));
    EXPECT_EQ(notifications, 1);
    // Switching to manual stores the order as a list; in automatic mode the stored order is null.
    EXPECT_TRUE(stored()[u"order"].isArray());
}

TEST_F(ControllerTest, SavesQueuedBeforeLoadRunOnTopOfTheLoadedRecord)
{
    // Seeds the store directly. This does not add to the write count, which is still expected to
    // be 0 further down.
    preferences->putString(
        dashboardKey, QStringLiteral(R"({"profile":"study","note":"kept","library":{"favorites":["qr"]}})"));
    auto& dashboard = create();
    // Reads are held before the load starts, so the toggle is certainly queued while the record is
    // still unknown.
    preferences->setReadsHeld(true);

    auto toggle = startTask(dashboard.record().toggleFavorite(DashboardTool::dice));
    auto loading = startTask(dashboard.load());
    drainEvents(10);
    // The toggle waits for the load. Writing now would put a record built from defaults over the
    // stored one.
    EXPECT_FALSE(toggle->done);
    EXPECT_EQ(preferences->writeCount(), 0);

    // Holding ends before the waiting reads are released, so a read that follows a released one is
    // not held in its turn.
    preferences->setReadsHeld(false);
    preferences->releaseReads();
    ASSERT_TRUE(waitUntil([&] { return toggle->done && loading->done; }));
    EXPECT_TRUE(*toggle->value);
    EXPECT_EQ(dashboard.record().profile(), DashboardProfile::study);
    // The stored list ["qr"] gains dice at its end. A toggle applied to the defaults would give
    // ["dice"] alone and lose the note and profile checked below.
    EXPECT_EQ(favorites(stored()), (QStringList{QStringLiteral("qr"), QStringLiteral("dice")}));
    EXPECT_EQ(stored()[u"note"].asString(), QStringLiteral("kept"));
    EXPECT_EQ(stored()[u"profile"].asString(), QStringLiteral("study"));
}

TEST_F(ControllerTest, AFailedLoadRunsOnDefaultsAndWritesNoDefaultsOverTheUnreadableCopy)
{
    preferences->putString(dashboardKey, QStringLiteral("{not json"));
    auto& dashboard = create();
    EXPECT_TRUE(runTask(dashboard.load()).done);

    // A failed load still counts as loaded, so the dashboard can work on defaults; the save flag
    // is what tells this state from a good load.
    EXPECT_TRUE(dashboard.record().loaded());
    EXPECT_TRUE(dashboard.record().saveFailed());
    EXPECT_EQ(dashboard.record().profile(), DashboardProfile::general);
    EXPECT_EQ(dashboard.record().clockZones(), defaultClockCities());
    EXPECT_FALSE(dashboard.location().followsDeviceLocation());
    EXPECT_GE(notifications, 1);

    // The review refuses to act on a record that could not be read.
    EXPECT_FALSE(finish(dashboard.record().reviewTool(DashboardTool::dice, true)));

    // A later save keeps the unreadable text aside before writing.
    EXPECT_TRUE(finish(dashboard.record().toggleFavorite(DashboardTool::dice)));
    EXPECT_FALSE(dashboard.record().saveFailed());
    // The text set aside is itself a JSON object, with the old main text kept as a string in its
    // "main" member. It therefore parses even though the text inside does not.
    const auto aside = preferences->string(DashboardStore::unreadableKey);
    ASSERT_TRUE(aside.has_value());
    EXPECT_EQ(JsonValue::parse(*aside).value_or(JsonValue())[u"main"].asString(),
              QStringLiteral("{not json"));
}

TEST_F(ControllerTest, DisposingWhileLoadAwaitsTheStoreTakesNothingOverAndCallsNoListener)
{
    preferences->putString(dashboardKey, QStringLiteral(R"({"profile":"study"})"));
    auto& dashboard = create();
    preferences->setReadsHeld(true);
    auto loading = startTask(dashboard.load());
    auto toggle = startTask(dashboard.record().toggleFavorite(DashboardTool::dice));
    drainEvents(5);

    // Disposed while the read is still held, so the stored record arrives at a controller that
    // must no longer take it over.
    dashboard.dispose();
    preferences->setReadsHeld(false);
    preferences->releaseReads();
    // Both tasks still have to end after the dispose; a caller awaiting one would otherwise hang.
    ASSERT_TRUE(waitUntil([&] { return loading->done && toggle->done; }));

    EXPECT_EQ(notifications, 0);
    EXPECT_FALSE(dashboard.record().loaded());
    EXPECT_EQ(dashboard.record().profile(), DashboardProfile::general);
    // Nothing was read into the controller, so nothing of it may be written.
    EXPECT_FALSE(*toggle->value);
    // The stored profile survives although a save was queued: with no record taken over, writing
    // would have replaced it with defaults.
    EXPECT_EQ(stored()[u"profile"].asString(), QStringLiteral("study"));
}

TEST_F(ControllerTest, ASaveQueuedBeforeDisposeStillWritesButNotifiesNobody)
{
    auto& dashboard = createLoaded();
    // The write is held so that the dispose falls between queueing the save and finishing it.
    preferences->setWritesHeld(true);
    auto toggle = startTask(dashboard.record().toggleFavorite(DashboardTool::dice));
    drainEvents(5);
    dashboard.dispose();
    preferences->setWritesHeld(false);
    preferences->releaseWrites();
    ASSERT_TRUE(waitUntil([&] { return toggle->done; }));
    // This save succeeds, unlike one queued before an unfinished load, because the record was
    // loaded and the write has complete data to work from.
    EXPECT_TRUE(*toggle->value);
    EXPECT_EQ(favorites(stored()), QStringList{QStringLiteral("dice")});
    EXPECT_EQ(notifications, 0);
    // The store has the favorite but the disposed controller's own library stays as it was. State
    // is not updated after a dispose, even when the write goes through.
    EXPECT_TRUE(dashboard.record().library().favorites.isEmpty());
}

TEST_F(ControllerTest, DeletingTheControllerWithSavesQueuedEndsThemWithoutACrash)
{
    // The returned reference is not kept, since it would dangle after the reset below; the test
    // goes through the fixture's pointer.
    createLoaded();
    preferences->setWritesHeld(true);
    auto first = startTask(controller->record().toggleFavorite(DashboardTool::dice));
    auto second = startTask(controller->record().toggleFavorite(DashboardTool::qr));
    drainEvents(5);
    // Destroys the controller with a write held and a second save queued. The tasks outlive it, so
    // they must be able to finish without touching it.
    controller.reset();
    preferences->setWritesHeld(false);
    preferences->releaseWrites();
    ASSERT_TRUE(waitUntil([&] { return first->done && second->done; }));
    // The first result is left open, as its write may already have been under way. The second was
    // still waiting its turn and has to end false.
    EXPECT_FALSE(*second->value);
}

TEST(ApplicationDashboardServices, LoadAndSaveOverTheGivenStoreWithTheRealEnvironment)
{
    auto preferences = std::make_shared<InMemoryPreferencesStore>();
    const DashboardControllerServices services =
        applicationDashboardServices(preferences, HttpClient(), QString());
    // Places and weather come from the environment feature; following stays off here, so no
    // lookup leaves the machine.
    EXPECT_TRUE(std::dynamic_pointer_cast<EnvironmentRepository>(services.environment));
    DashboardController dashboard(services);
    EXPECT_TRUE(runTask(dashboard.load()).done);
    EXPECT_TRUE(dashboard.record().loaded());
    EXPECT_FALSE(dashboard.record().saveFailed());
    // An unfinished task has no value and counts as a failed save here.
    EXPECT_TRUE(runTask(dashboard.record().toggleFavorite(DashboardTool::dice)).value.value_or(false));
    EXPECT_TRUE(preferences->string(DashboardStore::mainKey).has_value());
    // The pending count may drop slightly after the task reports its result, so it is waited for
    // and not checked once.
    EXPECT_TRUE(waitUntil([&] { return dashboard.record().pendingSaves() == 0; }));
}

TEST_F(ControllerTest, SavesQueuedWithoutALoadEndUnwrittenWhenDisposed)
{
    auto& dashboard = create();
    auto toggle = startTask(dashboard.record().toggleFavorite(DashboardTool::dice));
    drainEvents(5);
    // Without a load there is no record to build on, so the save keeps waiting until the dispose
    // ends it, unwritten.
    EXPECT_FALSE(toggle->done);
    dashboard.dispose();
    ASSERT_TRUE(waitUntil([&] { return toggle->done; }));
    EXPECT_FALSE(*toggle->value);
    EXPECT_EQ(preferences->writeCount(), 0);
}

// What failed is kept beside the flag, so the screens can say why: a record that does not read,
// or a store that cannot be read or written at all. A save that fails later is the store's, and a
// good save clears both.
TEST_F(ControllerTest, AFailureKnowsWhetherTheRecordOrTheStoreFailed)
{
    using Problem = DashboardRecord::StorageProblem;
    {
        SCOPED_TRACE("an unreadable record and backup");
        preferences->putString(dashboardKey, QStringLiteral("{not json"));
        // The backup is valid JSON but an array, not an object, so it cannot serve as a record
        // either.
        preferences->putString(backupKey, QStringLiteral("[1]"));
        auto& dashboard = create();
        EXPECT_TRUE(runTask(dashboard.load()).done);
        EXPECT_EQ(dashboard.record().storageProblem(), Problem::recordUnreadable);
        // The store itself fails next: the notice has something new to say.
        const int before = notifications;
        preferences->setWritesFail(true);
        EXPECT_FALSE(finish(dashboard.record().toggleFavorite(DashboardTool::dice)));
        EXPECT_EQ(dashboard.record().storageProblem(), Problem::storeUnusable);
        EXPECT_EQ(notifications, before + 1);
        // The same problem again stays silent. A change of problem notifies, as the step from an
        // unreadable record to an unusable store just did.
        EXPECT_FALSE(finish(dashboard.record().toggleFavorite(DashboardTool::dice)));
        EXPECT_EQ(notifications, before + 1);
        preferences->setWritesFail(false);
        EXPECT_TRUE(finish(dashboard.record().toggleFavorite(DashboardTool::dice)));
        EXPECT_EQ(dashboard.record().storageProblem(), Problem::none);
        EXPECT_FALSE(dashboard.record().saveFailed());
        // Called by hand to end this controller before the next block makes its own. The test
        // framework calls it once more after the test, so it has to bear repeated calls.
        TearDown();
    }
    {
        SCOPED_TRACE("a store whose reads fail");
        // A fresh store drops the texts and failure settings of the block before. It has to be in
        // place before the controller is created.
        preferences = std::make_shared<InMemoryPreferencesStore>();
        preferences->setReadsFail(true);
        auto& dashboard = create();
        EXPECT_TRUE(runTask(dashboard.load()).done);
        EXPECT_TRUE(dashboard.record().saveFailed());
        EXPECT_EQ(dashboard.record().storageProblem(), Problem::storeUnusable);
        TearDown();
    }
    {
        SCOPED_TRACE("a loaded record whose save fails");
        preferences = std::make_shared<InMemoryPreferencesStore>();
        auto& dashboard = createLoaded();
        EXPECT_EQ(dashboard.record().storageProblem(), Problem::none);
        preferences->setWritesFail(true);
        EXPECT_FALSE(finish(dashboard.record().toggleFavorite(DashboardTool::dice)));
        EXPECT_EQ(dashboard.record().storageProblem(), Problem::storeUnusable);
        preferences->setWritesFail(false);
    }
}
