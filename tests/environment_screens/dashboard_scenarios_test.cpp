/*
 * Checks which scenario panels the dashboard page shows for a profile, and that what was typed
 * into them is still there after switching away and back. The tests select a profile on the
 * controller's record, drain events so that the page follows, and then look at its widgets.
 */
#include "features/toolbox/application/dashboard_record.h"
#include "toolbox_dashboard/dashboard_fixture.h"

#include "features/toolbox/domain/scenario/scenario_drafts.h"
#include "features/toolbox/presentation/dashboard/tool_card.h"
#include "features/toolbox/presentation/modes/check_in_flow.h"
#include "features/toolbox/presentation/modes/scenario_content.h"
#include "features/toolbox/presentation/modes/trip_flow.h"

#include "core/widgets/limited_line_edit.h"

#include <QLineEdit>
#include <QTest>

namespace velk::test {
namespace {

using DashboardScenarioTest = DashboardTest;

QList<DashboardScenario> shownScenarios(const DashboardPage& page)
{
    QList<DashboardScenario> scenarios;
    // Asks whether a panel would show if its window did, so a hidden panel left in the widget tree
    // is not counted and the window itself need not be on screen. The list keeps the order of
    // findChildren, and the tests compare that order too.
    for (ScenarioContent* panel : page.findChildren<ScenarioContent*>()) {
        if (panel->isVisibleTo(page.window()))
            scenarios.append(panel->scenario());
    }
    return scenarios;
}

TEST_F(DashboardScenarioTest, TripBudgetShowsTheTripPanelInsteadOfConverterAndFuel)
{
    createController();
    DashboardPage& page = createPage();
    controller->record().selectProfile(DashboardProfile::tripBudget);
    drainEvents();
    // The profile still lists both tools as visible, so the missing cards below come from the trip
    // panel taking their place and not from the profile leaving them out.
    ASSERT_TRUE(controller->record().visibleTools().contains(DashboardTool::converter));
    ASSERT_TRUE(controller->record().visibleTools().contains(DashboardTool::fuel));
    EXPECT_EQ(shownScenarios(page), QList<DashboardScenario>{DashboardScenario::trip});
    ASSERT_TRUE(page.tripPanel());
    EXPECT_TRUE(qobject_cast<ScenarioContent*>(page.tripPanel()));
    EXPECT_FALSE(page.card(DashboardTool::converter));
    EXPECT_FALSE(page.card(DashboardTool::fuel));
}

TEST_F(DashboardScenarioTest, EventCheckInShowsTheCheckInAndGroupsPanels)
{
    createController();
    DashboardPage& page = createPage();
    controller->record().selectProfile(DashboardProfile::eventCheckIn);
    drainEvents();
    EXPECT_EQ(shownScenarios(page),
              (QList<DashboardScenario>{DashboardScenario::checkIn, DashboardScenario::groups}));
}

TEST_F(DashboardScenarioTest, ScenarioInputsSurviveLeavingTheMode)
{
    createController();
    DashboardPage& page = createPage();
    controller->record().selectProfile(DashboardProfile::tripBudget);
    drainEvents();
    auto* trip = page.findChild<TripFlow*>();
    ASSERT_TRUE(trip);
    QTest::keyClicks(trip->distanceField(), u"42"_qs);

    controller->record().selectProfile(DashboardProfile::eventCheckIn);
    drainEvents();
    auto* checkIn = page.findChild<CheckInFlow*>();
    ASSERT_TRUE(checkIn);
    QTest::keyClicks(checkIn->linkField(), u"https://a.example"_qs);
    // Produces a result as well, so the end of the test can tell that the result comes back along
    // with the typed link.
    checkIn->generate();

    controller->record().selectProfile(DashboardProfile::tripBudget);
    drainEvents();
    // The search starts from null and accepts a flow only if it is visible, so the test holds
    // whether the page kept the first panel or built another one. If none is visible, the
    // assertion after the loop stops the test.
    trip = nullptr;
    for (TripFlow* flow : page.findChildren<TripFlow*>()) {
        if (flow->isVisibleTo(page.window()))
            trip = flow;
    }
    ASSERT_TRUE(trip);
    EXPECT_EQ(trip->distanceField()->text(), u"42"_qs);

    controller->record().selectProfile(DashboardProfile::eventCheckIn);
    drainEvents();
    checkIn = nullptr;
    for (CheckInFlow* flow : page.findChildren<CheckInFlow*>()) {
        if (flow->isVisibleTo(page.window()))
            checkIn = flow;
    }
    ASSERT_TRUE(checkIn);
    EXPECT_EQ(checkIn->linkField()->text(), u"https://a.example"_qs);
    EXPECT_TRUE(checkIn->resultText().has_value());
}

} // namespace
} // namespace velk::test
