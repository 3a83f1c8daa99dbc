/*
 * Checks when the next automatic discovery falls due and how a schedule is stored as text. The due
 * moment is the start of a local day, counted in calendar days or months from the day of the given
 * moment in the given zone. Stored text must read back as an equal schedule, while damaged text or
 * members fall back to defaults without an error.
 */
#include "features/product_discovery/domain/discovery_schedule.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace velk;

namespace {

// Unwraps the parse result at once, so the text has to be a valid time with its offset.
Instant at(const char* text)
{
    return Instant::parse(QString::fromLatin1(text)).value();
}

// Shows an instant as local time in the case's zone, which makes a failed comparison readable.
QString wallTime(const Instant& instant, const QTimeZone& zone)
{
    return QDateTime::fromMSecsSinceEpoch(instant.millisecondsSinceEpoch(), zone).toString(Qt::ISODate);
}

TEST(DiscoveryCadence, NextLocalMidnight)
{
    const QTimeZone berlin("Europe/Berlin");
    struct Case {
        DiscoveryCadence cadence;
        const char* moment;
        QTimeZone zone;
        const char* due;
    };
    // Month steps stop at the last day of a shorter month: 31 January gives 28 February, and 31
    // August 2027 gives 29 February 2028. Fifteen days from 20 March is 4 April, past the change
    // to summer time, so the due offset is +02:00 rather than +01:00.
    const Case cases[] = {
        {DiscoveryCadence::weekly, "2026-03-05T14:00:00+01:00", berlin, "2026-03-12T00:00:00+01:00"},
        {DiscoveryCadence::everyThreeDays, "2026-02-27T10:00:00+01:00", berlin, "2026-03-02T00:00:00+01:00"},
        {DiscoveryCadence::everySixMonths, "2026-07-15T10:00:00+02:00", berlin, "2027-01-15T00:00:00+01:00"},
        {DiscoveryCadence::everyFifteenDays, "2026-03-20T23:59:00+01:00", berlin,
         "2026-04-04T00:00:00+02:00"},
        {DiscoveryCadence::monthly, "2026-01-31T08:00:00+01:00", berlin, "2026-02-28T00:00:00+01:00"},
        {DiscoveryCadence::monthly, "2026-03-31T08:00:00+02:00", berlin, "2026-04-30T00:00:00+02:00"},
        {DiscoveryCadence::everySixMonths, "2027-08-31T08:00:00+02:00", berlin, "2028-02-29T00:00:00+01:00"},
        // 23:30 UTC is already the next day in Tokyo.
        {DiscoveryCadence::daily, "2026-03-04T23:30:00Z", QTimeZone("Asia/Tokyo"),
         "2026-03-06T00:00:00+09:00"},
        // Santiago skips midnight when summer time starts: the day begins at 01:00.
        {DiscoveryCadence::daily, "2026-09-05T10:00:00-04:00", QTimeZone("America/Santiago"),
         "2026-09-06T01:00:00-03:00"},
    };
    for (const Case& c : cases) {
        // An unknown zone id makes an invalid QTimeZone, so this stops before a due time is worked
        // out from it.
        ASSERT_TRUE(c.zone.isValid()) << c.moment;
        const Instant due = discoveryNextAfter(c.cadence, at(c.moment), c.zone);
        EXPECT_EQ(due, at(c.due)) << c.moment << " gave " << wallTime(due, c.zone).toStdString();
    }
}

TEST(DiscoverySchedule, StoredForm)
{
    DiscoverySchedule schedule;
    schedule.automatic = true;
    schedule.cadence = DiscoveryCadence::everyFifteenDays;
    // The time is written in UTC with three decimals: 14:00:00.5 at +01:00 becomes 13:00:00.500Z.
    schedule.lastAttempt = at("2026-03-05T14:00:00.5+01:00");
    EXPECT_EQ(schedule.toStoredText(), QStringLiteral("{\"automatic\":true,\"cadence\":\"everyFifteenDays\","
                                                      "\"lastAttempt\":\"2026-03-05T13:00:00.500Z\"}"));
    EXPECT_EQ(DiscoverySchedule::fromStoredText(schedule.toStoredText()), schedule);
    EXPECT_EQ(DiscoverySchedule().toStoredText(),
              QStringLiteral("{\"automatic\":false,\"cadence\":\"daily\",\"lastAttempt\":null}"));
    EXPECT_EQ(DiscoverySchedule().nextCheck(QTimeZone::utc()), std::nullopt);
}

TEST(DiscoverySchedule, UnreadableValuesGiveDefaults)
{
    const DiscoverySchedule defaults;
    for (const char* text : {"{oops", "[]", "\"daily\"", "null", ""})
        EXPECT_EQ(DiscoverySchedule::fromStoredText(QString::fromLatin1(text)), defaults) << text;
    EXPECT_EQ(DiscoverySchedule::fromStoredText(std::nullopt), defaults);

    // Each member is wrong in its own way: a text instead of a boolean, a name in the wrong case,
    // and a word that is no time.
    const DiscoverySchedule odd = DiscoverySchedule::fromStoredText(
        QStringLiteral("{\"automatic\":\"true\",\"cadence\":\"Weekly\",\"lastAttempt\":\"yesterday\"}"));
    EXPECT_EQ(odd, defaults);
    // Members fall back one by one: the number 12 costs only lastAttempt, and automatic stays
    // true.
    const DiscoverySchedule partial =
        DiscoverySchedule::fromStoredText(QStringLiteral("{\"automatic\":true,\"lastAttempt\":12}"));
    EXPECT_TRUE(partial.automatic);
    EXPECT_EQ(partial.cadence, DiscoveryCadence::daily);
    EXPECT_EQ(partial.lastAttempt, std::nullopt);
}

} // namespace
