/*
 * Draws a dial whose needle first swings to full scale and then settles on a fraction, with a row
 * of labels under it. The owner passes the sweep in; nothing here runs a timer. setValues and
 * setSweep store the numbers and ask the inner gauge to repaint, and the gauge reads them back
 * from the dial when it paints. One needle position, worked out once for each paint, drives both
 * the lit ticks and the needle, so the two agree.
 */
#include "features/toolbox/presentation/tools/fuel_dial.h"

#include "core/design/app_icons.h"
#include "core/design/theme_context.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velk {

namespace fuel_dial_style {
// The turns are in units of π, centreY and radius are shares of the gauge's width, and tickOuter
// is a share of the radius.
constexpr int maxWidth = 288;
constexpr int rowGap = 8;
constexpr int labelInset = 16;
constexpr int icon = 16;
constexpr double aspect = 1.95;
constexpr double swingShare = 0.55;
constexpr double startTurn = 0.945;
constexpr double sweepTurns = 1.11;
constexpr double centreY = 0.429;
constexpr double radius = 0.402;
constexpr int ticks = 40;
constexpr double tickOuter = 0.935;
constexpr double arcWidth = 1.25;
constexpr double arcMix = 0.36;
constexpr double litMix = 0.16;
constexpr double glowOpacity = 0.16;
} // namespace fuel_dial_style

namespace {

QEasingCurve fuelBezier(double x1, double y1, double x2, double y2)
{
    // The standard cubic Bézier easings; Qt's InOutCubic and OutCubic are polynomials and differ.
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // A single segment from the implied start (0, 0) to (1, 1); the arguments are its two control
    // points.
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

QColor fuelMix(const QColor& a, const QColor& b, double t)
{
    // Rounds to the nearest step instead of cutting off: from 100 to 200 at 0.36 gives 136.
    const auto channel = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()),
                  channel(a.alpha(), b.alpha()));
}

} // namespace

double fuelNeedlePosition(double sweep, double fraction)
{
    static const QEasingCurve swing = fuelBezier(0.645, 0.045, 0.355, 1.0);
    static const QEasingCurve settle = fuelBezier(0.215, 0.61, 0.355, 1.0);
    const double v = std::clamp(sweep, 0.0, 1.0);
    // The swing ignores the fraction and goes to full scale for every value.
    if (v < fuel_dial_style::swingShare)
        return swing.valueForProgress(v / fuel_dial_style::swingShare);
    // Starts at 1, where the swing ended, so the needle doesn't jump. For a fraction of 0.4 it
    // runs from 1 at sweep 0.55 down to 1 - 0.6 = 0.4 at sweep 1.
    return 1 - (1 - fraction) * settle.valueForProgress((v - fuel_dial_style::swingShare) /
                                                        (1 - fuel_dial_style::swingShare));
}

double fuelTickLit(int tick, double needle)
{
    // With the needle at 0.51 the product is 20.4: tick 20 is fully lit, tick 21 gets 0.4 and tick
    // 22 none. Tick 0 is lit even with the needle at 0.
    return std::clamp(needle * fuel_dial_style::ticks - tick + 1, 0.0, 1.0);
}

// Paints the arc, ticks and needle. As a nested class it may read the dial's private sweep and
// fraction, so it keeps no copy that could go stale; the dial is its parent widget.
class FuelDial::Gauge : public QWidget {
public:
    explicit Gauge(FuelDial* dial) : QWidget(dial), m_dial(dial)
    {
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    bool hasHeightForWidth() const override { return true; }
    // Rounded up so that no part of a pixel is lost: 288 / 1.95 = 147.7 gives 148.
    int heightForWidth(int width) const override { return int(std::ceil(width / fuel_dial_style::aspect)); }
    QSize sizeHint() const override
    {
        return {fuel_dial_style::maxWidth, heightForWidth(fuel_dial_style::maxWidth)};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        using namespace fuel_dial_style;
        const ColorScheme& scheme = ThemeContext::of(this).scheme;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The drawing is scaled by the width alone and relies on heightForWidth for enough height.
        // At 288 the centre is 123.6 down and the radius 115.8.
        const double w = width();
        const QPointF c(w / 2, centreY * w);
        const double r = radius * w;
        // With y growing downwards, 0.945 π is 170.1°, just below the centre on the left. The span
        // of 199.8° leads over the top to 9.9°, just below the centre on the right.
        const double start = startTurn * M_PI;
        const double span = sweepTurns * M_PI;
        const double t = fuelNeedlePosition(m_dial->m_sweep, m_dial->m_fraction);

        // Qt counts arc angles anticlockwise in 1/16 degrees; ours run clockwise with y down.
        QPen arcPen(fuelMix(scheme.outlineVariant, scheme.outline, arcMix), arcWidth, Qt::SolidLine,
                    Qt::RoundCap);
        painter.setPen(arcPen);
        // drawArc takes the circle's bounding box, not its centre and radius.
        const QRectF circle(c.x() - r, c.y() - r, 2 * r, 2 * r);
        painter.drawArc(circle, int(std::lround(-start * 180 / M_PI * 16)),
                        int(std::lround(-span * 180 / M_PI * 16)));

        const QColor minorBase = fuelMix(scheme.outlineVariant, scheme.outline, 0.5);
        const QColor mediumBase = fuelMix(minorBase, scheme.onSurfaceVariant, 0.5);
        const QColor otherLit = fuelMix(scheme.primary, scheme.onSurfaceVariant, litMix);
        // Both ends count, so 40 steps give 41 ticks, about 5° apart.
        for (int i = 0; i <= ticks; ++i) {
            // Ticks 0, 10, 20, 30 and 40 are major, the other multiples of 5 medium; multiples of
            // 10 must be ruled out of the second test.
            const bool major = i % 10 == 0;
            const bool medium = !major && i % 5 == 0;
            const double inner = major ? 0.77 : medium ? 0.82 : 0.86;
            const double angle = start + double(i) / ticks * span;
            const QPointF u(std::cos(angle), std::sin(angle));
            const QLineF line(c + u * r * inner, c + u * r * tickOuter);
            const QColor base = major ? scheme.onSurfaceVariant : medium ? mediumBase : minorBase;
            const QColor lit = major ? scheme.primary : otherLit;
            const double e = fuelTickLit(i, t);
            // The glow is a wider, faint stroke that has to go down first so that the tick lies on
            // top. It fades in with the same share e as the tick's colour.
            if (e > 0) {
                QColor glow = lit;
                glow.setAlphaF(glowOpacity * e);
                painter.setPen(QPen(glow, major ? 6 : 4, Qt::SolidLine, Qt::RoundCap));
                painter.drawLine(line);
            }
            painter.setPen(QPen(fuelMix(base, lit, e),
                                major    ? 2.25
                                : medium ? 1.5
                                         : 1.1,
                                Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(line);
        }

        const double a = start + t * span;
        const QPointF u(std::cos(a), std::sin(a));
        // Perpendicular to u, used to give the needle its width.
        const QPointF n(-std::sin(a), std::cos(a));
        QPainterPath needle;
        // A thin kite: the tip at 0.81 r, the widest point at 0.15 r with 0.022 r to each side,
        // and a tail 0.105 r behind the centre.
        needle.moveTo(c + 0.81 * r * u);
        needle.lineTo(c + 0.15 * r * u + 0.022 * r * n);
        needle.lineTo(c - 0.105 * r * u);
        needle.lineTo(c + 0.15 * r * u - 0.022 * r * n);
        needle.closeSubpath();
        // For the hub discs below, since fillPath strokes nothing anyway.
        painter.setPen(Qt::NoPen);
        painter.fillPath(needle, scheme.error);
        // The hub is three discs from large to small, each covering the middle of the one before,
        // so their order matters.
        painter.setBrush(scheme.onSurfaceVariant);
        painter.drawEllipse(c, 0.067 * r, 0.067 * r);
        painter.setBrush(scheme.surfaceContainerLow.isValid() ? scheme.surfaceContainerLow : scheme.surface);
        painter.drawEllipse(c, 0.049 * r, 0.049 * r);
        painter.setBrush(scheme.error);
        painter.drawEllipse(c, 0.018 * r, 0.018 * r);
    }

private:
    FuelDial* m_dial;
};

FuelDial::FuelDial(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fuel.dial"));
    setMaximumWidth(fuel_dial_style::maxWidth);
    // The readouts beside the dial carry the same values as text.
    setAccessibleName(QString());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(fuel_dial_style::rowGap);
    m_gauge = new Gauge(this);
    column->addWidget(m_gauge);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(fuel_dial_style::labelInset, 0, fuel_dial_style::labelInset, 0);
    row->setSpacing(fuel_dial_style::rowGap);
    const auto label = [this](const char* name, Qt::Alignment alignment) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(alignment | Qt::AlignVCenter);
        return l;
    };
    m_minimum = label("fuel.dial.minimum", Qt::AlignLeft);
    // Ignored sizes together with equal stretch give both end labels the same width whatever their
    // text, which keeps the icon and unit in the middle and a long label from widening the dial.
    m_minimum->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_icon = label("fuel.dial.icon", Qt::AlignCenter);
    m_unit = label("fuel.dial.unit", Qt::AlignCenter);
    m_maximum = label("fuel.dial.maximum", Qt::AlignRight);
    m_maximum->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_minimum, 1);
    row->addWidget(m_icon);
    row->addWidget(m_unit);
    row->addWidget(m_maximum, 1);
    auto* holder = new QWidget(this);
    // Setting the layout also makes the labels, created as children of the dial, children of the
    // holder.
    holder->setLayout(row);
    // The scale reads left to right like the arc, in every language.
    holder->setLayoutDirection(Qt::LeftToRight);
    column->addWidget(holder);
    onThemeChanged(this, [this] {
        const AppTheme& theme = ThemeContext::of(this);
        for (QLabel* l : {m_minimum, m_unit, m_maximum}) {
            l->setFont(theme.text.labelSmall.font());
            QPalette palette = l->palette();
            palette.setColor(QPalette::WindowText, theme.scheme.onSurfaceVariant);
            l->setPalette(palette);
        }
        // The pixmap has its colour and pixel ratio baked in, so a new theme needs a new one. The
        // gauge reads the scheme while painting and only needs an update.
        m_icon->setPixmap(AppIcons::pixmap(AppIcon::toolFuel, fuel_dial_style::icon,
                                           theme.scheme.onSurfaceVariant, devicePixelRatioF()));
        m_gauge->update();
    });
}

void FuelDial::setValues(double sweep, double fraction, const QString& minimum, const QString& maximum,
                         const QString& unit)
{
    // Clamped on entry, so the needle can't rest off the scale; the sweep is clamped later, in
    // fuelNeedlePosition.
    m_fraction = std::clamp(fraction, 0.0, 1.0);
    m_minimum->setText(minimum);
    m_maximum->setText(maximum);
    m_unit->setText(unit);
    // Also asks for the repaint that the new fraction needs.
    setSweep(sweep);
}

void FuelDial::setSweep(double sweep)
{
    // Kept as given, so sweep() returns exactly what the owner passed in.
    m_sweep = sweep;
    m_gauge->update();
}

QString FuelDial::minimumLabel() const
{
    return m_minimum->text();
}
QString FuelDial::maximumLabel() const
{
    return m_maximum->text();
}
QString FuelDial::unitLabel() const
{
    return m_unit->text();
}

int FuelDial::heightForWidth(int width) const
{
    // The minimum label stands for the height of the whole row. With a label 16 high, a width of
    // 288 needs 148 + 8 + 16 = 172.
    return m_gauge->heightForWidth(width) + fuel_dial_style::rowGap + m_minimum->sizeHint().height();
}

QSize FuelDial::sizeHint() const
{
    return {fuel_dial_style::maxWidth, heightForWidth(fuel_dial_style::maxWidth)};
}

} // namespace velk
