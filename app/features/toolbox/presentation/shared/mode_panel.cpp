/*
 * Stacks a header row over an optional body and paints the outlined surface behind them. Theme
 * colours arrive by two routes: restyle pushes the primary colour into the glyph, at construction
 * and on a theme change, while paintEvent reads the scheme afresh at each paint.
 */
#include "features/toolbox/presentation/shared/mode_panel.h"

#include "core/design/outlined_box.h"
#include "core/design/theme_context.h"
#include "core/widgets/app_heading.h"
#include "features/toolbox/presentation/shared/mode_glyph.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace velk {

namespace mode_panel_style {
constexpr int padding = 16;
constexpr int headerGap = 12;
constexpr int bodyGap = 12;
constexpr qreal radius = 14;
} // namespace mode_panel_style

ModePanel::ModePanel(AppIcon icon, const QString& title, QWidget* body, QList<QWidget*> trailing,
                     QWidget* parent)
    : QWidget(parent), m_body(body)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(mode_panel_style::padding, mode_panel_style::padding,
                               mode_panel_style::padding, mode_panel_style::padding);
    column->setSpacing(mode_panel_style::bodyGap);
    auto* header = new QHBoxLayout;
    header->setSpacing(mode_panel_style::headerGap);
    // The glyph starts with an invalid colour and gets its real one from restyle() at the end of
    // the constructor.
    m_glyph = new ModeGlyph(icon, QColor(), this);
    m_heading = new AppHeading(title, 2, 0, this);
    header->addWidget(m_glyph);
    // The stretch gives the heading the spare width, which pushes the trailing controls to the end
    // edge.
    header->addWidget(m_heading, 1, Qt::AlignVCenter);
    for (QWidget* control : trailing)
        header->addWidget(control);
    column->addLayout(header);
    // A null body leaves a panel with just its header.
    if (body)
        column->addWidget(body);
    onThemeChanged(this, [this] { restyle(); });
    restyle();
}

void ModePanel::setTitle(const QString& title)
{
    m_heading->setText(title);
}

void ModePanel::restyle()
{
    m_glyph->setColor(ThemeContext::of(this).scheme.primary);
    update();
}

void ModePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const ColorScheme& scheme = ThemeContext::of(this).scheme;
    paintOutlinedBox(painter, scheme, rect(), mode_panel_style::radius, scheme.surface);
}

} // namespace velk
