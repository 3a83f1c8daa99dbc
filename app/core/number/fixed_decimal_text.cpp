#include "core/number/fixed_decimal_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace velk {

namespace {

// The rounded magnitude, split into its integer and fraction digits.
struct FixedDigits {
    bool negative = false;
    std::string integer;
    std::string fraction;
};

// Enough fraction digits to hold a double's exact binary value (at most 1074 of them).
constexpr int kExactFractionDigits = 1080;

FixedDigits roundedFixedDigits(double value, int decimals)
{
    // 309 integer digits at most, a sign, a point and the exact fraction.
    std::string exact(320 + kExactFractionDigits, '\0');
    const auto result = std::to_chars(exact.data(), exact.data() + exact.size(), std::fabs(value),
                                      std::chars_format::fixed, kExactFractionDigits);
    exact.resize(std::size_t(result.ptr - exact.data()));

    FixedDigits digits;
    const std::size_t point = exact.find('.');
    digits.integer = exact.substr(0, point);
    const std::string fraction = point == std::string::npos ? std::string() : exact.substr(point + 1);
    digits.fraction = fraction.substr(0, std::size_t(decimals));
    digits.fraction.resize(std::size_t(decimals), '0');

    // The rest is exact, so a first dropped digit of 5 or more means at least halfway: up.
    if (fraction.size() > std::size_t(decimals) && fraction[std::size_t(decimals)] >= '5') {
        std::string all = digits.integer + digits.fraction;
        int i = int(all.size()) - 1;
        for (; i >= 0; --i) {
            if (all[std::size_t(i)] == '9') {
                all[std::size_t(i)] = '0';
            } else {
                ++all[std::size_t(i)];
                break;
            }
        }
        if (i < 0)
            all.insert(all.begin(), '1');
        digits.integer = all.substr(0, all.size() - std::size_t(decimals));
        digits.fraction = all.substr(all.size() - std::size_t(decimals));
    }
    const bool zero =
        std::all_of(digits.integer.begin(), digits.integer.end(), [](char c) { return c == '0'; }) &&
        std::all_of(digits.fraction.begin(), digits.fraction.end(), [](char c) { return c == '0'; });
    digits.negative = std::signbit(value) && !zero;
    return digits;
}

QString nonFiniteFixedText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
}

// ASCII digits in the locale's own digits (the zero may lie outside the first plane).
QString localeDigits(const std::string& ascii, const QLocale& locale)
{
    const QList<uint> zero = locale.zeroDigit().toUcs4();
    const char32_t base = zero.isEmpty() ? U'0' : char32_t(zero.front());
    if (base == U'0')
        return QString::fromStdString(ascii);
    std::u32string mapped;
    mapped.reserve(ascii.size());
    for (char c : ascii)
        mapped.push_back(base + char32_t(c - '0'));
    return QString::fromStdU32String(mapped);
}

} // namespace

QString fixedDecimalText(double value, int decimals)
{
    if (!std::isfinite(value))
        return nonFiniteFixedText(value);
    decimals = std::clamp(decimals, 0, 20);
    const FixedDigits digits = roundedFixedDigits(value, decimals);
    std::string text = digits.negative ? "-" + digits.integer : digits.integer;
    if (decimals > 0)
        text += "." + digits.fraction;
    return QString::fromStdString(text);
}

QString localeFixedDecimalText(double value, int decimals, const QLocale& locale, DigitGrouping grouping)
{
    if (!std::isfinite(value))
        return nonFiniteFixedText(value);
    decimals = std::clamp(decimals, 0, 20);
    const FixedDigits digits = roundedFixedDigits(value, decimals);

    QString integer;
    // The locale knows its grouping (Indian locales group by two after the first three);
    // borrowing it needs the integer part to fit a 64-bit integer.
    const bool groups =
        grouping == DigitGrouping::locale && !(locale.numberOptions() & QLocale::OmitGroupSeparator);
    if (groups && digits.integer.size() <= 18) {
        QLocale plain = locale;
        plain.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
        integer = plain.toString(qlonglong(std::stoll(digits.integer)));
    } else {
        integer = localeDigits(digits.integer, locale);
    }
    QString text = digits.negative ? locale.negativeSign() + integer : integer;
    if (decimals > 0)
        text += locale.decimalPoint() + localeDigits(digits.fraction, locale);
    return text;
}

} // namespace velk
