/*
 * Checks the plain texts that the trip, check-in and groups scenarios produce, and the figures
 * behind the trip text. The tests call the functions directly, with no window or controller, and
 * compare the whole string, so a changed label, line break or order of lines shows up as a
 * failure.
 */
#include "features/toolbox/application/scenario_labels.h"
#include "features/toolbox/domain/scenario/scenario_operations.h"

#include <gtest/gtest.h>

namespace velk::test {
namespace {

TEST(ScenarioTexts, EstimatesATripAndWritesItsBudget)
{
    const AppLocalizations l10n = englishLocalizations();
    // 250 km at 6 litres per 100 km is 250 * 6 / 100 = 15 litres, and 15 * 1.5 costs 22.5. The
    // price is typed with a decimal comma, which has to read as 1.5.
    const auto estimate = tripEstimate(250, u"6", u"1,5");
    ASSERT_TRUE(estimate);
    EXPECT_DOUBLE_EQ(estimate->liters, 15);
    EXPECT_DOUBLE_EQ(estimate->cost, 22.5);
    EXPECT_EQ(tripResultText(l10n, 250, *estimate),
              u"Road trip budget\nDistance (km)  250\nEstimated cost  22.5\nFuel needed (L)  15"_qs);

    const auto short120 = tripEstimate(120, u"7", u"8");
    ASSERT_TRUE(short120);
    EXPECT_EQ(tripResultText(l10n, 120, *short120),
              u"Road trip budget\nDistance (km)  120\nEstimated cost  67.2\nFuel needed (L)  8.4"_qs);

    // A price of zero is accepted and gives a cost of zero, whereas a consumption of zero is
    // refused below.
    const auto free = tripEstimate(250, u"6", u"0");
    ASSERT_TRUE(free);
    EXPECT_EQ(free->cost, 0);

    struct Case {
        const char16_t* consumption;
        const char16_t* price;
    };
    for (const Case c : {Case{u"0", u"1.5"}, Case{u"-1", u"1.5"}, Case{u"6", u"-1"}, Case{u"6", u""},
                         Case{u"", u"1.5"}, Case{u"abc", u"1"}})
        EXPECT_FALSE(tripEstimate(250, c.consumption, c.price));
}

TEST(ScenarioTexts, WritesTheCheckInNotice)
{
    const AppLocalizations l10n = englishLocalizations();
    EXPECT_EQ(
        checkInNotice(l10n, u"  Spring meetup "_qs, u"https://forms.example/e?id=7"_qs),
        u"Spring meetup\nScan the QR code or open this link to check in.\nhttps://forms.example/e?id=7"_qs);
    // A name of blanks is empty once trimmed, and its line is left out instead of standing empty.
    EXPECT_EQ(checkInNotice(l10n, u"  "_qs, u"https://a.example"_qs),
              u"Scan the QR code or open this link to check in.\nhttps://a.example"_qs);
}

TEST(ScenarioTexts, WritesGroupsAndScenarioNames)
{
    const AppLocalizations l10n = englishLocalizations();
    // Groups of uneven size: numbers start at 1, and a blank line stands between groups but not
    // after the last.
    const QList<QStringList> groups{{u"A"_qs, u"D"_qs, u"G"_qs}, {u"B"_qs, u"E"_qs}, {u"C"_qs, u"F"_qs}};
    EXPECT_EQ(groupsResultText(l10n, groups), u"Group 1\nA\nD\nG\n\nGroup 2\nB\nE\n\nGroup 3\nC\nF"_qs);
    EXPECT_EQ(DashboardScenarioLabels::label(l10n, DashboardScenario::trip), u"Road trip budget"_qs);
    EXPECT_EQ(DashboardScenarioLabels::label(l10n, DashboardScenario::checkIn), u"Event check-in"_qs);
    EXPECT_EQ(DashboardScenarioLabels::label(l10n, DashboardScenario::groups), u"Group participants"_qs);
}

} // namespace
} // namespace velk::test
