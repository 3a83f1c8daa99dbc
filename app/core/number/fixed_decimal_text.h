#pragma once

#include <QLocale>
#include <QString>

namespace velk {

// Numbers written with a fixed count of decimals, for readouts and addresses that need
// exactly N of them ("51.50", "0.0 °C", latitude=48.86).

// `value` with exactly `decimals` fraction digits (0 to 20), rounded to the nearest such
// number, a value exactly halfway between two rounded away from zero (0.125 gives "0.13",
// -2.5 with none gives "-3"). The double's own binary value is rounded, so 1.005, which is
// stored as 1.00499999..., gives "1.00". ASCII digits, "." and "-", no grouping; a result
// that reads as zero has no sign ("-0.001" gives "0.00"). Not finite values give "NaN",
// "Infinity" and "-Infinity".
QString fixedDecimalText(double value, int decimals);

enum class DigitGrouping { none, locale };

// The same rounding written in the locale's digits, decimal separator and minus sign, with its
// digit grouping when asked for (and the locale does not omit it).
QString localeFixedDecimalText(double value, int decimals, const QLocale& locale,
                               DigitGrouping grouping = DigitGrouping::none);

} // namespace velk
