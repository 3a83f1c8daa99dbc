/*
 * Checks what the dashboard record does with tools: which ones it shows and in what order, how
 * uses feed counts and history, when an unused tool may be removed, and how the library lists
 * change. Tests seed a stored record where they need a past, load it, call the record and read its
 * state back, in places also from the store. Time comes from the fixture's clock, which tests move
 * by hand, so repeat windows and inactivity are exact. Calls whose tasks are not awaited change
 * the state at once and leave their saves to the event loop, which is drained before the test
 * ends.
 */
#include "controller_fixture.h"
#include "features/toolbox/application/countdown_state.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/application/stopwatch_state.h"

using namespace velk;
using namespace velk::test;
using namespace std::chrono_literals;

namespace {

using Tools = QList<DashboardTool>;
constexpr auto day = std::chrono::hours(24);

} // namespace

TEST_F(ControllerTest, AutomaticOrderLeadsWithTheWisdomAndDeviceToolsAndEndsWithFuel)
{
    auto& dashboard = createLoaded();
    // With no uses counted, the list has seven places: five fixed leaders, then calculator, then
    // fuel. The sixth place is the one that use counts can change.
    EXPECT_EQ(dashboard.record().generalTools(),
              (Tools{DashboardTool::dailyFortune, DashboardTool::ichingDivination, DashboardTool::zodiacDaily,
                     DashboardTool::compass, DashboardTool::level, DashboardTool::calculator,
                     DashboardTool::fuel}));
}

TEST_F(ControllerTest, AutomaticOrderFollowsUseCountsOnceWorkedOutAgain)
{
    auto& dashboard = createLoaded();
    // The tasks are not awaited, because a use is counted within the call itself and the order
    // depends on the counts alone.
    for (int i = 0; i < 5; ++i)
        dashboard.record().recordUse(DashboardTool::json);
    for (int i = 0; i < 2; ++i)
        dashboard.record().recordUse(DashboardTool::dice);
    // Counts that change during the run do not reorder by themselves.
    EXPECT_EQ(dashboard.record().generalTools().at(5), DashboardTool::calculator);
    // Works the order out afresh from the counts. json with 5 uses takes the sixth place from
    // calculator; dice with 2 does not show, as a single place is open to the counts.
    dashboard.record().setAutomatic();
    EXPECT_EQ(
        dashboard.record().generalTools(),
        (Tools{DashboardTool::dailyFortune, DashboardTool::ichingDivination, DashboardTool::zodiacDaily,
               DashboardTool::compass, DashboardTool::level, DashboardTool::json, DashboardTool::fuel}));
    // Lets the saves queued above run while the controller still exists.
    drainEvents(20);
}

TEST_F(ControllerTest, AutomaticOrderWithoutFuelOrWithoutZodiac)
{
    // One stored list of removed tools, as JSON text, and the general order expected from it.
    struct Case {
        const char* storedRemoved;
        Tools expected;
    };
    // The list stays at seven when a tool is removed, and converter comes in as the next
    // candidate. Without fuel it takes the last place; without zodiacDaily the later tools move up
    // and converter lands just before fuel.
    const Case cases[] = {
        {R"(["fuel"])",
         {DashboardTool::dailyFortune, DashboardTool::ichingDivination, DashboardTool::zodiacDaily,
          DashboardTool::compass, DashboardTool::level, DashboardTool::calculator, DashboardTool::converter}},
        {R"(["zodiacDaily"])",
         {DashboardTool::dailyFortune, DashboardTool::ichingDivination, DashboardTool::compass,
          DashboardTool::level, DashboardTool::calculator, DashboardTool::converter, DashboardTool::fuel}},
    };
    for (const Case& c : cases) {
        // Clears what the previous case left in the store, so that each case loads its own seed
        // and no other copy.
        preferences->clear();
        preferences->putString(
            dashboardKey,
            QStringLiteral(R"({"activity":{"startedAt":"2026-01-01T00:00:00.000Z","removed":%1}})")
                .arg(QLatin1String(c.storedRemoved)));
        auto& dashboard = createLoaded();
        EXPECT_EQ(dashboard.record().generalTools(), c.expected) << c.storedRemoved;
        // Ends the controller before the next round creates one; the reference taken above is
        // invalid from the reset on.
        controller->dispose();
        controller.reset();
    }
}

TEST_F(ControllerTest, MoveReordersOnlyTheGeneralMode)
{
    auto& dashboard = createLoaded();
    // Moving forward puts the tool at the target's old index: dailyFortune goes from 0 to 3, and
    // the three tools behind it shift one to the left. The first move also turns the automatic
    // order into a stored manual one.
    dashboard.record().move(DashboardTool::dailyFortune, DashboardTool::compass);
    EXPECT_EQ(dashboard.record().order()->mid(0, 4),
              (Tools{DashboardTool::ichingDivination, DashboardTool::zodiacDaily, DashboardTool::compass,
                     DashboardTool::dailyFortune}));
    // Moving backward also takes the target's place: fuel goes from the end to index 0 and pushes
    // ichingDivination back by one.
    dashboard.record().move(DashboardTool::fuel, DashboardTool::ichingDivination);
    EXPECT_EQ(dashboard.record().order()->first(), DashboardTool::fuel);

    const Tools before = *dashboard.record().order();
    // Two moves that must change nothing: a tool onto itself, and qr, which is not in the order
    // and so has no place to move from.
    dashboard.record().move(DashboardTool::fuel, DashboardTool::fuel);
    dashboard.record().move(DashboardTool::qr, DashboardTool::fuel);
    EXPECT_EQ(*dashboard.record().order(), before);

    dashboard.record().selectProfile(DashboardProfile::study);
    // Dragging has no effect outside the general mode, so the study list still equals its
    // defaults.
    dashboard.record().move(DashboardTool::calculator, DashboardTool::countdown);
    EXPECT_EQ(dashboard.record().visibleTools(), profileTools(DashboardProfile::study));
    drainEvents(20);
}

TEST_F(ControllerTest, SetVisibleStoresAModeEntryOnlyWhileItDiffersFromTheDefaults)
{
    auto& dashboard = createLoaded();
    dashboard.record().selectProfile(DashboardProfile::study);
    // Adding qr appends it to the study defaults, so the mode needs an entry. Hiding it again
    // makes the list equal to the defaults, and the entry is dropped instead of being kept as a
    // copy of them.
    dashboard.record().setVisible(DashboardTool::qr, true);
    EXPECT_EQ(dashboard.record().visibleTools().last(), DashboardTool::qr);
    EXPECT_TRUE(dashboard.record().modeToolOrders().contains(DashboardProfile::study));
    dashboard.record().setVisible(DashboardTool::qr, false);
    EXPECT_FALSE(dashboard.record().modeToolOrders().contains(DashboardProfile::study));
    EXPECT_EQ(dashboard.record().visibleTools(), profileTools(DashboardProfile::study));

    // Hiding every tool of the general mode leaves an empty manual order.
    dashboard.record().selectProfile(DashboardProfile::general);
    for (DashboardTool tool : dashboard.record().generalTools())
        dashboard.record().setVisible(tool, false);
    // An empty manual order is not the same as no order. Were it treated as absent, the automatic
    // list would come back just after the user hid everything.
    ASSERT_TRUE(dashboard.record().order().has_value());
    EXPECT_TRUE(dashboard.record().visibleTools().isEmpty());
    dashboard.record().setAutomatic();
    EXPECT_EQ(dashboard.record().visibleTools().size(), 7);
    drainEvents(20);
    // A null order alone could also come from a store without a record, so the check for an object
    // proves that the save was written.
    ASSERT_TRUE(waitUntil([&] { return stored()[u"order"].isNull() && stored().isObject(); }));
}

TEST_F(ControllerTest, RecordUseTwiceWithinTenSecondsCountsTwiceAndKeepsOneHistoryRecord)
{
    auto& dashboard = createLoaded();
    EXPECT_TRUE(finish(dashboard.record().recordUse(DashboardTool::dice)));
    // Exactly ten seconds still counts as a repeat: usage rises to 2 while history keeps one
    // record.
    advance(10s);
    EXPECT_TRUE(finish(dashboard.record().recordUse(DashboardTool::dice)));
    EXPECT_EQ(dashboard.record().usage().value(DashboardTool::dice), 2);
    EXPECT_EQ(dashboard.record().library().history.size(), 1);

    // Another tool in between records every switch.
    EXPECT_TRUE(finish(dashboard.record().recordUse(DashboardTool::notes)));
    // Only the newest history record is compared. It is now notes, so dice is recorded again
    // although its last use was just 5 seconds ago, giving dice, notes, dice.
    advance(5s);
    EXPECT_TRUE(finish(dashboard.record().recordUse(DashboardTool::dice)));
    EXPECT_EQ(dashboard.record().library().history.size(), 3);
    EXPECT_EQ(stored()[u"library"][u"history"].size(), 3);
}

TEST_F(ControllerTest, HistoryRepeatWindowIgnoresARecordStampedFarAhead)
{
    auto& dashboard = createLoaded();
    EXPECT_TRUE(finish(dashboard.record().recordUse(DashboardTool::dice)));
    // The clock is set back by hours (a zone change, a corrected clock): the next use is recorded.
    advance(-std::chrono::hours(5));
    // The newest record now lies five hours in the future. Taking any earlier time for a repeat
    // would stop recording until the clock had caught up.
    EXPECT_TRUE(finish(dashboard.record().recordUse(DashboardTool::dice)));
    EXPECT_EQ(dashboard.record().library().history.size(), 2);
    // Slightly earlier than the newest record still counts as a repeat.
    advance(-10s);
    // Ten seconds before the newest record is close enough to be a repeat, so the window reaches
    // to both sides of that record.
    EXPECT_TRUE(finish(dashboard.record().recordUse(DashboardTool::dice)));
    EXPECT_EQ(dashboard.record().library().history.size(), 2);
}

TEST_F(ControllerTest, HistoryKeepsTheNewestTwoHundredRecords)
{
    QStringList records;
    // Builds the records newest first, one second apart: i = 0 gives 00:59:59 and i = 199 gives
    // 00:56:40, from 59 - 199 / 60 = 56 minutes and 59 - 199 % 60 = 40 seconds.
    for (int i = 0; i < 200; ++i) {
        records.append(
            QStringLiteral(R"({"id":"r%1","tool":"qr","at":"2026-01-01T00:%2:%3.000","result":null})")
                .arg(i)
                .arg(59 - i / 60, 2, 10, QLatin1Char('0'))
                .arg(59 - i % 60, 2, 10, QLatin1Char('0')));
    }
    preferences->putString(
        dashboardKey, QStringLiteral(R"({"library":{"history":[%1]}})").arg(records.join(QLatin1Char(','))));
    auto& dashboard = createLoaded();
    // The seed is exactly at the limit. Should loading drop a record, the checks below would no
    // longer show that the new use pushes one out.
    ASSERT_EQ(dashboard.record().library().history.size(), 200);
    EXPECT_TRUE(finish(dashboard.record().recordUse(DashboardTool::dice)));
    EXPECT_EQ(dashboard.record().library().history.size(), 200);
    EXPECT_EQ(dashboard.record().library().history.first().tool, DashboardTool::dice);
    // The new record goes in front and the oldest, r199, falls off the end, leaving r198 last.
    EXPECT_EQ(dashboard.record().library().history.last().id, QStringLiteral("r198"));
}

TEST_F(ControllerTest, ReviewRemovesOnlyAnInactiveToolAndKeepRestoresIt)
{
    // dice was last used 30 days before qr. With qr 10 days back on the fixture's clock, dice is
    // 40 days back and inactive.
    preferences->putString(
        dashboardKey,
        QStringLiteral(
            R"({"activity":{"startedAt":"2026-01-01T00:00:00.000Z","lastUsed":{"dice":"2026-01-21T09:00:00.000Z","qr":"2026-02-20T09:00:00.000Z"}}})"));
    auto& dashboard = createLoaded();
    // qr was used 10 days ago: removing it changes nothing, but the record is still written.
    EXPECT_TRUE(finish(dashboard.record().reviewTool(DashboardTool::qr, true)));
    EXPECT_TRUE(dashboard.record().isToolEnabled(DashboardTool::qr));

    // One instant serves the checks before and after the removal, so a difference between them
    // comes from the review and not from time passing.
    const Instant now = clock->now();
    ASSERT_TRUE(dashboard.record().inactiveTools(now).contains(DashboardTool::dice));
    // The leisure mode shows dice, which lets the test see the removal in a visible list as well
    // as in the enabled tools.
    dashboard.record().selectProfile(DashboardProfile::leisure);
    ASSERT_TRUE(dashboard.record().visibleTools().contains(DashboardTool::dice));
    EXPECT_TRUE(finish(dashboard.record().reviewTool(DashboardTool::dice, true)));
    EXPECT_FALSE(dashboard.record().isToolEnabled(DashboardTool::dice));
    EXPECT_FALSE(dashboard.record().enabledTools().contains(DashboardTool::dice));
    EXPECT_FALSE(dashboard.record().visibleTools().contains(DashboardTool::dice));
    EXPECT_FALSE(dashboard.record().inactiveTools(now).contains(DashboardTool::dice));
    EXPECT_EQ(dashboard.record().removedTools(), Tools{DashboardTool::dice});
    // A removed tool takes no uses: the task ends false.
    EXPECT_FALSE(finish(dashboard.record().recordUse(DashboardTool::dice)));

    // Passing false keeps the tool. It is enabled again, noted as kept, and back in the leisure
    // list without being added there by hand.
    EXPECT_TRUE(finish(dashboard.record().reviewTool(DashboardTool::dice, false)));
    EXPECT_TRUE(dashboard.record().isToolEnabled(DashboardTool::dice));
    EXPECT_TRUE(dashboard.record().activity().kept.contains(DashboardTool::dice));
    EXPECT_TRUE(dashboard.record().visibleTools().contains(DashboardTool::dice));
    drainEvents(20);
}

TEST_F(ControllerTest, ARunningStopwatchOrCountdownIsNeverInactive)
{
    // No uses are stored, so inactivity is measured from the start date, which lies more than a
    // year back.
    preferences->putString(dashboardKey,
                           QStringLiteral(R"({"activity":{"startedAt":"2025-01-01T00:00:00.000Z"}})"));
    auto& dashboard = createLoaded();
    const Instant now = clock->now();
    ASSERT_TRUE(dashboard.record().inactiveTools(now).contains(DashboardTool::stopwatch));
    // Starting either records a use; count the tool as inactive by moving far ahead.
    dashboard.stopwatch().toggleStopwatch();
    dashboard.countdown().toggleTimer();
    // The clock itself does not move; this instant is just handed to the inactivity check. Forty
    // days on, the uses recorded by starting the tools are too old to keep them active.
    const Instant later =
        clock->now().addMicroseconds(std::chrono::duration_cast<std::chrono::microseconds>(40 * day).count());
    // Sixty days outlast the forty up to the later instant, so the countdown would still be
    // running then.
    dashboard.countdown().setTimer(std::chrono::duration_cast<std::chrono::microseconds>(60 * day));
    dashboard.countdown().toggleTimer();
    EXPECT_FALSE(dashboard.record().inactiveTools(later).contains(DashboardTool::stopwatch));
    EXPECT_FALSE(dashboard.record().inactiveTools(later).contains(DashboardTool::countdown));
    // Stopping the stopwatch makes it inactive at the same instant. This proves that running
    // protected it, and not the use recorded at the start.
    dashboard.stopwatch().toggleStopwatch();
    EXPECT_TRUE(dashboard.record().inactiveTools(later).contains(DashboardTool::stopwatch));
    drainEvents(20);
}

TEST_F(ControllerTest, LibraryOperations)
{
    auto& dashboard = createLoaded();
    EXPECT_TRUE(finish(dashboard.record().saveResult(DashboardTool::calculator, QStringLiteral("192"))));
    EXPECT_TRUE(finish(dashboard.record().recordUse(DashboardTool::qr)));
    ASSERT_EQ(dashboard.record().library().results.size(), 1);
    // A copy, because the deletion below changes the list it came from.
    const ToolRecord result = dashboard.record().library().results.first();
    EXPECT_EQ(result.result, QStringLiteral("192"));
    EXPECT_EQ(result.tool, DashboardTool::calculator);

    // Deleting the saved result leaves the history record of the qr use alone: results and history
    // are separate lists.
    EXPECT_TRUE(finish(dashboard.record().deleteRecord(result)));
    EXPECT_TRUE(dashboard.record().library().results.isEmpty());
    EXPECT_EQ(dashboard.record().library().history.size(), 1);
    EXPECT_TRUE(finish(dashboard.record().clearHistory()));
    EXPECT_TRUE(dashboard.record().library().history.isEmpty());

    // Texts are stored as given, with the blanks around "b" kept. The ids must differ, since an
    // update finds its item by id.
    EXPECT_TRUE(finish(dashboard.record().addChecklistItems({QStringLiteral("a"), QStringLiteral(" b ")})));
    ASSERT_EQ(dashboard.record().library().checklist.size(), 2);
    EXPECT_EQ(dashboard.record().library().checklist.at(1).text, QStringLiteral(" b "));
    EXPECT_NE(dashboard.record().library().checklist.at(0).id,
              dashboard.record().library().checklist.at(1).id);
    const QString id = dashboard.record().library().checklist.at(0).id;
    // One call sets both the done mark and the text.
    EXPECT_TRUE(finish(dashboard.record().updateChecklistItem(id, true, QStringLiteral("A"))));
    EXPECT_TRUE(dashboard.record().library().checklist.at(0).done);
    EXPECT_EQ(dashboard.record().library().checklist.at(0).text, QStringLiteral("A"));
    EXPECT_TRUE(finish(dashboard.record().deleteChecklistItem(dashboard.record().library().checklist.at(0))));
    EXPECT_EQ(dashboard.record().library().checklist.size(), 1);
    // Checks the stored copy too, so a deletion that changed memory alone would fail here.
    EXPECT_EQ(stored()[u"library"][u"checklist"].size(), 1);
}
