/*
 * Checks the world clock where other widgets embed it: inside ToolContent, as a card or a full
 * page, and inside DashboardOverview, as a summary tile and a detail view. The fixture puts its
 * own clock and timer source into the global ClockServices, so time moves only when a test
 * advances them. A picker's choice runs through the controller into the preferences, and stored()
 * reads it back from there.
 */
#include "features/toolbox/application/dashboard_record.h"
#include "toolbox_tools/tools_fixture.h"

#include "core/design/platform_appearance.h"
#include "core/json/json_value.h"
#include "core/localization/localization.h"
#include "core/widgets/app_dropdown.h"
#include "features/toolbox/data/dashboard_store.h"
#include "features/toolbox/presentation/manage/dashboard_overview.h"
#include "features/toolbox/presentation/tool_host/tool_content.h"
#include "features/toolbox/presentation/world_clock/world_clock_panel.h"

namespace velk::test {
namespace {

using namespace std::chrono_literals;

// A loaded controller on a clock at 09:00 UTC on a Monday, the device on UTC without a country.
class WorldClockHostTest : public ToolsTest {
protected:
    void SetUp() override
    {
        ToolsTest::SetUp();
        Localization::instance().setLocale(LocaleTag(u"en"_qs));
        PlatformAppearance::Overrides overrides;
        // The expected texts "09:00" and "18:00" need the 24-hour form, whatever the machine
        // running the tests prefers.
        overrides.use24HourFormat = true;
        overrides.textScale = 1.0;
        PlatformAppearance::instance().setOverrides(overrides);
        clock->setLocalZone(QTimeZone::utc());
        ClockServices services{clock, timers};
        services.deviceCountry = [] { return std::optional<QString>(); };
        ClockServices::set(std::move(services));
    }
    void TearDown() override
    {
        // The overrides sit on a process-wide instance and would otherwise carry over into later
        // tests.
        PlatformAppearance::instance().clearOverrides();
        ToolsTest::TearDown();
    }

    // A missing entry and text that does not parse both give a default JsonValue, so a test can
    // poll this before the write has happened.
    JsonValue stored() const
    {
        const auto text = preferences->string(DashboardStore::mainKey);
        return text ? JsonValue::parse(*text).value_or(JsonValue()) : JsonValue();
    }
};

TEST_F(WorldClockHostTest, TheToolHostShowsThePanelCompactOnACardAndFullOnThePage)
{
    load();
    for (const bool expanded : {false, true}) {
        ToolContentArgs args;
        args.tool = DashboardTool::worldClock;
        args.controller = controller.get();
        args.inputs = inputs.get();
        args.expanded = expanded;
        auto* host = show(new ToolContent(args), 620);
        EXPECT_EQ(host->kind(), ToolContent::Kind::registered);
        auto* panel = qobject_cast<WorldClockPanel*>(host->content());
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->compact(), !expanded);
        // The full form makes its cards over a few turns.
        drainEvents(20);
        EXPECT_EQ(panel->cards().size(), expanded ? 12 : 4);
    }
}

TEST_F(WorldClockHostTest, PickingLondonInTheFirstSlotStoresItFirst)
{
    load();
    ToolContentArgs args;
    args.tool = DashboardTool::worldClock;
    args.controller = controller.get();
    args.inputs = inputs.get();
    args.expanded = false;
    auto* panel = qobject_cast<WorldClockPanel*>(show(new ToolContent(args), 472)->content());
    ASSERT_TRUE(panel);
    ClockCard* first = panel->card(u"slot.0"_qs);
    ASSERT_TRUE(first && first->hasPicker());
    auto* picker = first->picker();
    const int london = picker->entryLabels().indexOf(u"London"_qs);
    // indexOf gives -1 for a missing label; stopping here keeps that from being emitted as a
    // choice.
    ASSERT_GE(london, 0);
    // Emitting the signal stands in for the user's pick, so no popup has to open.
    emit picker->entryChosen(london);
    EXPECT_EQ(controller->record().clockZones().first(), WorldClockCity::london);
    // The record changes at once, but the preferences may follow later, hence the wait. The city
    // is stored by its zone name, not by its label.
    ASSERT_TRUE(waitUntil([&] { return stored()[u"clockZones"].at(0).asString() == u"Europe/London"_qs; }));
    // The compact card of slot 0 is the same card, now showing London.
    drainEvents();
    EXPECT_EQ(panel->card(u"slot.0"_qs), first);
    EXPECT_EQ(first->title(), u"London"_qs);
}

TEST_F(WorldClockHostTest, TheOverviewTileShowsTheWorkStatusAndTheDetailThePanel)
{
    std::optional<DashboardOverviewDetail> chosen;
    auto* overview = show(
        new DashboardOverview(controller.get(), std::nullopt, [&](auto detail) { chosen = detail; }), 620);
    SummaryTile* tile = overview->clockTile();
    EXPECT_EQ(tile->content().value, u"09:00"_qs);
    EXPECT_EQ(tile->content().highlight, std::optional<QString>(u"Working"_qs));
    EXPECT_TRUE(tile->content().highlightAccent);

    // Nine hours later, the tile moves on while shown, at the next minute.
    clock->advance(9LL * 3600 * 1'000'000);
    // Clock and timers move separately. The clock already stands at 18:00, yet the tile keeps its
    // old text through 59 s of timer time and reads the clock again when the 60th second fires its
    // timer.
    timers->advance(59s);
    EXPECT_EQ(tile->content().value, u"09:00"_qs);
    timers->advance(1s);
    EXPECT_EQ(tile->content().value, u"18:00"_qs);
    EXPECT_EQ(tile->content().highlight, std::optional<QString>(u"After work"_qs));
    EXPECT_FALSE(tile->content().highlightAccent);

    // Before the controller has loaded, the clock detail offers no pickers.
    overview->setDetail(DashboardOverviewDetail::clock);
    auto* panel = qobject_cast<WorldClockPanel*>(overview->detailView());
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->compact());
    drainEvents(20);
    for (ClockCard* card : panel->cards())
        EXPECT_FALSE(card->hasPicker());
    // The panel stays the same object across the load; its cards must gain their pickers in place.
    load();
    drainEvents();
    EXPECT_TRUE(panel->card(u"london"_qs)->hasPicker());
}

} // namespace
} // namespace velk::test
