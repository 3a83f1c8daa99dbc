/*
 * Turns a tilt into a drawn gauge: a disc with rings and a cross for both axes, or a
 * capsule-shaped tube for one. setDescription stores what to show and asks for a new layout or a
 * repaint only when the change calls for it; paintEvent then hands the stored description to the
 * static paint, which places the bubble through bubbleCentre. Both statics work from a size alone,
 * so drawing and bubble position share one geometry. Lengths are fractions of the disc's radius or
 * the tube's length, while line widths are fixed.
 */
#include "features/toolbox/presentation/level/level_dial.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace velk {

namespace level_dial_style {
constexpr QRgb greenDark = 0xFF6BD7A5;
constexpr QRgb greenLight = 0xFF16845A;
constexpr double capDegrees = 12;
constexpr double discRadius = 0.9;
constexpr double guideRings[] = {0.32, 0.56, 0.9};
constexpr double guideArm = 0.8;
constexpr double targetRadius = 0.17;
constexpr double bubbleTravel = 0.7;
constexpr double bubbleRadius = 0.12;
constexpr double tubeLength = 0.9;
constexpr double tubeThickness = 0.2; // of the length
constexpr double tubeTarget = 0.32;   // of the thickness
// The tube reaches 0.45 of the length from the centre and its round end has a radius of 0.1, so at
// 0.35 a bubble at full tilt sits concentric with that end.
constexpr double tubeTravel = 0.35;   // of the length
constexpr double tubeBubble = 0.25;   // of the thickness
constexpr double guideOpacity = 0.4;
constexpr double bubbleFillOpacity = 0.22;
constexpr double ringWidth = 2;
constexpr double thinWidth = 1;
constexpr int tubeAspect = 3;
} // namespace level_dial_style

namespace {

// Compares just the parts of the scheme that matter to the drawing; brightness stands in for the
// green. A colour that paint starts to use has to join this list, or a change in it alone would
// bring no repaint.
bool levelSameColors(const ColorScheme& a, const ColorScheme& b)
{
    return a.brightness == b.brightness && a.primary == b.primary && a.outline == b.outline &&
           a.surfaceContainerLow == b.surfaceContainerLow && a.onSurfaceVariant == b.onSurfaceVariant;
}

void levelPaintBubble(QPainter& painter, const QPointF& centre, const QColor& color, double radius)
{
    QColor fill = color;
    fill.setAlphaF(level_dial_style::bubbleFillOpacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(centre, radius, radius);
    // The outline is a second pass because the fill is translucent and the ring is not. The pen
    // straddles the edge, so the bubble reaches one unit beyond its radius.
    painter.setPen(QPen(color, level_dial_style::ringWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, radius, radius);
}

} // namespace

bool LevelDial::Description::shouldRepaint(const Description& previous) const
{
    return offset != previous.offset || view != previous.view || aligned != previous.aligned ||
           !levelSameColors(scheme, previous.scheme);
}

LevelDial::LevelDial(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("level.dial"));
    setMaximumWidth(kMaxWidth);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void LevelDial::setDescription(Description description)
{
    // Both comparisons need the old description, so they come before the assignment below replaces
    // it.
    const bool repaint = description.shouldRepaint(m_description);
    const bool shape = description.view != m_description.view;
    m_description = std::move(description);
    // Going to or from the x tube changes the height for a given width, so the layout must ask
    // again. heightForWidth reads the stored description, which is why this follows the
    // assignment.
    if (shape)
        updateGeometry();
    if (repaint)
        update();
}

int LevelDial::heightForWidth(int width) const
{
    // A layout may ask with more width than the dial takes.
    const int used = std::min(width, kMaxWidth);
    // The disc and the y tube take a square, the x tube a strip: 288 wide gives 288 or 96 high.
    return m_description.view == LevelView::x ? used / level_dial_style::tubeAspect : used;
}

QSize LevelDial::sizeHint() const
{
    return {kMaxWidth, heightForWidth(kMaxWidth)};
}

QColor LevelDial::levelGreen(const ColorScheme& scheme)
{
    return QColor::fromRgba(scheme.isDark() ? level_dial_style::greenDark : level_dial_style::greenLight);
}

std::optional<QPointF> LevelDial::bubbleCentre(const QSizeF& size, const std::optional<QPointF>& offset,
                                               LevelView view)
{
    namespace level_dial_style = level_dial_style;
    if (!offset)
        return std::nullopt;
    const QPointF c(size.width() / 2, size.height() / 2);
    if (view == LevelView::xy) {
        const double r = std::min(size.width(), size.height()) / 2;
        // The tilt is capped by its combined size, so the bubble keeps its direction at the limit.
        // Example: (3, 4) degrees in a 288 square has size 5 and fraction 5/12, so the bubble
        // moves 0.7 * 144 * 5/12 = 42 from the centre, which is 25.2 right and 33.6 up.
        const double m = std::hypot(offset->x(), offset->y());
        const double f = std::clamp(m / level_dial_style::capDegrees, 0.0, 1.0);
        // A zero tilt has no direction, and dividing by it would give NaN, so the unit vector
        // stays null. The y part is negated because painter coordinates grow downwards.
        const QPointF unit = m > 0 ? QPointF(offset->x() / m, -offset->y() / m) : QPointF();
        return c + unit * (level_dial_style::bubbleTravel * r * f);
    }
    const double length = view == LevelView::x ? size.width() : size.height();
    const double angle = view == LevelView::x ? offset->x() : -offset->y();
    // The clamp keeps the sign, so both ends are reached alike. Six degrees on a 288 wide x tube
    // is 0.5 * 0.35 * 288 = 50.4 to the right.
    const double shift =
        std::clamp(angle / level_dial_style::capDegrees, -1.0, 1.0) * level_dial_style::tubeTravel * length;
    return view == LevelView::x ? c + QPointF(shift, 0) : c + QPointF(0, shift);
}

void LevelDial::paint(QPainter& painter, const QSizeF& size, const Description& dial)
{
    namespace level_dial_style = level_dial_style;
    const ColorScheme& scheme = dial.scheme;
    const QColor green = levelGreen(scheme);
    const QColor ring = dial.aligned ? green : scheme.outline;
    const QColor bubble = dial.aligned ? green : scheme.primary;
    // A scheme may leave this colour and the guide's unset; each then falls back to a base colour
    // of the same scheme.
    const QColor track = scheme.surfaceContainerLow.isValid() ? scheme.surfaceContainerLow : scheme.surface;
    QColor guide = scheme.onSurfaceVariant.isValid() ? scheme.onSurfaceVariant : scheme.onSurface;
    guide.setAlphaF(level_dial_style::guideOpacity);
    const QPointF c(size.width() / 2, size.height() / 2);
    // The painter belongs to the caller, so the hint, pens and brushes set below are undone by the
    // restore at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    if (dial.view == LevelView::xy) {
        const double r = std::min(size.width(), size.height()) / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(track);
        painter.drawEllipse(c, level_dial_style::discRadius * r, level_dial_style::discRadius * r);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(guide, level_dial_style::thinWidth));
        for (double ringRadius : level_dial_style::guideRings)
            painter.drawEllipse(c, ringRadius * r, ringRadius * r);
        painter.drawLine(c - QPointF(level_dial_style::guideArm * r, 0),
                         c + QPointF(level_dial_style::guideArm * r, 0));
        painter.drawLine(c - QPointF(0, level_dial_style::guideArm * r),
                         c + QPointF(0, level_dial_style::guideArm * r));
        painter.setPen(QPen(ring, level_dial_style::ringWidth));
        painter.drawEllipse(c, level_dial_style::targetRadius * r, level_dial_style::targetRadius * r);
        // Without an offset the gauge is still drawn in full, just with no bubble.
        if (const auto centre = bubbleCentre(size, dial.offset, dial.view))
            levelPaintBubble(painter, *centre, bubble, level_dial_style::bubbleRadius * r);
    } else {
        const bool horizontal = dial.view == LevelView::x;
        const double length = horizontal ? size.width() : size.height();
        // At a length of 288 the tube is 57.6 thick and 259.2 long, and its bubble has a radius of
        // 14.4.
        const double t = length * level_dial_style::tubeThickness;
        const double along = level_dial_style::tubeLength * length;
        const QRectF tube = horizontal ? QRectF(c.x() - along / 2, c.y() - t / 2, along, t)
                                       : QRectF(c.x() - t / 2, c.y() - along / 2, t, along);
        QPainterPath capsule;
        capsule.addRoundedRect(tube, t / 2, t / 2);
        painter.fillPath(capsule, track);
        painter.setPen(QPen(scheme.outline, level_dial_style::thinWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(capsule);
        painter.setPen(QPen(ring, level_dial_style::ringWidth));
        painter.drawEllipse(c, level_dial_style::tubeTarget * t, level_dial_style::tubeTarget * t);
        if (const auto centre = bubbleCentre(size, dial.offset, dial.view))
            levelPaintBubble(painter, *centre, bubble, level_dial_style::tubeBubble * t);
    }
    painter.restore();
}

void LevelDial::paintEvent(QPaintEvent*)
{
    ++m_paints;
    QPainter painter(this);
    paint(painter, QSizeF(size()), m_description);
}

} // namespace velk
