/*
 * Builds and paints a train of three meshing gear wheels behind a shaped window. Centres and rest
 * phases are derived along the train, centres from the small wheel and phases from the large one,
 * and turnsAt adds the rotation for the given seconds. paintWindow draws the window itself;
 * paintWheels clips to the same path and draws each wheel through paintTurned, which rotates a
 * cached image that sprite made with Wheel::paint. Outlines, phases and images stay in function
 * statics, so the costly work is shared between dials.
 */
#include "features/toolbox/presentation/world_clock/world_clock_movement.h"

#include "core/design/color_mix.h"

#include <QConicalGradient>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>
#include <map>
#include <tuple>

namespace velk {

namespace world_clock_movement_style {
constexpr QRgb kBrass = 0xFFD4A45F;
constexpr QRgb kSteel = 0xFFC6C7C5;
constexpr QRgb kWindowDark = 0xFF151923;
constexpr QRgb kHighlight = 0xFFFFF2DA;
constexpr QRgb kShade = 0xFF27252A;
constexpr qreal kBrassShare = 0.58;
constexpr qreal kSteelShare = 0.69;
constexpr qreal kWindowStroke = 0.74;
constexpr qreal kInnerShadowStroke = 0.65;
constexpr qreal kInnerShadowDrop = 0.8;
constexpr qreal kInnerShadowOpacity = 0.42;
constexpr qreal kJewelRadius = 0.9;
constexpr qreal kRimStroke = 0.16;
constexpr qreal kRimOpacity = 0.65;
} // namespace world_clock_movement_style

namespace {

namespace wcms = world_clock_movement_style;

// With y pointing down, a growing angle turns clockwise on screen, here and in wheelPointOnCircle.
QPointF movementStep(QPointF from, qreal distance, qreal angle)
{
    return from + QPointF(distance * std::cos(angle), distance * std::sin(angle));
}

QPointF wheelPointOnCircle(qreal radius, qreal angle)
{
    return {radius * std::cos(angle), radius * std::sin(angle)};
}

// Conical gradients in Qt run counter-clockwise; these stops are given clockwise, so mirror them.
QConicalGradient wheelClockwiseSweep(QPointF centre, qreal startDegrees,
                                     const QList<QPair<qreal, QColor>>& stops)
{
    // The stop at 0.18 is stored at 0.82: 295° counter-clockwise is the same direction as 65°
    // clockwise.
    QConicalGradient gradient(centre, startDegrees);
    for (const auto& [at, color] : stops)
        gradient.setColorAt(1.0 - at, color);
    return gradient;
}

} // namespace

const QPainterPath& Wheel::outline() const
{
    // Wheels are process-wide statics: their outlines live as long as they do.
    static std::map<const Wheel*, QPainterPath> cut;
    // The key is the address, not the contents, so this must be called on wheels that stay in
    // place and unchanged. Map nodes do not move, so a returned reference stays valid as other
    // wheels are added.
    auto it = cut.find(this);
    if (it == cut.end())
        it = cut.emplace(this, cutWheel(*this)).first;
    return it->second;
}

QPainterPath Wheel::cutWheel(const Wheel& wheel)
{
    const qreal root = wheel.rootRadius();
    const qreal tip = wheel.tipRadius();
    QPolygonF rim;
    const struct {
        // Angle from the tooth's middle, in tooth pitches. With 8 teeth a pitch is 45°, so a tooth
        // is 26.1° wide at the root and 12.6° at the tip. The next tooth's -0.5 point closes the
        // gap at the root circle.
        qreal s;
        bool tip;
    } points[] = {{-0.5, false}, {-0.29, false}, {-0.14, true}, {0.14, true}, {0.29, false}};
    for (int k = 0; k < wheel.teeth; ++k) {
        for (const auto& point : points)
            rim << wheelPointOnCircle(point.tip ? tip : root, (k + point.s) * 2 * M_PI / wheel.teeth);
    }
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addPolygon(rim);
    path.closeSubpath();
    const int windows = wheel.spokeWindows();
    const qreal sector = 2 * M_PI / windows;
    // The windows stay 0.58 inside the tooth roots and outside 0.29 of the pitch radius, which
    // leaves a solid rim and hub. For the small wheel that is from 1.16 to 3.18 - 0.58 = 2.6.
    const qreal outer = root - 0.58;
    const qreal inner = 0.29 * wheel.radius;
    for (int j = 0; j < windows; ++j) {
        // A window takes the middle 84% of its sector and the remaining 16% is spoke: with three
        // windows, 100.8° of opening and 19.2° of spoke.
        const qreal start = (j + 0.08) * sector;
        const qreal sweep = 0.84 * sector;
        // QPainterPath arcs count degrees counter-clockwise on screen: negate our clockwise angles.
        path.moveTo(wheelPointOnCircle(outer, start));
        path.arcTo(QRectF(-outer, -outer, 2 * outer, 2 * outer), -qRadiansToDegrees(start),
                   -qRadiansToDegrees(sweep));
        // The inner arc starts where the outer one ended and runs back the other way, so the
        // window closes without crossing itself.
        path.lineTo(wheelPointOnCircle(inner, start + sweep));
        path.arcTo(QRectF(-inner, -inner, 2 * inner, 2 * inner), -qRadiansToDegrees(start + sweep),
                   qRadiansToDegrees(sweep));
        path.closeSubpath();
    }
    return path;
}

void Wheel::paint(QPainter& p, const QColor& base, qreal turns) const
{
    const QColor highlight = mixColor(base, QColor::fromRgba(wcms::kHighlight), 0.38);
    const QColor shade = mixColor(base, QColor::fromRgba(wcms::kShade), 0.42);
    p.save();
    p.translate(centre);
    // Whole turns are dropped before the change to degrees. fmod keeps the sign, so -1.25 turns
    // becomes -90°, still anticlockwise.
    p.rotate(std::fmod(turns, 1.0) * 360.0);
    const QConicalGradient sweep = wheelClockwiseSweep({0, 0}, 0,
                                                       {{0, base},
                                                        {0.18, highlight},
                                                        {0.35, shade},
                                                        {0.52, base},
                                                        {0.69, highlight},
                                                        {0.87, shade},
                                                        {1.0, base}});
    p.setPen(QPen(withOpacity(highlight, wcms::kRimOpacity), wcms::kRimStroke));
    p.setBrush(sweep);
    p.drawPath(outline());
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawEllipse(QPointF(0, 0), 0.19 * radius, 0.19 * radius);
    // The floor keeps the hub visible on a tiny wheel; the small wheel, at 0.14 × 4 = 0.56, is
    // just above it.
    const qreal hub = std::max(0.14 * radius, 0.55);
    p.setBrush(highlight);
    p.drawEllipse(QPointF(0, 0), hub, hub);
    p.setPen(QPen(shade, 0.24));
    p.drawLine(QPointF(-0.09 * radius, 0), QPointF(0.09 * radius, 0));
    p.restore();
}

const Wheel& ClockDialMovement::small()
{
    static const Wheel wheel{8, QPointF(63.51, 65.87), 4};
    return wheel;
}

const Wheel& ClockDialMovement::medium()
{
    // The distance must be the sum of the pitch radii, 4 + 8 here and 8 + 12 for the large wheel.
    // All three have half a unit of radius per tooth, so their teeth are equally spaced and can
    // mesh.
    static const Wheel wheel{16, movementStep(small().centre, 12, 0.8 * M_PI), 8};
    return wheel;
}

const Wheel& ClockDialMovement::large()
{
    static const Wheel wheel{24, movementStep(medium().centre, 20, 1.1 * M_PI), 12};
    return wheel;
}

qreal ClockDialMovement::meshPhase(const Wheel& driver, const Wheel& driven, qreal driverPhase)
{
    // theta is the direction from driver to driven, in turns. (theta - driverPhase) × teeth says
    // where the contact point lies between the driver's teeth; the driven wheel sees it from the
    // opposite side, hence the 0.5 turn, and half a pitch off, hence the -0.5, so that a gap meets
    // a tooth.
    const QPointF d = driven.centre - driver.centre;
    const qreal theta = std::atan2(d.y(), d.x()) / (2 * M_PI);
    return theta + 0.5 + ((theta - driverPhase) * driver.teeth - 0.5) / driven.teeth;
}

qreal ClockDialMovement::mediumPhase()
{
    // The medium wheel lies at 18° from the large one, so theta is 0.05 and the phase is 0.55 +
    // (0.05 × 24 - 0.5) / 16 = 0.59375 turns. The small wheel's phase is built on this one.
    static const qreal phase = meshPhase(large(), medium(), 0);
    return phase;
}

qreal ClockDialMovement::smallPhase()
{
    static const qreal phase = meshPhase(medium(), small(), mediumPhase());
    return phase;
}

const QPainterPath& ClockDialMovement::window()
{
    static const QPainterPath path = [] {
        QPainterPath w(QPointF(27.5, 56.6));
        w.cubicTo({35, 56.7}, {38.5, 59.2}, {46.4, 57.6});
        w.cubicTo({54, 56}, {60.1, 52.9}, {67.8, 55.4});
        w.cubicTo({69.9, 56.1}, {71, 56.8}, {72.7, 56.6});
        w.cubicTo({74.4, 56.4}, {75.5, 57.6}, {75.3, 59});
        w.cubicTo({74.1, 70.1}, {63.5, 79}, {50, 79});
        w.cubicTo({36.5, 79}, {25.9, 70.1}, {24.7, 59});
        w.cubicTo({24.5, 57.6}, {25.8, 56.5}, {27.5, 56.6});
        w.closeSubpath();
        return w;
    }();
    return path;
}

ClockDialMovement::Turns ClockDialMovement::turnsAt(std::optional<double> seconds)
{
    // The small wheel turns once a minute and the others by the ratio of teeth, the medium one
    // backwards. At 30 seconds they have moved 1/2, -1/4 and 1/6 of a turn, which is four teeth
    // each, so the mesh holds.
    const double v = seconds.value_or(0);
    return {v / 60 + smallPhase(), -(v / 60) * 8 / 16 + mediumPhase(), (v / 60) * 8 / 24};
}

void ClockDialMovement::paintWindow(QPainter& p, const QColor& faceColor, const QColor& trimColor)
{
    const QColor top = mixColor(QColor::fromRgba(wcms::kWindowDark), faceColor, 0.18);
    const QColor bottom = mixColor(top, trimColor, 0.16);
    p.save();
    QLinearGradient glass(QPointF(0, 54), QPointF(0, 79));
    glass.setColorAt(0, top);
    glass.setColorAt(1, bottom);
    p.setPen(QPen(mixColor(trimColor, faceColor, 0.2), wcms::kWindowStroke));
    p.setBrush(glass);
    p.drawPath(window());
    // Set only after the window's own outline is drawn, as the clip would cut off the outer half
    // of that stroke.
    p.setClipPath(window(), Qt::IntersectClip);
    p.setPen(QPen(withOpacity(Qt::black, wcms::kInnerShadowOpacity), wcms::kInnerShadowStroke));
    p.setBrush(Qt::NoBrush);
    // The same outline moved down by 0.8: along the top it falls inside the clip and reads as a
    // shadow under the edge, while along the bottom it drops out of sight.
    p.drawPath(window().translated(0, wcms::kInnerShadowDrop));
    p.setPen(Qt::NoPen);
    p.setBrush(mixColor(bottom, trimColor, 0.56));
    p.drawEllipse(QPointF(30, 59.5), wcms::kJewelRadius, wcms::kJewelRadius);
    p.drawEllipse(QPointF(70, 59.5), wcms::kJewelRadius, wcms::kJewelRadius);
    p.restore();
}

QImage Wheel::sprite(const QColor& base, qreal pixelsPerUnit) const
{
    // A dozen dials of a few styles, day and night: a small bound keeps every one they show.
    using Key = std::tuple<int, QRgb, int>;
    static std::map<Key, QImage> kept;
    // The tooth count stands for the whole shape, which works because the three wheels differ in
    // it; a second wheel with the same count but another radius would get the wrong image. Scales
    // are told apart in steps of 1/64 pixel.
    const Key key{teeth, base.rgba(), qRound(pixelsPerUnit * 64)};
    if (const auto found = kept.find(key); found != kept.end())
        return found->second;
    // Emptying the map does not harm images already handed out, since each QImage keeps its own
    // hold on the shared pixels.
    if (kept.size() >= 256)
        kept.clear();
    // Half a unit beyond the teeth for the rim's pen and antialiasing.
    const int side = int(std::ceil((tipRadius() + 0.5) * 2 * pixelsPerUnit));
    // At 2 pixels a unit the small wheel needs (4.82 + 0.5) × 2 × 2 = 21.28, rounded up to 22
    // pixels a side.
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(side / 2.0, side / 2.0);
    painter.scale(pixelsPerUnit, pixelsPerUnit);
    // This wheel itself (its outline is kept per wheel), moved so that its centre is the image's.
    painter.translate(-centre);
    paint(painter, base, 0);
    // Ended before the image is copied into the map, so that the copy can share its pixels.
    painter.end();
    kept.emplace(key, image);
    return image;
}

void Wheel::paintTurned(QPainter& p, const QColor& base, qreal turns) const
{
    // The shading turns with the wheel, so the wheel drawn once at rest and turned is the same
    // picture; drawing the teeth, rim and gradient afresh at every frame cost most of a frame.
    const qreal pixelsPerUnit = std::hypot(p.deviceTransform().m11(), p.deviceTransform().m12());
    // The scale is the device length of one unit along x, which a rotation of the painter leaves
    // unchanged. At zero no image can be sized or scaled back, so the wheel is painted directly.
    if (pixelsPerUnit <= 0) {
        paint(p, base, turns);
        return;
    }
    const QImage image = sprite(base, pixelsPerUnit);
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.translate(centre);
    p.rotate(std::fmod(turns, 1.0) * 360.0);
    // Undoes the sprite's own scale inside the painter's, so one image pixel lands on about one
    // device pixel.
    p.scale(1 / pixelsPerUnit, 1 / pixelsPerUnit);
    p.drawImage(QPointF(-image.width() / 2.0, -image.height() / 2.0), image);
    p.restore();
}

void ClockDialMovement::paintWheels(QPainter& p, const QColor& trimColor, std::optional<double> seconds)
{
    const Turns turns = turnsAt(seconds);
    p.save();
    // The large wheel's teeth reach x = 34.78 - 12.58 = 22.2, beyond the window's left edge, so
    // without the clip they would run over the face. Intersecting keeps any clip the caller has
    // set.
    p.setClipPath(window(), Qt::IntersectClip);
    large().paintTurned(p, trimColor, turns.large);
    medium().paintTurned(p, mixColor(trimColor, QColor::fromRgba(wcms::kSteel), wcms::kSteelShare),
                         turns.medium);
    small().paintTurned(p, mixColor(trimColor, QColor::fromRgba(wcms::kBrass), wcms::kBrassShare),
                        turns.small);
    p.restore();
}

} // namespace velk
