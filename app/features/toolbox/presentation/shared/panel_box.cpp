#include "features/toolbox/presentation/shared/panel_box.h"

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
    painter.setRenderHint(QPainter::Antialiasing);
    const AppTheme& theme = ThemeContext::of(this);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_kind == Kind::filled) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.scheme.secondaryContainer);
    } else if (m_kind == Kind::surface) {
        const ColorScheme& s = theme.scheme;
        painter.setPen(Qt::NoPen);
        painter.setBrush(s.surfaceContainerLow.isValid() ? s.surfaceContainerLow : s.surface);
    } else {
        painter.setPen(QPen(theme.scheme.outlineVariant, 1));
        painter.setBrush(Qt::NoBrush);
    }
    painter.drawRoundedRect(area, m_radius, m_radius);
}

} // namespace velk
