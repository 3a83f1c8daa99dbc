#include "controller_fixture.h"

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
    EXPECT_EQ(dashboard.generalTools(),
              (Tools{DashboardTool::dailyFortune, DashboardTool::ichingDivination, DashboardTool::zodiacDaily,
                     DashboardTool::compass, DashboardTool::level, DashboardTool::calculator,
                     DashboardTool::fuel}));
}

TEST_F(ControllerTest, AutomaticOrderFollowsUseCountsOnceWorkedOutAgain)
{
    auto& dashboard = createLoaded();
    for (int i = 0; i < 5; ++i)
        dashboard.recordUse(DashboardTool::json);
    for (int i = 0; i < 2; ++i)
        dashboard.recordUse(DashboardTool::dice);
    // Counts that change during the run do not reorder by themselves.
    EXPECT_EQ(dashboard.generalTools().at(5), DashboardTool::calculator);
    dashboard.setAutomatic();
    EXPECT_EQ(
        dashboard.generalTools(),
        (Tools{DashboardTool::dailyFortune, DashboardTool::ichingDivination, DashboardTool::zodiacDaily,
               DashboardTool::compass, DashboardTool::level, DashboardTool::json, DashboardTool::fuel}));
    drainEvents(20);
}

TEST_F(ControllerTest, AutomaticOrderWithoutFuelOrWithoutZodiac)
{
    struct Case {
        const char* storedRemoved;
        Tools expected;
    };
    const Case cases[] = {
        {R"(["fuel"])",
         {DashboardTool::dailyFortune, DashboardTool::ichingDivination, DashboardTool::zodiacDaily,
          DashboardTool::compass, DashboardTool::level, DashboardTool::calculator, DashboardTool::converter}},
        {R"(["zodiacDaily"])",
         {DashboardTool::dailyFortune, DashboardTool::ichingDivination, DashboardTool::compass,
          DashboardTool::level, DashboardTool::calculator, DashboardTool::converter, DashboardTool::fuel}},
    };
    for (const Case& c : cases) {
        preferences->clear();
        preferences->putString(
            dashboardKey,
            QStringLiteral(R"({"activity":{"startedAt":"2026-01-01T00:00:00.000Z","removed":%1}})")
                .arg(QLatin1String(c.storedRemoved)));
        auto& dashboard = createLoaded();
        EXPECT_EQ(dashboard.generalTools(), c.expected) << c.storedRemoved;
        controller->dispose();
        controller.reset();
    }
}

TEST_F(ControllerTest, MoveReordersOnlyTheGeneralMode)
{
    auto& dashboard = createLoaded();
    dashboard.move(DashboardTool::dailyFortune, DashboardTool::compass);
    EXPECT_EQ(dashboard.order()->mid(0, 4),
              (Tools{DashboardTool::ichingDivination, DashboardTool::zodiacDaily, DashboardTool::compass,
                     DashboardTool::dailyFortune}));
    dashboard.move(DashboardTool::fuel, DashboardTool::ichingDivination);
    EXPECT_EQ(dashboard.order()->first(), DashboardTool::fuel);

    const Tools before = *dashboard.order();
    dashboard.move(DashboardTool::fuel, DashboardTool::fuel);
    dashboard.move(DashboardTool::qr, DashboardTool::fuel);
    EXPECT_EQ(*dashboard.order(), before);

    dashboard.selectProfile(DashboardProfile::study);
    dashboard.move(DashboardTool::calculator, DashboardTool::countdown);
    EXPECT_EQ(dashboard.visibleTools(), profileTools(DashboardProfile::study));
    drainEvents(20);
}

TEST_F(ControllerTest, SetVisibleStoresAModeEntryOnlyWhileItDiffersFromTheDefaults)
{
    auto& dashboard = createLoaded();
    dashboard.selectProfile(DashboardProfile::study);
    dashboard.setVisible(DashboardTool::qr, true);
    EXPECT_EQ(dashboard.visibleTools().last(), DashboardTool::qr);
    EXPECT_TRUE(dashboard.modeToolOrders().contains(DashboardProfile::study));
    dashboard.setVisible(DashboardTool::qr, false);
    EXPECT_FALSE(dashboard.modeToolOrders().contains(DashboardProfile::study));
    EXPECT_EQ(dashboard.visibleTools(), profileTools(DashboardProfile::study));

    // Hiding every tool of the general mode leaves an empty manual order.
    dashboard.selectProfile(DashboardProfile::general);
    for (DashboardTool tool : dashboard.generalTools())
        dashboard.setVisible(tool, false);
    ASSERT_TRUE(dashboard.order().has_value());
    EXPECT_TRUE(dashboard.visibleTools().isEmpty());
    dashboard.setAutomatic();
    EXPECT_EQ(dashboard.visibleTools().size(), 7);
    drainEvents(20);
    ASSERT_TRUE(waitUntil([&] { return stored()[u"order"].isNull() && stored().isObject(); }));
}

TEST_F(ControllerTest, RecordUseTwiceWithinTenSecondsCountsTwiceAndKeepsOneHistoryRecord)
{
    auto& dashboard = createLoaded();
    EXPECT_TRUE(finish(dashboard.recordUse(DashboardTool::dice)));
    advance(10s);
    EXPECT_TRUE(finish(dashboard.recordUse(DashboardTool::dice)));
    EXPECT_EQ(dashboard.usage().value(DashboardTool::dice), 2);
    EXPECT_EQ(dashboard.library().history.size(), 1);

    // Another tool in between records every switch.
    EXPECT_TRUE(finish(dashboard.recordUse(DashboardTool::notes)));
    advance(5s);
    EXPECT_TRUE(finish(dashboard.recordUse(DashboardTool::dice)));
    EXPECT_EQ(dashboard.library().history.size(), 3);
    EXPECT_EQ(stored()[u"library"][u"history"].size(), 3);
}

TEST_F(ControllerTest, HistoryRepeatWindowIgnoresARecordStampedFarAhead)
{
    auto& dashboard = createLoaded();
    EXPECT_TRUE(finish(dashboard.recordUse(DashboardTool::dice)));
    // The clock is set back by hours (a zone change, a corrected clock): the next use is recorded.
    advance(-std::chrono::hours(5));
    EXPECT_TRUE(finish(dashboard.recordUse(DashboardTool::dice)));
    EXPECT_EQ(dashboard.library().history.size(), 2);
    // Slightly earlier than the newest record still counts as a repeat.
    advance(-10s);
    EXPECT_TRUE(finish(dashboard.recordUse(DashboardTool::dice)));
    EXPECT_EQ(dashboard.library().history.size(), 2);
}

TEST_F(ControllerTest, HistoryKeepsTheNewestTwoHundredRecords)
{
    QStringList records;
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
    ASSERT_EQ(dashboard.library().history.size(), 200);
    EXPECT_TRUE(finish(dashboard.recordUse(DashboardTool::dice)));
    EXPECT_EQ(dashboard.library().history.size(), 200);
    EXPECT_EQ(dashboard.library().history.first().tool, DashboardTool::dice);
    EXPECT_EQ(dashboard.library().history.last().id, QStringLiteral("r198"));
}

TEST_F(ControllerTest, ReviewRemovesOnlyAnInactiveToolAndKeepRestoresIt)
{
    preferences->putString(
        dashboardKey,
        QStringLiteral(
            R"({"activity":{"startedAt":"2026-01-01T00:00:00.000Z","lastUsed":{"dice":"2026-01-21T09:00:00.000Z","qr":"2026-02-20T09:00:00.000Z"}}})"));
    auto& dashboard = createLoaded();
    // qr was used 10 days ago: removing it changes nothing, but the record is still written.
    EXPECT_TRUE(finish(dashboard.reviewTool(DashboardTool::qr, true)));
    EXPECT_TRUE(dashboard.isToolEnabled(DashboardTool::qr));

    const Instant now = clock->now();
    ASSERT_TRUE(dashboard.inactiveTools(now).contains(DashboardTool::dice));
    dashboard.selectProfile(DashboardProfile::leisure);
    ASSERT_TRUE(dashboard.visibleTools().contains(DashboardTool::dice));
    EXPECT_TRUE(finish(dashboard.reviewTool(DashboardTool::dice, true)));
    EXPECT_FALSE(dashboard.isToolEnabled(DashboardTool::dice));
    EXPECT_FALSE(dashboard.enabledTools().contains(DashboardTool::dice));
    EXPECT_FALSE(dashboard.visibleTools().contains(DashboardTool::dice));
    EXPECT_FALSE(dashboard.inactiveTools(now).contains(DashboardTool::dice));
    EXPECT_EQ(dashboard.removedTools(), Tools{DashboardTool::dice});
    EXPECT_FALSE(finish(dashboard.recordUse(DashboardTool::dice)));

    EXPECT_TRUE(finish(dashboard.reviewTool(DashboardTool::dice, false)));
    EXPECT_TRUE(dashboard.isToolEnabled(DashboardTool::dice));
    EXPECT_TRUE(dashboard.activity().kept.contains(DashboardTool::dice));
    EXPECT_TRUE(dashboard.visibleTools().contains(DashboardTool::dice));
    drainEvents(20);
}

TEST_F(ControllerTest, ARunningStopwatchOrCountdownIsNeverInactive)
{
    preferences->putString(dashboardKey,
                           QStringLiteral(R"({"activity":{"startedAt":"2025-01-01T00:00:00.000Z"}})"));
    auto& dashboard = createLoaded();
    const Instant now = clock->now();
    ASSERT_TRUE(dashboard.inactiveTools(now).contains(DashboardTool::stopwatch));
    // Starting either records a use; count the tool as inactive by moving far ahead.
    dashboard.toggleStopwatch();
    dashboard.toggleTimer();
    const Instant later =
        clock->now().addMicroseconds(std::chrono::duration_cast<std::chrono::microseconds>(40 * day).count());
    dashboard.setTimer(std::chrono::duration_cast<std::chrono::microseconds>(60 * day));
    dashboard.toggleTimer();
    EXPECT_FALSE(dashboard.inactiveTools(later).contains(DashboardTool::stopwatch));
    EXPECT_FALSE(dashboard.inactiveTools(later).contains(DashboardTool::countdown));
    dashboard.toggleStopwatch();
    EXPECT_TRUE(dashboard.inactiveTools(later).contains(DashboardTool::stopwatch));
    drainEvents(20);
}

TEST_F(ControllerTest, LibraryOperations)
{
    auto& dashboard = createLoaded();
    EXPECT_TRUE(finish(dashboard.saveResult(DashboardTool::calculator, QStringLiteral("192"))));
    EXPECT_TRUE(finish(dashboard.recordUse(DashboardTool::qr)));
    ASSERT_EQ(dashboard.library().results.size(), 1);
    const ToolRecord result = dashboard.library().results.first();
    EXPECT_EQ(result.result, QStringLiteral("192"));
    EXPECT_EQ(result.tool, DashboardTool::calculator);

    EXPECT_TRUE(finish(dashboard.deleteRecord(result)));
    EXPECT_TRUE(dashboard.library().results.isEmpty());
    EXPECT_EQ(dashboard.library().history.size(), 1);
    EXPECT_TRUE(finish(dashboard.clearHistory()));
    EXPECT_TRUE(dashboard.library().history.isEmpty());

    EXPECT_TRUE(finish(dashboard.addChecklistItems({QStringLiteral("a"), QStringLiteral(" b ")})));
    ASSERT_EQ(dashboard.library().checklist.size(), 2);
    EXPECT_EQ(dashboard.library().checklist.at(1).text, QStringLiteral(" b "));
    EXPECT_NE(dashboard.library().checklist.at(0).id, dashboard.library().checklist.at(1).id);
    const QString id = dashboard.library().checklist.at(0).id;
    EXPECT_TRUE(finish(dashboard.updateChecklistItem(id, true, QStringLiteral("A"))));
    EXPECT_TRUE(dashboard.library().checklist.at(0).done);
    EXPECT_EQ(dashboard.library().checklist.at(0).text, QStringLiteral("A"));
    EXPECT_TRUE(finish(dashboard.deleteChecklistItem(dashboard.library().checklist.at(0))));
    EXPECT_EQ(dashboard.library().checklist.size(), 1);
    EXPECT_EQ(stored()[u"library"][u"checklist"].size(), 1);
}
