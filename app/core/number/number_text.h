#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace velk {

// Number texts that never depend on the process locale: the shortest text that reads back to
// the same double, the precision and pattern forms that results are shown in, and strict readers.

// The shortest decimal that reads back to the same double, in the form stored records use:
// positional for magnitudes from 1e-6 up to but excluding 1e21, with ".0" when there is no
// fraction ("192.0", "2.5", "-0.0"); otherwise exponential with a signed exponent ("1e+21",
// "1.5e-7"). Not finite values give "NaN", "Infinity" and "-Infinity".
QString shortestRealText(double value);

// The same digits without the ".0" of whole values ("192", "2.5", "1e+21"); -0 gives "0".
QString shortestNumberText(double value);

// `value` rounded to `precision` significant digits (1 to 100), written as a number's
// toPrecision does: exponential ("1.234568e+8") when the decimal exponent is below -6 or at
// least `precision`, positional otherwise ("0.000005000000"), trailing zeros kept.
QString precisionText(double value, int precision);

// `value` rounded to at most `maxFractionDigits` decimals, with at least one integer digit,
// trailing fraction zeros and a bare point left out, no grouping: the "0.#####" pattern for
// five digits. A value that rounds to zero is written "0" without a sign.
QString fractionPatternText(double value, int maxFractionDigits);

// Reads a plain decimal number: an optional sign, digits with an optional point ("5.", ".5")
// and an optional exponent. No spaces, no locale separators, no hex, no "inf" or "nan".
// Magnitudes beyond the double range read as infinity, those below it as zero.
std::optional<double> parseDecimal(QStringView text);

// Reads an optional sign and ASCII digits that fit a signed 64-bit integer.
std::optional<qint64> parseInteger(QStringView text);

// The digits of the shortest round-trip text of a finite, non-zero value, read as
// d1.d2d3... × 10^exponent.
struct DecimalDigits {
    QString digits; // no leading or trailing zeros, at least one digit
    int exponent = 0;
    bool negative = false;
};
DecimalDigits shortestDigits(double value);

} // namespace velk
