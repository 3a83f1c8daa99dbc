/*
 * Pins down how numbers are written with a fixed count of decimals, first in a form that ignores
 * the locale and then in the locale's own. Both round what the double really holds, not the
 * decimal text it was typed as. An exact half goes away from zero, and a result that rounds to
 * zero loses its minus sign.
 */
#include "core/number/fixed_decimal_text.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velk;

TEST(FixedDecimalText, RoundsTheBinaryValueWithHalvesAwayFromZero)
{
    // Besides ties, the rows cover carries into a new digit (999.96 with one decimal becomes
    // 1000.0), values far outside everyday size, and more decimals than a double can hold truly,
    // where its stored digits appear: 0.1 with 20 decimals ends in 555.
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // Exact comparisons: every expected text is the one correct rounding of the stored double.
    const Case cases[] = {
        {51.5, 2, "51.50"},
        {0.12, 2, "0.12"},
        {1.234, 1, "1.2"},
        {0.125, 2, "0.13"}, // exactly halfway: away from zero, not to the even 0.12
        {-0.125, 2, "-0.13"},
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {0.5, 0, "1"},
        {1.005, 2, "1.00"}, // stored as 1.00499999999999989...
        {1.015, 2, "1.01"}, // stored as 1.01499999999999990...
        {9.995, 2, "9.99"}, // stored as 9.99499999999999921...
        {9.9951, 2, "10.00"},
        {999.96, 1, "1000.0"},
        {-0.001, 2, "0.00"}, // reads as zero: no sign
        {-0.0, 1, "0.0"},
        {0.0, 0, "0"},
        {-0.04, 1, "0.0"},
        {-0.05, 1, "-0.1"}, // stored as -0.05000000000000000277...
        {1e21, 2, "1000000000000000000000.00"},
        {123456789.0, 3, "123456789.000"},
        {5e-324, 3, "0.000"},
        {0.1, 20, "0.10000000000000000555"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fixedDecimalText(c.value, c.decimals), QString::fromLatin1(c.text))
            << c.value << " " << c.decimals;
}

TEST(FixedDecimalText, WritesNonFiniteValuesByName)
{
    // The number of decimals has no effect on these three.
    EXPECT_EQ(fixedDecimalText(std::numeric_limits<double>::quiet_NaN(), 2), QStringLiteral("NaN"));
    EXPECT_EQ(fixedDecimalText(std::numeric_limits<double>::infinity(), 2), QStringLiteral("Infinity"));
    EXPECT_EQ(fixedDecimalText(-std::numeric_limits<double>::infinity(), 2), QStringLiteral("-Infinity"));
}

TEST(FixedDecimalText, NeverFollowsTheProcessLocale)
{
    // A QLocale made without arguments takes the current default, so this keeps it for restoring
    // below. The default belongs to the whole process and would otherwise reach later tests.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // German would write 1.234,50, so a leak of the default locale would show in both separators.
    EXPECT_EQ(fixedDecimalText(1234.5, 2), QStringLiteral("1234.50"));
    QLocale::setDefault(before);
}

TEST(LocaleFixedDecimalText, UsesTheLocalesDigitsSeparatorsAndGrouping)
{
    struct Case {
        QLocale locale;
        double value;
        int decimals;
        DigitGrouping grouping;
        QString text;
    };
    // 1234567.125 is stored exactly, so it is a true half and becomes .13 here as well. Hindi
    // groups the last three digits and then pairs, and the Arabic row expects that script's own
    // digits and decimal separator.
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), 1234567.125, 2, DigitGrouping::locale,
         QStringLiteral("1,234,567.13")},
        {QLocale(QLocale::English, QLocale::UnitedStates), 1234567.125, 2, DigitGrouping::none,
         QStringLiteral("1234567.13")},
        {QLocale(QLocale::German, QLocale::Germany), -1234.5, 2, DigitGrouping::locale,
         QStringLiteral("-1.234,50")},
        {QLocale(QLocale::Hindi, QLocale::India), 1234567.0, 0, DigitGrouping::locale,
         QStringLiteral("12,34,567")},
        {QLocale(QLocale::Arabic, QLocale::Egypt), 12.5, 1, DigitGrouping::none,
         QStringLiteral("\u0661\u0662\u066B\u0665")},
        {QLocale(QLocale::Japanese, QLocale::Japan), 0.0, 2, DigitGrouping::locale, QStringLiteral("0.00")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(localeFixedDecimalText(c.value, c.decimals, c.locale, c.grouping), c.text)
            << c.locale.name().toStdString() << " " << c.value;
    }
    // The minus sign is the locale's own, and a zero result has none.
    const QLocale swedish(QLocale::Swedish, QLocale::Sweden);
    // The sign is taken from the locale instead of being typed, because it need not be the ASCII
    // hyphen.
    EXPECT_EQ(localeFixedDecimalText(-2.5, 1, swedish), swedish.negativeSign() + QStringLiteral("2,5"));
    // -0.001 rounds to zero at one decimal, so the sign goes while the decimal comma stays.
    EXPECT_EQ(localeFixedDecimalText(-0.001, 1, swedish), QStringLiteral("0,0"));
}
