/*
 * Provides the side panes of the assistant workspace: a list of chats and an analysis of the
 * current chat's model usage, each usable beside the chat or in a bottom sheet. Both panes listen
 * to the workspace state's change signal and compare it with what they already show, so that
 * history rows and the record list are reused where possible. Choices leave through callbacks
 * given at construction. Text and colours are applied by language and theme handlers, which also
 * trigger refreshes where content depends on them.
 */
#include "features/assistant/presentation/workspace_panes.h"

#include "core/design/app_button_styles.h"
#include "core/design/theme_context.h"
#include "core/localization/app_date_time_format.h"
#include "core/localization/localization.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/safe_text.h"
#include "features/ai/presentation/model_identity.h"
#include "features/ai/presentation/model_usage_format.h"
#include "features/ai/presentation/model_usage_views.h"
#include "features/assistant/application/assistant_workspace_state.h"
#include "features/assistant/presentation/analysis_record_list.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace velk {

namespace workspace_panes_style {
constexpr int kPadding = 12;
constexpr int kRowGap = 4;
constexpr int kRowPadding = 8;
constexpr int kRowRadius = 12;
constexpr int kRowIcon = 20;
constexpr int kRowIconGap = 12;
constexpr int kLineGap = 2;
constexpr int kEmptyIcon = 32;
constexpr int kEmptyGap = 12;
constexpr int kHeaderIcon = 24;
} // namespace workspace_panes_style

namespace {

// The time a history row shows: the entry being answered while the chat's request runs, else
// the chat's last entry.
std::optional<Instant> historyRowTime(const AssistantWorkspaceState& state, const ChatPointer& chat)
{
    // The pending reply may exist without a message, so both are checked before the time is read;
    // otherwise the last entry is used.
    if (chat == state.sendingChat() && state.pendingReply() && state.pendingReply()->message())
        return state.pendingReply()->message()->time;
    // last() on an empty list is invalid, so a chat without messages has no time at all.
    if (chat->messages.isEmpty())
        return std::nullopt;
    return chat->messages.last()->time;
}

void colourLabel(ElidedLabel* label, const TextStyle& style)
{
    label->setTextStyle(style);
}

// Lines of a pane sit at the window's leading edge, an English fallback in an Arabic window too,
// as the pane's heading does.
ElidedLabel* paneText(const QString& text, QWidget* parent)
{
    auto* label = new ElidedLabel(text, parent);
    label->setPlacedByWindow(true);
    return label;
}

// The scrolling column every pane puts its list in.
QVBoxLayout* scrollingList(QWidget* pane, QVBoxLayout* paneColumn, QScrollArea** area = nullptr)
{
    // The content widget follows the viewport's width and there is no horizontal bar, so long
    // lines must be cut or wrapped rather than scrolled sideways. Callers reach the content widget
    // through the returned layout's parentWidget() and use it as the parent for their rows.
    auto* scroll = new QScrollArea(pane);
    if (area)
        *area = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(workspace_panes_style::kRowGap);
    // The layout has to be on the content before setWidget(); Qt does not show content whose
    // layout is added afterwards.
    scroll->setWidget(content);
    paneColumn->addWidget(scroll, 1);
    return list;
}

} // namespace

// ---------------------------------------------------------------- frame pieces

PaneHeader::PaneHeader(std::optional<QString> title, QList<QWidget*> actions, QWidget* parent)
    : QWidget(parent)
{
    setMinimumHeight(kMinHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // The heading is created only when a title is given. Both panes below pass one, which is what
    // lets their language handlers call heading()->setText(). Without a title the stretch takes
    // its place and keeps the actions at the trailing edge.
    if (title) {
        m_heading = new AppHeading(*title, 2, 1, this);
        // At the leading edge in either direction, an English fallback in an Arabic window too.
        m_heading->setPlacedByWindow(true);
        row->addWidget(m_heading, 1);
    } else {
        row->addStretch(1);
    }
    for (QWidget* action : actions) {
        // Actions may arrive without a parent, as the usage button does; from here the header owns
        // them.
        action->setParent(this);
        row->addWidget(action);
    }
}

PaneEmpty::PaneEmpty(AppIcon icon, const QString& message, QWidget* parent) : QWidget(parent)
{
    using namespace workspace_panes_style;
    auto* column = new QVBoxLayout(this);
    column->setSpacing(kEmptyGap);
    // This stretch and its equal below the message share the spare height, which centres the icon
    // and text vertically.
    column->addStretch(1);
    auto* glyph = new IconView(icon, kEmptyIcon, this);
    column->addWidget(glyph, 0, Qt::AlignHCenter);
    m_message = paneText(message, this);
    m_message->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_message);
    column->addStretch(1);
    onThemeChanged(this, [this, glyph] {
        const AppTheme& theme = ThemeContext::of(this);
        glyph->setColor(theme.scheme.primary);
        colourLabel(m_message, AppTypography::supportingText(theme));
    });
}

QString PaneEmpty::message() const
{
    return m_message->text();
}

// ---------------------------------------------------------------- history

HistoryRow::HistoryRow(QWidget* parent) : QAbstractButton(parent)
{
    using namespace workspace_panes_style;
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // As wide as the pane, never as wide as its title: a button's own policy takes its natural width
    // as its least, which pushed a long title past the pane's edge uncut.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kRowPadding, kRowPadding, kRowPadding, kRowPadding);
    row->setSpacing(kRowIconGap);
    auto* glyph = new IconView(AppIcon::assistant, kRowIcon, this);
    glyph->setFixedSize(kRowIcon, kRowIcon);
    row->addWidget(glyph, 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(kLineGap);
    m_title = new ElidedLabel(this);
    m_title->setMaxLines(1);
    // Beside the icon whatever the language of the chat's first words.
    m_title->setPlacedByWindow(true);
    m_title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_time = new AiMetadataLabel(AppIcon::timeOfDay, QString(), this);
    lines->addWidget(m_title);
    lines->addWidget(m_time);
    row->addLayout(lines, 1);
    onThemeChanged(this, [this] { restyle(); });
}

void HistoryRow::restyle()
{
    // On the selected row's container the texts take its own ink: the usual grey of the time
    // falls under the contrast text needs on the dark container.
    const AppTheme& theme = ThemeContext::of(this);
    const QColor ink = m_selected ? theme.scheme.onPrimaryContainer : QColor();
    QPalette palette;
    if (m_selected)
        palette.setColor(QPalette::WindowText, ink);
    // An empty palette inherits the pane's again.
    m_title->setPalette(palette);
    m_time->setColor(ink);
}

// Called for each listed chat on each refresh, so the texts are always passed on, but restyling
// and repainting wait for a real change of selection. A missing time hides its label instead of
// leaving an empty line.
void HistoryRow::setChat(const QString& title, const std::optional<QString>& time, bool selected)
{
    m_title->setText(title);
    setAccessibleName(title);
    m_time->setLabel(time.value_or(QString()));
    m_time->setVisible(time.has_value());
    if (m_selected != selected) {
        m_selected = selected;
        restyle();
        update();
    }
}

QString HistoryRow::title() const
{
    return m_title->text();
}

std::optional<QString> HistoryRow::time() const
{
    // isHidden() reports whether the label itself was hidden, as setChat() does for a missing
    // time. isVisible() would also be false whenever the whole pane is off screen.
    if (m_time->isHidden())
        return std::nullopt;
    return m_time->label();
}

// With the Fixed vertical policy this height is the row's actual height. The layout leaves out a
// hidden time label, so a row without a time is shorter.
QSize HistoryRow::sizeHint() const
{
    return layout()->sizeHint();
}

// Selection wins over hover and focus. The invalid colour returned for a plain row tells
// paintEvent() to draw nothing, leaving the pane's background in view.
QColor HistoryRow::fill() const
{
    const AppTheme& theme = ThemeContext::of(this);
    if (m_selected)
        return theme.scheme.primaryContainer;
    if (underMouse() || hasFocus())
        return theme.scheme.surfaceContainerHigh;
    return {};
}

void HistoryRow::paintEvent(QPaintEvent*)
{
    const QColor fill = this->fill();
    if (!fill.isValid())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect(), workspace_panes_style::kRowRadius, workspace_panes_style::kRowRadius);
}

HistoryPane::HistoryPane(AssistantWorkspaceState* state, std::function<void(ChatPointer)> onSelect,
                         std::function<void()> onNewChat, QWidget* parent)
    : QWidget(parent), m_state(state), m_onSelect(std::move(onSelect)), m_onNewChat(std::move(onNewChat))
{
    using namespace workspace_panes_style;
    setObjectName(QStringLiteral("assistantHistoryPane"));
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, 0, kPadding, kPadding);
    column->setSpacing(kRowGap);
    auto* header = new PaneHeader(l10n().chatHistory(), {}, this);
    column->addWidget(header);
    m_list = scrollingList(this, column);
    // The button exists only when a callback was passed, so every later use of m_newChat checks it
    // for null.
    if (m_onNewChat) {
        auto* button = new QPushButton(m_list->parentWidget());
        button->setObjectName(QStringLiteral("assistantHistoryPane.newChat"));
        AppButtonStyles::setKind(button, ButtonKind::outlined);
        connect(button, &QPushButton::clicked, this, [this] {
            if (m_onNewChat)
                m_onNewChat();
        });
        m_newChat = button;
        // As wide as its label, at the start edge: stretched across the pane, a push button draws
        // its text at the far end from its icon in right to left.
        m_list->addWidget(button, 0, Qt::AlignLeading);
    }
    // Besides saying that there are no chats, this label marks the place in the layout after which
    // refresh() puts the rows. It must stay in the layout even while hidden.
    m_empty = paneText(QString(), m_list->parentWidget());
    m_list->addWidget(m_empty);
    m_list->addStretch(1);

    // The refresh is part of the language change because the rows' times are formatted for the
    // current language.
    bindRetranslate(this, [this, header] {
        const AppLocalizations texts = l10n();
        header->heading()->setText(texts.chatHistory());
        m_empty->setText(texts.chatEmptyHistory());
        if (m_newChat) {
            m_newChat->setText(texts.newChat());
            m_newChat->setToolTip(plainToolTip(texts.newChat()));
        }
        refresh();
    });
    onThemeChanged(this, [this] { restyle(); });
    if (m_state)
        connect(m_state, &AssistantWorkspaceState::changed, this, &HistoryPane::refresh);
    refresh();
}

// Follows m_order, the listed order, since the map of rows has an order of its own. at() throws
// for a chat without a row, so m_order may name only chats that refresh() has given one.
QList<HistoryRow*> HistoryPane::rows() const
{
    QList<HistoryRow*> rows;
    for (const ChatPointer& chat : m_order)
        rows.append(m_rows.at(chat));
    return rows;
}

void HistoryPane::refresh()
{
    if (!m_state)
        return;
    const QList<ChatPointer>& chats = m_state->chats();
    m_empty->setVisible(chats.isEmpty());
    // Rows of chats no longer listed go; the others keep their widget.
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (!chats.contains(it->first)) {
            // Deferred, because a refresh can be set off from within a click on this very row.
            // Until it is deleted the row stays in the layout, but the loop below places the
            // remaining rows ahead of it.
            it->second->deleteLater();
            it = m_rows.erase(it);
        } else {
            ++it;
        }
    }
    const AppDateTimeFormat format = AppDateTimeFormat::of(l10n());
    // With the New chat button at 0 and the empty label at 1, rows start at 2; without the button
    // they start at 1. The trailing stretch stays behind them and keeps the rows at the top.
    const int first = m_list->indexOf(m_empty) + 1;
    for (int i = 0; i < chats.size(); ++i) {
        const ChatPointer& chat = chats[i];
        // Operator [] adds a null entry for a chat not seen before, and the reference lets the new
        // row be stored straight into the map.
        HistoryRow*& row = m_rows[chat];
        if (!row) {
            row = new HistoryRow(m_list->parentWidget());
            // Held weakly so that the connection does not keep a removed chat alive; a click that
            // arrives after the chat is gone does nothing.
            const std::weak_ptr<Chat> weak = chat;
            connect(row, &QAbstractButton::clicked, this, [this, weak] {
                if (const ChatPointer picked = weak.lock(); picked && m_onSelect)
                    m_onSelect(picked);
            });
        }
        const std::optional<Instant> time = historyRowTime(*m_state, chat);
        row->setChat(chat->title(),
                     time ? std::optional<QString>(format.conversation(time->toDateTime())) : std::nullopt,
                     chat == m_state->currentChat());
        // Rows already in place are left alone. If the order goes from A, B to B, A with rows
        // starting at 2, B moves from 3 to 2, which pushes A to 3, where the next pass finds it
        // correct. A new row has index -1, so it is always inserted.
        if (m_list->indexOf(row) != first + i) {
            m_list->removeWidget(row);
            m_list->insertWidget(first + i, row);
        }
        // Tab visits the rows as they read, top to bottom, though a new chat's row is made last.
        if (QWidget* above = i > 0 ? static_cast<QWidget*>(m_rows.at(chats[i - 1])) : m_newChat)
            QWidget::setTabOrder(above, row);
    }
    // Replaced last, once each listed chat has its row, which keeps the lookup in rows() valid.
    m_order = chats;
}

// Only repaints. Calling restyle() here would set the palette again from within the palette's own
// change event.
void HistoryPane::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        update();
}

void HistoryPane::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    QPalette palette = this->palette();
    // In a sheet, the sheet's own colour: another would leave a seam under its drag handle.
    palette.setColor(QPalette::Window, isSheet() ? theme.dialogBackground : theme.pageBackground);
    setPalette(palette);
    colourLabel(m_empty, AppTypography::supportingText(theme));
    // Tinted with the theme's primary, as its label is.
    if (m_newChat)
        m_newChat->setIcon(AppIcons::icon(AppIcon::add, theme.scheme.primary));
}

// ---------------------------------------------------------------- analysis

AnalysisPane::AnalysisPane(AssistantWorkspaceState* state, std::function<void(QWidget*)> openUsage,
                           bool asSheet, QWidget* parent)
    : QWidget(parent), m_state(state), m_openUsage(std::move(openUsage)), m_asSheet(asSheet)
{
    using namespace workspace_panes_style;
    setObjectName(QStringLiteral("assistantAnalysisPane"));
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, 0, kPadding, kPadding);
    column->setSpacing(kRowGap);
    m_usage = new QToolButton;
    m_usage->setObjectName(QStringLiteral("assistantAnalysisPane.usage"));
    m_usage->setAutoRaise(true);
    m_usage->setIconSize(QSize(kHeaderIcon, kHeaderIcon));
    auto* header = new PaneHeader(l10n().chatAnalysis(), {m_usage}, this);
    column->addWidget(header);
    m_body = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_body, 1);

    connect(m_usage, &QToolButton::clicked, this, [this] {
        QPointer<QWidget> context = parentWidget() ? parentWidget() : this;
        // Copied, and the window is read before close(), so that nothing after closing touches
        // this pane, which may go away with its sheet.
        const auto open = m_openUsage;
        // The sheet goes first; the page opens over the window either way.
        if (m_asSheet) {
            if (BottomSheet* sheet = BottomSheet::openIn(this)) {
                QWidget* window = sheet->parentWidget();
                sheet->close();
                if (open)
                    open(window);
                return;
            }
        }
        if (open)
            open(this);
    });
    bindRetranslate(this, [this, header] {
        header->heading()->setText(l10n().chatAnalysis());
        m_usage->setToolTip(plainToolTip(l10n().modelUsage()));
        m_usage->setAccessibleName(l10n().modelUsage());
        // No real count is -1, so the next refresh cannot take the pane for up to date and
        // rebuilds it with the new texts. If the pane is hidden, the -1 remains until showEvent()
        // refreshes.
        m_shownRecords = -1;
        refresh();
    });
    onThemeChanged(this, [this] {
        const AppTheme& theme = ThemeContext::of(this);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, m_asSheet ? theme.dialogBackground : theme.pageBackground);
        setPalette(palette);
        m_usage->setIcon(AppIcons::icon(AppIcon::modelUsage, theme.scheme.onSurfaceVariant));
        // The total row gets its colours only while being built, so a theme change needs the full
        // rebuild as well.
        m_shownRecords = -1;
        refresh();
    });
    if (m_state) {
        connect(m_state, &AssistantWorkspaceState::changed, this, &AnalysisPane::refresh);
        // Records of a request that ends while the pane is shown appear at once.
        connect(m_state->usageRevision(), &ObservableNotifier::changed, this, &AnalysisPane::refresh);
    }
    refresh();
}

// Records without a total are skipped. Totals of 120, none and 30 give 150; if no record has one
// the result is empty, which is kept apart from a reported sum of 0.
std::optional<qint64> AnalysisPane::totalTokens(const QList<ModelUsageRecord>& records)
{
    std::optional<qint64> total;
    for (const ModelUsageRecord& record : records) {
        if (record.total)
            total = total.value_or(0) + *record.total;
    }
    return total;
}

// Compares the chat and its number of records, not their contents. Going from 3 records to 5 in
// the same chat extends the list in place. Another chat, a smaller count, a forced -1 or the step
// from 0 to 1 rebuilds the body; that last step must, as the empty message has to give way to a
// list.
void AnalysisPane::refresh()
{
    if (!m_state)
        return;
    const ChatPointer chat = m_state->currentChat();
    const qsizetype records = chat ? chat->usageRecords.size() : 0;
    if (chat == m_shownChat && records == m_shownRecords)
        return;
    // Hidden (the narrow layout, another destination): the records are read when it shows.
    if (!isVisibleTo(window()))
        return;
    // The same chat with more records: only the new rows are measured.
    if (chat == m_shownChat && m_shownRecords > 0 && records > m_shownRecords && m_list) {
        m_shownRecords = records;
        m_list->records()->setChat(chat, records);
        showTotal();
        return;
    }
    // Both are stored before rebuild(), which reads m_shownChat, and only after the visibility
    // check, so a hidden pane still counts as out of date when it is shown.
    m_shownChat = chat;
    m_shownRecords = records;
    rebuild();
}

void AnalysisPane::showEvent(QShowEvent* event)
{
    // Catches up on changes that refresh() skipped while the pane was hidden.
    QWidget::showEvent(event);
    refresh();
}

int AnalysisPane::recordCount() const
{
    return m_list ? int(m_list->records()->records()) : 0;
}

QString AnalysisPane::recordName(int index) const
{
    // Records are numbered from 0 here but start at row 1 of the list's model, so record 0 is read
    // from row 1. The same shift applies in recordRect() and openRecord(), and without a list the
    // answer is empty.
    return m_list ? m_list->records()->index(index + 1).data(Qt::AccessibleTextRole).toString() : QString();
}

QRect AnalysisPane::recordRect(int index) const
{
    return m_list ? m_list->visualRect(m_list->records()->index(index + 1)) : QRect();
}

void AnalysisPane::openRecord(int index)
{
    if (!m_list)
        return;
    if (const ModelUsageRecord* record = m_list->records()->recordAt(index + 1); record && m_list->onOpen)
        m_list->onOpen(*record);
}

// Needs a shown chat and an existing total label. Both callers ensure this: one runs only with a
// list and at least one record, the other right after creating the label.
void AnalysisPane::showTotal()
{
    const std::optional<qint64> total = totalTokens(m_shownChat->usageRecords);
    m_totalLine->setText(total ? formatTokenCount(ModelUsageLocales::current().ui, *total)
                               : l10n().modelUsageUnknown());
}

void AnalysisPane::rebuild()
{
    using namespace workspace_panes_style;
    // takeAt() hands over the layout item but not its widget, so each has to be disposed of
    // separately.
    while (QLayoutItem* item = m_bodyLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Out of sight at once, not when the deletion comes round.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // The old widgets are about to be deleted. Clearing the pointers stops refresh() and the
    // record accessors from using them, and the empty state below relies on m_list staying null.
    m_emptyState = nullptr;
    m_totalTitle = nullptr;
    m_totalLine = nullptr;
    m_list = nullptr;

    const AppLocalizations texts = l10n();
    const qsizetype records = m_shownChat ? m_shownChat->usageRecords.size() : 0;
    if (records == 0) {
        m_emptyState = new PaneEmpty(AppIcon::modelUsage, texts.chatEmptyAnalysis(), m_body);
        m_bodyLayout->addWidget(m_emptyState, 1);
        return;
    }
    const AppTheme& theme = ThemeContext::of(this);
    m_list = new AnalysisRecordList(m_body);
    // In a sheet the list asks for its rows' height, so the sheet opens as tall as they need.
    m_list->setHeightFollowsRows(m_asSheet);
    m_list->onOpen = [this](const ModelUsageRecord& record) {
        auto showing = ModelUsageDetails::show(this, record);
        Q_UNUSED(showing);
    };
    auto* totalRow = new QWidget;
    auto* totalColumn = new QVBoxLayout(totalRow);
    totalColumn->setContentsMargins(kRowPadding, kRowPadding, kRowPadding, kRowPadding);
    totalColumn->setSpacing(kLineGap);
    m_totalTitle = paneText(texts.modelUsageReported(), totalRow);
    m_totalLine = paneText(QString(), totalRow);
    showTotal();
    colourLabel(m_totalTitle, theme.text.titleSmall.withColor(theme.scheme.onSurface));
    colourLabel(m_totalLine, AppTypography::supportingText(theme));
    totalColumn->addWidget(m_totalTitle);
    totalColumn->addWidget(m_totalLine);
    m_list->records()->setChat(m_shownChat, records);
    m_list->setTotalRow(totalRow);
    m_bodyLayout->addWidget(m_list, 1);
}

// ---------------------------------------------------------------- sheets

BottomSheet* showHistorySheet(QPointer<AssistantWorkspaceState> state, QWidget* context)
{
    if (!state || !context)
        return nullptr;
    // Shared between two callbacks: the pane's writes the picked chat, and the one given to open()
    // reads it. It stays null if the sheet goes away without a pick, and then no switch happens.
    auto chosen = std::make_shared<ChatPointer>();
    // The pane has to exist before the sheet that holds it, yet its callback must close that
    // sheet. The shared pointer starts empty and is filled in after open() returns.
    auto sheetRef = std::make_shared<QPointer<BottomSheet>>();
    auto* pane = new HistoryPane(state, [chosen, sheetRef](ChatPointer chat) {
        *chosen = std::move(chat);
        if (*sheetRef)
            (*sheetRef)->close();
    });
    // Choosing the chat on screen changes nothing; the workspace may be gone by then.
    BottomSheet* sheet = BottomSheet::open(context, pane, [state, chosen] {
        if (state && *chosen)
            state->switchChat(*chosen);
    });
    *sheetRef = sheet;
    return sheet;
}

BottomSheet* showAnalysisSheet(QPointer<AssistantWorkspaceState> state, QWidget* context,
                               std::function<void(QWidget*)> openUsage)
{
    if (!state || !context)
        return nullptr;
    // The true argument marks the pane as being in a sheet: it takes the dialog background, sizes
    // its list to the rows, and closes the sheet before opening the usage page.
    return BottomSheet::open(context, new AnalysisPane(state, std::move(openUsage), true));
}

} // namespace velk
