/*
 * Builds a small outlined card that asks whether to open one tool and offers Cancel and Open. The
 * constructor lays out the icon, prompt and buttons but sets no text; all wording comes from
 * retranslate(), which is bound to language changes. Either button passes the chat and message
 * given at construction to the workspace state, which does the actual work. The card neither hides
 * nor removes itself on a click.
 */
#include "features/assistant/presentation/tool_recommendation_card.h"

#include "core/design/app_button_styles.h"
#include "core/design/outlined_box.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/localization/qt_translations.h"
#include "core/widgets/accessibility_roles.h"
#include "features/assistant/application/assistant_workspace_state.h"
#include "features/toolbox/presentation/shared/dashboard_tool_labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace velk {

namespace tool_recommendation_card_style {
constexpr qreal kRadius = 12;
constexpr int kPadding = 16;
constexpr int kGap = 12;
constexpr int kIconSize = 24;
constexpr int kButtonGap = 8;
} // namespace tool_recommendation_card_style

ToolRecommendationCard::ToolRecommendationCard(AssistantWorkspaceState* state, ChatPointer chat,
                                               MessagePointer message, DashboardTool tool, QWidget* parent)
    : QWidget(parent), m_state(state), m_chat(std::move(chat)), m_message(std::move(message)), m_tool(tool)
{
    using namespace tool_recommendation_card_style;
    setObjectName(QStringLiteral("toolRecommendationCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kGap);

    auto* row = new QHBoxLayout;
    row->setSpacing(kGap);
    row->addWidget(DashboardToolLabels::buildIcon(tool, std::nullopt, kIconSize, this));
    // Plain text keeps Qt from reading anything in the translated prompt or tool name as markup.
    m_prompt = new QLabel(this);
    m_prompt->setTextFormat(Qt::PlainText);
    m_prompt->setWordWrap(true);
    row->addWidget(m_prompt, 1);
    column->addLayout(row);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(kButtonGap);
    buttons->addStretch(1);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("toolRecommendationCard.cancel"));
    AppButtonStyles::setKind(m_cancel, ButtonKind::text);
    m_open = new QPushButton(this);
    m_open->setObjectName(QStringLiteral("toolRecommendationCard.open"));
    AppButtonStyles::setKind(m_open, ButtonKind::filled);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_open);
    column->addLayout(buttons);

    // m_state is a QPointer, which turns null when the workspace state is destroyed, so a click on
    // a card that outlives it does nothing.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_state)
            m_state->dismissRecommendation(m_chat, m_message);
    });
    connect(m_open, &QPushButton::clicked, this, [this] {
        if (m_state)
            m_state->openRecommendation(m_chat, m_message, m_tool);
    });
    bindRetranslate(this, [this] { retranslate(); });
    onThemeChanged(this, [this] { update(); });
    // Comes after bindRetranslate() because the prompt has no text until retranslate() has run.
    announce(m_prompt);
}

// Tool name and sentence are taken from the same localization object, so the prompt cannot mix two
// languages' lookups.
void ToolRecommendationCard::retranslate()
{
    const AppLocalizations texts = l10n();
    m_prompt->setText(texts.aiToolOpenPrompt(DashboardToolLabels::label(m_tool, texts)));
    m_cancel->setText(toolkitTexts::cancel());
    m_open->setText(texts.aiToolOpen());
}

// The colour scheme is read afresh on each paint, which is why the theme handler in the
// constructor needs only update().
void ToolRecommendationCard::paintEvent(QPaintEvent*)
{
    using namespace tool_recommendation_card_style;
    QPainter painter(this);
    paintOutlinedBox(painter, ThemeContext::of(this).scheme, rect(), kRadius);
}

} // namespace velk
