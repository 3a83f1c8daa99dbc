/*
 * Pins down how token counts, durations and costs turn into text. A UI language tag first picks a
 * number locale, and the formatters then take that locale together with the value. The English
 * cases fix units, rounding and grouping, and the later ones repeat them for locales that have
 * digits of their own.
 */
#include "features/ai/presentation/model_usage_format.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

TEST(ModelUsageFormatTest, NumberLocaleFollowsTheUiLocale)
{
    // The tag "arz" resolves to ar_EG, while an unknown tag such as "xx_YY" and an empty one both
    // end in English.
    EXPECT_EQ(modelUsageNumberLocale(QStringLiteral("arz")).name(), QStringLiteral("ar_EG"));
    EXPECT_EQ(modelUsageNumberLocale(QStringLiteral("de")).language(), QLocale::German);
    EXPECT_EQ(modelUsageNumberLocale(QStringLiteral("xx_YY")).language(), QLocale::English);
    EXPECT_EQ(modelUsageNumberLocale(QString()).language(), QLocale::English);
}

TEST(ModelUsageFormatTest, CountsDurationsAndCostsInEnglish)
{
    EXPECT_EQ(formatTokenCount(kEnglish, 12345), QStringLiteral("12,345"));
    EXPECT_EQ(formatTokenTotal(kEnglish, 12), QStringLiteral("12 Tokens"));
    // Below 1000 ms the value stays whole, and from 1000 on it becomes seconds with one decimal,
    // so 1234 gives "1.2 s".
    const struct {
        qint64 ms;
        const char* text;
    } durations[] = {{45, "45 ms"}, {999, "999 ms"}, {1000, "1.0 s"}, {1234, "1.2 s"}, {2500, "2.5 s"}};
    for (const auto& d : durations)
        EXPECT_EQ(formatUsageDuration(kEnglish, kEnglish, d.ms), QString::fromLatin1(d.text)) << d.ms;
    // Costs show at least two decimals, small amounts keep their significant digits, and 5e-13
    // switches to an exponent.
    const struct {
        double amount;
        const char* text;
    } costs[] = {{0, "0.00 USD"},
                 {0.5, "0.50 USD"},
                 {1.25, "1.25 USD"},
                 {0.000123, "0.000123 USD"},
                 {5e-13, "5E-13 USD"}};
    for (const auto& c : costs)
        EXPECT_EQ(formatUsageCost(kEnglish, c.amount), QString::fromLatin1(c.text)) << c.amount;
}

// Usage figures stand beside clock times and catalog counts, which are ASCII in every language, so
// they are too; the locales that write their own digits take the "." and "," of their Latin form.
TEST(ModelUsageFormatTest, ArabicFiguresUseAsciiDigits)
{
    for (const char* tag : {"ar", "arz", "bn"}) {
        SCOPED_TRACE(tag);
        const QLocale number = modelUsageNumberLocale(QString::fromLatin1(tag));
        const QLocale ui = number;
        // Bengali groups by two digits after the first three, so 1234567 reads 12,34,567, while
        // 4022 looks alike in all three locales.
        const bool bengali = QLatin1String(tag) == QLatin1String("bn");
        EXPECT_EQ(formatUsageCost(number, 1.25), QStringLiteral("1.25 USD"));
        EXPECT_EQ(formatTokenCount(ui, 4022), QStringLiteral("4,022"));
        EXPECT_EQ(formatTokenTotal(ui, 1234567),
                  bengali ? QStringLiteral("12,34,567 Tokens") : QStringLiteral("1,234,567 Tokens"));
        EXPECT_EQ(formatUsageDuration(ui, number, 45), QStringLiteral("45 ms"));
        EXPECT_EQ(formatUsageDuration(ui, number, 1234), QStringLiteral("1.2 s"));
        // The minus comes from the locale, because Arabic locales may put a direction mark with
        // it.
        EXPECT_EQ(formatUsageCost(number, 5e-13),
                  QStringLiteral("5E") + number.negativeSign() + QStringLiteral("13 USD"));
    }
}

} // namespace
} // namespace velk
