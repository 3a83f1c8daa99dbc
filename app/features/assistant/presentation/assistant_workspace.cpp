/*
 * Puts the conversation between a history pane and an analysis pane and wires them to one shared
 * AssistantWorkspaceState. The constructor builds the state first, then the conversation inside a
 * drop target, then the side panes and their dividers, which report back through guarded
 * callbacks. Each change of the state comes to refresh, which updates the drop switch and places
 * the panes again. Divider drags go the other way: they store new fractions in the state, and
 * placePanes turns those into pixels. The geometry is set by hand, so resizes, direction changes
 * and changes of the bottom obstruction lead to placePanes too.
 */
#include "features/assistant/presentation/assistant_workspace.h"

#include "core/app_services/page_navigator.h"
#include "core/app_services/page_route.h"
#include "core/app_services/transient_message_bar.h"
#include "core/design/app_layout.h"
#include "core/localization/localization.h"
#include "features/ai/presentation/model_settings_page.h"
#include "features/ai/presentation/model_usage_page.h"
#include "features/ai/presentation/model_usage_views.h"
#include "features/assistant/application/assistant_composer_inputs.h"
#include "features/assistant/presentation/assistant_drop_adapter.h"
#include "features/assistant/presentation/assistant_tool_preview.h"
#include "features/assistant/presentation/attachment_sources.h"
#include "features/assistant/presentation/conversation_view.h"
#include "features/assistant/presentation/model_sheet.h"
#include "features/assistant/presentation/tool_recommendation_card.h"
#include "features/assistant/presentation/workspace_divider.h"
#include "features/assistant/presentation/workspace_panes.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/presentation/shared/dashboard_tool_labels.h"
#include "features/web_directory/data/website_source_history.h"
#include "platform/widgets/qt_file_dialogs.h"
#include "platform/widgets/qt_url_launcher.h"
#include "tarvel/presentation/drop_target.h"

#include <QDynamicPropertyChangeEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace velk {

namespace {

// The workspace's short messages as the toolbox words them, over the window's message bar.
class WorkspaceFeedback : public AssistantFeedbackSink {
public:
    // The sink is shared with the state's services and may outlive the widget, so the context is a
    // guarded pointer; once it is gone, show and hideCurrent do nothing.
    explicit WorkspaceFeedback(QWidget* context) : m_context(context) {}

    void show(AssistantFeedback feedback) override
    {
        if (!m_context)
            return;
        // Read at each message, so the text follows the language in use at that moment.
        const AppLocalizations texts = l10n();
        QString message;
        // There is no default branch, which lets a compiler warn when a new feedback value has no
        // text here.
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
        TransientMessageBar::show(m_context, message);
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
QCoro::Task<> reviewInPage(QPointer<QWidget> context, QPointer<DashboardController> controller,
                           ToolProposal proposal)
{
    // Without a navigator or a controller no page opens and the task completes at once, which a
    // caller cannot tell from a review that was closed.
    PageNavigator* navigator = context ? PageNavigator::of(context) : nullptr;
    if (!navigator || !controller)
        co_return;
    auto closing = pushAndAwaitPop(navigator, QStringLiteral("/assistant/tool"),
                                   new AssistantToolPreview(std::move(proposal), controller.data()));
    co_await closing;
}

QCoro::Task<> receiveDropped(QPointer<AssistantWorkspaceState> state,
                             QPointer<AssistantConversation> conversation, tarvel::DropDetails details)
{
    // Asked again at the moment of the drop, since the conversation may have stopped taking drops
    // after the drag began. The parameters are taken by value, so they live in the coroutine's
    // frame until the receiving is done.
    if (!state || !conversation || !conversation->dropEnabled())
        co_return;
    auto receiving = state->inputs().receiveDrop(assistantDropFrom(details));
    co_await receiving;
}

} // namespace

AssistantWorkspace::AssistantWorkspace(AssistantWorkspaceInputs inputs, AssistantWorkspacePlatform platform,
                                       QWidget* parent)
    : QWidget(parent), m_inputs(std::move(inputs)), m_platform(std::move(platform))
{
    setObjectName(QStringLiteral("assistantWorkspace"));
    // stateServices reads m_inputs and m_platform, so both must be set before this line. The
    // conversation and the panes below need the state in turn.
    m_state = new AssistantWorkspaceState(stateServices(), this);

    // The row of panes sits in a scroll view that scrolls only when the window is too short.
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // placePanes sizes the row itself. A resizable scroll area would stretch the row to the
    // viewport and override that size.
    m_scroll->setWidgetResizable(false);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Made without a parent because setWidget takes ownership of it.
    m_row = new QWidget;
    m_row->setObjectName(QStringLiteral("assistantWorkspace.row"));
    m_scroll->setWidget(m_row);

    // Made first, so Tab reaches the conversation before the side panes (made in the order Tab
    // visits them).
    m_conversation = makeConversation();
    tarvel::DropTarget::Options drop;
    drop.acceptedKinds = {tarvel::DropItemKind::file, tarvel::DropItemKind::string};
    drop.operation = tarvel::DropOperation::copy;
    QPointer<AssistantWorkspaceState> state(m_state);
    QPointer<AssistantConversation> conversation(m_conversation);
    // The target's switch follows the state, but a sheet can open between two updates: every
    // step of a drag asks the conversation again.
    drop.onDrop = [state, conversation](tarvel::DropDetails details) {
        return receiveDropped(state, conversation, std::move(details));
    };
    drop.onDragEntered = [state, conversation](const tarvel::DragDetails&) {
        if (state && conversation && conversation->dropEnabled())
            state->dropHover()->setValue(true);
    };
    drop.onDragExited = [state] {
        if (state)
            state->dropHover()->setValue(false);
    };
    // Starts switched off; the refresh at the end of the constructor sets the real value through
    // updateDropEnabled.
    drop.enabled = false;
    // The conversation sits inside the target, so placePanes gives its geometry to m_dropTarget
    // and never to m_conversation.
    m_dropTarget = new tarvel::DropTarget(m_conversation, std::move(drop), m_row);

    QPointer<AssistantWorkspace> self(this);
    m_historyPane = new HistoryPane(
        m_state,
        [self](ChatPointer chat) {
            if (self)
                self->m_state->switchChat(chat);
        },
        [self] {
            if (self)
                self->m_state->newChat();
        },
        m_row);
    // The label is a function, so its text is looked up when it is needed and not fixed in the
    // language of this moment.
    m_historyDivider = new WorkspaceDivider(
        Qt::Horizontal, [] { return l10n().resizeChatHistory(); },
        [self](double d) {
            if (self)
                self->resizeHistory(d);
        },
        false, m_row);
    m_analysisDivider = new WorkspaceDivider(
        Qt::Horizontal, [] { return l10n().resizeChatAnalysis(); },
        [self](double d) {
            if (self)
                self->resizeAnalysis(d);
        },
        true, m_row);
    m_analysisPane = new AnalysisPane(
        m_state,
        [self](QWidget* context) {
            if (self)
                self->openUsagePage(context);
        },
        false, m_row);
    // Connected only now that the panes and the drop target exist, because refresh uses them
    // without a null check. The call below gives the first layout.
    connect(m_state, &AssistantWorkspaceState::changed, this, &AssistantWorkspace::refresh);
    if (m_inputs.active)
        connect(m_inputs.active, &ObservableNotifier::changed, this, &AssistantWorkspace::updateDropEnabled);
    refresh();
}

AssistantWorkspace::~AssistantWorkspace()
{
    // The state goes first: a request it cancels must find no view to update.
    delete m_state;
    // refresh and updateDropEnabled return early on a null state, so the pointer has to be
    // cleared: after the delete alone it would still look usable to them.
    m_state = nullptr;
}

// Collects what the conversation may call. Callbacks that open sheets or pages hold the workspace,
// those for single entries hold at most the state; both are guarded pointers, so a late call finds
// null and does nothing.
AssistantConversation* AssistantWorkspace::makeConversation()
{
    QPointer<AssistantWorkspace> self(this);
    QPointer<AssistantWorkspaceState> state(m_state);
    AssistantConversation::Services services;
    services.searchDirectory = m_inputs.onSearchDirectory;
    services.showHistory = [self] {
        if (self)
            showHistorySheet(self->m_state, self);
    };
    services.showAnalysis = [self] {
        if (!self)
            return;
        showAnalysisSheet(self->m_state, self, [self](QWidget* context) {
            if (self)
                self->openUsagePage(context);
        });
    };
    // Captures a copy of the page factory, not the workspace. With no factory there is no link,
    // and the caller gets null.
    services.settingsLink = [page = m_platform.modelSettingsPage](std::function<void()> back) -> QWidget* {
        return page ? new ModelSettingsLink(page, std::move(back)) : nullptr;
    };
    const auto openWebsite = m_platform.openWebsite;
    ConversationEntryServices& entries = services.entries;
    entries.clipboard = m_platform.clipboard;
    entries.artifacts.http = m_platform.models.http;
    // A platform that supplies no launcher or file dialogs gets the Qt ones. stateServices makes
    // the same choice for its file dialogs with an instance of its own.
    entries.artifacts.launcher =
        m_platform.launcher ? m_platform.launcher : std::make_shared<QtUrlLauncher>();
    entries.artifacts.fileDialogs =
        m_platform.fileDialogs ? m_platform.fileDialogs : std::make_shared<QtFileDialogs>();
    entries.artifacts.openWebsite = openWebsite;
    entries.recommendationCard = [state](const ChatPointer& chat, const MessagePointer& message,
                                         DashboardTool tool) -> QWidget* {
        return state ? new ToolRecommendationCard(state, chat, message, tool) : nullptr;
    };
    entries.toolLabel = [](DashboardTool tool) { return DashboardToolLabels::label(tool, l10n()); };
    entries.showSources = [state, openWebsite](QWidget* context, const QList<WebsiteSource>& sources) {
        // The sources arrive by reference but are captured by value, because saving can be chosen
        // after this call has returned.
        openSourcesSheet(
            context, sources,
            [state, sources] {
                if (state) {
                    auto saving = state->saveSources(sources, false);
                    Q_UNUSED(saving);
                }
            },
            openWebsite);
    };
    entries.showUsage = [](QWidget* context, const ModelUsageRecord& record) {
        auto showing = ModelUsageDetails::show(context, record);
        Q_UNUSED(showing);
    };
    return new AssistantConversation(m_state, std::move(services));
}

QPlainTextEdit* AssistantWorkspace::composerField() const
{
    return m_conversation->composer()->field();
}

// Called from the constructor while m_state and the panes are still null, so it reads only
// m_inputs and m_platform. What depends on the workspace itself is wrapped in callbacks that look
// it up later.
AssistantWorkspaceServices AssistantWorkspace::stateServices()
{
    AssistantWorkspaceServices services;
    services.controller = m_inputs.controller;
    services.active = m_inputs.active;
    services.draftImport = m_inputs.draftImport;
    services.websiteInsert = m_inputs.websiteInsert;
    services.history = m_inputs.history;
    // Backends given by the platform replace the default ones, which are built from the HTTP
    // client and the preferences.
    services.backends = m_platform.backends
                            ? m_platform.backends
                            : modelClientAssistantBackends(m_platform.models.http, m_platform.preferences);
    services.settings = m_platform.models.settings;
    services.clock = m_platform.models.clock;
    services.labels = [](DashboardTool tool) { return DashboardToolLabels::label(tool, l10n()); };
    services.feedback = std::make_shared<WorkspaceFeedback>(this);
    services.fileDialogs =
        m_platform.fileDialogs ? m_platform.fileDialogs : std::make_shared<QtFileDialogs>();
    QPointer<AssistantWorkspace> self(this);
    // The window is looked up at each call: during construction the workspace may not yet sit in
    // its final window.
    services.dialogContext = [self]() -> QWidget* { return self ? self->window() : nullptr; };
    services.openFile = localAttachmentFiles();
    services.clipboard = m_platform.clipboard;
    const QPointer<DashboardController> controller = m_inputs.controller;
    // Captures guarded pointers; reviewInPage checks both again, so a review asked for after
    // either is gone ends without a page.
    services.reviewProposal = [self, controller](ToolProposal proposal) {
        return reviewInPage(self.data(), controller, std::move(proposal));
    };
    // Holds its own copy of the callback. If none was given, opening a tool does nothing.
    services.openTool = [self, open = m_inputs.onOpenTool](DashboardTool tool) {
        if (!self || !open)
            return;
        auto opening = open(self, tool);
        Q_UNUSED(opening);
    };
    services.clipboardImageName = [] { return l10n().chatClipboardImage(); };
    services.chooser = std::make_shared<AssistantModelSheet>([self]() -> QWidget* { return self.data(); });
    return services;
}

void AssistantWorkspace::refresh()
{
    if (!m_state)
        return;
    updateDropEnabled();
    // The least height follows the notice and the pending attachments.
    placePanes();
}

void AssistantWorkspace::updateDropEnabled()
{
    if (!m_state)
        return;
    m_dropTarget->setDropEnabled(m_conversation->dropEnabled());
    // A target that is switched off in the middle of a drag must not leave the hover mark
    // standing, so it is cleared here and not left to a drag exit.
    if (!m_dropTarget->dropEnabled())
        m_state->dropHover()->setValue(false);
}

void AssistantWorkspace::openUsagePage(QWidget* context)
{
    // From the narrow layout's sheet the context is the window, which lies above the navigator.
    PageNavigator* navigator = context ? PageNavigator::of(context) : nullptr;
    if (!navigator)
        navigator = PageNavigator::of(this);
    if (!navigator)
        return;
    navigator->push(QStringLiteral("/settings/model-usage"), new ModelUsagePage(m_platform.models.usage));
}

// ---------------------------------------------------------------- layout

namespace {

// Exact widths before rounding. panePixels makes whole pixels of them for the layout, while the
// resize methods use them as they are, so a drag loses nothing to rounding.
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
    // History is limited first and leaves room for the conversation and the least analysis pane;
    // analysis then gets what is left. With 1000 usable and fractions 0.5 and 0.4, history is
    // min(500, 528) = 500 and analysis min(400, 200) = 200, which leaves 300 for the conversation.
    // That 300 holds from 644 usable pixels up (300 + 2 × 172); below that the outer max keeps the
    // panes at 172.
    widths.history = std::max(minimum, std::min(historyFraction * usable, usable - conversation - minimum));
    widths.analysis =
        std::max(minimum, std::min(analysisFraction * usable, usable - conversation - widths.history));
    return widths;
}

double usableWidth(int width)
{
    return double(width - 2 * AssistantWorkspace::kDividerWidth);
}

// The widths in whole pixels; rounding never takes the conversation under its minimum.
QPair<int, int> panePixels(const PaneWidths& widths, double usable)
{
    // Analysis is rounded freely and history gives up the odd pixel. With 1000 usable, 400.5 and
    // 299.5 would round to 401 and 300 and leave 299 for the conversation; the cap 1000 - 300 -
    // 300 makes history 400.
    const int analysis = qRound(widths.analysis);
    const int history =
        std::min(qRound(widths.history), int(usable) - AssistantWorkspace::kConversationMinimum - analysis);
    return {history, analysis};
}

} // namespace

// Goes through the same two steps as analysisWidth, so the widths fit each other. Both depend on
// rowWidth and so on m_scrolling, which must be up to date.
int AssistantWorkspace::historyWidth() const
{
    const double usable = usableWidth(rowWidth());
    return panePixels(paneWidths(usable, m_state->historyFraction(), m_state->analysisFraction()), usable)
        .first;
}

int AssistantWorkspace::analysisWidth() const
{
    const double usable = usableWidth(rowWidth());
    return panePixels(paneWidths(usable, m_state->historyFraction(), m_state->analysisFraction()), usable)
        .second;
}

// Starts from the width on screen, not from the stored fraction, which may ask for more than fits.
// Storing the analysis width too stops that pane from springing open: if its fraction is 0.4 but
// it shows 200 of 1000 pixels beside a history of 500, narrowing history by 100 would otherwise
// let it grow to 300.
void AssistantWorkspace::resizeHistory(double delta)
{
    const double usable = usableWidth(rowWidth());
    const PaneWidths now = paneWidths(usable, m_state->historyFraction(), m_state->analysisFraction());
    // With 1000 usable, both panes at 250 and a delta of 300, the wish is 550 but the limit is
    // 1000 - 300 - 250 = 450, so 450 is stored as 0.45.
    const double grown = std::max(
        double(kPaneMinimum), std::min(now.history + delta, usable - kConversationMinimum - now.analysis));
    // The analysis pane keeps the width it has now.
    m_state->setAnalysisFraction(now.analysis / usable);
    m_state->setHistoryFraction(grown / usable);
}

// A positive delta widens the pane, although it lies on the far side of its divider. The history
// fraction needs no update here, since paneWidths works out history without looking at analysis.
void AssistantWorkspace::resizeAnalysis(double delta)
{
    const double usable = usableWidth(rowWidth());
    const PaneWidths now = paneWidths(usable, m_state->historyFraction(), m_state->analysisFraction());
    const double grown = std::max(
        double(kPaneMinimum), std::min(now.analysis + delta, usable - kConversationMinimum - now.history));
    m_state->setAnalysisFraction(grown / usable);
}

int AssistantWorkspace::rowWidth() const
{
    // The scroll bar of a short window takes its width from the row.
    return width() - (m_scrolling ? m_scroll->verticalScrollBar()->sizeHint().width() : 0);
}

// The order matters: m_scrolling is settled first, because rowWidth reads it, and the pane widths
// are worked out from rowWidth.
void AssistantWorkspace::placePanes()
{
    const bool isWide = wide();
    m_conversation->setWide(isWide);
    m_historyPane->setVisible(isWide);
    m_analysisPane->setVisible(isWide);
    m_historyDivider->setVisible(isWide);
    m_analysisDivider->setVisible(isWide);

    // The composer stays clear of what floats over the bottom edge (the narrow navigation bar).
    const int obstruction =
        std::clamp(property(AppLayout::kBottomObstructionProperty).toInt(), 0, this->height());
    // Too short for the conversation's minimum and the composer's least height: the row keeps
    // that height and the whole workspace scrolls, rather than squeezing the composer.
    const int height = this->height() - obstruction;
    const int required = m_conversation->requiredHeight(height);
    // If 420 pixels are free and the conversation requires 480, this turns true: the row below
    // becomes 480 high inside a scroll area of 420, and rowWidth gives up the width of the scroll
    // bar.
    m_scrolling = height < required;
    // Set only when it changes: setting it lays the scroll area out again, on every refresh.
    const Qt::ScrollBarPolicy policy = m_scrolling ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (m_scroll->verticalScrollBarPolicy() != policy)
        m_scroll->setVerticalScrollBarPolicy(policy);
    // The scroll area ends above the obstruction, so the strip under it stays empty.
    m_scroll->setGeometry(0, 0, width(), height);
    const int rowHeight = m_scrolling ? required : height;
    const QRect row(0, 0, rowWidth(), rowHeight);
    m_row->resize(row.size());
    // In the narrow layout the side panes and dividers are hidden, so the conversation's target
    // takes the whole row and the rest is skipped.
    if (!isWide) {
        m_dropTarget->setGeometry(row);
        return;
    }
    const int history = historyWidth();
    const int analysis = analysisWidth();
    // The conversation takes the remainder, so the five parts add up to the row exactly, with no
    // gap from rounding.
    const int conversation = row.width() - 2 * kDividerWidth - history - analysis;
    // Placed left to right, mirrored in a right-to-left language.
    auto place = [this, row](QWidget* widget, int x, int w) {
        // visualRect leaves the rectangle alone from left to right and flips it within the row
        // otherwise: a pane at x 0 and 200 wide in a row of 1000 moves to x 800.
        widget->setGeometry(QStyle::visualRect(layoutDirection(), row, QRect(x, 0, w, row.height())));
    };
    int x = 0;
    place(m_historyPane, x, history);
    x += history;
    place(m_historyDivider, x, kDividerWidth);
    x += kDividerWidth;
    place(m_dropTarget, x, conversation);
    x += conversation;
    place(m_analysisDivider, x, kDividerWidth);
    x += kDividerWidth;
    place(m_analysisPane, x, analysis);
}

void AssistantWorkspace::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A page pushed over the workspace turns the drop off; the navigator is known once shown.
    if (PageNavigator* navigator = PageNavigator::of(this); navigator && navigator != m_navigator) {
        // Remembered so that showing the workspace again under the same navigator does not connect
        // a second time, which would run the slot twice per change.
        m_navigator = navigator;
        connect(navigator, &PageNavigator::changed, this, &AssistantWorkspace::updateDropEnabled);
    }
    // Runs on each show, since what the conversation allows may have changed while the workspace
    // was hidden.
    updateDropEnabled();
}

// A new obstruction value does not resize the workspace, so no resize event would follow; the
// property change itself has to start the layout. The event still goes on to QWidget.
bool AssistantWorkspace::event(QEvent* event)
{
    if (event->type() == QEvent::DynamicPropertyChange &&
        static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() ==
            AppLayout::kBottomObstructionProperty)
        placePanes();
    return QWidget::event(event);
}

void AssistantWorkspace::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A language read right to left mirrors the row at once.
    if (event->type() == QEvent::LayoutDirectionChange)
        placePanes();
}

// The row has no layout manager, so a new size reaches the panes only through placePanes.
void AssistantWorkspace::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placePanes();
}

} // namespace velk
