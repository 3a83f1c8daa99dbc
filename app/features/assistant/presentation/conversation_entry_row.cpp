/*
 * Stacks one entry of the conversation in a column: a time button on top, then the entry's own
 * view. The button exists from the start but stays hidden until showTime() gets a time. The height
 * and the two questions about the text are worked out from the layout and the content at each
 * call, so a caller asks again after either has changed.
 */
#include "features/assistant/presentation/conversation_entry_row.h"

#include "core/design/app_button_styles.h"
#include "core/design/app_icons.h"
#include "core/design/theme_context.h"
#include "core/localization/app_date_time_format.h"
#include "core/localization/localization.h"
#include "core/widgets/safe_text.h"
#include "features/ai/presentation/assistant_markdown.h"
#include "features/assistant/presentation/assistant_message.h"
#include "features/assistant/presentation/assistant_response_body.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velk {

namespace conversation_entry_row_style {
constexpr int kTimeIcon = 16;
} // namespace conversation_entry_row_style

ConversationEntryRow::ConversationEntryRow(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_time = new QPushButton(this);
    m_time->setObjectName(QStringLiteral("entryTime"));
    AppButtonStyles::setKind(m_time, ButtonKind::text);
    m_time->setIconSize(
        QSize(conversation_entry_row_style::kTimeIcon, conversation_entry_row_style::kTimeIcon));
    m_time->hide();
    column->addWidget(m_time, 0, Qt::AlignHCenter);
}

void ConversationEntryRow::setContent(QWidget* widget)
{
    m_content = widget;
    static_cast<QVBoxLayout*>(layout())->addWidget(widget);
}

void ConversationEntryRow::showTime(const std::optional<QDateTime>& time, bool expanded)
{
    m_time->setVisible(time.has_value());
    if (!time)
        return;
    m_time->setText(escapeMnemonic(AppDateTimeFormat::of(l10n()).timestamp(*time, expanded)));
    m_time->setToolTip(plainToolTip(l10n().chatToggleTimestamp()));
    m_time->setIcon(AppIcons::icon(AppIcon::timeOfDay, ThemeContext::of(this).scheme.primary));
}

int ConversationEntryRow::heightAt(int width) const
{
    // Wrapped text needs a height that depends on the width, and the minimum hint is the floor: a
    // height of 30 for the width with a minimum of 40 gives 40.
    return hasHeightForWidth() ? std::max(heightForWidth(width), minimumSizeHint().height())
                               : sizeHint().height();
}

AssistantMarkdown* ConversationEntryRow::markdown() const
{
    auto* message = qobject_cast<AssistantMessage*>(m_content);
    // The cast gives null for content of another kind and for a row without content yet, so both
    // count as having no Markdown.
    return message && message->body() ? message->body()->markdown() : nullptr;
}

bool ConversationEntryRow::written() const
{
    const AssistantMarkdown* text = markdown();
    return !text || text->complete();
}

bool ConversationEntryRow::settled() const
{
    const AssistantMarkdown* text = markdown();
    // isVisible() is also false while a parent is hidden, so a complete text in a hidden view is
    // not settled yet.
    return !text || (text->complete() && text->isVisible() && text->width() > 0);
}

} // namespace velk
