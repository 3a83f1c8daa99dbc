/*
 * Paints a checkable chip by hand from the current colour scheme: fill or outline first, then a
 * hover or press layer, the focus ring and the label on top. The width hint comes from the label
 * and font, so a change of either asks the layout for a new size.
 */
#include "core/widgets/filter_chip.h"

#include "core/design/theme_context.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/safe_text.h"

#include <QPainter>

namespace velk {

FilterChip::FilterChip(const QString& label, QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setLabel(label);
    onThemeChanged(this, [this] {
        setFont(ThemeContext::of(this).text.labelLarge.font(font()));
        updateGeometry();
        update();
    });
}

void FilterChip::setLabel(const QString& label)
{
    m_label = label;
    setAccessibleName(label);
    updateGeometry();
    update();
}

QSize FilterChip::sizeHint() const
{
    // A 50 px label gives 50 + 32 + 2 = 84, leaving 52 px between the paddings when painted.
    return {QFontMetrics(font()).horizontalAdvance(m_label) + 2 * kPadding + 2, kHeight};
}

void FilterChip::paintEvent(QPaintEvent*)
{
    const ColorScheme& s = ThemeContext::of(this).scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, the 1 px outline covers whole pixels and stays inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = isChecked() ? s.secondaryContainer : QColor(Qt::transparent);
    QColor ink = isChecked() ? s.onSecondaryContainer : s.onSurfaceVariant;
    painter.setPen(isChecked() ? Qt::NoPen : QPen(s.outline, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, kRadius, kRadius);
    if (underMouse() || isDown()) {
        QColor layer = ink;
        // Pressed wins over hovered when both hold.
        layer.setAlphaF(isDown() ? 0.12 : 0.08);
        painter.setPen(Qt::NoPen);
        painter.setBrush(layer);
        painter.drawRoundedRect(box, kRadius, kRadius);
    }
    paintFocusRing(painter, this, QRectF(rect()), kRadius);
    // Fading after the layer took its copy of the ink leaves the label alone to fade.
    if (!isEnabled())
        ink.setAlphaF(0.38);
    painter.setPen(ink);
    painter.setFont(font());
    drawPlainLine(painter, rect().adjusted(kPadding, 0, -kPadding, 0), Qt::AlignCenter,
                  fontMetrics().elidedText(m_label, Qt::ElideRight, width() - 2 * kPadding),
                  layoutDirection());
}

} // namespace velk
