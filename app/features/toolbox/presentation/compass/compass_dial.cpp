/*
 * Paints a compass face with north fixed at the top and a marker on the rim that shows the
 * bearing. setDescription() stores what to draw and, if something visible changed, marks the
 * cached pixmap stale; paintEvent() renders the pixmap again when it is stale or of the wrong
 * size, and otherwise just copies it. The geometry is expressed as fractions of the radius and
 * placed through pointAt(), so the dial scales with the widget.
 */
#include "features/toolbox/presentation/compass/compass_dial.h"

#include <QPainter>
#include <QRadialGradient>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace velk {

namespace compass_dial_style {
// Rings, ticks, labels, hub and marker use distances as fractions of the dial radius, where 1
// touches the shorter side of the widget. Line widths are in logical pixels and do not scale.
constexpr double face = 0.94;
constexpr double outerRings[] = {0.94, 0.845};
constexpr double innerRings[] = {0.64, 0.43};
constexpr double outerRingOpacity = 0.3;
constexpr double innerRingOpacity = 0.18;
constexpr double tickOuter = 0.824;
constexpr double tickCardinal = 0.673;
constexpr double tickTen = 0.726;
constexpr double tickMinor = 0.778;
constexpr double cardinalWidth = 2.4;
constexpr double tenWidth = 1.3;
constexpr double minorWidth = 1;
constexpr double minorOpacity = 0.48;
constexpr double labelDistance = 0.545;
constexpr double letterScale = 1.65;
constexpr int letterWeight = 700;
constexpr int numberWeight = 500;
// Half of preferredSize: at this radius labels reach their full size, and beyond it they stop
// growing.
constexpr double fullRadius = 148;
constexpr double defaultLabelSize = 12;
constexpr double hubOuter = 0.039;
constexpr double hubInner = 0.02;
constexpr double markerTip = 0.987;
constexpr double markerShoulder = 0.944;
constexpr double markerNotch = 0.856;
// In degrees to either side of the bearing, not a fraction of the radius.
constexpr double markerSpread = 3;
constexpr double faceOpacities[] = {0.035, 0.06, 0.12};
// Positions within the face gradient, thus relative to the face radius: 0.83 lies at 0.83 * 0.94,
// about 0.78 of the dial radius.
constexpr double faceStops[] = {0, 0.83, 1};
constexpr int preferredSize = 296;
} // namespace compass_dial_style

namespace {

// The colour at that opacity laid over the background: an opaque result.
QColor compassOver(const QColor& color, double opacity, const QColor& background)
{
    // Linear mix per channel: a channel of 0 at opacity 0.12 over a background of 1 gives 0.88.
    const auto mix = [opacity](double a, double b) { return a * opacity + b * (1 - opacity); };
    return QColor::fromRgbF(float(mix(color.redF(), background.redF())),
                            float(mix(color.greenF(), background.greenF())),
                            float(mix(color.blueF(), background.blueF())), 1.0f);
}

QColor compassWithOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

// One line of text laid out left to right with its centre on the point.
void compassLabel(QPainter& painter, const QString& text, const QPointF& centre, const QFont& font,
                  const QColor& color)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return;
    // Drawing starts from the top left corner of the text, so half the measured size is taken off
    // the centre.
    const QSizeF size(line.naturalTextWidth(), line.height());
    painter.setPen(color);
    layout.draw(&painter, centre - QPointF(size.width() / 2, size.height() / 2));
}

bool compassSameScheme(const ColorScheme& a, const ColorScheme& b)
{
    // Covers the scheme colours that paint() reads. A further colour used there must be added here
    // too, or a change to it alone would leave the old pixmap on screen.
    return a.brightness == b.brightness && a.primary == b.primary && a.onSurface == b.onSurface &&
           a.onSurfaceVariant == b.onSurfaceVariant && a.error == b.error;
}

} // namespace

bool CompassDial::Description::shouldRepaint(const Description& previous) const
{
    // The bearing is optional: gaining or losing it counts as a change, while two empty ones are
    // equal.
    return bearing != previous.bearing || !compassSameScheme(scheme, previous.scheme) ||
           background != previous.background || !(labelStyle == previous.labelStyle);
}

CompassDial::CompassDial(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("compass.dial"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFocusPolicy(Qt::NoFocus);
}

QSize CompassDial::sizeHint() const
{
    return {compass_dial_style::preferredSize, compass_dial_style::preferredSize};
}

void CompassDial::setDescription(Description description)
{
    // Compared before the move below overwrites the previous description.
    const bool repaint = description.shouldRepaint(m_description);
    m_description = std::move(description);
    if (repaint) {
        m_layerValid = false;
        update();
    }
}

void CompassDial::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_layerValid = false;
}

void CompassDial::paintEvent(QPaintEvent*)
{
    const qreal ratio = devicePixelRatioF();
    // The size is checked in device pixels, so moving to a screen with another scale also renders
    // again: a 296 wide dial needs 444 pixels at a ratio of 1.5.
    if (!m_layerValid || m_layer.size() != size() * ratio) {
        m_layer = QPixmap(size() * ratio);
        // Set before painting starts, so that paint() can work in logical units.
        m_layer.setDevicePixelRatio(ratio);
        // A new pixmap has undefined contents, and the corners outside the face are not painted.
        m_layer.fill(Qt::transparent);
        QPainter layer(&m_layer);
        paint(layer, QSizeF(size()), m_description);
        m_layerValid = true;
        ++m_layerPaints;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_layer);
}

QPointF CompassDial::pointAt(const QPointF& c, double distance, double degrees)
{
    // Degrees run clockwise from the top, and y grows downwards: 0 gives (0, -1), straight up, and
    // 90 gives (1, 0), to the right.
    const double radians = qDegreesToRadians(degrees);
    return c + QPointF(std::sin(radians), -std::cos(radians)) * distance;
}

QPolygonF CompassDial::markerShape(const QPointF& c, double r, double bearing)
{
    namespace compass_dial_style = compass_dial_style;
    // The points go round the outline of a kite whose long end points to the centre. With a radius
    // of 100 the tip is at 98.7, the shoulders at 94.4 and the inner end at 85.6, just outside the
    // ticks, which stop at 82.4.
    return QPolygonF(
        {pointAt(c, compass_dial_style::markerTip * r, bearing),
         pointAt(c, compass_dial_style::markerShoulder * r, bearing + compass_dial_style::markerSpread),
         pointAt(c, compass_dial_style::markerNotch * r, bearing),
         pointAt(c, compass_dial_style::markerShoulder * r, bearing - compass_dial_style::markerSpread)});
}

qreal CompassDial::labelSize(const TextStyle& style, double r)
{
    // A style without a positive size falls back to the default. From 12, a radius of 74 gives 6,
    // and a radius of 296 still gives 12.
    const double base = style.size > 0 ? style.size : compass_dial_style::defaultLabelSize;
    return base * std::min(r / compass_dial_style::fullRadius, 1.0);
}

void CompassDial::paint(QPainter& painter, const QSizeF& size, const Description& dial)
{
    namespace compass_dial_style = compass_dial_style;
    const ColorScheme& scheme = dial.scheme;
    const QColor background = dial.background;
    const QColor variant = scheme.onSurfaceVariant.isValid() ? scheme.onSurfaceVariant : scheme.onSurface;
    const QPointF c(size.width() / 2, size.height() / 2);
    // The shorter side decides: 300 by 200 gives a radius of 100 around (150, 100).
    const double r = std::min(size.width(), size.height()) / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    QRadialGradient gradient(c, compass_dial_style::face * r);
    gradient.setColorAt(compass_dial_style::faceStops[0],
                        compassOver(scheme.primary, compass_dial_style::faceOpacities[0], background));
    gradient.setColorAt(compass_dial_style::faceStops[1],
                        compassOver(scheme.primary, compass_dial_style::faceOpacities[1], background));
    gradient.setColorAt(compass_dial_style::faceStops[2],
                        compassOver(scheme.onSurface, compass_dial_style::faceOpacities[2], background));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(c, compass_dial_style::face * r, compass_dial_style::face * r);

    // Without clearing the brush, each ring would be filled with the gradient again.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(compassWithOpacity(variant, compass_dial_style::outerRingOpacity), 1));
    for (double ring : compass_dial_style::outerRings)
        painter.drawEllipse(c, ring * r, ring * r);
    painter.setPen(QPen(compassWithOpacity(variant, compass_dial_style::innerRingOpacity), 1));
    for (double ring : compass_dial_style::innerRings)
        painter.drawEllipse(c, ring * r, ring * r);

    // Steps of 2 degrees hit every multiple of 10 and 90, giving 4 cardinal, 32 ten-degree and 144
    // minor ticks.
    for (int degrees = 0; degrees < 360; degrees += 2) {
        double inner = compass_dial_style::tickMinor;
        QPen pen(compassWithOpacity(variant, compass_dial_style::minorOpacity),
                 compass_dial_style::minorWidth);
        // Tested first because multiples of 90 are multiples of 10 as well.
        if (degrees % 90 == 0) {
            inner = compass_dial_style::tickCardinal;
            pen = QPen(scheme.onSurface, compass_dial_style::cardinalWidth);
        } else if (degrees % 10 == 0) {
            inner = compass_dial_style::tickTen;
            pen = QPen(variant, compass_dial_style::tenWidth);
        }
        // North changes only its colour and keeps the cardinal length and width.
        if (degrees == 0)
            pen = QPen(scheme.error, compass_dial_style::cardinalWidth);
        painter.setPen(pen);
        painter.drawLine(pointAt(c, compass_dial_style::tickOuter * r, degrees),
                         pointAt(c, inner * r, degrees));
    }

    const qreal s = labelSize(dial.labelStyle, r);
    TextStyle base = dial.labelStyle;
    // Digits of equal width keep the numbers evenly set around the ring.
    base.tabularFigures = true;
    for (int degrees = 0; degrees < 360; degrees += 30) {
        QString text;
        QColor color = variant;
        TextStyle labelStyle = base.withSize(s).withWeight(compass_dial_style::numberWeight);
        if (degrees % 90 == 0) {
            static const char* letters[] = {"N", "E", "S", "W"};
            // The index follows the clockwise order: 270 / 90 = 3 gives W.
            text = QString::fromLatin1(letters[degrees / 90]);
            color = degrees == 0 ? scheme.error : scheme.onSurface;
            labelStyle = base.withSize(s * compass_dial_style::letterScale)
                             .withWeight(compass_dial_style::letterWeight);
        } else {
            text = QString::number(degrees);
        }
        compassLabel(painter, text, pointAt(c, compass_dial_style::labelDistance * r, degrees),
                     labelStyle.font(), color);
    }

    // The hub is a disc in the background colour with a smaller dot on it, which leaves a gap
    // around the dot.
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawEllipse(c, compass_dial_style::hubOuter * r, compass_dial_style::hubOuter * r);
    painter.setBrush(variant);
    painter.drawEllipse(c, compass_dial_style::hubInner * r, compass_dial_style::hubInner * r);

    // Without a bearing the dial stays complete but has no marker. The value needs no wrapping,
    // since sine and cosine repeat: 370 lands on 10.
    if (dial.bearing) {
        painter.setBrush(scheme.primary);
        painter.drawPolygon(markerShape(c, r, *dial.bearing));
    }
    painter.restore();
}

} // namespace velk
