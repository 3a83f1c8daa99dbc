/*
 * Pins the tables behind the dashboard's tools and profiles: ids, declaration order, categories,
 * the tools offered to the assistant, ranking by use, and what a profile contains. Case tables go
 * through the lookup functions, while loops over the full lists check that an id leads back to the
 * value it came from. An unknown tool id gives an empty optional, whereas an unknown profile id
 * gives the general profile. The last test repeats the lookups with JSON values, where anything
 * but a string counts as unknown.
 */
#include "features/toolbox/domain/dashboard_profile.h"
#include "features/toolbox/domain/dashboard_tool.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

namespace velk {
namespace {

// Nothing is trimmed or folded before the match: another letter case, a kebab-case spelling or a
// leading space yields no tool.
TEST(DashboardToolTest, FromIdMatchesMemberNamesExactly)
{
    struct Case {
        const char16_t* text;
        std::optional<DashboardTool> expected;
    };
    const Case cases[] = {
        {u"calculator", DashboardTool::calculator},
        {u"Calculator", std::nullopt},
        {u"date-difference", std::nullopt},
        {u"dateDifference", DashboardTool::dateDifference},
        {u"ichingDivination", DashboardTool::ichingDivination},
        {u"", std::nullopt},
        {u" dice", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toolFromId(QStringView(c.text)), c.expected) << QString::fromUtf16(c.text).toStdString();
}

TEST(DashboardToolTest, NamesRoundTripInDeclarationOrder)
{
    const auto& tools = allDashboardTools();
    ASSERT_EQ(tools.size(), 20u);
    for (std::size_t i = 0; i < tools.size(); ++i) {
        // The enum value doubles as the index in the list, so inserting or moving a tool must be
        // done in both places, and a new one also changes the count of 20 above.
        EXPECT_EQ(static_cast<std::size_t>(tools[i]), i);
        EXPECT_EQ(toolFromId(toolName(tools[i])), tools[i]);
    }
    EXPECT_EQ(toolName(DashboardTool::randomDraw), u"randomDraw"_qs);
}

TEST(DashboardToolTest, ExactlyNineToolsAreOfferedToTheAssistant)
{
    std::set<DashboardTool> enabled;
    for (DashboardTool tool : allDashboardTools()) {
        if (toolAiEnabled(tool))
            enabled.insert(tool);
    }
    // Comparing whole sets catches a tool that gains the flag by mistake as well as one that loses
    // it.
    const std::set<DashboardTool> expected{
        DashboardTool::calculator, DashboardTool::converter,      DashboardTool::notes,
        DashboardTool::dice,       DashboardTool::dateDifference, DashboardTool::text,
        DashboardTool::json,       DashboardTool::checklist,      DashboardTool::fuel};
    EXPECT_EQ(enabled, expected);
    EXPECT_EQ(toolRequiredArguments(DashboardTool::converter),
              (QStringList{u"value"_qs, u"from"_qs, u"to"_qs}));
    EXPECT_EQ(toolOptionalArguments(DashboardTool::checklist), QStringList{u"delaySeconds"_qs});
    EXPECT_EQ(toolCategory(DashboardTool::fuel), ToolCategory::calculation);
    EXPECT_EQ(toolCategory(DashboardTool::ichingDivination), ToolCategory::wisdom);
    EXPECT_TRUE(toolKeywords(DashboardTool::dice).contains(u"擲骰"_qs));
}

TEST(DashboardToolTest, RankedSortsByCountKeepingDeclarationOrderOnTies)
{
    const QList<DashboardTool> all(allDashboardTools().begin(), allDashboardTools().end());
    // Without any usage all counts tie, so the ranking must equal the declaration order.
    EXPECT_EQ(rankedTools({}), all);

    // Fuel and dice tie at 3, and dice comes first because it is declared earlier, although fuel
    // is listed first here. Notes follows with 1, then the unused tools in declaration order.
    const ToolUsage usage{{DashboardTool::fuel, 3}, {DashboardTool::dice, 3}, {DashboardTool::notes, 1}};
    const QList<DashboardTool> ranked = rankedTools(usage);
    ASSERT_EQ(ranked.size(), 20);
    const QList<DashboardTool> head{DashboardTool::dice,          DashboardTool::fuel,
                                    DashboardTool::notes,         DashboardTool::calculator,
                                    DashboardTool::converter,     DashboardTool::countdown,
                                    DashboardTool::dateDifference};
    EXPECT_EQ(ranked.mid(0, head.size()), head);
}

// Counts saturate instead of overflowing, which would be undefined for a signed integer: max - 1
// plus 1 still reaches max, and max plus max stays there.
TEST(DashboardToolTest, UseCountStopsAtTheLargestInteger)
{
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    EXPECT_EQ(increasedUseCount(0), 1);
    EXPECT_EQ(increasedUseCount(41), 42);
    EXPECT_EQ(increasedUseCount(max - 1), max);
    EXPECT_EQ(increasedUseCount(max), max);
    EXPECT_EQ(addedUseCounts(2, 3), 5);
    EXPECT_EQ(addedUseCounts(max - 1, 1), max);
    EXPECT_EQ(addedUseCounts(max, max), max);
}

TEST(DashboardProfileTest, FromIdReadsIdsLegacyIdAndFallsBackToGeneral)
{
    struct Case {
        const char16_t* text;
        DashboardProfile expected;
    };
    // Two ids read as eventCheckIn, but profileId gives back only event-check-in. The member name
    // tripBudget is no id, so it falls back to general.
    const Case cases[] = {
        {u"event-groups", DashboardProfile::eventCheckIn},
        {u"event-check-in", DashboardProfile::eventCheckIn},
        {u"trip-budget", DashboardProfile::tripBudget},
        {u"outdoor", DashboardProfile::outdoor},
        {u"Outdoor", DashboardProfile::general},
        {u"", DashboardProfile::general},
        {u"tripBudget", DashboardProfile::general},
    };
    for (const Case& c : cases)
        EXPECT_EQ(profileFromId(QStringView(c.text)), c.expected) << QString::fromUtf16(c.text).toStdString();
}

TEST(DashboardProfileTest, IdsAreKebabCaseOfMemberNamesAndRoundTrip)
{
    for (DashboardProfile profile : allDashboardProfiles()) {
        // Builds the expected id from the member name: each capital becomes a hyphen and its
        // lower-case letter, so eventCheckIn gives event-check-in.
        QString kebab;
        for (QChar c : profileName(profile))
            kebab += c.isUpper() ? u'-' + QString(c.toLower()) : QString(c);
        EXPECT_EQ(profileId(profile), kebab);
        EXPECT_EQ(profileFromId(profileId(profile)), profile);
    }
}

TEST(DashboardProfileTest, ModesCarryToolsScenariosAndLocation)
{
    // Lists compare in order, so moving a tool within a profile fails here as well.
    EXPECT_EQ(profileTools(DashboardProfile::general),
              (QList<DashboardTool>{DashboardTool::dailyFortune, DashboardTool::ichingDivination,
                                    DashboardTool::zodiacDaily}));
    EXPECT_EQ(profileTools(DashboardProfile::leisure).size(), 7);
    EXPECT_EQ(profileScenarios(DashboardProfile::eventCheckIn),
              (QList<DashboardScenario>{DashboardScenario::checkIn, DashboardScenario::groups}));
    EXPECT_EQ(scenarioTools(DashboardScenario::groups),
              (QList<DashboardTool>{DashboardTool::text, DashboardTool::randomDraw}));
    // The total notices a single flag flipped on a profile that is not checked by name below.
    int showing = 0;
    for (DashboardProfile profile : allDashboardProfiles())
        showing += profileShowsLocation(profile) ? 1 : 0;
    EXPECT_EQ(showing, 5);
    EXPECT_TRUE(profileShowsLocation(DashboardProfile::deliveryLogistics));
    EXPECT_FALSE(profileShowsLocation(DashboardProfile::general));
}

} // namespace
} // namespace velk

#include "core/json/json_value.h"

namespace velk {
namespace {

TEST(RegistryJsonTest, StoredValuesThatAreNotTextNameNothing)
{
    EXPECT_EQ(toolFromId(JsonValue(u"dice"_qs)), DashboardTool::dice);
    EXPECT_EQ(toolFromId(JsonValue(7)), std::nullopt);
    // A default JsonValue stands for a missing entry: no tool here, the general profile further
    // down.
    EXPECT_EQ(toolFromId(JsonValue()), std::nullopt);
    EXPECT_EQ(toolFromId(u"dice"_qs), DashboardTool::dice);
    EXPECT_EQ(profileFromId(JsonValue(u"event-groups"_qs)), DashboardProfile::eventCheckIn);
    EXPECT_EQ(profileFromId(JsonValue()), DashboardProfile::general);
    EXPECT_EQ(profileFromId(JsonValue(true)), DashboardProfile::general);
    EXPECT_EQ(profileFromId(u"study"_qs), DashboardProfile::study);
}

} // namespace
} // namespace velk
