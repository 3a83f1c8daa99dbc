/*
 * Checks the date and seed helpers: hashing a text to a fixed seed, writing a date as a key,
 * reading that key back and finding the Monday of a week. Keys have one exact form, so the reader
 * refuses whatever the writer would not produce.
 */
#include "features/wisdom/domain/wisdom_content.h"

#include <gtest/gtest.h>

using namespace velk;

namespace {

QString contentText(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

TEST(EditorialSeed, HashesUtf16Units)
{
    const struct {
        const char* text;
        quint32 seed;
    } cases[] = {
        {"", 2166136261u},
        {"a", 3826002220u},
        {"签", 4219418721u}, // one UTF-16 unit, not three UTF-8 bytes
        {"😀", 3409036472u},  // two surrogate units
    };
    // Empty text is valid input and has a seed of its own, not zero.
    for (const auto& c : cases)
        EXPECT_EQ(editorialSeed(contentText(c.text)), c.seed) << c.text;
}

TEST(CalendarKey, PadsEveryField)
{
    EXPECT_EQ(calendarKey(QDate(2025, 3, 7)), contentText("2025-03-07"));
    EXPECT_EQ(calendarKey(QDate(45, 6, 9)), contentText("0045-06-09"));
    EXPECT_EQ(calendarKey(QDate(987, 12, 31)), contentText("0987-12-31"));
}

TEST(RestoreCalendarDate, AcceptsOnlyExactKeys)
{
    EXPECT_EQ(restoreCalendarDate(contentText("2025-03-07")), QDate(2025, 3, 7));
    EXPECT_EQ(restoreCalendarDate(contentText("2024-02-29")), QDate(2024, 2, 29));
    EXPECT_EQ(restoreCalendarDate(contentText("0045-06-09")), QDate(45, 6, 9));
    // Near misses include 29 February in a year that is not a leap year, missing padding, stray
    // white space and full-width digits.
    for (const char* text : {"2025-03-07T10:00", "20250307", "2025/03/07", "2027-02-29", "2025-02-30",
                             "2025-3-7", " 2025-03-07", "2025-03-07\n", "", "２０２５-03-07"})
        EXPECT_EQ(restoreCalendarDate(contentText(text)), std::nullopt) << text;
    EXPECT_EQ(restoreCalendarDate(std::nullopt), std::nullopt);
}

TEST(WeekStart, GoesBackToMonday)
{
    // Sunday closes the week, so it goes back six days, while Monday stays where it is.
    const struct {
        QDate date;
        QDate monday;
    } cases[] = {
        {QDate(2025, 3, 2), QDate(2025, 2, 24)},  // Sunday, across a month
        {QDate(2025, 3, 3), QDate(2025, 3, 3)},   // Monday itself
        {QDate(2023, 1, 1), QDate(2022, 12, 26)}, // Sunday, across a year
        {QDate(2025, 1, 2), QDate(2024, 12, 30)}, // Thursday
    };
    for (const auto& c : cases)
        EXPECT_EQ(weekStart(c.date), c.monday) << c.date.toString(Qt::ISODate).toStdString();
}

} // namespace
