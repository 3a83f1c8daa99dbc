#include "shell/brand_splash_timeline.h"

#include <algorithm>
#include <cmath>

namespace velk {

namespace {

double bezierPoint(double a, double b, double t)
{
    // One coordinate of the cubic with end points 0 and 1.
    const double u = 1 - t;
    return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
}

double bezierSlope(double a, double b, double t)
{
    const double u = 1 - t;
    return 3 * u * u * a + 6 * u * t * (b - a) + 3 * t * t * (1 - b);
}

// The curve's value over part [begin, end] of the whole animation, held before and after.
double interval(double progress, double begin, double end, const CubicBezierCurve& curve)
{
    const double t = std::clamp((progress - begin) / (end - begin), 0.0, 1.0);
    if (t == 0.0 || t == 1.0)
        return t;
    return curve.transform(t);
}

double lerp(double from, double to, double t)
{
    return from + (to - from) * t;
}

} // namespace

double CubicBezierCurve::transform(double t) const
{
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    // Find the curve parameter whose x is t: Newton steps, then bisection if they stall.
    double s = t;
    for (int i = 0; i < 8; ++i) {
        const double error = bezierPoint(x1, x2, s) - t;
        if (std::abs(error) < 1e-7)
            return bezierPoint(y1, y2, s);
        const double slope = bezierSlope(x1, x2, s);
        if (std::abs(slope) < 1e-6)
            break;
        s = std::clamp(s - error / slope, 0.0, 1.0);
    }
    double low = 0, high = 1;
    s = t;
    for (int i = 0; i < 60; ++i) {
        const double x = bezierPoint(x1, x2, s);
        if (std::abs(x - t) < 1e-9)
            break;
        (x < t ? low : high) = s;
        s = (low + high) / 2;
    }
    return bezierPoint(y1, y2, s);
}

BrandSplashFrame brandSplashFrameAt(double progress)
{
    const double p = std::clamp(progress, 0.0, 1.0);
    BrandSplashFrame frame;
    frame.logoOpacity = interval(p, 0.0, 0.18, kStandardEaseOut);
    frame.logoScale = lerp(0.45, 1.0, interval(p, 0.0, 0.22, kSineEaseInOut));
    const double turn = interval(p, 0.22, 0.76, kSineEaseInOut);
    frame.rotationTurns = lerp(-0.375, 0.0, turn);
    frame.quarterOffset = lerp(0.4375, 0.0, turn);
    frame.nameOpacity = interval(p, 0.77, 0.89, kStandardEaseOut);
    return frame;
}

} // namespace velk
