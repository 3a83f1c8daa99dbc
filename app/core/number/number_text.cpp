/*
 * Writes doubles as text and reads numbers back without consulting any locale. The shortest and
 * precision writers take scientific output from std::to_chars, reduce it to bare digits and a
 * decimal exponent, and then choose between positional and exponential layout by that exponent.
 * The fraction pattern trims fixed output instead. The readers check the syntax character by
 * character and give nullopt on a mismatch, so std::from_chars only sees text already known to be
 * a number.
 */
#include "core/number/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace velk {

namespace {

QString nonFiniteText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
}

// Splits "d.ddde+XX" as std::to_chars writes it in scientific form.
DecimalDigits splitScientific(const char* begin, const char* end)
{
    DecimalDigits result;
    const char* p = begin;
    if (p != end && *p == '-') {
        result.negative = true;
        ++p;
    }
    // Dropping the point leaves digits whose first one has the weight 10^exponent: "1.5e-07"
    // becomes "15" with exponent -7.
    while (p != end && *p != 'e') {
        if (*p != '.')
            result.digits.append(QLatin1Char(*p));
        ++p;
    }
    if (p != end) {
        ++p; // 'e'
        int exponent = 0;
        // std::from_chars accepts a minus but no plus, so the plus has to be skipped first.
        if (*p == '+')
            ++p;
        std::from_chars(p, end, exponent);
        result.exponent = exponent;
    }
    return result;
}

QString zeros(int count)
{
    return count > 0 ? QString(count, QLatin1Char('0')) : QString();
}

// The sign is written even when positive and the exponent is not padded: 21 gives "e+21", -7 gives
// "e-7".
QString exponentSuffix(int exponent)
{
    return QStringLiteral("e") + (exponent < 0 ? QStringLiteral("-") : QStringLiteral("+")) +
           QString::number(std::abs(exponent));
}

// Places the point by exponent: "15" gives "1500" for 3, "1.5" for 0 and "0.0015" for -3.
QString positional(const QString& digits, int exponent)
{
    const int n = int(digits.size());
    if (exponent >= n - 1)
        return digits + zeros(exponent - n + 1);
    if (exponent >= 0)
        return digits.left(exponent + 1) + QLatin1Char('.') + digits.mid(exponent + 1);
    return QStringLiteral("0.") + zeros(-exponent - 1) + digits;
}

QString exponential(const QString& digits, int exponent)
{
    QString mantissa = digits.left(1);
    if (digits.size() > 1)
        mantissa += QLatin1Char('.') + digits.mid(1);
    return mantissa + exponentSuffix(exponent);
}

QString shortestText(double value, bool wholeWithPoint)
{
    if (!std::isfinite(value))
        return nonFiniteText(value);
    // Zero is settled first because the general path would keep the sign of -0, which only the
    // form with a point may show.
    if (value == 0) {
        if (!wholeWithPoint)
            return QStringLiteral("0");
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");
    }
    const DecimalDigits d = shortestDigits(value);
    QString text;
    if (d.exponent >= -6 && d.exponent <= 20) {
        text = positional(d.digits, d.exponent);
        // The same condition under which positional() writes no point, so ".0" is never added to a
        // text that already has a fraction.
        if (wholeWithPoint && d.exponent >= int(d.digits.size()) - 1)
            text += QStringLiteral(".0");
    } else {
        text = exponential(d.digits, d.exponent);
    }
    return d.negative ? QLatin1Char('-') + text : text;
}

} // namespace

DecimalDigits shortestDigits(double value)
{
    // Without a precision argument std::to_chars picks the fewest digits that read back to the
    // same double; at most 17 digits with sign, point and exponent fit easily.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    return splitScientific(buffer, result.ptr);
}

QString shortestRealText(double value)
{
    return shortestText(value, true);
}

QString shortestNumberText(double value)
{
    return shortestText(value, false);
}

QString precisionText(double value, int precision)
{
    if (!std::isfinite(value))
        return nonFiniteText(value);
    precision = std::clamp(precision, 1, 100);
    if (value == 0) {
        return precision == 1 ? QStringLiteral("0") : QStringLiteral("0.") + zeros(precision - 1);
    }
    // The longest text is a sign, 100 digits, a point and a three-digit exponent, 107 characters.
    char buffer[160];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, precision - 1);
    // The exponent is read after rounding, so a carry counts: 99.9 at precision 2 becomes
    // "1.0e+02", and exponent 2 then selects "1.0e+2".
    const DecimalDigits d = splitScientific(buffer, result.ptr);
    QString text;
    if (d.exponent < -6 || d.exponent >= precision) {
        text = exponential(d.digits, d.exponent);
    } else if (d.exponent >= 0) {
        text = d.digits.left(d.exponent + 1);
        // No point is written when the integer part uses up all the digits: 123 at precision 3
        // stays "123".
        if (precision > d.exponent + 1)
            text += QLatin1Char('.') + d.digits.mid(d.exponent + 1);
    } else {
        text = QStringLiteral("0.") + zeros(-d.exponent - 1) + d.digits;
    }
    return d.negative ? QLatin1Char('-') + text : text;
}

QString fractionPatternText(double value, int maxFractionDigits)
{
    if (!std::isfinite(value))
        return nonFiniteText(value);
    maxFractionDigits = std::clamp(maxFractionDigits, 0, 20);
    // A double below 1e309 has at most 309 integer digits.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, maxFractionDigits);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    // Zeros are trimmed only behind a point; otherwise 100 with no decimals would shrink to "1".
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // A small negative such as -0.001 at two decimals arrives as "-0.00" and has been trimmed to
    // "-0" by now.
    if (text == QStringLiteral("-0"))
        return QStringLiteral("0");
    return text;
}

std::optional<double> parseDecimal(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto isDigit = [&](qsizetype at) { return at < n && text[at] >= u'0' && text[at] <= u'9'; };
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    const qsizetype mantissaStart = i;
    qsizetype intDigits = 0;
    while (isDigit(i)) {
        ++i;
        ++intDigits;
    }
    qsizetype fracDigits = 0;
    if (i < n && text[i] == u'.') {
        ++i;
        while (isDigit(i)) {
            ++i;
            ++fracDigits;
        }
    }
    // Either side of the point may be empty, but not both, so "." and a lone sign are refused.
    if (intDigits + fracDigits == 0)
        return std::nullopt;
    const qsizetype mantissaEnd = i;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        // An exponent mark needs a digit after it: "5e" and "5e+" are refused rather than read as
        // 5.
        if (!isDigit(i))
            return std::nullopt;
        while (isDigit(i))
            ++i;
    }
    if (i != n)
        return std::nullopt;

    // The sign is left out, as std::from_chars refuses a plus, and is applied at the end. The
    // checks above let only ASCII through, so the Latin-1 conversion loses nothing.
    const std::string ascii = text.mid(mantissaStart).toLatin1().toStdString();
    double value = 0;
    const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Beyond the double range either way: the decimal exponent of the first non-zero digit
        // says which way.
        qint64 firstDigitExponent = intDigits - 1;
        // Each leading zero lowers the exponent by one: "0.001e400" starts at 0, reaches -3 at the
        // 1, and -3 + 400 is not negative, so it reads as infinity; with e-400 it reads as zero.
        for (qsizetype k = mantissaStart; k < mantissaEnd; ++k) {
            if (text[k] == u'.')
                continue;
            if (text[k] != u'0')
                break;
            --firstDigitExponent;
        }
        qint64 exponent = 0;
        if (mantissaEnd < n) {
            qsizetype k = mantissaEnd + 1;
            const bool negativeExponent = text[k] == u'-';
            if (text[k] == u'+' || text[k] == u'-')
                ++k;
            // The cap keeps a very long exponent from overflowing the integer while leaving its
            // direction clear.
            for (; k < n; ++k)
                exponent = std::min<qint64>(exponent * 10 + (text[k].unicode() - u'0'), 1'000'000'000);
            if (negativeExponent)
                exponent = -exponent;
        }
        value = firstDigitExponent + exponent >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (result.ec != std::errc() || result.ptr != ascii.data() + ascii.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<qint64> parseInteger(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == n)
        return std::nullopt;
    // Accumulate as a negative number so that the minimum fits.
    qint64 value = 0;
    constexpr qint64 minimum = std::numeric_limits<qint64>::min();
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        // Division truncates toward zero, which for these negative values gives the exact lower
        // limit. With value -922337203685477580, a digit 8 passes and yields the minimum, while a
        // 9 makes the limit -922337203685477579 and is refused.
        if (value < (minimum + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart: "9223372036854775808" is refused, though the
        // same digits after a minus are accepted.
        if (value == minimum)
            return std::nullopt;
        return -value;
    }
    return value;
}

} // namespace velk
