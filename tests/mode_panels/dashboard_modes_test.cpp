/*
 * Checks which leading content the dashboard page shows once a profile is selected, and where it
 * sits. Each test creates the page, selects a profile on the controller's record and drains
 * events, because the page is inspected after it has reacted to the change. Widgets are then
 * looked up by type, under the page or under a particular tool card. The fixture supplies fixed
 * clock services and a freshly filled tool view registry, both shared by the whole process.
 */
#include "features/toolbox/application/dashboard_record.h"
#include "toolbox_dashboard/dashboard_fixture.h"

#include "features/toolbox/application/clock/clock_services.h"
#include "features/toolbox/presentation/dashboard/tool_card.h"
#include "features/toolbox/presentation/modes/mode_business_overview.h"
#include "features/toolbox/presentation/modes/mode_note_actions.h"
#include "features/toolbox/presentation/modes/mode_position.h"
#include "features/toolbox/presentation/modes/mode_programming_content.h"
#include "features/toolbox/presentation/tool_host/tool_content.h"
#include "features/toolbox/presentation/tool_host/tool_view_registry.h"
#include "features/toolbox/presentation/tools/quick_note_tool.h"

#include <QLabel>

namespace velk::test {
namespace {

class DashboardModesTest : public DashboardTest {
protected:
    void SetUp() override
    {
        // The base setup runs before its clock and timers are handed to the services below.
        DashboardTest::SetUp();
        ClockServices services{clock, timers};
        // Completes with empty holiday data, so no calendar is loaded. The lambda captures
        // nothing, so its coroutine doesn't depend on the closure staying alive.
        services.holidays = []() -> QCoro::Task<WorldClockHolidays> { co_return WorldClockHolidays{}; };
        services.deviceCountry = [] { return std::optional<QString>(); };
        ClockServices::set(services);
        // The registry is a singleton that outlives a test. Resetting it before installing gives
        // each test the same set of views.
        ToolViewRegistry::instance().reset();
        installWisdomToolViews(ToolViewRegistry::instance());
    }
    void TearDown() override
    {
        // The base tears down while the clock services are still installed, so whatever is torn
        // down there can still reach them; the reset comes last.
        DashboardTest::TearDown();
        ClockServices::reset();
    }
};

TEST_F(DashboardModesTest, OutdoorModeLeadsWithThePositionCard)
{
    createPage();
    controller->record().selectProfile(DashboardProfile::outdoor);
    drainEvents();
    auto* position = page->findChild<ModePosition*>();
    ASSERT_NE(position, nullptr);
    EXPECT_TRUE(position->isVisible());
    EXPECT_EQ(position->placeTitle()->text(), QStringLiteral("Location not set"));
    // The card comes before every tool card.
    for (ToolCard* card : page->cards())
        EXPECT_LE(position->mapTo(page, QPoint()).y(), card->mapTo(page, QPoint()).y());
}

// The open state of the details is stored under an identity in the page's storage, not in the
// card. It is written before the profile change, and must survive the switch that brings the card
// in.
TEST_F(DashboardModesTest, PositionDetailsStateLivesWithThePage)
{
    createPage();
    EXPECT_FALSE(page->pageStorage().read(ModePosition::detailsIdentity));
    page->pageStorage().write(ModePosition::detailsIdentity, true);
    controller->record().selectProfile(DashboardProfile::travel);
    drainEvents();
    ASSERT_NE(page->findChild<ModePosition*>(), nullptr);
    EXPECT_EQ(page->pageStorage().read(ModePosition::detailsIdentity), std::optional<QVariant>(true));
}

TEST_F(DashboardModesTest, OfficeModeLeadsWithTheOverviewAndNoteActions)
{
    createPage();
    controller->record().selectProfile(DashboardProfile::officeAdministration);
    drainEvents();
    auto* overview = page->findChild<ModeBusinessOverview*>();
    ASSERT_NE(overview, nullptr);
    EXPECT_TRUE(overview->isVisible());
    EXPECT_EQ(overview->clockLabel()->text(), QStringLiteral("Device time"));
    // Here the page supplies the callback for adding a task, which makes the overview able to
    // offer the button.
    EXPECT_TRUE(overview->hasAddTask());
    ToolCard* notes = page->card(DashboardTool::notes);
    ASSERT_NE(notes, nullptr);
    // Searched under the notes card, not the page, so the actions must sit in that card to be
    // found.
    auto* actions = notes->findChild<ModeNoteActions*>();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->isVisible());
    EXPECT_FALSE(actions->countdownButton()->isEnabled()); // the note is empty
}

// The workbench is looked up inside the JSON tool's card, so this fails if it appears elsewhere on
// the page.
TEST_F(DashboardModesTest, SoftwareModeShowsTheWorkbenchInTheJsonCard)
{
    createPage();
    controller->record().selectProfile(DashboardProfile::softwareDevelopment);
    drainEvents();
    ToolCard* json = page->card(DashboardTool::json);
    ASSERT_NE(json, nullptr);
    auto* bench = json->findChild<ModeProgrammingContent*>();
    ASSERT_NE(bench, nullptr);
    EXPECT_TRUE(bench->isVisible());
    EXPECT_EQ(bench->caption()->text(), QStringLiteral("Paste JSON, logs, or text"));
}

} // namespace
} // namespace velk::test
