/*
 * Converts colours between 8-bit sRGB and hue, chroma and tone, where hue and chroma come from the
 * CAM16 model and tone is CIE L*. Going in, channels are linearized and turned into XYZ; the model
 * yields hue and chroma, while tone depends on Y alone. Coming back there is no direct formula,
 * because the model's lightness J is not tone: J is searched until Y fits the tone, and chroma is
 * lowered by a second search when sRGB cannot show the result. Both directions read the same
 * viewing conditions and must keep matching constants, or a colour would not survive the round
 * trip.
 */
#include "core/design/tonal_palette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace velk {

namespace {

using Vec3 = std::array<double, 3>;

constexpr double kPi = std::numbers::pi;

// Linear channels run from 0 to 100, so that white has Y = 100, the scale yFromLstar uses. A
// component of 10 (0.039) takes the straight segment and gives about 0.30; 11 (0.043) already
// takes the power curve.
double linearized(int component)
{
    const double normalized = component / 255.0;
    if (normalized <= 0.040449936)
        return normalized / 12.92 * 100.0;
    return std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

int delinearized(double linear)
{
    const double normalized = linear / 100.0;
    const double value =
        normalized <= 0.0031308 ? normalized * 12.92 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    return std::clamp(static_cast<int>(std::lround(value * 255.0)), 0, 255);
}

// The straight segment near zero makes L* exactly 0 at Y = 0: 116 * (16 / 116) - 16.
double labF(double t)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    return t > e ? std::cbrt(t) : (kappa * t + 16.0) / 116.0;
}

double labInvF(double ft)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    // The cube is compared with the same threshold labF applies to t, so each value returns
    // through the branch it came from.
    const double ft3 = ft * ft * ft;
    return ft3 > e ? ft3 : (116.0 * ft - 16.0) / kappa;
}

double lstarFromY(double y)
{
    return 116.0 * labF(y / 100.0) - 16.0;
}
double yFromLstar(double lstar)
{
    return 100.0 * labInvF((lstar + 16.0) / 116.0);
}

Vec3 linearRgbToXyz(const Vec3& rgb)
{
    return {0.41233895 * rgb[0] + 0.35762064 * rgb[1] + 0.18051042 * rgb[2],
            0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2],
            0.01932141 * rgb[0] + 0.11916382 * rgb[1] + 0.95034478 * rgb[2]};
}

// Channels may come out below 0 or above 100 for colours sRGB cannot show; solveForY relies on
// that, so nothing is clamped here.
Vec3 xyzToLinearRgb(const Vec3& xyz)
{
    return {3.2413774792388685 * xyz[0] - 1.5376652402851851 * xyz[1] - 0.49885366846268053 * xyz[2],
            -0.9691452513005321 * xyz[0] + 1.8758853451067872 * xyz[1] + 0.04156585616912061 * xyz[2],
            0.05562093689691305 * xyz[0] - 0.20395524564742123 * xyz[1] + 1.0571799111220335 * xyz[2]};
}

// CAM16 under the usual defaults: D65 white, adapting luminance from L* 50, average surround.
struct ViewingConditions {
    Vec3 rgbD{};
    double n = 0, aw = 0, nbb = 0, ncb = 0, c = 0, nc = 0, fl = 0, z = 0;

    ViewingConditions()
    {
        const Vec3 white{95.047, 100.0, 108.883};
        // L* 50 gives Y of about 18.4, hence an adapting luminance of about 11.7.
        const double adaptingLuminance = (200.0 / kPi) * yFromLstar(50.0) / 100.0;
        const double rW = white[0] * 0.401288 + white[1] * 0.650173 + white[2] * -0.051461;
        const double gW = white[0] * -0.250268 + white[1] * 1.204414 + white[2] * 0.045854;
        const double bW = white[0] * -0.002079 + white[1] * 0.048952 + white[2] * 0.953127;
        const double f = 1.0; // surround 2
        c = 0.69;
        double d = f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
        d = std::clamp(d, 0.0, 1.0);
        nc = f;
        // Adaptation is partial: with d near 0.85, each factor lies between 1 (none) and 100 /
        // response (white fully neutral).
        rgbD = {d * (100.0 / rW) + 1.0 - d, d * (100.0 / gW) + 1.0 - d, d * (100.0 / bW) + 1.0 - d};
        const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
        const double k4 = k * k * k * k;
        const double k4F = 1.0 - k4;
        fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
        n = yFromLstar(50.0) / white[1];
        z = 1.48 + std::sqrt(n);
        nbb = 0.725 / std::pow(n, 0.2);
        ncb = nbb;
        const Vec3 factors{std::pow(fl * rgbD[0] * rW / 100.0, 0.42),
                           std::pow(fl * rgbD[1] * gW / 100.0, 0.42),
                           std::pow(fl * rgbD[2] * bW / 100.0, 0.42)};
        Vec3 rgbA{};
        for (int i = 0; i < 3; ++i)
            rgbA[i] = 400.0 * factors[i] / (factors[i] + 27.13);
        // The same weighted sum as p2 in camFromXyz, times nbb, so white itself gets J = 100.
        aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * nbb;
    }
};

const ViewingConditions& viewing()
{
    static const ViewingConditions conditions;
    return conditions;
}

struct Cam {
    double hue = 0, chroma = 0, j = 0;
};

Cam camFromXyz(const Vec3& xyz)
{
    const ViewingConditions& vc = viewing();
    const double rC = 0.401288 * xyz[0] + 0.650173 * xyz[1] - 0.051461 * xyz[2];
    const double gC = -0.250268 * xyz[0] + 1.204414 * xyz[1] + 0.045854 * xyz[2];
    const double bC = -0.002079 * xyz[0] + 0.048952 * xyz[1] + 0.953127 * xyz[2];
    const Vec3 d{vc.rgbD[0] * rC, vc.rgbD[1] * gC, vc.rgbD[2] * bC};
    Vec3 a3{};
    for (int i = 0; i < 3; ++i) {
        // The power is taken of the magnitude and the sign put back after, since a negative base
        // with a fractional exponent gives NaN.
        const double af = std::pow(vc.fl * std::abs(d[i]) / 100.0, 0.42);
        a3[i] = (d[i] < 0 ? -1.0 : 1.0) * 400.0 * af / (af + 27.13);
    }
    const double a = (11.0 * a3[0] - 12.0 * a3[1] + a3[2]) / 11.0;
    const double b = (a3[0] + a3[1] - 2.0 * a3[2]) / 9.0;
    const double u = (20.0 * a3[0] + 20.0 * a3[1] + 21.0 * a3[2]) / 20.0;
    const double p2 = (40.0 * a3[0] + 20.0 * a3[1] + a3[2]) / 20.0;
    double hue = std::atan2(b, a) * 180.0 / kPi;
    if (hue < 0)
        hue += 360.0;
    else if (hue >= 360.0)
        hue -= 360.0;
    const double ac = p2 * vc.nbb;
    const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
    // A full turn leaves the cosine below unchanged, so xyzFromCam can use the hue as it is.
    const double huePrime = hue < 20.14 ? hue + 360.0 : hue;
    const double eHue = 0.25 * (std::cos(huePrime * kPi / 180.0 + 2.0) + 3.8);
    const double p1 = 50000.0 / 13.0 * eHue * vc.nc * vc.ncb;
    // The 0.305 keeps the divisor above zero for black, where all three responses are 0.
    const double t = p1 * std::hypot(a, b) / (u + 0.305);
    const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    return {hue, alpha * std::sqrt(j / 100.0), j};
}

Vec3 xyzFromCam(double j, double chroma, double hue)
{
    const ViewingConditions& vc = viewing();
    // Zero J would divide by zero; black has no chroma to recover anyway.
    const double alpha = (chroma == 0.0 || j == 0.0) ? 0.0 : chroma / std::sqrt(j / 100.0);
    const double t = std::pow(alpha / std::pow(1.64 - std::pow(0.29, vc.n), 0.73), 1.0 / 0.9);
    const double hRad = hue * kPi / 180.0;
    const double eHue = 0.25 * (std::cos(hRad + 2.0) + 3.8);
    const double ac = vc.aw * std::pow(j / 100.0, 1.0 / vc.c / vc.z);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double p2 = ac / vc.nbb;
    const double hSin = std::sin(hRad);
    const double hCos = std::cos(hRad);
    // The divisor of t in camFromXyz itself depends on a and b, so the formula is solved for their
    // common radius, gamma, along the hue's direction.
    const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
    const double a = gamma * hCos;
    const double b = gamma * hSin;
    const Vec3 rgbA{(460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0,
                    (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0,
                    (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0};
    Vec3 f{};
    for (int i = 0; i < 3; ++i) {
        // Undoes the compression x / (x + 27.13) * 400. A response above 400 would turn the
        // quotient negative, and the max keeps that from pow.
        const double base = std::max(0.0, 27.13 * std::abs(rgbA[i]) / (400.0 - std::abs(rgbA[i])));
        const double c = (rgbA[i] < 0 ? -1.0 : 1.0) * (100.0 / vc.fl) * std::pow(base, 1.0 / 0.42);
        f[i] = c / vc.rgbD[i];
    }
    return {1.86206786 * f[0] - 1.01125463 * f[1] + 0.14918677 * f[2],
            0.38752654 * f[0] + 0.62144744 * f[1] - 0.00897398 * f[2],
            -0.01584150 * f[0] - 0.03412294 * f[1] + 1.04996444 * f[2]};
}

QRgb grayOfTone(double tone)
{
    // Tone 50 gives Y of about 18.4 and so the grey 119, 119, 119.
    const int c = delinearized(yFromLstar(tone));
    return qRgb(c, c, c);
}

// The colour of this hue and chroma whose luminance is targetY, found by bisection on J (Y rises
// with J at fixed hue and chroma); reports whether it is inside sRGB.
bool solveForY(double hue, double chroma, double targetY, Vec3* linearOut)
{
    double low = 0.0, high = 100.0;
    Vec3 xyz{};
    // Forty halvings narrow J's range of 100 to about 1e-10.
    for (int i = 0; i < 40; ++i) {
        const double mid = (low + high) / 2.0;
        xyz = xyzFromCam(mid, chroma, hue);
        if (xyz[1] < targetY)
            low = mid;
        else
            high = mid;
    }
    xyz = xyzFromCam((low + high) / 2.0, chroma, hue);
    // Handed out even when the colour is outside sRGB, so callers may use it only on true.
    const Vec3 linear = xyzToLinearRgb(xyz);
    *linearOut = linear;
    // Lets colours on the edge of sRGB, with channels at 0 or 100, pass despite rounding;
    // delinearized clamps what is left over.
    constexpr double slack = 0.01;
    return std::all_of(linear.begin(), linear.end(),
                       [](double v) { return std::isfinite(v) && v >= -slack && v <= 100.0 + slack; });
}

} // namespace

// Alpha is ignored, and toArgb always returns an opaque colour.
Hct Hct::fromArgb(QRgb argb)
{
    const Vec3 linear{linearized(qRed(argb)), linearized(qGreen(argb)), linearized(qBlue(argb))};
    const Vec3 xyz = linearRgbToXyz(linear);
    const Cam cam = camFromXyz(xyz);
    return {cam.hue, cam.chroma, lstarFromY(xyz[1])};
}

QRgb Hct::toArgb(double hue, double chroma, double tone)
{
    // At the ends of the tone range only black or white is left, and without chroma hue means
    // nothing. A tone of 120 is clamped to 100 and gives white.
    if (chroma < 0.0001 || tone < 0.0001 || tone > 99.9999)
        return grayOfTone(std::clamp(tone, 0.0, 100.0));
    // fmod keeps the sign, hence the second pass: -30 becomes 330, and 750 becomes 30.
    hue = std::fmod(std::fmod(hue, 360.0) + 360.0, 360.0);
    const double targetY = yFromLstar(tone);
    Vec3 linear{};
    if (!solveForY(hue, chroma, targetY, &linear)) {
        // Out of gamut: keep hue and tone, give up the least chroma that brings it back.
        double low = 0.0, high = chroma;
        // Holds the last candidate that fitted, as the final probe may be one that did not. From
        // chroma 120 the search tries 60, then 90 if that fits or 30 if not.
        Vec3 best{};
        bool found = false;
        for (int i = 0; i < 24; ++i) {
            const double mid = (low + high) / 2.0;
            Vec3 candidate{};
            if (solveForY(hue, mid, targetY, &candidate)) {
                low = mid;
                best = candidate;
                found = true;
            } else {
                high = mid;
            }
        }
        // Without this, best would still be all zeros and the colour would turn black instead of
        // keeping its tone.
        if (!found)
            return grayOfTone(tone);
        linear = best;
    }
    return qRgb(delinearized(linear[0]), delinearized(linear[1]), delinearized(linear[2]));
}

} // namespace velk
