#pragma once

namespace velk {

// A cubic Bézier easing curve from (0, 0) to (1, 1) with two control points.
struct CubicBezierCurve {
    double x1;
    double y1;
    double x2;
    double y2;

    // The curve's value at the fraction t of its time (0..1).
    double transform(double t) const;
};

inline constexpr CubicBezierCurve kStandardEaseOut{0.0, 0.0, 0.58, 1.0};
inline constexpr CubicBezierCurve kSineEaseInOut{0.445, 0.05, 0.55, 0.95};

// Where every moving part of the splash stands at one moment of its animation.
struct BrandSplashFrame {
    double logoOpacity = 0;
    double logoScale = 0;
    double rotationTurns = 0; // negative turns counter-clockwise
    double quarterOffset = 0; // outward displacement as a fraction of one quarter's size
    double nameOpacity = 0;
};

inline constexpr int kBrandSplashDurationMs = 1550;

// The frame at progress 0..1 of the splash animation.
BrandSplashFrame brandSplashFrameAt(double progress);

} // namespace velk
