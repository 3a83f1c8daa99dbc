#include "features/assistant/presentation/conversation_entries.h"

#include "core/design/app_button_styles.h"
#include "core/design/app_icons.h"
#include "core/design/theme_context.h"
#include "core/localization/app_date_time_format.h"
#include "core/localization/localization.h"
#include "core/localization/qt_translations.h"
#include "core/widgets/safe_text.h"
#include "features/ai/presentation/model_usage_format.h"
#include "features/ai/presentation/model_usage_views.h"
#include "features/toolbox/presentation/shared/dashboard_tool_labels.h"
#include "features/assistant/application/assistant_workspace_state.h"
#include "features/assistant/presentation/assistant_message.h"
#include "features/assistant/presentation/assistant_progress.h"
#include "features/assistant/presentation/assistant_response_body.h"
#include "features/assistant/presentation/attachment_preview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velk {

namespace conversation_entries_style {
constexpr int kTimeIcon = 16;
constexpr int kCardPadding = 12;
constexpr int kCardRadius = 12;
constexpr int kCardIcon = 24;
constexpr int kCardTopGap = 12;
constexpr int kUsageIcon = 16;
} // namespace conversation_entries_style

namespace {

// An entry's row: the time button (shown when the entry is not close to the one before) over
// the entry's view.
class EntryRow : public QWidget {
public:
    explicit EntryRow(QWidget* parent) : QWidget(parent)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        time = new QPushButton(this);
        time->setObjectName(QStringLiteral("entryTime"));
        AppButtonStyles::setKind(time, ButtonKind::text);
        time->setIconSize(QSize(conversation_entries_style::kTimeIcon, conversation_entries_style::kTimeIcon));
        time->hide();
        column->addWidget(time, 0, Qt::AlignHCenter);
    }
    void setContent(QWidget* widget)
    {
        content = widget;
        static_cast<QVBoxLayout*>(layout())->addWidget(widget);
    }
    QPushButton* time = nullptr;
    QWidget* content = nullptr;
};

// A proposal of the model to run a tool: the tool, "Review tool and inputs", and a close button.
class ProposalCard : public QWidget {
public:
    explicit ProposalCard(QWidget* parent) : QWidget(parent) { setCursor(Qt::PointingHandCursor); }
    std::function<void()> onTap;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap)
            onTap();
    }
    void paintEvent(QPaintEvent*) override
    {
        using namespace conversation_entries_style;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, kCardTopGap + 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
        painter.setPen(QPen(ThemeContext::of(this).scheme.outlineVariant, 1));
        painter.drawPath(shape);
    }
};

std::optional<QDateTime> timeOf(const MessagePointer& message)
{
    if (!message)
        return std::nullopt;
    return message->time.toDateTime();
}

} // namespace

bool hasUsage(const AssistantReply& reply) { return !reply.usage.model.isEmpty(); }

QPushButton* replyUsageButton(const ModelUsageRecord& record, std::function<void()> onPressed, QWidget* parent)
{
    const AppTheme& theme = ThemeContext::instance().theme();
    const QString label = record.total ? formatTokenTotal(ModelUsageLocales::current().ui, *record.total)
                                       : usageSummary(record);
    auto* button = new QPushButton(escapeMnemonic(label), parent);
    button->setObjectName(QStringLiteral("replyUsage"));
    AppButtonStyles::setKind(button, ButtonKind::text);
    button->setIcon(AppIcons::icon(AppIcon::chatAnalysis, theme.scheme.primary));
    button->setIconSize(QSize(conversation_entries_style::kUsageIcon, conversation_entries_style::kUsageIcon));
    button->setToolTip(plainToolTip(l10n().modelUsageDetails()));
    button->setMinimumHeight(48);
    QObject::connect(button, &QPushButton::clicked, button, [onPressed = std::move(onPressed)] {
        if (onPressed)
            onPressed();
    });
    return button;
}

ConversationEntries::ConversationEntries(AssistantWorkspaceState* state, ConversationEntryServices services,
                                         QWidget* parent)
    : QScrollArea(parent), m_state(state), m_services(std::move(services))
{
    setObjectName(QStringLiteral("conversationEntries"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    m_content = new QWidget(this);
    m_content->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(m_content);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The stretch above pushes a short column to the bottom.
    outer->addStretch(1);
    auto* column = new QWidget(m_content);
    m_column = new QVBoxLayout(column);
    m_column->setContentsMargins(kMinInset, 0, kMinInset, 0);
    m_column->setSpacing(0);
    outer->addWidget(column);
    setWidget(m_content);
    m_rows = std::make_unique<KeyedWidgets<const void*>>(m_column);

    // Keep the distance from the bottom while the content grows or shrinks.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        m_placing = true;
        verticalScrollBar()->setValue(std::max(0, maximum - m_distance));
        m_placing = false;
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_placing)
            m_distance = verticalScrollBar()->maximum() - value;
    });
    connect(state, &AssistantWorkspaceState::changed, this, [this] { refresh(); });
    bindRetranslate(this, [this] { refresh(); });
    refresh();
}

int ConversationEntries::distanceFromBottom() const
{
    return verticalScrollBar()->maximum() - verticalScrollBar()->value();
}

void ConversationEntries::setBottomInset(int inset)
{
    if (inset == m_bottomInset)
        return;
    m_bottomInset = inset;
    placeColumn();
}

void ConversationEntries::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    placeColumn();
}

void ConversationEntries::placeColumn()
{
    const int inset = std::max((viewport()->width() - kMaxColumn) / 2, int(kMinInset));
    m_column->setContentsMargins(inset, 0, inset, m_bottomInset);
}

QWidget* ConversationEntries::rowOf(const MessagePointer& message) const { return m_rows->widget(message.get()); }

AssistantMessage* ConversationEntries::messageOf(const MessagePointer& message) const
{
    auto* row = static_cast<EntryRow*>(rowOf(message));
    return row ? qobject_cast<AssistantMessage*>(row->content) : nullptr;
}

QPushButton* ConversationEntries::timeButtonOf(const MessagePointer& message) const
{
    auto* row = static_cast<EntryRow*>(rowOf(message));
    return row && !row->time->isHidden() ? row->time : nullptr;
}

AssistantMessage* ConversationEntries::liveReply() const { return m_live.data(); }

void ConversationEntries::refresh()
{
    if (!m_state)
        return;
    const ChatPointer chat = m_state->currentChat();
    // A chat switch: remember where the old chat was, return to where the new one was.
    if (m_shownChat.lock() != chat) {
        if (const ChatPointer old = m_shownChat.lock())
            m_distances.insert(old.get(), m_distance);
        m_distance = m_distances.value(chat.get(), 0);
        m_shownChat = chat;
    }
    PendingReply* pending = chat == m_state->sendingChat() ? m_state->pendingReply() : nullptr;
    QList<MessagePointer> shown = chat->messages;
    if (pending)
        shown.append(pending->message());
    QList<const void*> keys;
    m_messages.clear();
    for (const MessagePointer& message : std::as_const(shown)) {
        keys.append(message.get());
        m_messages.insert(message.get(), message);
    }
    if (pending)
        keys.append(pending);
    m_rows->sync(keys, [this](const void* key) { return makeRow(key); });

    // The time buttons follow the entry before each, which a removed entry changes.
    const AppDateTimeFormat format = AppDateTimeFormat::of(l10n());
    const AppTheme& theme = ThemeContext::of(this);
    std::optional<QDateTime> previous;
    for (const MessagePointer& message : std::as_const(shown)) {
        auto* row = static_cast<EntryRow*>(m_rows->widget(message.get()));
        const std::optional<QDateTime> time = timeOf(message);
        if (row && time) {
            const bool showsTime = AppDateTimeFormat::showsMessageTime(*time, previous);
            row->time->setVisible(showsTime);
            if (showsTime) {
                const bool expanded = m_state->expandedTimestamps().count(message) > 0;
                row->time->setText(escapeMnemonic(format.timestamp(*time, expanded)));
                row->time->setToolTip(plainToolTip(l10n().chatToggleTimestamp()));
                row->time->setIcon(AppIcons::icon(AppIcon::timeOfDay, theme.scheme.primary));
            }
        }
        previous = time;
    }
    followPendingReply();
}

QWidget* ConversationEntries::makeRow(const void* key)
{
    auto* row = new EntryRow(m_column->parentWidget());
    if (m_messages.contains(key)) {
        const MessagePointer message = m_messages.value(key);
        connect(row->time, &QPushButton::clicked, this, [this, weak = std::weak_ptr<const Message>(message)] {
            if (const MessagePointer entry = weak.lock(); entry && m_state)
                m_state->toggleTimestamp(entry);
        });
        row->setContent(messageContent(m_state->currentChat(), message, row));
        return row;
    }
    // The live reply.
    AssistantMessage::Parts parts;
    parts.progress = new AssistantProgress(AssistantProgress::Values{{}, true, false, false});
    auto* live = new AssistantMessage(std::move(parts), m_services.clipboard, row);
    live->setObjectName(QStringLiteral("liveReply"));
    row->setContent(live);
    m_live = live;
    updateLiveReply();
    return row;
}

void ConversationEntries::followPendingReply()
{
    PendingReply* pending = m_state && m_state->currentChat() == m_state->sendingChat() ? m_state->pendingReply()
                                                                                        : nullptr;
    if (pending == m_followed.data())
        return;
    if (m_followed)
        disconnect(m_followed, nullptr, this, nullptr);
    m_followed = pending;
    if (pending)
        connect(pending, &PendingReply::changed, this, [this] { updateLiveReply(); });
    updateLiveReply();
}

void ConversationEntries::updateLiveReply()
{
    if (!m_live || !m_followed)
        return;
    m_live->setText(m_followed->content());
    AssistantProgress::Values values;
    values.reasoning = m_followed->reasoning();
    values.active = true;
    values.writing = !m_followed->content().isEmpty();
    values.generatingImage = m_followed->generatingImage();
    m_live->progress()->setValues(values);
}

QWidget* ConversationEntries::messageContent(const ChatPointer& chat, const MessagePointer& message, QWidget* parent)
{
    if (message->recommendedTool) {
        QWidget* card = m_services.recommendationCard
                            ? m_services.recommendationCard(chat, message, *message->recommendedTool)
                            : nullptr;
        if (!card)
            card = new QWidget;
        card->setParent(parent);
        return card;
    }
    if (message->proposal)
        return proposalCard(chat, message, parent);

    AssistantMessage::Parts parts;
    parts.text = message->text;
    parts.isUser = !message->reply.has_value();
    for (const AssistantAttachment& attachment : message->attachments)
        parts.attachments.append(new AttachmentPreview(attachment));
    if (message->reply) {
        const AssistantReply& reply = *message->reply;
        if (!reply.reasoning.trimmed().isEmpty())
            parts.progress = new AssistantProgress(AssistantProgress::Values{reply.reasoning, false, false, false});
        parts.body = new AssistantResponseBody(reply, message->endpoint.value_or(QUrl()), m_services.artifacts);
        if (!reply.sources.isEmpty()) {
            QPointer<ConversationEntries> self(this);
            parts.onShowSources = [self, sources = reply.sources] {
                if (self && self->m_services.showSources)
                    self->m_services.showSources(self, sources);
            };
        }
        if (hasUsage(reply)) {
            QPointer<ConversationEntries> self(this);
            parts.usage = replyUsageButton(reply.usage, [self, record = reply.usage] {
                if (self && self->m_services.showUsage)
                    self->m_services.showUsage(self, record);
            });
        }
    }
    parts.copyable = true;
    return new AssistantMessage(std::move(parts), m_services.clipboard, parent);
}

QWidget* ConversationEntries::proposalCard(const ChatPointer& chat, const MessagePointer& message, QWidget* parent)
{
    using namespace conversation_entries_style;
    const AppTheme& theme = ThemeContext::of(this);
    const ToolProposal& proposal = *message->proposal;
    auto* wrapper = new QWidget(parent);
    auto* column = new QVBoxLayout(wrapper);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* card = new ProposalCard(wrapper);
    card->setObjectName(QStringLiteral("proposalCard"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(kCardPadding, kCardPadding + kCardTopGap, kCardPadding / 2, kCardPadding);
    row->setSpacing(kCardPadding);
    auto* icon = new IconView(DashboardToolLabels::glyph(proposal.tool()).value_or(AppIcon::moreTools), kCardIcon, card);
    icon->setColor(theme.scheme.primary);
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    auto* title = new QLabel(card);
    title->setTextFormat(Qt::PlainText);
    title->setText(proposal.checklistDelay() ? l10n().checklistReminder()
                   : m_services.toolLabel    ? m_services.toolLabel(proposal.tool())
                                             : QString());
    title->setFont(theme.text.titleSmall.font());
    texts->addWidget(title);
    auto* subtitle = new QLabel(l10n().aiToolPreview(), card);
    subtitle->setFont(theme.text.bodySmall.font());
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    auto* close = new QToolButton(card);
    close->setAutoRaise(true);
    close->setToolTip(plainToolTip(toolkitTexts::cancel()));
    close->setAccessibleName(toolkitTexts::cancel());
    close->setIcon(AppIcons::icon(AppIcon::close, theme.scheme.onSurfaceVariant));
    row->addWidget(close);
    std::weak_ptr<Chat> weakChat = chat;
    std::weak_ptr<const Message> weakMessage = message;
    connect(close, &QToolButton::clicked, this, [this, weakChat, weakMessage] {
        if (m_state)
            m_state->removeMessage(weakChat.lock(), weakMessage.lock());
    });
    card->onTap = [this, weakMessage] {
        const MessagePointer entry = weakMessage.lock();
        if (m_state && entry && entry->proposal)
            m_state->reviewTool(entry, *entry->proposal);
    };
    column->addWidget(card);
    if (message->reply && hasUsage(*message->reply)) {
        QPointer<ConversationEntries> self(this);
        column->addWidget(replyUsageButton(message->reply->usage, [self, record = message->reply->usage] {
            if (self && self->m_services.showUsage)
                self->m_services.showUsage(self, record);
        }, wrapper), 0, Qt::AlignLeading);
    }
    return wrapper;
}

} // namespace velk
