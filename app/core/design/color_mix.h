#pragma once

#include <QColor>
#include <QRgb>

namespace velk {

// The drawn instruments' one colour rule: mix(a, b, t) moves each of the four 8-bit channels
// (alpha, red, green, blue) of a toward b by the fraction t, rounded to the nearest step (0.5 up).
QColor mixColor(const QColor& a, const QColor& b, double t);
inline QColor mixColor(QRgb a, QRgb b, double t)
{
    return mixColor(QColor::fromRgba(a), QColor::fromRgba(b), t);
}

// The colour with its alpha replaced by the opacity (0 to 1), rounded the same way.
QColor withOpacity(const QColor& color, double opacity);

} // namespace velk
