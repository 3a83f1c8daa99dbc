#include "features/ai/presentation/model_usage_format.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

TEST(ModelUsageFormatTest, NumberLocaleFollowsTheUiLocale)
{
    EXPECT_EQ(modelUsageNumberLocale(QStringLiteral("arz")).name(), QStringLiteral("ar_EG"));
    EXPECT_EQ(modelUsageNumberLocale(QStringLiteral("de")).language(), QLocale::German);
    EXPECT_EQ(modelUsageNumberLocale(QStringLiteral("xx_YY")).language(), QLocale::English);
    EXPECT_EQ(modelUsageNumberLocale(QString()).language(), QLocale::English);
}

TEST(ModelUsageFormatTest, CountsDurationsAndCostsInEnglish)
{
    EXPECT_EQ(formatTokenCount(kEnglish, 12345), QStringLiteral("12,345"));
    EXPECT_EQ(formatTokenTotal(kEnglish, 12), QStringLiteral("12 Tokens"));
    const struct {
        qint64 ms;
        const char* text;
    } durations[] = {{45, "45 ms"}, {999, "999 ms"}, {1000, "1.0 s"}, {1234, "1.2 s"}, {2500, "2.5 s"}};
    for (const auto& d : durations)
        EXPECT_EQ(formatUsageDuration(kEnglish, kEnglish, d.ms), QString::fromLatin1(d.text)) << d.ms;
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

TEST(ModelUsageFormatTest, EgyptianArabicUsesItsOwnDigits)
{
    const QLocale number = modelUsageNumberLocale(QStringLiteral("arz"));
    const QString cost = formatUsageCost(number, 1.25);
    EXPECT_TRUE(cost.endsWith(QStringLiteral(" USD")));
    EXPECT_FALSE(cost.contains(QLatin1Char('1')));
    EXPECT_TRUE(cost.contains(number.zeroDigit() == QStringLiteral("0") ? QStringLiteral("1")
                                                                        : QString(QChar(0x0661))));
}

} // namespace
} // namespace velk
