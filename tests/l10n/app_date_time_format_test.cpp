/*
 * Checks how moments are worded relative to a fixed "now": message timestamps, shorter
 * conversation labels, and the choice whether a message shows its time at all. Each formatter is
 * built from a catalog, a now and a zone, and then asked to word moments whose calendar distance
 * from that now is known. Expected texts are written out in full for nearly every case, so a
 * change in wording, day limits or date patterns shows up here. The lower-level parts, the date
 * locale chosen for a language and the pattern formatter, are also checked on their own.
 */
#include "core/localization/app_date_time_format.h"
#include "core/localization/date_patterns.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

// UTC has no clock changes, so outside the Berlin test the wall-clock values in the cases are also
// the values shown.
const QTimeZone kZone = QTimeZone::utc();

QDateTime at(int y, int mo, int d, int h, int mi, int s = 0, const QTimeZone& zone = kZone)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), zone);
}

// The parsed tag is dereferenced unchecked, so pass only tags that LocaleTag::parse accepts.
AppLocalizations catalog(const char* tag)
{
    return lookupAppLocalizations(*LocaleTag::parse(QString::fromUtf8(tag)));
}

// Now is Friday 2024-03-15 10:00.
AppDateTimeFormat english()
{
    return AppDateTimeFormat(englishLocalizations(), at(2024, 3, 15, 10, 0), kZone);
}

TEST(AppDateTimeFormat, TimestampByCalendarDaysAgo)
{
    const AppDateTimeFormat format = english();
    // The day count ignores hours: 23:59 on the 14th is only about ten hours back, yet reads
    // "Yesterday". Three to seven days back give the weekday, so 8 March, exactly seven days back,
    // is still "Friday" although now is a Friday too. Eight days back and any later day take the
    // full date.
    const struct {
        QDateTime time;
        const char* expected;
    } cases[] = {
        {at(2024, 3, 15, 0, 1), "00:01"},
        {at(2024, 3, 15, 9, 5), "09:05"},
        {at(2024, 3, 14, 23, 59), "Yesterday 23:59"},
        {at(2024, 3, 13, 0, 0), "Day before yesterday 00:00"},
        {at(2024, 3, 12, 18, 30), "Tuesday 18:30"},
        {at(2024, 3, 8, 9, 30), "Friday 09:30"},
        {at(2024, 3, 7, 9, 30), "Mar 7, 2024 09:30"},
        {at(2023, 12, 31, 23, 0), "Dec 31, 2023 23:00"},
        {at(2024, 3, 16, 8, 0), "Mar 16, 2024 08:00"}, // tomorrow
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(format.timestamp(c.time), QString::fromUtf8(c.expected));
    }
}

TEST(AppDateTimeFormat, ExpandedTimestampCarriesTheYearWhenOldOrAnotherYear)
{
    const AppDateTimeFormat format = english();
    EXPECT_EQ(format.timestamp(at(2024, 3, 15, 9, 0), true), u"Mar 15 Friday 09:00");
    EXPECT_EQ(format.timestamp(at(2024, 3, 8, 9, 0), true), u"Mar 8 Friday 09:00");
    // The year appears from the eighth day back, even within the same year. 8 March is seven days
    // back and goes without it.
    EXPECT_EQ(format.timestamp(at(2024, 3, 7, 9, 0), true), u"Mar 7, 2024 Thursday 09:00");
    EXPECT_EQ(format.timestamp(at(2023, 3, 15, 9, 0), true), u"Mar 15, 2023 Wednesday 09:00");
    EXPECT_EQ(format.timestamp(at(2025, 1, 1, 9, 0), true), u"Jan 1, 2025 Wednesday 09:00");
}

TEST(AppDateTimeFormat, ConversationLabels)
{
    const AppDateTimeFormat format = english();
    EXPECT_EQ(format.conversation(at(2024, 3, 15, 7, 45)), u"07:45");
    EXPECT_EQ(format.conversation(at(2024, 3, 14, 7, 45)), u"Yesterday");
    EXPECT_EQ(format.conversation(at(2024, 3, 13, 7, 45)), u"Day before yesterday");
    EXPECT_EQ(format.conversation(at(2024, 3, 8, 7, 45)), u"Friday");
    // Unlike timestamp, a conversation label drops the year for an old date within the current
    // year.
    EXPECT_EQ(format.conversation(at(2024, 2, 4, 7, 45)), u"Feb 4"); // 40 days, same year
    EXPECT_EQ(format.conversation(at(2024, 3, 16, 7, 45)), u"Mar 16");
    // Three weeks back across New Year carries the year.
    const AppDateTimeFormat january(englishLocalizations(), at(2024, 1, 10, 12, 0), kZone);
    EXPECT_EQ(january.conversation(at(2023, 12, 20, 12, 0)), u"Dec 20, 2023");
}

TEST(AppDateTimeFormat, CountsDaysInTheLocalZone)
{
    const QTimeZone berlin("Europe/Berlin");
    // Stops the test here, because the expectations below mean nothing without the zone's rules.
    ASSERT_TRUE(berlin.isValid()) << "no zone data (package tzdata)";
    // Now 2024-04-01 00:30 in Berlin (UTC+2 after the spring change); the moment below is
    // 2024-03-30 23:30 UTC = 2024-03-31 00:30 Berlin (UTC+1): one calendar day, despite 23 hours.
    const AppDateTimeFormat format(englishLocalizations(), at(2024, 3, 31, 22, 30), berlin);
    // The 00:30 is the Berlin clock for 23:30 UTC, so the time shown is converted to the zone as
    // well as the day.
    EXPECT_EQ(format.timestamp(at(2024, 3, 30, 23, 30)), u"Yesterday 00:30");
    // A formatter made before midnight keeps counting from its own day.
    const AppDateTimeFormat late(englishLocalizations(), at(2024, 3, 15, 23, 59), kZone);
    EXPECT_EQ(late.timestamp(at(2024, 3, 16, 0, 1)), u"Mar 16, 2024 00:01");
}

TEST(AppDateTimeFormat, DateLocalesAndPatterns)
{
    // The script picks zh_TW for Traditional Chinese, a region such as AT is dropped, and an
    // unknown language falls back to English.
    const struct {
        const char* tag;
        const char* dateLocale;
    } cases[] = {
        {"en", "en"},  {"zh", "zh"}, {"zh_Hant", "zh_TW"}, {"arz", "ar_EG"}, {"ar", "ar"},
        {"pcm", "en"}, {"pt", "pt"}, {"ja", "ja"},         {"de_AT", "de"},  {"xx", "en"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dateLocaleFor(QString::fromUtf8(c.tag)), QString::fromUtf8(c.dateLocale)) << c.tag;

    const QDateTime now = at(2024, 3, 15, 10, 0);
    // 374 days before now, so it takes the full date with the year.
    const QDateTime old = at(2023, 3, 7, 9, 30);
    const AppDateTimeFormat traditional(catalog("zh-Hant"), now, kZone);
    EXPECT_EQ(traditional.dateLocale(), u"zh_TW");
    EXPECT_EQ(traditional.timestamp(old), QString::fromUtf8("2023年3月7日 09:30"));
    EXPECT_EQ(traditional.conversation(at(2024, 2, 4, 7, 45)), QString::fromUtf8("2月4日"));

    const AppDateTimeFormat german(catalog("de"), now, kZone);
    EXPECT_EQ(german.timestamp(old), QString::fromUtf8("7. März 2023 09:30"));
    EXPECT_EQ(german.timestamp(at(2024, 3, 12, 9, 30)), u"Dienstag 09:30");

    // Nigerian Pidgin words dates in English; Egyptian Arabic uses Arabic weekday names.
    const AppDateTimeFormat pidgin(catalog("pcm"), now, kZone);
    EXPECT_EQ(pidgin.timestamp(at(2024, 3, 12, 9, 30)), u"Tuesday 09:30");
    const AppDateTimeFormat egyptian(catalog("arz"), now, kZone);
    EXPECT_EQ(egyptian.dateLocale(), u"ar_EG");
    EXPECT_EQ(egyptian.conversation(at(2024, 3, 12, 9, 30)), QString::fromUtf8("الثلاثاء"));
    // Digits stay ASCII in every locale, as in the catalog's messages.
    EXPECT_EQ(egyptian.conversation(at(2024, 3, 15, 9, 30)), u"09:30");
    // Only the ASCII year is required, which leaves the order and the month's name open.
    EXPECT_TRUE(egyptian.timestamp(old).contains(u"2023"));
}

TEST(AppDateTimeFormat, PatternFormatterHandlesQuotesAndFields)
{
    const QLocale en("en");
    const QDate date(2024, 3, 5);
    const QTime time(7, 4);
    // Counting "de" shows that both quoted words come out as plain text, without pinning the
    // locale's short name for March.
    EXPECT_EQ(formatDatePattern("d 'de' MMM 'de' y", date, time, QLocale("pt_BR")).count(u"de"), 2);
    EXPECT_EQ(formatDatePattern("dd.MM.yy HH:mm", date, time, en), u"05.03.24 07:04");
    // Inside quotes, a doubled quote stands for one apostrophe.
    EXPECT_EQ(formatDatePattern("'It''s' EEEE", date, time, en), u"It's Tuesday");
    EXPECT_EQ(formatDatePattern("MMMM d", date, time, en), u"March 5");
}

TEST(AppDateTimeFormat, ShowsMessageTime)
{
    const QDateTime first = at(2024, 3, 15, 10, 0, 0);
    EXPECT_TRUE(AppDateTimeFormat::showsMessageTime(first, std::nullopt, kZone));
    EXPECT_FALSE(AppDateTimeFormat::showsMessageTime(first.addSecs(299), first, kZone));
    EXPECT_FALSE(AppDateTimeFormat::showsMessageTime(first.addSecs(300), first, kZone));
    // One millisecond over five minutes is enough, so the gap must not be cut to whole seconds:
    // 300001 ms would become 300 s and hide the time.
    EXPECT_TRUE(AppDateTimeFormat::showsMessageTime(first.addMSecs(300001), first, kZone));
    EXPECT_TRUE(AppDateTimeFormat::showsMessageTime(first.addSecs(301), first, kZone));
    EXPECT_FALSE(AppDateTimeFormat::showsMessageTime(first.addSecs(-3600), first, kZone)); // earlier
    const QDateTime beforeMidnight = at(2024, 3, 15, 23, 59, 30);
    // Only 60 seconds apart, but 23:59:30 plus 60 s is 00:00:30 on the next day, and a new
    // calendar day shows the time regardless of the gap.
    EXPECT_TRUE(AppDateTimeFormat::showsMessageTime(beforeMidnight.addSecs(60), beforeMidnight, kZone));
}

} // namespace
} // namespace velk
