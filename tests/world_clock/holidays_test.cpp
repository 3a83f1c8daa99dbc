/*
 * Tests holiday calendars from JSON text to the answers the clocks give. Parsing produces
 * calendars by key, which are asked for a holiday, for a make-up working day or for whether a year
 * is covered. The loader wraps the same parsing in an asynchronous read and hands back either a
 * value or an error. The last test runs the shipped file through loader, calendars and clock
 * regions together, so it can fail on a change of data alone.
 */
#include "world_clock_support.h"

#include "features/toolbox/data/world_clock_holiday_store.h"

#include <QFile>
#include <QTemporaryDir>

namespace velk::test {
namespace {

// A Saturday, which lets the same date serve as holiday and as make-up working day.
const QDate march14(2026, 3, 14);

TEST(WorldClockHolidaysTest, ReadsCalendarsAndLooksDatesUp)
{
    // FR appears twice with different years and names, to show which one remains. JP has an
    // explicit null for its working days, which is accepted and means none.
    const WorldClockHolidays holidays = WorldClockHolidays::parse(QByteArray(R"({
        "FR": {"years": [2025], "days": [[20260314, "First", "Premier"], [20260314, "Second", "Second", 99]]},
        "CN": {"years": [2026], "days": [], "workingDays": [20260314]},
        "JP": {"years": [2026], "days": [], "workingDays": null},
        "FR": {"years": [2026], "days": [[20260314, "Later", "Plus tard"]]}
    })"));
    // A later member of the same name replaces the earlier one.
    EXPECT_EQ(holidays.on(u"FR"_qs, march14)->englishName, u"Later"_qs);
    // The replacement is of the whole calendar: the first FR listed only 2025, so coverage of 2026
    // comes from the second.
    EXPECT_TRUE(holidays.covers(u"FR"_qs, march14));
    EXPECT_FALSE(holidays.covers(u"DE"_qs, march14));
    // A missing key is a valid question with a negative answer, so a region without a calendar
    // needs no check of its own.
    EXPECT_FALSE(holidays.covers(std::nullopt, march14));
    EXPECT_FALSE(holidays.on(std::nullopt, march14));
    EXPECT_TRUE(holidays.isMakeupDay(u"CN"_qs, march14));
    EXPECT_FALSE(holidays.isMakeupDay(u"CN"_qs, march14.addDays(7)));
    EXPECT_FALSE(holidays.isMakeupDay(u"JP"_qs, march14));
    EXPECT_FALSE(holidays.isMakeupDay(u"DE"_qs, march14));
}

TEST(WorldClockHolidaysTest, SecondEntryOfADateWinsAndYearsDoNotLimitLookups)
{
    const WorldClockHolidays holidays = WorldClockHolidays::parse(QByteArray(R"({
        "FR": {"years": [2025], "days": [[20260314, "First", "Premier"], [20260314, "Second", "Deuxième", 99]]}
    })"));
    // Within one calendar the later entry for a date replaces the earlier. The extra fourth
    // element, 99, is ignored.
    EXPECT_EQ(holidays.on(u"FR"_qs, march14), (ClockHoliday{u"Second"_qs, u"Deuxième"_qs}));
    // The listed years decide coverage only. The holiday in 2026 was found above although just
    // 2025 is listed.
    EXPECT_FALSE(holidays.covers(u"FR"_qs, march14));
}

TEST(WorldClockHolidaysTest, ShapeErrorsFailAndNonJsonGivesNoCalendars)
{
    // All of these are valid JSON of the wrong shape. Years and days are both required, years must
    // be whole numbers, a day needs a number and two names, and working days, when given, must be
    // a list of numbers. One bad entry fails the whole parse.
    const char* malformed[] = {
        "[]",
        R"({"FR": []})",
        R"({"FR": {"days": []}})",
        R"({"FR": {"years": []}})",
        R"({"FR": {"years": ["2026"], "days": []}})",
        R"({"FR": {"years": [2026.5], "days": []}})",
        R"({"FR": {"years": [2026], "days": [[20260314, "Only English"]]}})",
        R"({"FR": {"years": [2026], "days": [[20260314, "A", 7]]}})",
        R"({"FR": {"years": [2026], "days": [20260314]}})",
        R"({"FR": {"years": [2026], "days": [], "workingDays": 20260314}})",
        R"({"FR": {"years": [2026], "days": [], "workingDays": ["20260314"]}})",
    };
    for (const char* text : malformed)
        EXPECT_THROW(WorldClockHolidays::parse(QByteArray(text)), HolidayFormatError) << text;
    // Text that is not JSON at all, whether empty, cut short or invalid as UTF-8, gives an empty
    // set instead of an exception.
    for (const char* text : {"", "not json", "{\"FR\":", "\xff\xfe"})
        EXPECT_TRUE(WorldClockHolidays::parse(QByteArray(text)).isEmpty()) << text;
}

TEST(WorldClockHolidaysTest, NamesFollowTheUiLanguage)
{
    const ClockHoliday holiday{u"Christmas Day"_qs, u"Natal"_qs};
    EXPECT_EQ(holiday.nameFor(u"en"_qs), u"Christmas Day"_qs);
    // Only the exact code "en" selects the English name. Even "en_GB" and an empty code get the
    // local one.
    for (const char* language : {"zh", "pt", "de", "en_GB", ""})
        EXPECT_EQ(holiday.nameFor(QString::fromLatin1(language)), u"Natal"_qs) << language;
}

TEST(WorldClockHolidaysTest, LoaderReadsOffTheUiThreadAndFailsOnlyOnShape)
{
    QTemporaryDir dir;
    // Returns the full path. The QFile closes when the lambda returns, so the bytes are on disk
    // before the loader opens the file.
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const auto good = runToEnd(loadWorldClockHolidays(write(
        "good.json",
        R"({"DE": {"years": [2026], "days": [[20261003, "German Unity Day", "Tag der Deutschen Einheit"]]}})")));
    ASSERT_TRUE(good->value);
    EXPECT_EQ(good->value->on(u"DE"_qs, QDate(2026, 10, 3))->localName, u"Tag der Deutschen Einheit"_qs);

    const auto notJson = runToEnd(loadWorldClockHolidays(write("text.json", "holidays")));
    ASSERT_TRUE(notJson->value);
    EXPECT_TRUE(notJson->value->isEmpty());

    // A file that does not exist counts like one without JSON: a value with no calendars and no
    // failure.
    const auto missing = runToEnd(loadWorldClockHolidays(dir.filePath(QStringLiteral("missing.json"))));
    ASSERT_TRUE(missing->value);
    EXPECT_TRUE(missing->value->isEmpty());

    // The shape error thrown by the parser arrives in the error member, and the value stays unset.
    const auto array = runToEnd(loadWorldClockHolidays(write("array.json", "[]")));
    EXPECT_FALSE(array->value);
    EXPECT_TRUE(array->error);
}

// The shipped file: every calendar the clocks ask for, regional ones repeating their country's days.
TEST(WorldClockHolidaysTest, ShippedFileCoversTheClockCitiesThroughTheirYears)
{
    const auto loaded = runToEnd(loadWorldClockHolidays(shippedHolidayFile()));
    ASSERT_TRUE(loaded->value) << "the shipped holiday file does not load";
    // Refers into the loaded result, which has to stay alive for the rest of the test.
    const WorldClockHolidays& holidays = *loaded->value;
    for (const char* key :
         {"US", "GB-ENG", "DE", "DE-BE", "FR", "AE", "IN", "CN", "JP", "KR", "BR", "BR-SP"}) {
        const QString code = QString::fromLatin1(key);
        // Ends the test if a calendar is absent, before its days are read below.
        ASSERT_TRUE(holidays.calendars().contains(code)) << key;
        EXPECT_TRUE(holidays.covers(code, QDate(2025, 6, 1))) << key;
        for (auto it = holidays.calendars()[code].days.cbegin(); it != holidays.calendars()[code].days.cend();
             ++it) {
            // Splits the number into its parts: 20261003 gives 2026, then 202610 % 100 = 10, then
            // 3. An impossible date such as 20260230 would be caught by the validity check.
            const QDate date(it.key() / 10000, it.key() / 100 % 100, it.key() % 100);
            EXPECT_TRUE(date.isValid()) << key << " " << it.key();
            EXPECT_FALSE(it->englishName.isEmpty());
            EXPECT_FALSE(it->localName.isEmpty());
        }
    }
    // Berlin's region carries the single key DE-BE, so a national day left out of that calendar
    // would be missing on its clock.
    for (const auto& [region, country] : {std::pair{"DE-BE", "DE"}, std::pair{"BR-SP", "BR"}}) {
        const HolidayCalendar& regional = holidays.calendars()[QString::fromLatin1(region)];
        const HolidayCalendar& national = holidays.calendars()[QString::fromLatin1(country)];
        for (auto it = national.days.cbegin(); it != national.days.cend(); ++it)
            EXPECT_TRUE(regional.days.contains(it.key())) << region << " lacks " << it.key();
        // Strictly more days, so a regional calendar must add at least one of its own.
        EXPECT_GT(regional.days.size(), national.days.size());
    }
    // Coverage of 2027 is asked of these calendars only; AE, IN and CN are not in the list.
    for (const char* key : {"US", "GB-ENG", "DE", "FR", "JP", "KR", "BR"})
        EXPECT_TRUE(holidays.covers(QString::fromLatin1(key), QDate(2027, 6, 1))) << key;

    // London on Christmas Day 2026, and a working Saturday in China.
    const ClockRegion london = ClockRegion::forCity(WorldClockCity::london, holidays);
    const WallTime christmas = london.timeAt(instantIn("Europe/London", 2026, 12, 25, 10, 0));
    EXPECT_EQ(london.statusAt(christmas), WorkStatus::holiday);
    EXPECT_EQ(london.holidayOn(christmas)->nameFor(u"en"_qs), u"Christmas Day"_qs);
    const ClockRegion beijing = ClockRegion::forCity(WorldClockCity::beijing, holidays);
    // 14 February 2026 is a Saturday, so working at 10:00 can only come from the list of make-up
    // days.
    EXPECT_EQ(beijing.statusAt(beijing.timeAt(instantIn("Asia/Shanghai", 2026, 2, 14, 10, 0))),
              WorkStatus::working);
    // The 17th, a Tuesday, is the first day of the Chinese New Year; the lookup below must give
    // its local name for "zh".
    EXPECT_EQ(beijing.statusAt(beijing.timeAt(instantIn("Asia/Shanghai", 2026, 2, 17, 10, 0))),
              WorkStatus::holiday);
    EXPECT_EQ(
        beijing.holidayOn(beijing.timeAt(instantIn("Asia/Shanghai", 2026, 2, 17, 10, 0)))->nameFor(u"zh"_qs),
        u"春节"_qs);
}

} // namespace
} // namespace velk::test
