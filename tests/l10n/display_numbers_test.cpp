#include "core/localization/display_numbers.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

// One digit system on every screen: ASCII digits in every locale, the locale's own grouping and
// signs where its digits are ASCII, and the Latin-digit form's "." and "," where they are not.
TEST(DisplayNumbers, NumbersAreAsciiWithTheLocalesGrouping)
{
    const struct {
        const char* locale;
        qint64 integer;
        double decimal;
        int decimals;
        const char* integerText;
        const char* decimalText;
    } cases[] = {
        {"en_US", 1234567, 1234.5, 2, "1,234,567", "1,234.50"},
        {"de", 1234567, 1234.5, 2, "1.234.567", "1.234,50"},
        {"fr", 1234567, 0.5, 1, "1\u202F234\u202F567", "0,5"},
        {"ar", 4022, 1234.5, 1, "4,022", "1,234.5"},
        {"ar_EG", 1234567, 0.25, 2, "1,234,567", "0.25"},
        {"bn", 1234567, 1234567.5, 1, "12,34,567", "12,34,567.5"},
        {"hi", 1234567, 12.0, 0, "12,34,567", "12"},
        {"ur", 0, 0.0, 1, "0", "0.0"},
        {"fa", 1234, 1.5, 1, "1,234", "1.5"},
    };
    for (const auto& c : cases) {
        const QLocale locale(QString::fromLatin1(c.locale));
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(displayInteger(c.integer, locale), QString::fromUtf8(c.integerText));
        EXPECT_EQ(displayDecimal(c.decimal, c.decimals, locale), QString::fromUtf8(c.decimalText));
    }
    // A negative number keeps the locale's sign with its direction mark, before ASCII digits.
    const QLocale arabic(QStringLiteral("ar"));
    EXPECT_EQ(displayInteger(-42, arabic), arabic.negativeSign() + QStringLiteral("42"));
}

TEST(DisplayNumbers, DatesAndTimesKeepTheLocalesOrderAndWords)
{
    const QDate day(2026, 12, 17);
    const QTime morning(5, 0);
    const struct {
        const char* locale;
        const char* date;
        const char* time;
    } cases[] = {
        {"ar", "17\u200F/12\u200F/2026", "5:00 \u0635"},
        {"ar_EG", "17\u200F/12\u200F/2026", "5:00 \u0635"},
        {"bn", "17/12/26", nullptr},
        {"fa", "2026/12/17", "5:00"},
        {"de", "17.12.26", "05:00"},
    };
    for (const auto& c : cases) {
        const QLocale locale(QString::fromLatin1(c.locale));
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(displayDate(day, QLocale::ShortFormat, locale), QString::fromUtf8(c.date));
        if (c.time) {
            EXPECT_EQ(displayTime(morning, QLocale::ShortFormat, locale), QString::fromUtf8(c.time));
        }
        EXPECT_EQ(displayTime(QTime(13, 13), QStringLiteral("HH:mm"), locale), QStringLiteral("13:13"));
    }
    // The month's name stays the locale's own.
    const QLocale arabic(QStringLiteral("ar"));
    EXPECT_EQ(displayDate(day, QLocale::LongFormat, arabic),
              asciiDigits(arabic.toString(day, QLocale::LongFormat), arabic));
    EXPECT_TRUE(displayDate(day, QLocale::LongFormat, arabic).contains(arabic.monthName(12)));
}

TEST(DisplayNumbers, AsciiDigitsTouchesOnlyTheLocalesDigitsAndSigns)
{
    const QLocale arabic(QStringLiteral("ar"));
    const QLocale bengali(QStringLiteral("bn"));
    const QLocale german(QStringLiteral("de"));
    const struct {
        const QLocale& locale;
        QString text;
        QString shown;
    } cases[] = {
        {arabic, QStringLiteral("\u0627\u0644\u0625\u062F\u062E\u0627\u0644 \u0661\u0661"),
         QStringLiteral("\u0627\u0644\u0625\u062F\u062E\u0627\u0644 11")},
        {arabic, QStringLiteral("\u0664\u066C\u0660\u0662\u0662"), QStringLiteral("4,022")},
        {arabic, QStringLiteral("\u0661\u066B\u0665 s"), QStringLiteral("1.5 s")},
        // Digits of another system and ASCII text stay as they are.
        {arabic, QStringLiteral("v1.2, \u09E7"), QStringLiteral("v1.2, \u09E7")},
        {bengali, QStringLiteral("\u09E7\u09E8,\u09E9\u09EA,\u09EB\u09EC\u09ED.\u09EE"),
         QStringLiteral("12,34,567.8")},
        // A locale with ASCII digits is left alone, its signs included.
        {german, QStringLiteral("1.234,5 \u0661"), QStringLiteral("1.234,5 \u0661")},
        {arabic, QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(asciiDigits(c.text, c.locale), c.shown) << c.text.toStdString();
}

// Qt's calendar and time fields write their numbers themselves: they get a locale of the same
// language with ASCII digits and the same month and weekday names, or the locale itself.
TEST(DisplayNumbers, AsciiDigitLocaleKeepsTheNames)
{
    for (const char* name : {"ar", "ar_EG", "de", "bn", "hi"}) {
        SCOPED_TRACE(name);
        const QLocale locale(QString::fromLatin1(name));
        const QLocale ascii = asciiDigitLocale(locale);
        EXPECT_EQ(ascii.language(), locale.language());
        for (int month = 1; month <= 12; ++month)
            EXPECT_EQ(ascii.monthName(month), locale.monthName(month));
        EXPECT_EQ(ascii.dayName(6, QLocale::ShortFormat), locale.dayName(6, QLocale::ShortFormat));
        if (locale.zeroDigit() == QLatin1String("0")) {
            EXPECT_EQ(ascii, locale);
        }
        if (locale.language() == QLocale::Arabic) {
            EXPECT_EQ(ascii.zeroDigit(), QStringLiteral("0"));
            EXPECT_EQ(ascii.decimalPoint(), QStringLiteral("."));
        }
    }
    // No Bengali locale writes ASCII digits: Bengali stays as it is.
    EXPECT_EQ(asciiDigitLocale(QLocale(QStringLiteral("bn"))), QLocale(QStringLiteral("bn")));
}

} // namespace
} // namespace velk
