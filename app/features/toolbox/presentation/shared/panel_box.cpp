/*
 * Paints a rounded box in one of three kinds and offers a column layout for its content. The
 * colours are looked up in paintEvent and not stored, which is why a theme change needs no more
 * than update().
 */
#include "features/toolbox/presentation/shared/panel_box.h"

#include "core/design/outlined_box.h"
#include "core/design/theme_context.h"

#include <QPainter>
#include <QVBoxLayout>

namespace velk {

namespace panel_box_style {
constexpr int gap = 8;
} // namespace panel_box_style

PanelBox::PanelBox(Kind kind, qreal radius, int inset, QWidget* parent)
    : QFrame(parent), m_kind(kind), m_radius(radius)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(inset, inset, inset, inset);
    m_column->setSpacing(panel_box_style::gap);
    onThemeChanged(this, [this] { update(); });
}

void PanelBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const ColorScheme& s = ThemeContext::of(this).scheme;
    if (m_kind == Kind::outlined) {
        paintOutlinedBox(painter, s, rect(), m_radius);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (m_kind == Kind::filled)
        painter.setBrush(s.secondaryContainer);
    else
        painter.setBrush(s.surfaceContainerLow.isValid() ? s.surfaceContainerLow : s.surface);
    // Half a pixel off each side keeps the smoothed edge inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
}

} // namespace velk
