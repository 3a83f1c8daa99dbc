/*
 * Blends two colours channel by channel and replaces a colour's alpha, keeping results within 0 to
 * 255.
 */
#include "core/design/color_mix.h"

#include <cmath>

namespace velk {

namespace {

int mixChannel(int from, int to, double t)
{
    // From 10 to 20 at 0.25 gives 12.5, stored as 13; a fraction outside 0 to 1 overshoots until
    // clamped.
    const double value = from + (to - from) * t;
    return qBound(0, int(std::floor(value + 0.5)), 255);
}

} // namespace

QColor mixColor(const QColor& a, const QColor& b, double t)
{
    const QRgb x = a.rgba();
    const QRgb y = b.rgba();
    return QColor::fromRgba(qRgba(mixChannel(qRed(x), qRed(y), t), mixChannel(qGreen(x), qGreen(y), t),
                                  mixChannel(qBlue(x), qBlue(y), t), mixChannel(qAlpha(x), qAlpha(y), t)));
}

QColor withOpacity(const QColor& color, double opacity)
{
    QColor result = color;
    result.setAlpha(qBound(0, int(std::floor(opacity * 255 + 0.5)), 255));
    return result;
}

} // namespace velk
