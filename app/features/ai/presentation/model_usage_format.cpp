/*
 * Turns token counts, durations and dollar costs into display text. modelUsageNumberLocale derives
 * a number locale from the UI language tag, which durations and costs then use, while token counts
 * take the UI locale directly. The functions share no state; each number goes through asciiDigits
 * with the locale that formatted it, and units are appended untranslated.
 */
#include "features/ai/presentation/model_usage_format.h"

#include "core/localization/display_numbers.h"

#include <cmath>

namespace velk {

namespace {

bool usageLocaleKnown(const QLocale& locale)
{
    // QLocale falls back to the C locale for a tag it cannot resolve, so C here means unknown.
    return locale.language() != QLocale::C;
}

} // namespace

QLocale modelUsageNumberLocale(const QString& uiLocaleTag)
{
    QString tag = uiLocaleTag;
    tag.replace(QLatin1Char('-'), QLatin1Char('_'));
    const QString language = tag.section(QLatin1Char('_'), 0, 0);
    if (language == QLatin1String("arz"))
        return QLocale(QStringLiteral("ar_EG"));
    if (const QLocale full(tag); !tag.isEmpty() && usageLocaleKnown(full))
        return full;
    if (const QLocale alone(language); !language.isEmpty() && usageLocaleKnown(alone))
        return alone;
    return QLocale(QLocale::English);
}

QString formatTokenCount(const QLocale& ui, qint64 count)
{
    return asciiDigits(ui.toString(count), ui);
}

QString formatTokenTotal(const QLocale& ui, qint64 count)
{
    return formatTokenCount(ui, count) + QStringLiteral(" Tokens");
}

QString formatUsageDuration(const QLocale& ui, const QLocale& number, qint64 milliseconds)
{
    if (milliseconds < 1000)
        return asciiDigits(ui.toString(milliseconds), ui) + QStringLiteral(" ms");
    return asciiDigits(number.toString(double(milliseconds) / 1000.0, 'f', 1), number) + QStringLiteral(" s");
}

QString formatUsageCost(const QLocale& number, double amount)
{
    // Twelve fraction digits would round 4E-13 to zero. Zero and negative amounts skip this
    // branch, which keeps them out of log10.
    if (amount > 0 && amount < 1e-12) {
        // The locale's scientific pattern has no fraction digits of its own ("#E0"): the shortest
        // mantissa that reads back, then the exponent.
        const int exponent = int(std::floor(std::log10(amount)));
        // For 5E-13 the log10 is about -12.3, so the exponent is -13 and the mantissa 5.
        const double mantissa = amount / std::pow(10.0, exponent);
        QString text = number.toString(mantissa, 'g', QLocale::FloatingPointShortest);
        // Beside ASCII digits a locale with its own takes the Latin form's "E" too.
        const QString symbol =
            number.zeroDigit() == QLatin1String("0") ? number.exponential().toUpper() : QStringLiteral("E");
        return asciiDigits(text + symbol + number.toString(exponent), number) + QStringLiteral(" USD");
    }
    QString text = number.toString(amount, 'f', 12);
    // Cut trailing zeros down to two fraction digits.
    const QString decimal = number.decimalPoint();
    const QString zero = number.zeroDigit();
    const int point = text.lastIndexOf(decimal);
    if (point >= 0) {
        // Uses string sizes because a zero digit may take more than one QChar. 1.500000000000 is
        // cut to 1.50, while 0.000123000000 stops at the 3.
        const int keep = point + decimal.size() + 2 * zero.size();
        while (text.size() > keep && text.endsWith(zero))
            text.chop(zero.size());
    }
    return asciiDigits(text, number) + QStringLiteral(" USD");
}

} // namespace velk
