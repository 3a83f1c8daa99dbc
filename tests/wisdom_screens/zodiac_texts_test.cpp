/*
 * Exercises the path from what a user enters to the zodiac text shown for it. A typed clock
 * reading, a date and a UTC offset become an instant, and the instant, or the date alone, is
 * narrowed to one sign or to two candidates. The later tests take signs and editorial readings and
 * check the wording, the plain-text result and the JSON map in English and Chinese. Each test
 * builds its own values and shares no state with the others.
 */
#include "features/wisdom/domain/solar_zodiac.h"
#include "features/wisdom/presentation/zodiac_birth_time_dialog.h"
#include "features/wisdom/presentation/zodiac_texts.h"

#include <gtest/gtest.h>

using namespace velk;
using namespace std::chrono_literals;

namespace {

// Expected texts hold characters such as ·, λ, ° and Chinese signs, so the literals are decoded
// explicitly as UTF-8 before they are compared with a QString.
QString zodiacU(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

TEST(ZodiacBirthClock, AcceptsOnlyTwentyFourHourReadings)
{
    // The rows fix the accepted shape: one or two ASCII digits for the hour, a colon, then exactly
    // two for the minute. Spaces around the reading are dropped, but other trailing text refuses
    // it, even after a line break. A full-width digit is refused too.
    const struct {
        const char* text;
        int hour; // -1: refused
        int minute;
    } cases[] = {
        {"05:30", 5, 30}, {"5:30", 5, 30},     {"00:00", 0, 0},  {"23:59", 23, 59}, {" 14:30 ", 14, 30},
        {"24:00", -1, 0}, {"14:3", -1, 0},     {"1430", -1, 0},  {"14:60", -1, 0},  {"114:30", -1, 0},
        {"", -1, 0},      {"14:30\nx", -1, 0}, {"２:30", -1, 0}, {"-1:30", -1, 0},  {"12:30 pm", -1, 0},
    };
    for (const auto& c : cases) {
        const std::optional<QTime> clock = parseBirthClock(zodiacU(c.text));
        if (c.hour < 0) {
            EXPECT_FALSE(clock) << c.text;
        } else {
            // Stops the test here, because the next line dereferences the optional.
            ASSERT_TRUE(clock) << c.text;
            EXPECT_EQ(*clock, QTime(c.hour, c.minute)) << c.text;
        }
    }
}

TEST(ZodiacBirthClock, InstantIsTheClockReadingMinusTheOffset)
{
    const Instant instant = zodiacBirthInstant(QDate(1990, 3, 20), QTime(14, 30), 8h);
    // 14:30 at eight hours ahead of UTC is 14:30 − 8:00 = 06:30 UTC on the same day.
    EXPECT_EQ(instant.toUtc().toIsoString(), zodiacU("1990-03-20T06:30:00.000Z"));
    // The longitude lies just short of 360°, where Pisces ends and Aries begins again at 0°.
    EXPECT_EQ(zodiacInstantLine(instant), zodiacU("1990-03-20 06:30 UTC · λ ≈ 359.39°"));
    // A negative offset moves the instant later, across midnight if need be.
    const Instant late = zodiacBirthInstant(QDate(2025, 12, 21), QTime(22, 0), -(4h + 30min));
    // Subtracting −4:30 adds it: 22:00 + 4:30 = 26:30, which is 02:30 on the 22nd.
    EXPECT_EQ(late.toUtc().toIsoString(), zodiacU("2025-12-22T02:30:00.000Z"));
}

TEST(ZodiacSigns, BoundaryDateIsSettledByTheBirthTime)
{
    const QDate date(2025, 12, 21);
    // The Sun crosses 270° during this day, so the date alone leaves both neighbours possible,
    // listed in zodiac order.
    EXPECT_EQ(zodiacSigns(date, std::nullopt),
              (QList<ZodiacSign>{ZodiacSign::sagittarius, ZodiacSign::capricorn}));
    // In UTC the three readings are 10:00, 20:00 and 15:00. The solstice falls at about 15:03, so
    // the first two lie hours to either side of it, while the third is minutes away and keeps both
    // signs even though the instant is known.
    const struct {
        const char* time;
        const char* offset;
        QList<ZodiacSign> signs;
        // A null line skips the text check for that row.
        const char* line;
    } cases[] = {
        {"05:30", "-04:30", {ZodiacSign::sagittarius}, "2025-12-21 10:00 UTC · λ ≈ 269.78°"},
        {"20:00", "+00:00", {ZodiacSign::capricorn}, nullptr},
        {"18:00", "+03:00", {ZodiacSign::sagittarius, ZodiacSign::capricorn}, nullptr},
    };
    for (const auto& c : cases) {
        // Each time and offset in the table has to parse, since both optionals are dereferenced
        // directly.
        const Instant instant = zodiacBirthInstant(date, *parseBirthClock(zodiacU(c.time)),
                                                   *SolarZodiac::parseOffset(zodiacU(c.offset)));
        EXPECT_EQ(zodiacSigns(date, instant), c.signs) << c.time << c.offset;
        if (c.line) {
            EXPECT_EQ(zodiacInstantLine(instant), zodiacU(c.line));
        }
    }
    EXPECT_TRUE(zodiacSigns(std::nullopt, std::nullopt).isEmpty());
    // A date in the middle of a sign needs no birth time to give a single answer.
    EXPECT_EQ(zodiacSigns(QDate(1990, 7, 15), std::nullopt), QList<ZodiacSign>{ZodiacSign::cancer});
}

TEST(ZodiacTexts, SignLinesInEnglishAndChinese)
{
    EXPECT_EQ(zodiacSunSignLine(ZodiacSign::cancer, u"en"), zodiacU("Sun sign · Cancer · 90°–120°"));
    EXPECT_EQ(zodiacSunSignLine(ZodiacSign::aries, u"en"), zodiacU("Sun sign · Aries · 0°–30°"));
    // The last sign ends at 360°; its upper bound is not wrapped round to 0°.
    EXPECT_EQ(zodiacSunSignLine(ZodiacSign::pisces, u"en"), zodiacU("Sun sign · Pisces · 330°–360°"));
    EXPECT_TRUE(zodiacSunSignLine(ZodiacSign::cancer, u"zh").startsWith(zodiacU("太阳星座 · ")));
    const QList<ZodiacSign> both{ZodiacSign::sagittarius, ZodiacSign::capricorn};
    // The flag picks the advice after the signs: false asks for the missing birth time and offset,
    // true says that the reading was known but fell too near a boundary.
    EXPECT_EQ(
        zodiacPossibleSignsLine(both, false, u"en"),
        zodiacU("Possible signs · Sagittarius / Capricorn. Add your birth time and UTC offset to check."));
    EXPECT_EQ(
        zodiacPossibleSignsLine(both, true, u"en"),
        zodiacU(
            "Possible signs · Sagittarius / Capricorn. The Sun was too close to a boundary for this model "
            "to decide."));
    EXPECT_EQ(zodiacActionTitle(ZodiacPeriod::daily, u"en"), zodiacU("Try today"));
    EXPECT_EQ(zodiacActionTitle(ZodiacPeriod::weekly, u"en"), zodiacU("Try this week"));
    EXPECT_EQ(zodiacActionTitle(ZodiacPeriod::weekly, u"zh"), zodiacU("本周行动"));
}

TEST(ZodiacTexts, ResultTextLines)
{
    // 25 May 2025 is a Sunday. A weekly reading covers the Monday to Sunday around the given date,
    // so this one starts on the 19th.
    const ZodiacReading weekly =
        ZodiacReading::editorial(ZodiacSign::cancer, QDate(2025, 5, 25), ZodiacPeriod::weekly);
    const QStringList lines = zodiacResultText(weekly, u"en").split(QLatin1Char('\n'));
    // Ten lines: heading, sign prompt, action, six themes and the key. The assertion also guards
    // the indexed reads below.
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines.at(0), zodiacU("Cancer · 2025-05-19 – 2025-05-25"));
    EXPECT_EQ(lines.at(1), zodiacSignPrompt(ZodiacSign::cancer).en);
    EXPECT_EQ(lines.at(2), zodiacU("Try this week · ") + weekly.action().en);
    EXPECT_EQ(lines.at(3), zodiacU("Work · ") + weekly.texts().at(0).en);
    // The key carries the start of the week, not the date passed in, so days of one week share it.
    EXPECT_TRUE(lines.at(9).endsWith(zodiacU("cancer/weekly/2025-05-19")));
    EXPECT_EQ(lines.at(9), weekly.key());

    const ZodiacReading daily =
        ZodiacReading::editorial(ZodiacSign::aries, QDate(2025, 3, 30), ZodiacPeriod::daily);
    // A daily reading keeps its own date, and the heading shows that date instead of a range.
    EXPECT_TRUE(zodiacResultText(daily, u"en").startsWith(zodiacU("Aries · 2025-03-30\n")));
}

TEST(ZodiacTexts, InterpretationMapKeepsItsKeyOrder)
{
    const ZodiacReading weekly =
        ZodiacReading::editorial(ZodiacSign::cancer, QDate(2025, 5, 25), ZodiacPeriod::weekly);
    const JsonValue result = zodiacLocalResult(weekly, u"en");
    // Compared as an ordered list, so moving a key fails the test even when the contents stay the
    // same.
    EXPECT_EQ(result.keys(), (std::vector<QString>{zodiacU("sign"), zodiacU("period"), zodiacU("date"),
                                                   zodiacU("source"), zodiacU("themes"), zodiacU("action")}));
    EXPECT_EQ(result["sign"].asString(), zodiacU("cancer"));
    EXPECT_EQ(result["period"].asString(), zodiacU("weekly"));
    EXPECT_EQ(result["date"].asString(), zodiacU("2025-05-19"));
    EXPECT_EQ(result["source"].asString(), zodiacU("velk-zodiac-editorial-1"));
    EXPECT_EQ(result["themes"].keys(),
              (std::vector<QString>{zodiacU("work"), zodiacU("money"), zodiacU("love"), zodiacU("people"),
                                    zodiacU("study"), zodiacU("life")}));
    // The theme texts follow the order of the theme keys: study is the fifth key, hence index 4.
    EXPECT_EQ(result["themes"]["study"].asString(), weekly.texts().at(4).en);
    // The language changes the values only; the key is still "action" in the Chinese map.
    EXPECT_EQ(zodiacLocalResult(weekly, u"zh")["action"].asString(), weekly.action().zh);
}

} // namespace
