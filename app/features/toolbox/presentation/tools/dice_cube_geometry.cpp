/*
 * Computes the shape of a tumbling die without drawing anything. progress eases the raw motion,
 * viewTransform blends two rest rotations at that progress into one matrix with perspective, and
 * roundedSilhouette and visibleFaces both project the cube through that matrix. They need the same
 * view and s to fit each other. The results are in canvas units around the cube's centre, with y
 * growing downwards.
 */
#include "features/toolbox/presentation/tools/dice_cube_geometry.h"

#include <QEasingCurve>
#include <QVector4D>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velk::dicecube {

namespace dice_cube_geometry_style {
// delayStep is a share of the motion, the tilts and the wobble are radians, cornerCut is a
// multiple of s and cornerShare a share of an edge.
constexpr double delayStep = 0.045;
constexpr double perspective = -0.14;
constexpr double tiltX = -0.35;
constexpr double tiltY = -0.46;
constexpr double wobble = 0.42;
constexpr double cornerCut = 0.28;
constexpr double cornerShare = 0.42;
constexpr double minimumTurn = 0.001;
} // namespace dice_cube_geometry_style

namespace {

constexpr double diceCubePi = std::numbers::pi;

double diceCubeDegrees(double radians)
{
    return radians * 180.0 / diceCubePi;
}

// Each face's orientation: the rotation carrying the front face (z = +1) there.
const std::array<QMatrix4x4, 6>& diceCubeFaceOrientations()
{
    static const std::array<QMatrix4x4, 6> table = [] {
        // faces[0] stays the identity for face 1. Opposite faces add up to 7, and each rotation
        // here is undone by the one frontRotation returns for that face.
        std::array<QMatrix4x4, 6> faces;
        faces[1].rotate(float(diceCubeDegrees(diceCubePi / 2)), 1, 0, 0);
        faces[2].rotate(float(diceCubeDegrees(diceCubePi / 2)), 0, 1, 0);
        faces[3].rotate(float(diceCubeDegrees(-diceCubePi / 2)), 0, 1, 0);
        faces[4].rotate(float(diceCubeDegrees(-diceCubePi / 2)), 1, 0, 0);
        faces[5].rotate(float(diceCubeDegrees(diceCubePi)), 0, 1, 0);
        return faces;
    }();
    return table;
}

QPointF diceCubeProjected(const QMatrix4x4& transform, double x, double y, double z)
{
    const QVector4D point = transform * QVector4D(float(x), float(y), float(z), 1.0f);
    // w is 1 - 0.14 z / s for the turned point, so nearer points grow: at z = s it is 0.86. A cube
    // corner's z stays within 1.74 s, which keeps w above 0.75 and the division sound.
    const double w = point.w();
    return {point.x() / w, point.y() / w};
}

} // namespace

Rotation frontRotation(std::optional<int> face)
{
    switch (face.value_or(0)) {
    case 2:
        return {-diceCubePi / 2, 0};
    case 3:
        return {0, -diceCubePi / 2};
    case 4:
        return {0, diceCubePi / 2};
    case 5:
        return {diceCubePi / 2, 0};
    case 6:
        return {0, diceCubePi};
    default:
        return {0, 0};
    }
}

double progress(std::optional<double> motion, int index)
{
    if (!motion)
        return 1;
    const double delay = (index % 4) * dice_cube_geometry_style::delayStep;
    // The time after the delay is stretched so that every die lands at motion 1. At motion 0.5,
    // index 3 waits 0.135 and gets 0.365 / 0.865 = 0.42, eased to about 0.81, while index 0 is at
    // 0.875.
    const double linear = std::clamp((*motion - delay) / (1 - delay), 0.0, 1.0);
    return QEasingCurve(QEasingCurve::OutCubic).valueForProgress(linear);
}

int direction(int index)
{
    // Compared with 0 and not 1, because the remainder of a negative odd number is -1.
    return index % 2 != 0 ? -1 : 1;
}

QMatrix4x4 viewTransform(double s, double t, bool moving, int index, Rotation from, Rotation to)
{
    using namespace dice_cube_geometry_style;
    // A whole extra turn that is complete at t = 1, so it vanishes from the final pose.
    const double spin = moving ? 2 * diceCubePi * t : 0;
    const int e = direction(index);
    QMatrix4x4 m;
    // Set before the rotations: each rotate multiplies on the right, so the last one written acts
    // on the cube first and the perspective sees the turned points.
    m(3, 2) = float(perspective / s);
    m.rotate(float(diceCubeDegrees(tiltX)), 1, 0, 0);
    m.rotate(float(diceCubeDegrees(tiltY)), 0, 1, 0);
    // The sine is 0 at both ends, so the sideways lean comes and goes within the tumble.
    m.rotate(float(diceCubeDegrees(wobble * e * std::sin(diceCubePi * t))), 0, 0, 1);
    // From face 1 to face 5 at t = 0.5 this is 45° + 180° = 225°, and at t = 1 it is 90° + 360°,
    // the same as 90°.
    m.rotate(float(diceCubeDegrees(from.x + (to.x - from.x) * t + spin)), 1, 0, 0);
    m.rotate(float(diceCubeDegrees(from.y + (to.y - from.y) * t + e * spin)), 0, 1, 0);
    return m;
}

std::array<QPointF, 4> projectCorners(const QMatrix4x4& transform, double s)
{
    return {diceCubeProjected(transform, -s, -s, 0), diceCubeProjected(transform, s, -s, 0),
            diceCubeProjected(transform, s, s, 0), diceCubeProjected(transform, -s, s, 0)};
}

double cross(QPointF o, QPointF a, QPointF b)
{
    // Twice the signed area of the triangle: (0, 0), (2, 0), (0, 2) gives 4, and swapping the last
    // two gives -4.
    return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
}

QPainterPath roundedSilhouette(const QMatrix4x4& view, double s)
{
    using namespace dice_cube_geometry_style;
    std::vector<QPointF> points;
    for (const double z : {s, -s}) {
        QMatrix4x4 plane = view;
        plane.translate(0, 0, float(z));
        for (const QPointF& corner : projectCorners(plane, s))
            points.push_back(corner);
    }
    // The chain below only works on points ordered by x, then y.
    std::sort(points.begin(), points.end(),
              [](QPointF a, QPointF b) { return a.x() != b.x() ? a.x() < b.x() : a.y() < b.y(); });
    // Monotone chain: lower then upper hull.
    std::vector<QPointF> hull;
    for (int pass = 0; pass < 2; ++pass) {
        // Keeps the second pass from removing points that the first has settled.
        const std::size_t floor = hull.size();
        for (const QPointF& point : points) {
            // Drops points that turn the wrong way or hardly at all, so nearly straight corners
            // get no rounding of their own.
            while (hull.size() >= floor + 2 &&
                   cross(hull[hull.size() - 2], hull.back(), point) <= minimumTurn)
                hull.pop_back();
            hull.push_back(point);
        }
        // The last point of a pass is the first of the next and would otherwise appear twice.
        hull.pop_back();
        std::reverse(points.begin(), points.end());
    }
    QPainterPath path;
    const std::size_t n = hull.size();
    if (n < 3)
        return path;
    const auto toward = [&](QPointF from, QPointF to) {
        const QPointF edge = to - from;
        const double length = std::hypot(edge.x(), edge.y());
        if (length <= 0)
            return from;
        // At most 42 % of an edge goes at each end, so two cuts never meet. With s = 20 the cut is
        // 5.6, but on an edge of 10 it is 4.2.
        const double cut = std::min(cornerCut * s, cornerShare * length);
        return from + edge * (cut / length);
    };
    for (std::size_t i = 0; i < n; ++i) {
        const QPointF vertex = hull[i];
        const QPointF before = toward(vertex, hull[(i + n - 1) % n]);
        const QPointF after = toward(vertex, hull[(i + 1) % n]);
        if (i == 0)
            path.moveTo(before);
        else
            path.lineTo(before);
        // The hull corner is only the control point, so the curve leaves and joins the edges
        // without a kink.
        path.quadTo(vertex, after);
    }
    path.closeSubpath();
    return path;
}

std::vector<Face> visibleFaces(const QMatrix4x4& view, double s)
{
    std::vector<Face> faces;
    for (int i = 0; i < 6; ++i) {
        QMatrix4x4 transform = view * diceCubeFaceOrientations()[i];
        // Multiplied on the right, the shift acts in the face's own frame before it is turned
        // outwards.
        transform.translate(0, 0, float(s));
        const std::array<QPointF, 4> corners = projectCorners(transform, s);
        // Twice the triangle at corner 0, which is about the area of the whole face. The sign
        // flips when the face turns away, so hidden and edge-on faces fail the test below.
        const double area = cross(corners[0], corners[1], corners[3]);
        if (area <= dice_cube_geometry_style::minimumTurn)
            continue;
        // Clamped because perspective can make a near face larger than its true 4 s²; with s = 20
        // an area of 1200 gives 0.75.
        faces.push_back(Face{i + 1, transform, corners, std::clamp(area / (4 * s * s), 0.0, 1.0)});
    }
    return faces;
}

const QList<QPointF>& pips(int face)
{
    static const std::array<QList<QPointF>, 6> patterns = [] {
        const QList<QPointF> corners{{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
        return std::array<QList<QPointF>, 6>{
            QList<QPointF>{{0, 0}},
            QList<QPointF>{{-1, -1}, {1, 1}},
            QList<QPointF>{{-1, -1}, {1, 1}, {0, 0}},
            corners,
            corners + QList<QPointF>{{0, 0}},
            corners + QList<QPointF>{{-1, 0}, {1, 0}},
        };
    }();
    // Numbers outside the range still get a pattern: 0 shows one pip, 9 shows six.
    return patterns[std::clamp(face, 1, 6) - 1];
}

} // namespace velk::dicecube
