/*
 * Checks the drafts behind the trip, check-in and group forms. Each draft holds raw input and
 * derives its result from it: the trip on every call of kilometres(), the other two when
 * generate() is called. Changing the link, the names or the group count through its setter drops
 * the stored result, so an old one is not shown beside new input.
 */
#include "core/system/secure_random.h"
#include "features/toolbox/domain/scenario/scenario_drafts.h"

#include <gtest/gtest.h>

namespace velk::test {
namespace {

TEST(ScenarioDrafts, StartWithTheirDefaults)
{
    const ScenarioDrafts drafts;
    EXPECT_TRUE(drafts.trip.distanceText.isEmpty());
    EXPECT_EQ(drafts.trip.unit, LengthUnit::kilometer);
    EXPECT_FALSE(drafts.trip.roundTrip);
    EXPECT_FALSE(drafts.checkIn.result);
    EXPECT_EQ(drafts.groups.groupCount, 2);
    EXPECT_FALSE(drafts.groups.groups);
}

TEST(ScenarioDrafts, TripReadsItsDistance)
{
    TripDraft trip;
    EXPECT_FALSE(trip.kilometres());
    EXPECT_FALSE(trip.distanceInvalid()); // empty: neither error nor fuel section
    trip.distanceText = u"1,5"_qs;
    EXPECT_EQ(trip.kilometres(), 1.5);
    trip.distanceText = u"25"_qs;
    trip.unit = LengthUnit::mile;
    // 25 miles times 1.609344 is 40.2336 km; the round trip below doubles it to 80.4672.
    EXPECT_DOUBLE_EQ(*trip.kilometres(), 40.2336);
    trip.roundTrip = true;
    EXPECT_DOUBLE_EQ(*trip.kilometres(), 80.4672);
    // Zero and a negative number can be read but are no distance, so they count as invalid just
    // like text. Only an empty field is neither valid nor invalid.
    for (const QString& bad : {u"0"_qs, u"-3"_qs, u"abc"_qs}) {
        trip.distanceText = bad;
        EXPECT_FALSE(trip.kilometres()) << bad.toStdString();
        EXPECT_TRUE(trip.distanceInvalid()) << bad.toStdString();
    }
}

TEST(ScenarioDrafts, CheckInKeepsItsCodeUntilTheLinkChanges)
{
    CheckInDraft checkIn;
    checkIn.setLink(u" https://forms.example/e?id=7 "_qs);
    EXPECT_EQ(checkIn.generate(), CheckInProblem::none);
    ASSERT_TRUE(checkIn.result);
    EXPECT_EQ(checkIn.result->address, u"https://forms.example/e?id=7"_qs);
    EXPECT_EQ(checkIn.result->symbol, validateToolQr(u"https://forms.example/e?id=7"_qs));

    // The event name is not part of the code, so changing it keeps the result.
    checkIn.eventName = u"Meetup"_qs;
    EXPECT_TRUE(checkIn.result);
    checkIn.setLink(u"https://forms.example/e?id=8"_qs);
    EXPECT_FALSE(checkIn.result);

    checkIn.setLink(u"forms.example/e"_qs);
    // Without a scheme the link is refused, and the result that setLink() cleared stays empty.
    EXPECT_EQ(checkIn.generate(), CheckInProblem::link);
    EXPECT_FALSE(checkIn.result);

    // Valid but beyond what a QR symbol holds.
    checkIn.setLink(u"https://a.example/"_qs + QString(2900, u'x'));
    // The link has 18 + 2900 = 2918 characters, so it is the symbol that fails and not the link
    // check.
    EXPECT_EQ(checkIn.generate(), CheckInProblem::tooLong);
    EXPECT_FALSE(checkIn.result);
}

TEST(ScenarioDrafts, GroupsExplainWhyTheyCannotBeMade)
{
    auto& random = systemSecureRandom();
    GroupsDraft groups;
    // Names are trimmed and blank lines dropped, which leaves Al and Bo, just enough for the
    // default of two groups.
    groups.setNames(u"\n  Al \n\nBo\n  \n"_qs);
    EXPECT_EQ(groups.generate(random), GroupsProblem::none);
    ASSERT_TRUE(groups.groups);
    EXPECT_EQ(groups.groups->size(), 2);

    // The new count drops the groups made before, and three groups cannot be filled by two people.
    groups.setGroupCount(3);
    EXPECT_FALSE(groups.groups);
    EXPECT_EQ(groups.generate(random), GroupsProblem::tooFewPeople);
    EXPECT_FALSE(groups.groups);

    groups.setNames(u""_qs);
    EXPECT_EQ(groups.generate(random), GroupsProblem::tooFewPeople);

    groups.setNames(u"Bo\nAl\nBo"_qs);
    groups.setGroupCount(2);
    EXPECT_EQ(groups.generate(random), GroupsProblem::duplicates);

    // Names are compared with their case, so these are two people.
    groups.setNames(u"ann\nAnn"_qs);
    EXPECT_EQ(groups.generate(random), GroupsProblem::none);

    // The setter caps the count at 20 and reports no problem.
    groups.setGroupCount(99);
    EXPECT_EQ(groups.groupCount, 20);
}

} // namespace
} // namespace velk::test
