/*
 * Paints a fixed 40 by 40 tile with a rounded, fading tint and a 24-pixel icon centred on it,
 * which leaves 8 pixels on each side. Tint and icon both come from the one stored colour, so
 * setColor recolours the whole tile by storing the new value and scheduling a repaint.
 */
#include "features/toolbox/presentation/shared/mode_glyph.h"

#include <QLinearGradient>
#include <QPainter>

namespace velk {

namespace mode_glyph_style {
constexpr int iconSize = 24;
constexpr int tileSize = 40;
constexpr qreal tileRadius = 8;
constexpr qreal startOpacity = 0.16;
constexpr qreal endOpacity = 0.06;
} // namespace mode_glyph_style

ModeGlyph::ModeGlyph(AppIcon icon, const QColor& color, QWidget* parent)
    : QWidget(parent), m_icon(icon), m_color(color)
{
    setFixedSize(mode_glyph_style::tileSize, mode_glyph_style::tileSize);
    // Presses go to the widget underneath, so a glyph on a clickable parent does not swallow them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ModeGlyph::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void ModeGlyph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    // The gradient runs from the start corner, so it mirrors right to left.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QLinearGradient fill(rtl ? area.topRight() : area.topLeft(),
                         rtl ? area.bottomLeft() : area.bottomRight());
    QColor from = m_color, to = m_color;
    // The alpha is replaced, not multiplied: a translucent m_color still fades from 0.16 to 0.06.
    from.setAlphaF(mode_glyph_style::startOpacity);
    to.setAlphaF(mode_glyph_style::endOpacity);
    fill.setColorAt(0, from);
    fill.setColorAt(1, to);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(area, mode_glyph_style::tileRadius, mode_glyph_style::tileRadius);
    QRectF glyph(0, 0, mode_glyph_style::iconSize, mode_glyph_style::iconSize);
    glyph.moveCenter(area.center());
    AppIcons::paint(painter, glyph, m_icon, m_color);
}

} // namespace velk
