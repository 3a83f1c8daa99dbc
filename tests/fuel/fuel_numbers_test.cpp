/*
 * Checks both directions of number handling for fuel input: typed text to a value, and values to
 * text for fields, costs and volumes. Expected strings pin the separators, grouping and rounding
 * for each locale, and a last round trip joins the two halves.
 */
#include "features/toolbox/domain/calculation/fuel_numbers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velk::test {
namespace {

TEST(FuelNumbers, ReadsTypedNumbers)
{
    struct Case {
        const char* locale;
        QString typed;
        std::optional<double> value;
    };
    // Grouping must fit the locale: "1,23.4" fails in English, and Hindi takes 12,34,567.8 but not
    // 1,234,567. A lone separator that cannot be grouping is read as the decimal sign, so German
    // "12.5" is 12.5 while "1.234" is 1234. U+2212 is accepted as a minus.
    const Case cases[] = {
        {"en", QStringLiteral("1,234.5"), 1234.5},
        {"en", QStringLiteral("1234.5"), 1234.5},
        {"en", QStringLiteral("1,23.4"), std::nullopt},
        {"en", QStringLiteral("12,5"), 12.5},
        {"de", QStringLiteral("1.234,5"), 1234.5},
        {"de", QStringLiteral("12,5"), 12.5},
        {"de", QStringLiteral("12.5"), 12.5},
        {"de", QStringLiteral("1.234"), 1234},
        {"fr", QStringLiteral("1 234,5"), 1234.5},
        {"hi", QStringLiteral("12,34,567.8"), 1234567.8},
        {"hi", QStringLiteral("1,234,567"), std::nullopt},
        {"bn", QStringLiteral("\u09E7\u09E8.\u09EB"), 12.5},
        {"bn", QStringLiteral("12.5"), 12.5},
        {"arz", QStringLiteral("\u0661\u0662\u066B\u0665"), 12.5},
        {"en", QStringLiteral("\u22125"), -5},
        {"en", QStringLiteral(" 1e3 "), 1000},
        {"en", QString(), std::nullopt},
        {"en", QStringLiteral("-"), std::nullopt},
        {"en", QStringLiteral("."), std::nullopt},
        {"en", QStringLiteral("e5"), std::nullopt},
        {"en", QStringLiteral("abc"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.typed.toStdString());
        // Refused text gives an empty optional, so it cannot be confused with a typed zero.
        EXPECT_EQ(FuelNumbers(QString::fromLatin1(c.locale)).parse(c.typed), c.value);
    }
}

TEST(FuelNumbers, LocalesFallBackToEnglish)
{
    EXPECT_EQ(FuelNumbers(QStringLiteral("arz")).locale(), QStringLiteral("ar_EG"));
    EXPECT_EQ(FuelNumbers(QStringLiteral("zh_Hant")).locale(), QStringLiteral("zh_Hant"));
    EXPECT_EQ(FuelNumbers(QStringLiteral("de_AT")).locale(), QStringLiteral("de"));
    EXPECT_EQ(FuelNumbers(QStringLiteral("xx")).locale(), QStringLiteral("en"));
    // Equality follows the resolved locale, not the tag passed in.
    EXPECT_TRUE(FuelNumbers(QStringLiteral("en")) == FuelNumbers(QStringLiteral("xx")));
}

TEST(FuelNumbers, WritesValues)
{
    const FuelNumbers en(QStringLiteral("en"));
    const FuelNumbers de(QStringLiteral("de"));
    const FuelNumbers bn(QStringLiteral("bn"));
    // The sum is 0.30000000000000004 as a double; the field text must hide that tail.
    EXPECT_EQ(en.inputValue(0.1 + 0.2), QStringLiteral("0.3"));
    EXPECT_EQ(en.inputValue(5.0), QStringLiteral("5"));
    EXPECT_EQ(de.inputValue(12.5), QStringLiteral("12,5"));
    EXPECT_EQ(en.inputValue(1e21), QStringLiteral("1e+21"));
    EXPECT_EQ(en.inputValue(100 * (1000 / 1609.344)), QStringLiteral("62.137119223733"));
    EXPECT_EQ(bn.inputValue(12.5), QStringLiteral("12.5"));

    // The currency sets the decimals: two for EUR, none for JPY, three for KWD, and two when there
    // is no currency.
    EXPECT_EQ(en.cost(QStringLiteral("EUR"), 16), QStringLiteral("16.00"));
    EXPECT_EQ(en.cost(QStringLiteral("JPY"), 16), QStringLiteral("16"));
    EXPECT_EQ(en.cost(QStringLiteral("KWD"), 16), QStringLiteral("16.000"));
    EXPECT_EQ(en.cost(std::nullopt, 16), QStringLiteral("16.00"));
    EXPECT_EQ(en.cost(QStringLiteral("EUR"), 1234.5), QStringLiteral("1,234.50"));
    EXPECT_EQ(de.cost(QStringLiteral("EUR"), 16), QStringLiteral("16,00"));
    EXPECT_EQ(en.cost(QStringLiteral("EUR"), 2e15), QStringLiteral("2.000000e+15"));
    // Negative zero must lose its sign, here and in volumes.
    EXPECT_EQ(en.cost(QStringLiteral("EUR"), -0.0), QStringLiteral("0.00"));
    EXPECT_EQ(FuelNumbers(QStringLiteral("hi")).cost(std::nullopt, 1234567), QStringLiteral("12,34,567.00"));

    EXPECT_EQ(en.volume(8), QStringLiteral("8"));
    EXPECT_EQ(en.volume(-0.0), QStringLiteral("0"));
    // Volumes round to five decimals and drop trailing zeros. At that precision 0.000004 would
    // read as 0, so it is written with twelve decimals instead.
    EXPECT_EQ(en.volume(1.234567), QStringLiteral("1.23457"));
    EXPECT_EQ(en.volume(12.61803928), QStringLiteral("12.61804"));
    EXPECT_EQ(en.volume(0.000004), QStringLiteral("0.000004000000"));
    // Locales with digits of their own show ASCII ones, with the signs of their Latin-digit form.
    const FuelNumbers arz(QStringLiteral("arz"));
    EXPECT_EQ(bn.volume(8), QStringLiteral("8"));
    EXPECT_EQ(bn.cost(std::nullopt, 1234567), QStringLiteral("12,34,567.00"));
    EXPECT_EQ(arz.cost(QStringLiteral("EUR"), 1234.5), QStringLiteral("1,234.50"));
    EXPECT_EQ(arz.volume(2.5), QStringLiteral("2.5"));
    EXPECT_EQ(arz.inputValue(12.5), QStringLiteral("12.5"));
    // What a field is filled with must be readable by the same locale, even though it is written
    // with ASCII digits and a dot.
    EXPECT_EQ(arz.parse(arz.inputValue(12.5)), 12.5);
}

} // namespace
} // namespace velk::test
