/*
 * Shows a placeholder of two wrapped lines: the guide text of a tool and a fixed status text below
 * it. The constructor creates both labels before it binds retranslate and restyle, because those
 * write to the labels without checking them. Without a tool the guide is hidden and its text is
 * left unset.
 */
#include "features/toolbox/presentation/stand_ins/pending_tool_view.h"

#include "core/design/app_typography.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "features/toolbox/presentation/shared/dashboard_tool_labels.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velk {

namespace pending_tool_view_style {
constexpr int gap = 4;
} // namespace pending_tool_view_style

PendingToolView::PendingToolView(std::optional<DashboardTool> tool, QWidget* parent)
    : QWidget(parent), m_tool(tool)
{
    setObjectName(QStringLiteral("toolbox.pending"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(pending_tool_view_style::gap);
    m_guide = new QLabel(this);
    m_guide->setTextFormat(Qt::PlainText);
    m_guide->setWordWrap(true);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("toolbox.pending.status"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    column->addWidget(m_guide);
    column->addWidget(m_status);
    m_guide->setVisible(tool.has_value());
    bindRetranslate(this, [this] { retranslate(); });
    onThemeChanged(this, [this] { restyle(); });
}

void PendingToolView::retranslate()
{
    const AppLocalizations l = l10n();
    // The tool is optional, so it is tested before it is dereferenced.
    if (m_tool)
        m_guide->setText(DashboardToolLabels::guide(*m_tool, l));
    m_status->setText(l.aiToolUnavailable());
}

void PendingToolView::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    m_guide->setFont(theme.text.bodyMedium.font());
    const TextStyle supporting = AppTypography::supportingText(theme);
    m_status->setFont(supporting.font());
    // Only the status line gets a colour of its own; the guide keeps the text colour of its
    // palette.
    QPalette palette = m_status->palette();
    palette.setColor(QPalette::WindowText, supporting.color);
    m_status->setPalette(palette);
}

} // namespace velk
