/*
 * Checks the path from the sun's position to a zodiac reading: longitude, the signs of an instant
 * or a date, the parsing of UTC offsets, and readings picked for a sign, date and period. Readings
 * are also written to JSON and taken back through cached(), which accepts a stored text only if
 * its form and its day are right. The expected texts and keys are literal, so a change of wording
 * or selection shows up here.
 */
#include "features/wisdom/domain/solar_zodiac.h"
#include "features/wisdom/domain/zodiac.h"

#include <gtest/gtest.h>

using namespace velk;

namespace {

QString zodiacText(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

Instant utc(int year, int month, int day, int hour = 0, int minute = 0)
{
    // The result is dereferenced without a check, so callers must pass a civil time that exists.
    return *Instant::fromCivil(year, month, day, hour, minute, 0, 0, Instant::Utc);
}

using Z = ZodiacSign;

TEST(SolarZodiac, LongitudeAtKnownMoments)
{
    // Longitudes are in degrees. The second moment lies just after the angle has wrapped from 360
    // to 0, where Aries begins.
    EXPECT_NEAR(SolarZodiac::longitude(utc(2000, 1, 1, 12)), 280.37, 0.01);
    EXPECT_NEAR(SolarZodiac::longitude(utc(2025, 3, 20, 9, 1)), 0.007, 0.005);
    // Long before the reference day the angle still lands in [0, 360).
    const double early = SolarZodiac::longitude(utc(1950, 1, 1));
    EXPECT_GE(early, 0.0);
    EXPECT_LT(early, 360.0);
}

TEST(SolarZodiac, SignsOfInstantsAndDates)
{
    // This close to a boundary both neighbours are given, the earlier sign first. Fifteen hours
    // later the sun has moved on by about 0.6 degrees and Aries stands alone.
    EXPECT_EQ(SolarZodiac::forInstant(utc(2025, 3, 20, 9, 1)), (QList<Z>{Z::pisces, Z::aries}));
    EXPECT_EQ(SolarZodiac::forInstant(utc(2025, 3, 21)), (QList<Z>{Z::aries}));
    // A bare date names no time zone, so it covers more than 24 hours of possible instants. At
    // UTC-12, 19 March lasts until 12:00 UTC on the 20th, past the crossing at about 09:01, and
    // that date therefore has to list both signs.
    const struct {
        QDate date;
        QList<Z> signs;
    } cases[] = {
        {QDate(2025, 3, 19), {Z::pisces, Z::aries}},
        {QDate(2025, 3, 20), {Z::pisces, Z::aries}},
        {QDate(2025, 3, 21), {Z::pisces, Z::aries}},
        {QDate(2025, 3, 22), {Z::aries}},
        {QDate(2025, 12, 21), {Z::sagittarius, Z::capricorn}},
        {QDate(2025, 12, 22), {Z::sagittarius, Z::capricorn}},
        {QDate(1990, 7, 15), {Z::cancer}},
        {QDate(1950, 1, 1), {Z::capricorn}},
        {QDate(2000, 1, 1), {Z::capricorn}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SolarZodiac::forDate(c.date), c.signs) << c.date.toString(Qt::ISODate).toStdString();
}

TEST(SolarZodiac, ParseOffset)
{
    // The sign is required, hours and minutes take two ASCII digits each, and white space around
    // the whole is ignored. The range runs from -12:00 to +14:00 with both ends included. The sign
    // covers the minutes too: "-05:30" is -(5 * 60 + 30) = -330.
    const struct {
        const char* text;
        std::optional<int> minutes;
    } cases[] = {
        {"+08:00", 480},          {" +05:45\t", 345},        {"+14:00", 840},
        {"-12:00", -720},         {" -05:30 ", -330},        {"+13:59", 839},
        {"-12:30", std::nullopt}, {"+08:60", std::nullopt},  {"+14:30", std::nullopt},
        {"+14:01", std::nullopt}, {"+08:00x", std::nullopt}, {"+０８:００", std::nullopt},
        {"+8:00", std::nullopt},  {"08:00", std::nullopt},   {"+0800", std::nullopt},
        {"+08:00\n", 480},        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto offset = SolarZodiac::parseOffset(zodiacText(c.text));
        EXPECT_EQ(offset ? std::optional<int>(int(offset->count())) : std::nullopt, c.minutes) << c.text;
    }
}

TEST(ZodiacReading, DailyReadingChosenByHash)
{
    // One fixed key pins the choice of all the texts. Rewording a text that is picked here, or
    // changing how one is picked, makes this test fail.
    const ZodiacReading reading =
        ZodiacReading::editorial(Z::cancer, QDate(2025, 7, 10), ZodiacPeriod::daily);
    EXPECT_EQ(reading.key(), zodiacText("velk-zodiac-editorial-1/cancer/daily/2025-07-10"));
    EXPECT_EQ(reading.action().en, zodiacText("Write one sentence describing the outcome you want."));
    const char* expectedTexts[] = {
        "Ask what matters most before trying to give everything equal attention.",    // work 3
        "A budget can include small pleasures that are worth keeping.",               // money 2
        "Start a difficult conversation with how you feel and what you need.",        // love 2
        "Clarify an assumption before letting it color the conversation.",            // people 1
        "Explain one idea in plain language to find out where you are still unsure.", // study 3
        "Prepare one thing now that your future self will be glad to find.",          // life 0
    };
    // texts() leaves out the action. encode() writes the action first, so the stored list has
    // seven pairs for these six texts.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(reading.texts()[i].en, zodiacText(expectedTexts[i])) << i;

    const QString encoded = reading.encode();
    // The stored dateKey is the reading's key without the edition, which has a field of its own.
    // The comparison stops inside the second pair, enough to fix the field order and the place of
    // the action.
    EXPECT_TRUE(encoded.startsWith(zodiacText(
        R"({"dateKey":"cancer/daily/2025-07-10","edition":"velk-zodiac-editorial-1","texts":[["Write one sentence describing the outcome you want.","用一句话写下想达成的结果。"],["Ask what matters most)")))
        << encoded.toStdString();
    EXPECT_EQ(reading.cached(encoded), reading);
}

TEST(ZodiacReading, WeeklyReadingAnchorsOnMonday)
{
    const ZodiacReading monday =
        ZodiacReading::editorial(Z::cancer, QDate(2025, 5, 19), ZodiacPeriod::weekly);
    EXPECT_EQ(monday.key(), zodiacText("velk-zodiac-editorial-1/cancer/weekly/2025-05-19"));
    EXPECT_EQ(monday.action().en, zodiacText("Write down one purchase you are glad you made."));
    // 25 May is the Sunday that ends the week of Monday the 19th, and the 21st lies in its middle.
    // Both must give the Monday's reading, key and date included.
    for (const QDate day : {QDate(2025, 5, 25), QDate(2025, 5, 21)}) {
        const ZodiacReading other = ZodiacReading::editorial(Z::cancer, day, ZodiacPeriod::weekly);
        EXPECT_EQ(other, monday) << day.toString(Qt::ISODate).toStdString();
        EXPECT_TRUE(other.covers(monday));
    }
    EXPECT_EQ(ZodiacReading::editorial(Z::aries, QDate(2025, 3, 30), ZodiacPeriod::weekly).date(),
              QDate(2025, 3, 24));
}

QString storedReading(const QString& edition, const QString& texts,
                      const QString& dateKey = zodiacText("cancer/daily/2025-07-10"))
{
    // The edition is inserted as raw JSON, so callers bring their own quotes. That is how a case
    // below can store a number in its place.
    return QStringLiteral(R"({"dateKey":"%1","edition":%2,"texts":%3})").arg(dateKey, edition, texts);
}

QString pairs(int count, const QString& last = zodiacText(R"(["e","z"])"))
{
    // count is the total: 7 gives six equal pairs followed by the last one, which the caller can
    // replace with a malformed pair.
    QStringList entries;
    for (int i = 0; i < count - 1; ++i)
        entries.append(zodiacText(R"(["en","zh"])"));
    entries.append(last);
    return u'[' + entries.join(u',') + u']';
}

TEST(ZodiacReading, CachedKeepsAStoredReadingOfTheSameDay)
{
    const ZodiacReading fresh = ZodiacReading::editorial(Z::cancer, QDate(2025, 7, 10), ZodiacPeriod::daily);
    // A stored edition need not be the current one: 7 is accepted beside the fresh reading's 1,
    // and the stored texts win over the fresh ones. The seventh pair becomes texts()[5], because
    // the first is the action.
    const auto older = fresh.cached(storedReading(zodiacText("\"velk-zodiac-editorial-7\""), pairs(7)));
    ASSERT_TRUE(older);
    EXPECT_EQ(older->edition(), zodiacText("velk-zodiac-editorial-7"));
    EXPECT_EQ(older->action(), (BilingualText{zodiacText("en"), zodiacText("zh")}));
    EXPECT_EQ(older->texts()[5], (BilingualText{zodiacText("e"), zodiacText("z")}));
    EXPECT_EQ(older->date(), fresh.date());
    EXPECT_TRUE(older->covers(fresh));

    // Each entry departs from an acceptable reading in one respect, so a failure names the rule
    // that was lost. The digits after the edition's prefix must be ASCII, and the line feed case
    // stands for a pattern that matches up to the end of a line instead of the end of the text.
    const struct {
        const char* why;
        QString text;
    } rejected[] = {
        {"an empty text",
         storedReading(zodiacText("\"velk-zodiac-editorial-1\""), pairs(7, zodiacText(R"(["","z"])")))},
        {"six pairs", storedReading(zodiacText("\"velk-zodiac-editorial-1\""), pairs(6))},
        {"eight pairs", storedReading(zodiacText("\"velk-zodiac-editorial-1\""), pairs(8))},
        {"a pair of three",
         storedReading(zodiacText("\"velk-zodiac-editorial-1\""), pairs(7, zodiacText(R"(["e","z","x"])")))},
        {"a number in a pair",
         storedReading(zodiacText("\"velk-zodiac-editorial-1\""), pairs(7, zodiacText(R"(["e",1])")))},
        {"an edition with a line feed",
         storedReading(zodiacText("\"velk-zodiac-editorial-1\\n\""), pairs(7))},
        {"an edition without digits", storedReading(zodiacText("\"velk-zodiac-editorial-\""), pairs(7))},
        {"an edition with other digits", storedReading(zodiacText("\"velk-zodiac-editorial-١\""), pairs(7))},
        {"an edition that is a number", storedReading(zodiacText("1"), pairs(7))},
        {"another day", storedReading(zodiacText("\"velk-zodiac-editorial-1\""), pairs(7),
                                      zodiacText("cancer/daily/2025-07-09"))},
        {"another sign", storedReading(zodiacText("\"velk-zodiac-editorial-1\""), pairs(7),
                                       zodiacText("leo/daily/2025-07-10"))},
        {"a list", zodiacText("[]")},
        {"not JSON", zodiacText("{")},
    };
    for (const auto& r : rejected)
        EXPECT_EQ(fresh.cached(r.text), std::nullopt) << r.why;
    // Having nothing stored is a normal case and gives no reading.
    EXPECT_EQ(fresh.cached(std::nullopt), std::nullopt);
}

} // namespace
