/*
 * Checks the plain functions under the scenario forms: reading a number, turning it into
 * kilometres, accepting a web link and dealing names into groups. Bad input comes back as an empty
 * optional. Grouping takes its random source as an argument, so scripted draws give an exact
 * result, while the system source allows checks of sizes and members only.
 */
#include "core/system/secure_random.h"
#include "features/toolbox/domain/scenario/scenario_operations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velk::test {
namespace {

TEST(ScenarioOperations, ReadsTripNumbers)
{
    struct Case {
        QString text;
        std::optional<double> number;
    };
    // A single comma is a decimal mark, so "1,5" is 1.5. A comma together with a point is refused,
    // not read as thousands. Zero and negative numbers are read here and turned down later by
    // scenarioDistanceKm().
    const Case cases[] = {
        {u"1,5"_qs, 1.5},
        {u" 250 "_qs, 250.0},
        {u"-3"_qs, -3.0},
        {u"0"_qs, 0.0},
        {u"abc"_qs, std::nullopt},
        {u""_qs, std::nullopt},
        {u"1,234.5"_qs, std::nullopt},
        {u"1.5km"_qs, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scenarioNumber(c.text), c.number) << c.text.toStdString();
}

TEST(ScenarioOperations, ConvertsTripDistances)
{
    EXPECT_EQ(scenarioDistanceKm(1.5, LengthUnit::kilometer, false), 1.5);
    EXPECT_DOUBLE_EQ(*scenarioDistanceKm(10, LengthUnit::mile, false), 16.09344);
    EXPECT_DOUBLE_EQ(*scenarioDistanceKm(10, LengthUnit::mile, true), 32.18688);
    EXPECT_DOUBLE_EQ(*scenarioDistanceKm(25, LengthUnit::mile, true), 80.4672);
    // Missing, zero, negative, NaN and infinite values are all refused, so a distance that comes
    // back is positive and finite.
    for (const std::optional<double> bad :
         {std::optional<double>{}, std::optional<double>{0.0}, std::optional<double>{-3.0},
          std::optional<double>{std::numeric_limits<double>::quiet_NaN()},
          std::optional<double>{std::numeric_limits<double>::infinity()}})
        EXPECT_FALSE(scenarioDistanceKm(bad, LengthUnit::kilometer, false));
    // Doubling the largest double overflows.
    EXPECT_FALSE(scenarioDistanceKm(std::numeric_limits<double>::max(), LengthUnit::kilometer, true));
    // A subnormal number of metres underflows to 0 km on the way.
    EXPECT_FALSE(scenarioDistanceKm(scenarioNumber(u"1e-323"), LengthUnit::meter, false));
    // Doubling the smallest double gives about 1e-323 m, which is still 0 once turned into
    // kilometres.
    EXPECT_FALSE(scenarioDistanceKm(std::numeric_limits<double>::denorm_min(), LengthUnit::meter, true));
}

TEST(ScenarioOperations, AcceptsOnlyCompleteWebLinks)
{
    EXPECT_EQ(checkInAddress(u" https://forms.example/e?id=7 "), u"https://forms.example/e?id=7"_qs);
    // The scheme is matched without regard to case, but the link comes back as typed.
    EXPECT_EQ(checkInAddress(u"HTTP://Forms.example/e"), u"HTTP://Forms.example/e"_qs);
    EXPECT_EQ(checkInAddress(u"\u3000http://a.example\n"), u"http://a.example"_qs);
    // The start of the link has 18 characters, so this one is exactly 3000 long, the most that is
    // accepted. The same link with one more x is in the rejected list.
    const QString longest = u"https://a.example/"_qs + QString(3000 - 18, u'x');
    EXPECT_EQ(checkInAddress(longest), longest);

    // Space at the ends is trimmed, but space inside is refused, including the tab and the wide
    // U+3000. An empty host and a port beyond 65535 are refused as well.
    const QString rejected[] = {
        u"forms.example/e"_qs,
        u"ftp://a.example"_qs,
        u"mailto:a@b.example"_qs,
        u"https://a b.example"_qs,
        u"https:///x"_qs,
        u"https://"_qs,
        u"https://a.example/\u3000x"_qs,
        u"https://a.example/\tx"_qs,
        longest + u'x',
        u""_qs,
        u"   "_qs,
        u"https://a.example:99999999/"_qs,
    };
    for (const QString& text : rejected)
        EXPECT_FALSE(checkInAddress(text)) << text.toStdString();
}

TEST(ScenarioOperations, DealsShuffledNamesIntoBalancedGroups)
{
    const QStringList names{u"A"_qs, u"B"_qs, u"C"_qs, u"D"_qs, u"E"_qs, u"F"_qs, u"G"_qs};
    // Each draw picks the last remaining position, so the shuffle keeps the order.
    ScriptedRandom keep({6, 5, 4, 3, 2, 1});
    // Names are dealt in turn, one to each group: A, B, C, then D, E, F, then G to the first.
    // Group sizes therefore differ by at most one.
    const auto groups = balancedGroups(names, 3, keep);
    ASSERT_TRUE(groups);
    EXPECT_EQ(*groups,
              (QList<QStringList>{{u"A"_qs, u"D"_qs, u"G"_qs}, {u"B"_qs, u"E"_qs}, {u"C"_qs, u"F"_qs}}));

    // Draws of 0 move each last name to the front in turn.
    ScriptedRandom front({0, 0});
    // The first draw swaps C with A to give C, B, A, and the second swaps B with C to give B, C,
    // A. Dealing that into two groups yields B, A and C.
    EXPECT_EQ(balancedGroups({u"A"_qs, u"B"_qs, u"C"_qs}, 2, front),
              (QList<QStringList>{{u"B"_qs, u"A"_qs}, {u"C"_qs}}));

    auto& system = systemSecureRandom();
    // The order is random here, so only the sizes and, after sorting, the full set of names are
    // checked: nobody is lost or dealt twice.
    const auto five = balancedGroups({u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"e"_qs}, 2, system);
    ASSERT_TRUE(five);
    EXPECT_EQ(five->at(0).size(), 3);
    EXPECT_EQ(five->at(1).size(), 2);
    QStringList all = five->at(0) + five->at(1);
    all.sort();
    EXPECT_EQ(all, (QStringList{u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"e"_qs}));
}

TEST(ScenarioOperations, RefusesImpossibleGroupings)
{
    auto& random = systemSecureRandom();
    // More groups than names would leave a group empty, so the request is refused.
    EXPECT_FALSE(balancedGroups({u"A"_qs, u"B"_qs}, 3, random));
    EXPECT_FALSE(balancedGroups({u"A"_qs, u"B"_qs, u"C"_qs}, 4, random));
    EXPECT_FALSE(balancedGroups({}, 2, random));
    // One group is no split; two is the least.
    EXPECT_FALSE(balancedGroups({u"A"_qs, u"B"_qs}, 1, random));
    EXPECT_FALSE(balancedGroups({u"Bo"_qs, u"Al"_qs, u"Bo"_qs}, 2, random));
    EXPECT_FALSE(scenarioNamesDistinct({u"Bo"_qs, u"Al"_qs, u"Bo"_qs}));
    EXPECT_TRUE(scenarioNamesDistinct({u"ann"_qs, u"Ann"_qs}));
    // Names that differ only in case are distinct, and two names are just enough for two groups.
    EXPECT_TRUE(balancedGroups({u"ann"_qs, u"Ann"_qs}, 2, random));
}

} // namespace
} // namespace velk::test
