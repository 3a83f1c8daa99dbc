/*
 * Draws three line motifs, either as a small fixed-size glyph or as a faint backdrop behind a
 * child widget. Both widgets pick a square and a colour in their paint events and pass them to the
 * same static painter, which measures its strokes on a 24-unit grid so a motif keeps its
 * proportions at any size. Colours are read while painting, so a theme change needs no more than a
 * repaint.
 */
#include "features/toolbox/presentation/stand_ins/wisdom_stand_ins.h"

#include "core/design/theme_context.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace velk {

namespace wisdom_stand_ins_style {
constexpr int defaultGlyphSize = 24;
constexpr qreal frameRadius = 8;
constexpr qreal watermarkOpacity = 0.10;
} // namespace wisdom_stand_ins_style

WisdomToolGlyph::WisdomToolGlyph(WisdomWatermarkKind kind, std::optional<QColor> color, std::optional<int> size,
                                 bool framed, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_color(std::move(color)), m_size(size.value_or(wisdom_stand_ins_style::defaultGlyphSize)),
      m_framed(framed)
{
    // A framed glyph of 24 gets a tile of 40, 8 pixels on each side. sizeHint repeats this sum, so
    // the two have to change together.
    const int side = m_framed ? m_size + 16 : m_size;
    setFixedSize(side, side);
    // Clicks pass through to the widget below, such as a button or card holding the glyph.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    onThemeChanged(this, [this] { update(); });
}

QSize WisdomToolGlyph::sizeHint() const
{
    const int side = m_framed ? m_size + 16 : m_size;
    return {side, side};
}

void WisdomToolGlyph::paintMotif(QPainter& painter, const QRectF& rect, WisdomWatermarkKind kind, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The unit comes from the width alone and is used for heights too, so the rectangle has to be
    // square. A side of 48 gives a unit of 2 and a pen 4 wide.
    const qreal unit = rect.width() / 24.0;
    QPen pen(color, 2 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QPointF c = rect.center();
    switch (kind) {
    case WisdomWatermarkKind::iching: {
        // A trigram: one whole line between two broken ones.
        for (int row = 0; row < 3; ++row) {
            // The rows lie at 6, 12 and 18 units, so the bars span the middle half of the square.
            const qreal y = rect.top() + (6 + row * 6) * unit;
            if (row == 1) {
                painter.drawLine(QPointF(rect.left() + 4 * unit, y), QPointF(rect.right() - 4 * unit, y));
            } else {
                // The halves run from 4 to 10 and from 14 to 20 units. The round caps reach one
                // unit into the gap from each side, so 2 of its 4 units stay open.
                painter.drawLine(QPointF(rect.left() + 4 * unit, y), QPointF(c.x() - 2 * unit, y));
                painter.drawLine(QPointF(c.x() + 2 * unit, y), QPointF(rect.right() - 4 * unit, y));
            }
        }
        break;
    }
    case WisdomWatermarkKind::fortune: {
        // A cup of sticks.
        QPainterPath cup;
        // The cup is 12 units wide at the mouth and 8 at the base, and stands between 11 and 21
        // units from the top.
        cup.moveTo(rect.left() + 6 * unit, rect.top() + 11 * unit);
        cup.lineTo(rect.left() + 8 * unit, rect.bottom() - 3 * unit);
        cup.lineTo(rect.right() - 8 * unit, rect.bottom() - 3 * unit);
        cup.lineTo(rect.right() - 6 * unit, rect.top() + 11 * unit);
        cup.closeSubpath();
        painter.drawPath(cup);
        painter.drawLine(QPointF(c.x() - 2 * unit, rect.top() + 11 * unit), QPointF(c.x() - 4 * unit, rect.top() + 3 * unit));
        painter.drawLine(QPointF(c.x(), rect.top() + 11 * unit), QPointF(c.x(), rect.top() + 2 * unit));
        painter.drawLine(QPointF(c.x() + 2 * unit, rect.top() + 11 * unit), QPointF(c.x() + 4 * unit, rect.top() + 4 * unit));
        break;
    }
    case WisdomWatermarkKind::zodiac: {
        // A circle of the year with a star inside.
        painter.drawEllipse(c, 9 * unit, 9 * unit);
        QPainterPath star;
        // Ten points 36 degrees apart alternate between the outer radius 5.5 and the inner 2.3.
        // The first angle is minus 90 degrees, which points up because y grows downwards.
        for (int i = 0; i < 10; ++i) {
            const qreal r = (i % 2 == 0 ? 5.5 : 2.3) * unit;
            const qreal a = -M_PI / 2 + i * M_PI / 5;
            const QPointF p(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
            if (i == 0)
                star.moveTo(p);
            else
                star.lineTo(p);
        }
        star.closeSubpath();
        painter.setPen(QPen(color, 1.2 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(star);
        break;
    }
    }
    painter.restore();
}

void WisdomToolGlyph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppTheme& theme = ThemeContext::of(this);
    const QColor color = m_color.value_or(palette().color(QPalette::WindowText));
    // An unframed glyph fills the widget from its corner; on a tile the same square is moved to
    // the middle below.
    QRectF glyph(0, 0, m_size, m_size);
    if (m_framed) {
        QLinearGradient fill(rect().topLeft(), rect().bottomRight());
        QColor from = color, to = color;
        from.setAlphaF(0.16);
        to.setAlphaF(0.06);
        fill.setColorAt(0, from);
        fill.setColorAt(1, to);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), wisdom_stand_ins_style::frameRadius, wisdom_stand_ins_style::frameRadius);
        glyph.moveCenter(QRectF(rect()).center());
    }
    Q_UNUSED(theme);
    paintMotif(painter, glyph, m_kind, color);
}

WisdomWatermark::WisdomWatermark(WisdomWatermarkKind kind, QWidget* child, QWidget* parent)
    : QWidget(parent), m_kind(kind)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A null child is allowed and leaves just the motif.
    if (child)
        layout->addWidget(child);
    onThemeChanged(this, [this] { update(); });
}

void WisdomWatermark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor color = ThemeContext::of(this).scheme.primary;
    color.setAlphaF(wisdom_stand_ins_style::watermarkOpacity);
    // At 400 by 100 this gives the smaller of 120 and 180, so the motif is taller than the widget
    // and is clipped above and below.
    qreal side = qMin<qreal>(height() * 1.2, width() * 0.45);
    qreal centreY = height() / 2.0;
    if (m_kind == WisdomWatermarkKind::iching) {
        // The trigram's bars are solid lines: they stay below the guide text, beside the button,
        // where they fill the middle half of the motif's square.
        const QWidget* guide = findChild<QWidget*>(QStringLiteral("toolbox.wisdom.guide"));
        // The guide is found by its object name. Without it the band is the full height; with it,
        // the band starts 4 pixels under the guide.
        const qreal top = guide ? guide->mapTo(this, QPoint(0, guide->height())).y() + 4.0 : 0.0;
        const qreal band = qMax<qreal>(0, height() - top);
        // The bars take half of the square's height, so the side may be nearly twice the band: a
        // band of 50 allows a side of 90, whose bars are spaced over 45.
        side = qMin(side, band * 2.0 * 0.9);
        centreY = top + band / 2.0;
    }
    QRectF motif(0, 0, side, side);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The centre lies 0.45 of the side from the trailing edge, so a motif of 120 runs 6 pixels
    // past it.
    motif.moveCenter(QPointF(rtl ? side * 0.45 : width() - side * 0.45, centreY));
    WisdomToolGlyph::paintMotif(painter, motif, m_kind, color);
}

} // namespace velk
