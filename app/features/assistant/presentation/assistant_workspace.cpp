#include "features/assistant/presentation/assistant_workspace.h"

#include "core/app_services/page_navigator.h"
#include "core/app_services/page_route.h"
#include "core/app_services/transient_message_bar.h"
#include "core/design/app_button_styles.h"
#include "core/design/app_icons.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/guarded_text_edit.h"
#include "core/widgets/safe_text.h"
#include "core/widgets/tool_feedback.h"
#include "features/ai/presentation/model_labels.h"
#include "features/ai/presentation/model_settings_page.h"
#include "features/ai/presentation/model_usage_page.h"
#include "features/assistant/presentation/assistant_drop_adapter.h"
#include "features/assistant/presentation/assistant_tool_preview.h"
#include "features/assistant/presentation/attachment_sources.h"
#include "features/assistant/presentation/composer_key_filter.h"
#include "features/assistant/presentation/tool_recommendation_card.h"
#include "features/assistant/presentation/workspace_divider.h"
#include "features/assistant/presentation/workspace_panes.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/presentation/shared/dashboard_tool_labels.h"
#include "features/web_directory/data/website_source_history.h"
#include "platform/widgets/qt_file_dialogs.h"
#include "tarvel/presentation/drop_target.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velk {

namespace assistant_workspace_style {
constexpr int kColumnMaxWidth = 720;
constexpr int kColumnPadding = 16;
constexpr int kEntryGap = 12;
constexpr int kComposerGap = 8;
constexpr int kFieldMinHeight = 72;
constexpr int kHeaderIcon = 24;
constexpr qreal kCardRadius = 12;
constexpr int kCardPadding = 12;
} // namespace assistant_workspace_style

namespace {

// The workspace's short messages as the toolbox words them, over the window's message bar.
class WorkspaceFeedback : public AssistantFeedbackSink {
public:
    explicit WorkspaceFeedback(QWidget* context) : m_context(context) {}

    void show(AssistantFeedback feedback) override
    {
        if (!m_context)
            return;
        const AppLocalizations texts = l10n();
        QString message;
        switch (feedback) {
        case AssistantFeedback::sourcesSaved:
            message = texts.directorySourcesSaved();
            break;
        case AssistantFeedback::saveFailed:
            message = texts.personalSaveFailed();
            break;
        case AssistantFeedback::usageSaveFailed:
            message = texts.modelUsageSaveFailed();
            break;
        case AssistantFeedback::toolUnavailable:
            message = texts.aiToolUnavailable();
            break;
        }
        toolFeedback(m_context, message);
    }
    void hideCurrent() override
    {
        if (TransientMessageBar* bar = m_context ? TransientMessageBar::of(m_context) : nullptr)
            bar->hide();
    }

private:
    QPointer<QWidget> m_context;
};

// The review page over the workspace's page; completes when it is closed.
QCoro::Task<> reviewInPage(QPointer<QWidget> context, QPointer<DashboardController> controller, ToolProposal proposal)
{
    PageNavigator* navigator = context ? PageNavigator::of(context) : nullptr;
    if (!navigator || !controller)
        co_return;
    auto closing = pushAndAwaitPop(navigator, QStringLiteral("/assistant/tool"),
                                   new AssistantToolPreview(std::move(proposal), controller.data()));
    co_await closing;
}

QCoro::Task<> receiveDropped(QPointer<AssistantWorkspaceState> state, tarvel::DropDetails details)
{
    if (!state)
        co_return;
    auto receiving = state->receiveDrop(assistantDropFrom(details));
    co_await receiving;
}

// Keeps the composer field and the draft model in step: typing and cursor moves go to the
// model, the workspace's own changes (a paste, a hand-over, clearing after a send) to the field.
class DraftFieldBinding : public QObject {
public:
    DraftFieldBinding(DraftModel* model, QPlainTextEdit* field) : QObject(field), m_model(model), m_field(field)
    {
        apply();
        connect(field, &QPlainTextEdit::textChanged, this, &DraftFieldBinding::takeField);
        connect(field, &QPlainTextEdit::cursorPositionChanged, this, &DraftFieldBinding::takeField);
        connect(field, &QPlainTextEdit::selectionChanged, this, &DraftFieldBinding::takeField);
        connect(model, &DraftModel::changed, this, &DraftFieldBinding::apply);
    }

private:
    void takeField()
    {
        if (m_applying || !m_model)
            return;
        const QTextCursor cursor = m_field->textCursor();
        m_applying = true;
        m_model->setText(m_field->toPlainText(), cursor.anchor(), cursor.position());
        m_applying = false;
    }
    void apply()
    {
        if (m_applying || !m_model)
            return;
        m_applying = true;
        if (m_field->toPlainText() != m_model->text())
            m_field->setPlainText(m_model->text());
        QTextCursor cursor = m_field->textCursor();
        cursor.setPosition(int(m_model->selectionStart()));
        cursor.setPosition(int(m_model->selectionEnd()), QTextCursor::KeepAnchor);
        m_field->setTextCursor(cursor);
        m_applying = false;
    }

    QPointer<DraftModel> m_model;
    QPlainTextEdit* m_field;
    bool m_applying = false;
};

QLabel* entryText(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Typed by the user, written by a model, or named by a file.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

QToolButton* headerButton(AppIcon icon, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIconSize(QSize(assistant_workspace_style::kHeaderIcon, assistant_workspace_style::kHeaderIcon));
    button->setProperty("velkIcon", int(icon));
    return button;
}

} // namespace

AssistantWorkspace::AssistantWorkspace(AssistantWorkspaceInputs inputs, AssistantWorkspacePlatform platform,
                                       QWidget* parent)
    : QWidget(parent), m_inputs(std::move(inputs)), m_platform(std::move(platform))
{
    using namespace assistant_workspace_style;
    setObjectName(QStringLiteral("assistantWorkspace"));
    m_state = new AssistantWorkspaceState(stateServices(), this);

    QPointer<AssistantWorkspace> self(this);
    m_historyPane = new HistoryPane(
        m_state, [self](ChatPointer chat) { if (self) self->m_state->switchChat(chat); },
        [self] { if (self) self->m_state->newChat(); }, this);
    m_analysisPane = new AnalysisPane(m_state, [self](QWidget* context) { if (self) self->openUsagePage(context); },
                                      false, this);
    m_historyDivider = new WorkspaceDivider(Qt::Horizontal, l10n().resizeChatHistory(), [self](double d) {
        if (self) self->resizeHistory(d);
    }, false, this);
    m_analysisDivider = new WorkspaceDivider(Qt::Horizontal, l10n().resizeChatAnalysis(), [self](double d) {
        if (self) self->resizeAnalysis(d);
    }, true, this);

    // ---- the conversation column
    m_conversation = new QWidget(this);
    m_conversation->setObjectName(QStringLiteral("conversation"));
    auto* column = new QVBoxLayout(m_conversation);
    column->setContentsMargins(kColumnPadding, 0, kColumnPadding, kColumnPadding);
    column->setSpacing(kComposerGap);

    m_narrowHeader = new QWidget(m_conversation);
    auto* header = new QHBoxLayout(m_narrowHeader);
    header->setContentsMargins(0, 0, 0, 0);
    m_historyButton = headerButton(AppIcon::history, m_narrowHeader);
    m_newChatButton = headerButton(AppIcon::add, m_narrowHeader);
    m_analysisButton = headerButton(AppIcon::modelUsage, m_narrowHeader);
    header->addWidget(m_historyButton);
    header->addWidget(m_newChatButton);
    header->addStretch(1);
    header->addWidget(m_analysisButton);
    column->addWidget(m_narrowHeader);
    connect(m_historyButton, &QToolButton::clicked, this, [this] {
        showHistorySheet(m_state, this);
    });
    connect(m_newChatButton, &QToolButton::clicked, this, [this] { m_state->newChat(); });
    connect(m_analysisButton, &QToolButton::clicked, this, [this] {
        QPointer<AssistantWorkspace> guard(this);
        showAnalysisSheet(m_state, this, [guard](QWidget* context) {
            if (guard)
                guard->openUsagePage(context);
        });
    });

    m_entriesScroll = new QScrollArea;
    m_entriesScroll->setFrameShape(QFrame::NoFrame);
    m_entriesScroll->setWidgetResizable(true);
    m_entriesScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* entries = new QWidget(m_entriesScroll);
    entries->setMaximumWidth(kColumnMaxWidth);
    m_entries = new QVBoxLayout(entries);
    m_entries->setContentsMargins(0, 0, 0, 0);
    m_entries->setSpacing(kEntryGap);
    // Entries sit at the bottom, the newest last.
    m_entries->addStretch(1);
    m_pending = entryText(QString(), entries);
    m_pending->setObjectName(QStringLiteral("assistantWorkspace.pending"));
    m_pending->hide();
    m_entries->addWidget(m_pending);
    m_entriesScroll->setWidget(entries);

    tarvel::DropTarget::Options drop;
    drop.acceptedKinds = {tarvel::DropItemKind::file, tarvel::DropItemKind::string};
    drop.operation = tarvel::DropOperation::copy;
    QPointer<AssistantWorkspaceState> state(m_state);
    drop.onDrop = [state](tarvel::DropDetails details) { return receiveDropped(state, std::move(details)); };
    drop.onDragEntered = [state](const tarvel::DragDetails&) {
        if (state)
            state->dropHover()->setValue(true);
    };
    drop.onDragExited = [state] {
        if (state)
            state->dropHover()->setValue(false);
    };
    drop.enabled = false;
    m_dropTarget = new tarvel::DropTarget(m_entriesScroll, std::move(drop), m_conversation);
    column->addWidget(m_dropTarget, 1);

    m_notice = entryText(QString(), m_conversation);
    m_notice->setObjectName(QStringLiteral("assistantWorkspace.notice"));
    m_notice->hide();
    column->addWidget(m_notice);
    m_noticeLink = new ModelSettingsLink(m_platform.modelSettingsPage, [state] {
        if (state) {
            auto loading = state->loadModels();
            Q_UNUSED(loading);
        }
    }, m_conversation);
    m_noticeLink->hide();
    column->addWidget(m_noticeLink, 0, Qt::AlignLeading);
    m_attachments = entryText(QString(), m_conversation);
    m_attachments->setObjectName(QStringLiteral("assistantWorkspace.attachments"));
    m_attachments->hide();
    column->addWidget(m_attachments);

    auto* composer = new QHBoxLayout;
    composer->setSpacing(kComposerGap);
    auto* field = new GuardedPlainTextEdit(m_conversation);
    field->setObjectName(QStringLiteral("assistantWorkspace.field"));
    field->setMinimumHeight(kFieldMinHeight);
    field->setMaximumHeight(kFieldMinHeight * 2);
    m_field = field;
    new ComposerKeyFilter(m_field, m_state);
    new DraftFieldBinding(m_state->draft(), m_field);
    m_attach = new QPushButton(m_conversation);
    m_attach->setObjectName(QStringLiteral("assistantWorkspace.attach"));
    AppButtonStyles::setKind(m_attach, ButtonKind::outlined);
    m_send = new QPushButton(m_conversation);
    m_send->setObjectName(QStringLiteral("assistantWorkspace.send"));
    AppButtonStyles::setKind(m_send, ButtonKind::filled);
    composer->addWidget(m_field, 1);
    composer->addWidget(m_attach, 0, Qt::AlignBottom);
    composer->addWidget(m_send, 0, Qt::AlignBottom);
    column->addLayout(composer);

    connect(m_attach, &QPushButton::clicked, this, [this] {
        auto picking = m_state->pickAttachments();
        Q_UNUSED(picking);
    });
    connect(m_send, &QPushButton::clicked, this, [this] {
        if (m_state->currentChat() == m_state->sendingChat()) {
            m_state->cancelMessage();
            return;
        }
        auto sending = m_state->sendMessage();
        Q_UNUSED(sending);
    });
    connect(m_state, &AssistantWorkspaceState::changed, this, &AssistantWorkspace::refresh);
    connect(m_state, &AssistantWorkspaceState::composerFocusRequested, this, [this] { m_field->setFocus(); });
    connect(m_state, &AssistantWorkspaceState::composerFocusReleased, this, [this] { m_field->clearFocus(); });
    if (m_inputs.active)
        connect(m_inputs.active, &ObservableNotifier::changed, this, &AssistantWorkspace::updateDropEnabled);

    bindRetranslate(this, [this] {
        const AppLocalizations texts = l10n();
        m_historyButton->setToolTip(plainToolTip(texts.chatHistory()));
        m_historyButton->setAccessibleName(texts.chatHistory());
        m_newChatButton->setToolTip(plainToolTip(texts.newChat()));
        m_newChatButton->setAccessibleName(texts.newChat());
        m_analysisButton->setToolTip(plainToolTip(texts.chatAnalysis()));
        m_analysisButton->setAccessibleName(texts.chatAnalysis());
        m_field->setPlaceholderText(texts.chatInput());
        m_attach->setText(texts.chatPickFiles());
        refresh();
    });
    onThemeChanged(this, [this] {
        const AppTheme& theme = ThemeContext::of(this);
        for (QToolButton* button : {m_historyButton, m_newChatButton, m_analysisButton})
            button->setIcon(AppIcons::icon(AppIcon(button->property("velkIcon").toInt()), theme.scheme.onSurfaceVariant));
        QPalette palette = m_notice->palette();
        palette.setColor(QPalette::WindowText, theme.scheme.error);
        m_notice->setPalette(palette);
    });
    refresh();
}

AssistantWorkspace::~AssistantWorkspace()
{
    // The state goes first: a request it cancels must find no view to update.
    delete m_state;
    m_state = nullptr;
}

AssistantWorkspaceServices AssistantWorkspace::stateServices()
{
    AssistantWorkspaceServices services;
    services.controller = m_inputs.controller;
    services.active = m_inputs.active;
    services.draftImport = m_inputs.draftImport;
    services.websiteInsert = m_inputs.websiteInsert;
    services.history = m_inputs.history;
    services.backends = m_platform.backends
                            ? m_platform.backends
                            : modelClientAssistantBackends(m_platform.models.http, m_platform.preferences);
    services.settings = m_platform.models.settings;
    services.clock = m_platform.models.clock;
    services.labels = [](DashboardTool tool) { return DashboardToolLabels::label(tool, l10n()); };
    services.feedback = std::make_shared<WorkspaceFeedback>(this);
    services.fileDialogs = m_platform.fileDialogs ? m_platform.fileDialogs : std::make_shared<QtFileDialogs>();
    QPointer<AssistantWorkspace> self(this);
    services.dialogContext = [self]() -> QWidget* { return self ? self->window() : nullptr; };
    services.openFile = localAttachmentFiles();
    services.clipboard = m_platform.clipboard;
    const QPointer<DashboardController> controller = m_inputs.controller;
    services.reviewProposal = [self, controller](ToolProposal proposal) {
        return reviewInPage(self.data(), controller, std::move(proposal));
    };
    services.openTool = [self, open = m_inputs.onOpenTool](DashboardTool tool) {
        if (!self || !open)
            return;
        auto opening = open(self, tool);
        Q_UNUSED(opening);
    };
    services.clipboardImageName = l10n().chatClipboardImage();
    return services;
}

QString AssistantWorkspace::noticeText(const ChatError& error, const AppLocalizations& texts)
{
    switch (error.notice) {
    case ChatNotice::modelLoadFailed:
        return texts.chatModelLoadFailed();
    case ChatNotice::modelRequired:
        return texts.chatModelRequired();
    case ChatNotice::attachmentModelRequired:
        return texts.chatAttachmentModelRequired();
    case ChatNotice::imagePromptRequired:
        return texts.chatImagePromptRequired();
    case ChatNotice::webSearchUnavailable:
        return texts.chatWebSearchUnavailable();
    case ChatNotice::modelEmpty:
        return texts.chatModelEmpty();
    case ChatNotice::toolInvalid:
        return texts.aiToolInvalid();
    case ChatNotice::webSearchNoSources:
        return texts.chatWebSearchNoSources();
    case ChatNotice::modelFailure:
        return error.failure ? ModelFailureLabel::label(*error.failure, texts) : texts.chatModelSendFailed();
    case ChatNotice::sendFailed:
        return texts.chatModelSendFailed();
    case ChatNotice::attachmentLimit:
        return texts.chatAttachmentLimit();
    case ChatNotice::attachmentFailed:
        return texts.chatAttachmentFailed();
    }
    return texts.chatModelSendFailed();
}

QList<QWidget*> AssistantWorkspace::entryWidgets() const
{
    QList<QWidget*> widgets;
    for (const MessagePointer& message : m_shownEntries)
        widgets.append(m_entryWidgets.value(message.get()));
    return widgets;
}

QWidget* AssistantWorkspace::entryWidget(const MessagePointer& message)
{
    using namespace assistant_workspace_style;
    QWidget* parent = m_entries->parentWidget();
    const AppLocalizations texts = l10n();
    if (message->recommendedTool)
        return new ToolRecommendationCard(m_state, m_state->currentChat(), message, *message->recommendedTool, parent);
    if (message->proposal) {
        auto* card = new QWidget(parent);
        card->setObjectName(QStringLiteral("assistantWorkspace.proposal"));
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
        row->addWidget(entryText(DashboardToolLabels::label(message->proposal->tool(), texts), card), 1);
        auto* review = new QPushButton(texts.aiToolPreview(), card);
        review->setObjectName(QStringLiteral("assistantWorkspace.review"));
        AppButtonStyles::setKind(review, ButtonKind::tonal);
        row->addWidget(review);
        const std::weak_ptr<const Message> weak = message;
        connect(review, &QPushButton::clicked, this, [this, weak] {
            const MessagePointer entry = weak.lock();
            if (!entry || !entry->proposal)
                return;
            auto reviewing = m_state->reviewTool(entry, *entry->proposal);
            Q_UNUSED(reviewing);
        });
        return card;
    }
    QString text = message->text;
    for (const AssistantAttachment& attachment : message->attachments)
        text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + attachment.name;
    QLabel* label = entryText(text, parent);
    label->setAlignment(message->reply ? Qt::AlignLeading : Qt::AlignTrailing);
    return label;
}

void AssistantWorkspace::refresh()
{
    if (!m_state)
        return;
    refreshEntries();
    refreshComposer();
    updateDropEnabled();
    placePanes();
}

void AssistantWorkspace::refreshEntries()
{
    const ChatPointer chat = m_state->currentChat();
    const QList<MessagePointer> messages = chat->messages;
    // Widgets of entries no longer on screen go; the others keep their identity.
    for (auto it = m_entryWidgets.begin(); it != m_entryWidgets.end();) {
        const bool kept = std::any_of(messages.begin(), messages.end(),
                                      [&](const MessagePointer& m) { return m.get() == it.key(); });
        if (!kept) {
            it.value()->deleteLater();
            it.value()->hide();
            it = m_entryWidgets.erase(it);
        } else {
            ++it;
        }
    }
    for (int i = 0; i < messages.size(); ++i) {
        QWidget*& widget = m_entryWidgets[messages[i].get()];
        if (!widget)
            widget = entryWidget(messages[i]);
        // After the stretch, before the pending reply.
        if (m_entries->indexOf(widget) != i + 1) {
            m_entries->removeWidget(widget);
            m_entries->insertWidget(i + 1, widget);
        }
    }
    m_shownEntries = messages;

    PendingReply* pending = m_state->pendingReply();
    const bool sendingHere = pending && chat == m_state->sendingChat();
    if (pending)
        connect(pending, &PendingReply::changed, this, &AssistantWorkspace::refreshEntries, Qt::UniqueConnection);
    if (sendingHere) {
        const MessagePointer asked = pending->message();
        const QString content = pending->content();
        m_pending->setText((asked ? asked->text + QStringLiteral("\n\n") : QString()) + content);
    }
    m_pending->setVisible(sendingHere);

    const AppLocalizations texts = l10n();
    m_notice->setVisible(chat->error.has_value());
    m_noticeLink->setVisible(chat->error && chat->error->offersSettings && m_platform.modelSettingsPage);
    if (chat->error)
        m_notice->setText(noticeText(*chat->error, texts));
    QStringList names;
    for (const AssistantAttachment& attachment : chat->attachments)
        names.append(attachment.name);
    m_attachments->setText(names.join(QStringLiteral(", ")));
    m_attachments->setVisible(!names.isEmpty());
}

void AssistantWorkspace::refreshComposer()
{
    const AppLocalizations texts = l10n();
    const bool sendingHere = m_state->currentChat() == m_state->sendingChat();
    m_send->setText(sendingHere ? texts.chatCancelModel() : texts.chatSend());
    m_attach->setEnabled(!m_state->preparingAttachments() && !sendingHere);
}

void AssistantWorkspace::updateDropEnabled()
{
    if (!m_state)
        return;
    const PageNavigator* navigator = PageNavigator::of(this);
    const bool onTop = !navigator || navigator->depth() == 0;
    m_dropTarget->setDropEnabled(m_state->canReceiveDrop() && onTop);
}

void AssistantWorkspace::openUsagePage(QWidget* context)
{
    PageNavigator* navigator = PageNavigator::of(context ? context : this);
    if (!navigator)
        return;
    navigator->push(QStringLiteral("/settings/model-usage"), new ModelUsagePage(m_platform.models.usage));
}

// ---------------------------------------------------------------- layout

namespace {

struct PaneWidths {
    double history = 0;
    double analysis = 0;
};

// The side panes' widths for a row of `usable` pixels (the width less both dividers): each at
// least 172, the conversation never under 300.
PaneWidths paneWidths(double usable, double historyFraction, double analysisFraction)
{
    const double minimum = AssistantWorkspace::kPaneMinimum;
    const double conversation = AssistantWorkspace::kConversationMinimum;
    PaneWidths widths;
    widths.history = std::max(minimum, std::min(historyFraction * usable, usable - conversation - minimum));
    widths.analysis =
        std::max(minimum, std::min(analysisFraction * usable, usable - conversation - widths.history));
    return widths;
}

double usableWidth(int width) { return double(width - 2 * AssistantWorkspace::kDividerWidth); }

} // namespace

int AssistantWorkspace::historyWidth() const
{
    return int(paneWidths(usableWidth(width()), m_state->historyFraction(), m_state->analysisFraction()).history);
}

int AssistantWorkspace::analysisWidth() const
{
    return int(paneWidths(usableWidth(width()), m_state->historyFraction(), m_state->analysisFraction()).analysis);
}

void AssistantWorkspace::resizeHistory(double delta)
{
    const double usable = usableWidth(width());
    const PaneWidths now = paneWidths(usable, m_state->historyFraction(), m_state->analysisFraction());
    const double grown = std::max(double(kPaneMinimum),
                                  std::min(now.history + delta, usable - kConversationMinimum - now.analysis));
    // The analysis pane keeps the width it has now.
    m_state->setAnalysisFraction(now.analysis / usable);
    m_state->setHistoryFraction(grown / usable);
}

void AssistantWorkspace::resizeAnalysis(double delta)
{
    const double usable = usableWidth(width());
    const PaneWidths now = paneWidths(usable, m_state->historyFraction(), m_state->analysisFraction());
    const double grown = std::max(double(kPaneMinimum),
                                  std::min(now.analysis + delta, usable - kConversationMinimum - now.history));
    m_state->setAnalysisFraction(grown / usable);
}

void AssistantWorkspace::placePanes()
{
    const bool isWide = wide();
    m_historyPane->setVisible(isWide);
    m_analysisPane->setVisible(isWide);
    m_historyDivider->setVisible(isWide);
    m_analysisDivider->setVisible(isWide);
    m_narrowHeader->setVisible(!isWide);
    const int height = this->height();
    if (!isWide) {
        m_conversation->setGeometry(rect());
        return;
    }
    const PaneWidths widths =
        paneWidths(usableWidth(width()), m_state->historyFraction(), m_state->analysisFraction());
    const int history = int(widths.history);
    const int analysis = int(widths.analysis);
    const int conversation = width() - 2 * kDividerWidth - history - analysis;
    // Placed left to right, mirrored in a right-to-left language.
    auto place = [this, height](QWidget* widget, int x, int w) {
        widget->setGeometry(QStyle::visualRect(layoutDirection(), rect(), QRect(x, 0, w, height)));
    };
    int x = 0;
    place(m_historyPane, x, history);
    x += history;
    place(m_historyDivider, x, kDividerWidth);
    x += kDividerWidth;
    place(m_conversation, x, conversation);
    x += conversation;
    place(m_analysisDivider, x, kDividerWidth);
    x += kDividerWidth;
    place(m_analysisPane, x, analysis);
}

void AssistantWorkspace::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placePanes();
}

} // namespace velk
