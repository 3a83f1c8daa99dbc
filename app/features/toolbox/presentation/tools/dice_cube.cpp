/*
 * Paints one die as a shaded cube and asks for a repaint when its look or motion changes.
 * paintEvent hands the stored state to the static paint, which works from its arguments alone.
 * There the geometry helpers turn motion and index into a view matrix, a rounded outline and the
 * visible faces. The layers then go down in a fixed order: shadow, faces, gloss, marks and, once
 * the clip is lifted, the rim. Lengths are multiples of the half edge s, so the cube scales with
 * its canvas.
 */
#include "features/toolbox/presentation/tools/dice_cube.h"

#include "core/design/color_mix.h"
#include "features/toolbox/presentation/tools/dice_cube_geometry.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

namespace velk {

namespace dice_cube_style {
// halfEdge is a share of the canvas's shorter side and the others are multiples of the resulting
// s: on a 72 by 72 canvas s is 19.44 and the rim about 2 wide.
constexpr double halfEdge = 0.27;
constexpr double pipUnit = 0.49;
constexpr double pipRadius = 0.115;
constexpr double pipShadowRadius = 0.126;
constexpr double pipShadowDrop = 0.05;
constexpr double rimWidth = 0.105;
constexpr double glossWidth = 0.38;
} // namespace dice_cube_style

namespace {

QColor diceCubeLerp(const QColor& a, const QColor& b, double t)
{
    return mixColor(a, b, t);
}

QColor diceCubeAt(QColor color, double opacity)
{
    // Replaces the alpha rather than multiplying it, and keeps it within the 0 to 1 that setAlphaF
    // accepts.
    color.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return color;
}

QLinearGradient diceCubeDiagonal(const QRectF& bounds)
{
    return QLinearGradient(bounds.topLeft(), bounds.bottomRight());
}

// The face's plane mapped onto the canvas: face coordinates (±s) to the projected square. An
// affine fit through three corners is close enough for marks at this perspective.
QTransform diceCubeFacePlane(const dicecube::Face& face, double s)
{
    QTransform plane;
    // Both lists must run round the square in the order projectCorners uses, or the marks would
    // come out turned or mirrored.
    const QPolygonF square{QPointF(-s, -s), QPointF(s, -s), QPointF(s, s), QPointF(-s, s)};
    const QPolygonF projected{face.corners[0], face.corners[1], face.corners[2], face.corners[3]};
    QTransform::quadToQuad(square, projected, plane);
    return plane;
}

} // namespace

DiceCube::DiceCube(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void DiceCube::setLook(const Look& look)
{
    if (look == m_look)
        return;
    m_look = look;
    update();
}

void DiceCube::setMotion(std::optional<double> motion)
{
    if (motion == m_motion)
        return;
    m_motion = motion;
    update();
}

void DiceCube::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, size(), m_look, m_motion);
}

double DiceCube::numberScale(const Look& look, double s)
{
    const QFontMetricsF metrics(look.numberFont);
    const QRectF box = metrics.tightBoundingRect(QString::number(look.value));
    if (box.width() <= 0 || box.height() <= 0)
        return 1;
    // The tighter limit wins. With s = 20, a box 10 by 14 gives min(3.12, 1.69) = 1.69, held by
    // its height; a box 30 by 14 gives 1.04, held by its width.
    return std::min(1.56 * s / box.width(), 1.18 * s / box.height());
}

void DiceCube::paint(QPainter& painter, QSizeF canvas, const Look& look, std::optional<double> motion)
{
    using namespace dice_cube_style;
    // Without this s could be 0, and viewTransform divides by it.
    if (canvas.width() <= 0 || canvas.height() <= 0)
        return;
    const double s = halfEdge * std::min(canvas.width(), canvas.height());
    const double t = dicecube::progress(motion, look.index);
    // Without pips both rotations stay zero, so the tumble starts and ends with face 1, the one
    // that carries the number, in front.
    const dicecube::Rotation from =
        look.pips ? dicecube::frontRotation(look.previousFace) : dicecube::Rotation{};
    const dicecube::Rotation to = look.pips ? dicecube::frontRotation(look.value) : dicecube::Rotation{};
    const QMatrix4x4 view = dicecube::viewTransform(s, t, motion.has_value(), look.index, from, to);
    const QPainterPath silhouette = dicecube::roundedSilhouette(view, s);
    const std::vector<dicecube::Face> faces = dicecube::visibleFaces(view, s);

    const QColor ink = look.dark ? look.onSurface : look.surface;
    const QColor container = look.primaryContainer.isValid() ? look.primaryContainer : look.primary;
    const QColor body = diceCubeLerp(look.surface, container, 0.65);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(canvas.width() / 2, canvas.height() / 2);

    // Shadow: a soft ellipse under the cube.
    const QColor shadow = look.shadow.isValid() ? look.shadow : QColor(Qt::black);
    // Centred at (0.15 s, 1.42 s), below the cube and a little to the right.
    const QRectF shadowBox(QPointF(0.15 * s - 1.175 * s, 1.42 * s - 0.175 * s), QSizeF(2.35 * s, 0.35 * s));
    QRadialGradient shade(0.5, 0.5, 0.5);
    // In object mode the gradient is stretched to the shape's bounding box, so the round falloff
    // becomes as flat as the ellipse.
    shade.setCoordinateMode(QGradient::ObjectMode);
    shade.setColorAt(0, diceCubeAt(shadow, look.dark ? 0.28 : 0.2));
    shade.setColorAt(1, diceCubeAt(shadow, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shade);
    painter.drawEllipse(shadowBox.adjusted(-0.16 * s, -0.16 * s, 0.16 * s, 0.16 * s));

    // A second save, so that the clip can be dropped before the rim while the centred origin
    // stays.
    painter.save();
    // Cuts the faces' sharp corners, and the outer half of the strokes along the outline, back to
    // the rounded shape.
    painter.setClipPath(silhouette);
    for (const dicecube::Face& face : faces) {
        QPolygonF polygon(QList<QPointF>(face.corners.begin(), face.corners.end()));
        const QRectF bounds = polygon.boundingRect();
        // Light from the upper left: a face centred on the origin gets 1, one centred at (-0.3 s,
        // -0.2 s) gets 1.5, and one far to the lower right 0. The blend factor below thus runs
        // from 0.27 to 0.63.
        const double c = std::clamp(1 - (bounds.center().x() + bounds.center().y()) / s, 0.0, 2.0);
        const QColor base = diceCubeLerp(body, ink, 0.27 + 0.18 * c);
        QLinearGradient fill = diceCubeDiagonal(bounds);
        fill.setColorAt(0, diceCubeAt(base, 0.94));
        fill.setColorAt(0.42, diceCubeAt(diceCubeLerp(base, body, 0.4), 0.72));
        fill.setColorAt(1, diceCubeAt(body, 0.36 + 0.18 * face.facing));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawPolygon(polygon);
        QPen outline(diceCubeAt(look.primary, look.dark ? 0.27 : 0.34), 0.65 * rimWidth * s);
        outline.setJoinStyle(Qt::RoundJoin);
        painter.setPen(outline);
        painter.setBrush(Qt::NoBrush);
        painter.drawPolygon(polygon);
    }

    // Gloss along the outline.
    QLinearGradient gloss = diceCubeDiagonal(silhouette.boundingRect());
    gloss.setColorAt(0, diceCubeAt(ink, look.dark ? 0.62 : 0.96));
    gloss.setColorAt(0.62, diceCubeAt(ink, 0.12));
    gloss.setColorAt(1, diceCubeAt(ink, look.dark ? 0.24 : 0.68));
    // The stroke is centred on the outline and the clip hides its outer half, so 0.19 s of it
    // shows.
    painter.setPen(QPen(QBrush(gloss), glossWidth * s));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(silhouette);

    // Marks in the plane of each face.
    for (const dicecube::Face& face : faces) {
        if (!look.pips && face.number != 1)
            continue;
        painter.save();
        // Combined with the centring translation, this lets the marks be drawn as on a flat square
        // from -s to s; the restore after them frees the next face from it.
        painter.setTransform(diceCubeFacePlane(face, s), true);
        painter.setPen(Qt::NoPen);
        if (look.pips) {
            for (const QPointF& pip : dicecube::pips(face.number)) {
                const QPointF centre = pip * (pipUnit * s);
                painter.setBrush(diceCubeAt(ink, 0.65));
                painter.drawEllipse(centre + QPointF(0, pipShadowDrop * s), pipShadowRadius * s,
                                    pipShadowRadius * s);
                painter.setBrush(look.primary);
                painter.drawEllipse(centre, pipRadius * s, pipRadius * s);
            }
        } else {
            const QString text = QString::number(look.value);
            const double scale = numberScale(look, s);
            const QRectF box = QFontMetricsF(look.numberFont).tightBoundingRect(text);
            painter.scale(scale, scale);
            painter.setFont(look.numberFont);
            painter.setPen(look.primary);
            // drawText starts at the baseline, not at the top left. The tight box is measured from
            // that same origin, so subtracting its centre puts the middle of the digits on the
            // middle of the face.
            painter.drawText(QPointF(-box.center().x(), -box.center().y()), text);
        }
        painter.restore();
    }
    painter.restore(); // the clip

    // Rim.
    QLinearGradient rim = diceCubeDiagonal(silhouette.boundingRect());
    rim.setColorAt(0, diceCubeAt(diceCubeLerp(look.primary, ink, 0.28), 0.84));
    rim.setColorAt(1, diceCubeAt(look.primary, 0.88));
    // With the clip gone the stroke shows at full width, half of it outside the outline.
    painter.setPen(QPen(QBrush(rim), rimWidth * s));
    painter.drawPath(silhouette);
    painter.restore();
}

} // namespace velk
