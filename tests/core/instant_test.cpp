/*
 * Checks how moments in time are read from ISO 8601 text, written back, compared and turned into
 * local time, and how the clocks hand them out. Text goes in through Instant::parse and
 * toIsoString shows what was understood, so the tests mostly compare strings. Text with Z or an
 * offset gives a UTC moment, while text without either is a wall time whose moment depends on the
 * process's zone. The last test therefore fixes that zone through withLocalZone, which changes the
 * TZ variable around its body.
 */
#include "core/time/clock.h"
#include "core/time/instant.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace velk;

TEST(Instant, RoundTripsItsTextExactly)
{
    // Each text is already in the written form: three fraction digits, or six when the
    // microseconds need them, and a signed six-digit year past 9999. Any other spelling would read
    // but not come back the same.
    const char* texts[] = {
        "2024-05-01T10:00:00.000Z", "2024-05-01T10:00:00.123456Z", "1969-12-31T23:59:59.999999Z",
        "2000-02-29T00:00:00.001Z", "0001-01-01T00:00:00.000Z",    "+010000-01-01T00:00:00.000Z",
        "2024-05-01T10:00:00.000",  "2024-05-01T10:00:00.000001",  "2024-12-31T23:59:59.999",
    };
    for (const char* text : texts) {
        const auto instant = Instant::parse(QString::fromLatin1(text));
        ASSERT_TRUE(instant) << text;
        EXPECT_EQ(instant->toIsoString(), QString::fromLatin1(text));
    }
}

TEST(Instant, ReadsTheAcceptedForms)
{
    // An offset is taken off to reach UTC: 01:00 at -0530 becomes 06:30Z, and 00:30 on 1 March at
    // +01:00 falls back to 29 February. Fraction digits past the sixth are cut, so .1234567 gives
    // .123456.
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"2024-05-01", "2024-05-01T00:00:00.000"},
        {"2024-05-01T10:00", "2024-05-01T10:00:00.000"},
        {"2024-05-01 10:00:05", "2024-05-01T10:00:05.000"},
        {"2024-05-01T10:00:05.5Z", "2024-05-01T10:00:05.500Z"},
        {"2024-05-01T10:00:05,25z", "2024-05-01T10:00:05.250Z"},
        {"2024-05-01T10:00:05.1234567Z", "2024-05-01T10:00:05.123456Z"},
        {"2024-05-01T10:00:00+02:00", "2024-05-01T08:00:00.000Z"},
        {"2024-05-01T01:00:00.000001-0530", "2024-05-01T06:30:00.000001Z"},
        {"2024-05-01T01:00:00+01", "2024-05-01T00:00:00.000Z"},
        {"2024-03-01T00:30:00+01:00", "2024-02-29T23:30:00.000Z"},
    };
    for (const auto& c : cases) {
        const auto instant = Instant::parse(QString::fromLatin1(c.text));
        ASSERT_TRUE(instant) << c.text;
        EXPECT_EQ(instant->toIsoString(), QString::fromLatin1(c.written)) << c.text;
    }
}

TEST(Instant, RefusesMalformedOrOutOfRangeText)
{
    const char* texts[] = {"",
                           "2024-5-01",
                           "2024-13-01",
                           "2023-02-29",
                           "2024-05-01T24:00:00",
                           "2024-05-01T10:60",
                           "2024-05-01T10",
                           "2024-05-01T10:00:00.",
                           "2024-05-01T10:00:00.1234567890Z",
                           "2024-05-01T10:00:00+24:00",
                           "2024-05-01T10:00:00Z ",
                           "2024-05-01X10:00",
                           "24-05-01",
                           "2024-05-01T10:00:00+1"};
    for (const char* text : texts)
        EXPECT_FALSE(Instant::parse(QString::fromLatin1(text))) << text;
}

TEST(Instant, ComparesByAbsoluteTime)
{
    const auto utc = *Instant::parse(u"2024-05-01T10:00:00.000001Z");
    const Instant local = utc.toLocal();
    EXPECT_EQ(utc, local);
    EXPECT_FALSE(local.isUtc());
    EXPECT_EQ(*Instant::parse(local.toIsoString()), utc); // the local text reads back to the moment
    EXPECT_LT(utc, utc.addMicroseconds(1));
    EXPECT_EQ(utc.addMicroseconds(1500).microsecondsSince(utc), 1500);
    // One microsecond before the epoch must borrow from the day before. In milliseconds it is -1,
    // not 0, so the division rounds down rather than towards zero.
    EXPECT_EQ(Instant::fromMicrosecondsSinceEpoch(-1).toIsoString(), "1969-12-31T23:59:59.999999Z");
    EXPECT_EQ(Instant::fromMicrosecondsSinceEpoch(-1).millisecondsSinceEpoch(), -1);
}

TEST(Clock, FakeClockMovesOnlyWhenTold)
{
    FakeClock clock(*Instant::parse(u"2024-05-01T10:00:00Z"));
    EXPECT_EQ(clock.now().toIsoString(), "2024-05-01T10:00:00.000Z");
    // The step is in microseconds: 1 turns .000 into .000001.
    clock.advance(1);
    EXPECT_EQ(clock.now().toIsoString(), "2024-05-01T10:00:00.000001Z");
    EXPECT_FALSE(clock.nowLocal().isUtc());
    SystemClock system;
    EXPECT_TRUE(system.now().isUtc());
    EXPECT_GT(system.now(), *Instant::parse(u"2020-01-01T00:00:00Z"));
}

namespace {

// Runs the body with the process's local zone set to `zone`, then puts the old one back.
template <typename Body> void withLocalZone(const char* zone, Body body)
{
    // An unset variable and an empty one both read as an empty array here, so whether it was set
    // is recorded separately.
    const QByteArray saved = qgetenv("TZ");
    const bool had = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", zone);
    // The C library keeps the zone it last read, so it has to be told after each change of TZ.
    tzset();
    // A failed ASSERT inside the lambda returns from the lambda only, so the old zone is still put
    // back.
    body();
    if (had)
        qputenv("TZ", saved);
    else
        qunsetenv("TZ");
    tzset();
}

} // namespace

TEST(Instant, LocalWallTimesFollowTheLocalZone)
{
    withLocalZone("America/New_York", [] {
        // New York is four hours behind UTC in July and five in January, so 12:00 becomes 16:00Z
        // and 05:30Z becomes 00:30.
        const auto summer = Instant::parse(u"2024-07-01T12:00:00.000250");
        ASSERT_TRUE(summer);
        EXPECT_EQ(summer->toUtc().toIsoString(), "2024-07-01T16:00:00.000250Z");
        EXPECT_EQ(summer->toIsoString(), "2024-07-01T12:00:00.000250");
        const auto utc = *Instant::parse(u"2024-01-15T05:30:00Z");
        EXPECT_EQ(utc.toLocal().toIsoString(), "2024-01-15T00:30:00.000");
        // A wall time in the spring-forward gap moves on by the gap.
        const auto gap = Instant::parse(u"2024-03-10T02:30:00");
        // At 02:00 the clocks jump to 03:00. Taking 02:30 with the winter offset of five hours
        // gives 07:30Z, which reads as 03:30 in summer time.
        ASSERT_TRUE(gap);
        EXPECT_EQ(gap->toUtc().toIsoString(), "2024-03-10T07:30:00.000Z");
        EXPECT_EQ(gap->toIsoString(), "2024-03-10T03:30:00.000");
    });
}
