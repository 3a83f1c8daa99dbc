/*
 * Puts together the chat pane: header, entries or empty state, error notice, composer and drop
 * overlay, along with the texts of the notices and the sheet of cited sources. Changes of the
 * workspace, drop hover, page navigation, theme and language lead to refresh(), which reads the
 * current chat, sets what is shown and ends in place(), where the geometry is worked out by hand.
 * A drag of the composer's edge goes the other way, through resizeComposer() into the state.
 * m_noticeShown remembers the error last put in the notice, so the notice is rebuilt only when the
 * error differs or that memory is cleared.
 */
#include "features/assistant/presentation/conversation_view.h"

#include "core/app_services/page_navigator.h"
#include "core/design/app_button_styles.h"
#include "core/design/app_icons.h"
#include "core/design/theme_context.h"
#include "core/localization/display_numbers.h"
#include "core/localization/localization.h"
#include "core/widgets/accessibility_roles.h"
#include "core/widgets/app_empty_state.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/persistent_message_bar.h"
#include "core/widgets/safe_text.h"
#include "core/widgets/scroll_into_view.h"
#include "features/ai/presentation/model_labels.h"
#include "features/assistant/application/assistant_composer_inputs.h"
#include "features/assistant/application/assistant_workspace_state.h"
#include "features/assistant/presentation/composer_heights.h"

#include <QAbstractButton>
#include <QDynamicPropertyChangeEvent>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velk {

namespace conversation_view_style {
constexpr int kHeaderHeight = 48;
constexpr int kHeaderPadding = 8;
constexpr int kHeaderIcon = 24;
constexpr int kNoticePadding = 12;
constexpr int kNoticeRadius = 12;
constexpr int kNoticeIcon = 20;
// The notice never takes more than the pane's height less this.
constexpr int kNoticeHeadroom = 48;
constexpr double kOverlayTint = 0.10;
constexpr int kOverlayBorder = 2;
// A cited source's row in the sources sheet.
constexpr int kSourceRowPadding = 12;
constexpr int kSourceRowPaddingVertical = 8;
constexpr int kSourceRowRadius = 12;
constexpr int kSourceOpenIcon = 20;
constexpr int kSourceTitleLines = 2;
constexpr int kSourceAddressLines = 3;
} // namespace conversation_view_style

QString chatNoticeText(const ChatError& error)
{
    const AppLocalizations texts = l10n();
    // There is no default label, so a compiler that checks enum switches can point out a notice
    // added without a text. The return after the switch covers a value outside the cases.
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
        // The exact failure is preferred when the error carries one; otherwise the text is the
        // same as for sendFailed.
        if (error.failure)
            return ModelFailureLabel::label(*error.failure, texts);
        return texts.chatModelSendFailed();
    case ChatNotice::sendFailed:
        return texts.chatModelSendFailed();
    case ChatNotice::attachmentLimit:
        return texts.chatAttachmentLimit();
    case ChatNotice::attachmentFailed:
        return texts.chatAttachmentFailed();
    case ChatNotice::draftCut:
        // The number in the message comes from the composer's own constant, so the two cannot
        // drift apart.
        return texts.toolTextCut(displayInteger(AssistantComposerInputs::kDraftRoom));
    case ChatNotice::pasteUnreadable:
        return texts.pasteUnreadable();
    }
    return texts.chatModelSendFailed();
}

FloatingNotice::FloatingNotice(QWidget* parent) : QWidget(parent)
{
    using namespace conversation_view_style;
    // One identity for every notice, so a notice whose text changes is updated in place.
    setObjectName(QStringLiteral("assistant-floating-notice"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kNoticePadding, kNoticePadding, kNoticePadding, kNoticePadding);
    column->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setSpacing(kNoticePadding);
    m_icon = new IconView(AppIcon::warning, kNoticeIcon, this);
    // Aligned to the top, so the icon stays beside the first line when the text wraps.
    row->addWidget(m_icon, 0, Qt::AlignTop);
    m_text = new QLabel(this);
    // Plain text keeps characters that look like markup as they are written.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setAccessibleRole(m_text, QAccessible::StaticText);
    row->addWidget(m_text, 1);
    column->addLayout(row);
}

void FloatingNotice::setContent(AppIcon icon, const QColor& color, const QString& text)
{
    m_icon->setIcon(icon);
    m_icon->setColor(color);
    // The overlay's notice is set at each refresh while a drag hovers. Without this check the same
    // text would be announced again every time.
    if (m_text->text() != text) {
        m_text->setText(text);
        announce(m_text);
        // The holder's layout keeps this card's height for a width until told: the pane places the
        // notice at once, before the label's own layout request would get there.
        updateGeometry();
    }
}

QString FloatingNotice::text() const
{
    return m_text->text();
}

// The notice becomes the parent of the action and so owns it; null leaves the notice without one.
// Pass a new widget each time: the one already shown would be scheduled for deletion.
void FloatingNotice::setAction(QWidget* action)
{
    if (m_action) {
        // Hidden at once because a layout leaves hidden widgets out, while the object itself lives
        // on until the event loop runs. A replacement can thus arrive while the old action is
        // still handling its own click.
        m_action->hide();
        m_action->deleteLater();
    }
    m_action = action;
    if (action) {
        action->setParent(this);
        static_cast<QVBoxLayout*>(layout())->addWidget(action, 0, Qt::AlignLeading);
        action->show();
    }
    updateGeometry();
}

QSize FloatingNotice::sizeHint() const
{
    // As wide as the text on one line (the layout narrows it and the text wraps), not the
    // word-wrapping label's own guess, which folds a short notice into a tall narrow card.
    const QSize base = QWidget::sizeHint();
    const QMargins margins = layout()->contentsMargins();
    const QFontMetrics metrics(m_text->font());
    // The text may hold line breaks, so the width follows its longest line rather than the whole
    // string.
    int line = 0;
    for (const QString& part : m_text->text().split(QLatin1Char('\n')))
        line = std::max(line, metrics.horizontalAdvance(part));
    // For an icon 20 wide and a longest line of 200 this is 12 + 12 + 20 + 12 + 200 + 1 = 257. The
    // last pixel leaves the line a little slack before it would wrap.
    int natural = margins.left() + margins.right() + m_icon->sizeHint().width() +
                  conversation_view_style::kNoticePadding + line + 1;
    // The action stands in its own row under the text, so its width competes with the text row's
    // instead of adding to it.
    if (m_action)
        natural = std::max(natural, margins.left() + margins.right() + m_action->sizeHint().width());
    natural = std::max(natural, base.width());
    // The height is asked for at the width just found, so the two halves of the hint belong
    // together.
    return {natural, heightForWidth(natural)};
}

void FloatingNotice::paintEvent(QPaintEvent*)
{
    using namespace conversation_view_style;
    const AppTheme& theme = ThemeContext::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // A one pixel pen is centred on the path. Moving the path in by half a pixel lets the stroke
    // cover whole pixels, 0 to 1 at the left edge, instead of being half cut off.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kNoticeRadius, kNoticeRadius);
    painter.fillPath(shape, theme.scheme.surface);
    painter.setPen(QPen(theme.scheme.outlineVariant, 1));
    painter.drawPath(shape);
}

namespace {

// One cited source as a list row: its title over its full address, an open-in-new sign at the
// end, the hover and focus layer of a list row rather than a button's fill.
class SourcesSheetRow : public QAbstractButton {
public:
    SourcesSheetRow(const WebsiteSource& source, QWidget* parent) : QAbstractButton(parent)
    {
        using namespace conversation_view_style;
        setObjectName(QStringLiteral("sourceRow"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // The button's own text is never set, so assistive tools get the title and address from
        // here.
        setAccessibleName(source.label());
        setAccessibleDescription(source.url().toDisplayString());
        // As wide as the list, whatever the length of the title or address.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(kSourceRowPadding, kSourceRowPaddingVertical, kSourceRowPadding,
                                 kSourceRowPaddingVertical);
        line->setSpacing(kSourceRowPadding);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        m_title = new ElidedLabel(source.label(), this);
        m_title->setObjectName(QStringLiteral("sourceTitle"));
        m_title->setMaxLines(kSourceTitleLines);
        m_address = new ElidedLabel(source.url().toDisplayString(), this);
        m_address->setObjectName(QStringLiteral("sourceAddress"));
        m_address->setMaxLines(kSourceAddressLines);
        for (ElidedLabel* label : {m_title, m_address}) {
            // The labels let the pointer through, so hover, press and click reach the row wherever
            // it is touched.
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            texts->addWidget(label);
        }
        line->addLayout(texts, 1);
        m_open = new IconView(AppIcon::openInNew, kSourceOpenIcon, this);
        m_open->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(m_open, 0, Qt::AlignVCenter);
        onThemeChanged(this, [this] {
            const AppTheme& theme = ThemeContext::of(this);
            m_title->setTextStyle(theme.text.bodyLarge.withColor(theme.scheme.onSurface));
            m_address->setTextStyle(AppTypography::supportingText(theme));
            m_open->setColor(theme.scheme.onSurfaceVariant);
            // The row paints its own background from the theme, so it needs a repaint besides the
            // new label styles.
            update();
        });
    }

    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
    // The row's height follows its width through the layout, so it gets the room its labels need
    // when the sheet is narrow.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return layout()->totalHeightForWidth(width); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // At rest nothing is painted and the sheet's surface shows through; the fill marks hover,
        // keyboard focus or a press.
        if (!underMouse() && !hasFocus() && !isDown())
            return;
        const AppTheme& theme = ThemeContext::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.scheme.surfaceContainerHigh);
        painter.drawRoundedRect(rect(), conversation_view_style::kSourceRowRadius,
                                conversation_view_style::kSourceRowRadius);
    }
    void enterEvent(QEnterEvent* event) override
    {
        // underMouse() decides the fill, and the pointer's coming or going does not by itself
        // repaint a plain widget. leaveEvent() asks for the same reason.
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        update();
        QAbstractButton::leaveEvent(event);
    }

private:
    ElidedLabel* m_title;
    ElidedLabel* m_address;
    IconView* m_open;
};

} // namespace

// Both callbacks may be empty: a press on a source then does nothing, and the save button just
// closes the sheet. The context supplies the theme and the place the sheet opens in.
BottomSheet* openSourcesSheet(QWidget* context, const QList<WebsiteSource>& sources,
                              std::function<void()> onSave,
                              std::function<void(QWidget* context, const QUrl& address)> openWebsite)
{
    using namespace conversation_view_style;
    const AppTheme& theme = ThemeContext::of(context);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("sourcesSheet"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(kNoticePadding, 0, kNoticePadding, kNoticePadding);
    column->setSpacing(4);
    column->addWidget(new AppHeading(l10n().directoryAiSources(), 2, 1, content));
    auto* save = new QPushButton(escapeMnemonic(l10n().directorySaveSources()), content);
    save->setObjectName(QStringLiteral("saveSources"));
    AppButtonStyles::setKind(save, ButtonKind::text);
    save->setIcon(AppIcons::icon(AppIcon::chatSaveSources, theme.scheme.primary));
    column->addWidget(save, 0, Qt::AlignLeading);
    auto* list = new QScrollArea(content);
    list->setFrameShape(QFrame::NoFrame);
    // The rows are given the viewport's width, and with no horizontal bar a long title or address
    // has to fit into it.
    list->setWidgetResizable(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* rows = new QWidget(list);
    auto* rowsColumn = new QVBoxLayout(rows);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    rowsColumn->setSpacing(0);
    for (const WebsiteSource& source : sources) {
        auto* row = new SourcesSheetRow(source, rows);
        // The address is copied into the handler because the loop's reference points into the
        // caller's list, which may be gone when the row is pressed. The pressed row is handed on
        // as the context.
        QObject::connect(row, &QAbstractButton::clicked, row, [row, openWebsite, url = source.url()] {
            if (openWebsite)
                openWebsite(row, url);
        });
        rowsColumn->addWidget(row);
    }
    // Takes the spare height, so a few sources stay at the top at their own heights instead of
    // spreading over the sheet.
    rowsColumn->addStretch(1);
    list->setWidget(rows);
    column->addWidget(list, 1);
    BottomSheet* sheet = BottomSheet::open(context, content);
    // A list that opens at its full size: 70 % of the window, however few the sources.
    sheet->setExactHeightShare(0.7);
    // The guard turns null when the sheet is destroyed, so the handler never closes a dead one.
    // onSave is held by value because this function has returned long before the press, and it
    // runs after the sheet was told to close.
    QPointer<BottomSheet> guard(sheet);
    QObject::connect(save, &QPushButton::clicked, save, [guard, onSave] {
        if (guard)
            guard->close();
        if (onSave)
            onSave();
    });
    return sheet;
}

namespace {

// The tint and border over the whole area while a drag may drop; it takes no pointer events.
class DropOverlay : public QWidget {
public:
    explicit DropOverlay(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("assistantDropOverlay"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        using namespace conversation_view_style;
        const QColor primary = ThemeContext::of(this).scheme.primary;
        QColor tint = primary;
        tint.setAlphaF(kOverlayTint);
        QPainter painter(this);
        painter.fillRect(rect(), tint);
        painter.setPen(QPen(primary, kOverlayBorder));
        // Half the pen's width is taken off each side, so the two pixel border lies inside the
        // widget: at the left edge it covers 0 to 2.
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

} // namespace

// The pane has no layout of its own because its children overlap; place() sets their geometry. The
// children are made before the handlers are connected, as refresh() and place() use them without
// checking for null.
AssistantConversation::AssistantConversation(AssistantWorkspaceState* state, Services services,
                                             QWidget* parent)
    : QWidget(parent), m_state(state), m_services(std::move(services))
{
    using namespace conversation_view_style;
    setObjectName(QStringLiteral("conversation"));

    m_entries = new ConversationEntries(state, m_services.entries, this);
    m_empty = new AppEmptyState(AppIcon::usageChat, QString(), nullptr, this);

    m_header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(kHeaderPadding * 2, 0, kHeaderPadding, 0);
    m_title = new AppHeading(QString(), 2, 1, m_header);
    // At the leading edge, beside the header's buttons' side, whatever the language of the chat.
    m_title->setPlacedByWindow(true);
    // On the buttons' middle line.
    headerRow->addWidget(m_title, 1, Qt::AlignVCenter);
    // The order is shared with the click handlers and the tooltips below, which go by index: 0 is
    // the history, 1 a new chat, 2 the analysis. A change here has to be made in those places too.
    const AppIcon icons[] = {AppIcon::history, AppIcon::chatNewChat, AppIcon::chatAnalysis};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QToolButton(m_header);
        button->setAutoRaise(true);
        button->setIconSize(QSize(kHeaderIcon, kHeaderIcon));
        // The icon's number travels with the button, so the theme handler can draw the same icon
        // again in the new colour.
        button->setProperty("velkIcon", int(icons[i]));
        headerRow->addWidget(button);
        m_headerButtons.append(button);
    }
    connect(m_headerButtons[0], &QToolButton::clicked, this, [this] {
        if (m_services.showHistory)
            m_services.showHistory();
    });
    connect(m_headerButtons[1], &QToolButton::clicked, this, [this] {
        if (m_state)
            m_state->newChat();
    });
    connect(m_headerButtons[2], &QToolButton::clicked, this, [this] {
        if (m_services.showAnalysis)
            m_services.showAnalysis();
    });

    // The notice sits in a scroll area because place() limits its height; a text longer than that
    // can still be scrolled to its end.
    m_noticeBox = new QScrollArea(this);
    m_noticeBox->setFrameShape(QFrame::NoFrame);
    m_noticeBox->setWidgetResizable(true);
    m_noticeBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Left unfilled, so the entries show around the card and its rounded corners.
    m_noticeBox->viewport()->setAutoFillBackground(false);
    auto* noticeHolder = new QWidget(m_noticeBox);
    auto* noticeRow = new QHBoxLayout(noticeHolder);
    noticeRow->setContentsMargins(0, 0, 0, 0);
    m_notice = new FloatingNotice(noticeHolder);
    // Kept at the bottom, next to the composer, and the stretch after it takes the width a short
    // notice does not need.
    noticeRow->addWidget(m_notice, 0, Qt::AlignLeading | Qt::AlignBottom);
    noticeRow->addStretch(1);
    m_noticeBox->setWidget(noticeHolder);
    m_noticeBox->hide();

    AssistantComposer::Actions actions;
    actions.searchDirectory = m_services.searchDirectory;
    actions.resize = [this](double delta) { resizeComposer(delta); };
    m_composer = new AssistantComposer(state, actions, this);
    // A message bar above the composer (a link that did not open) would cover the last line:
    // the entries keep room for it while it shows.
    m_composer->installEventFilter(this);
    // The entries scroll under the composer, which shows them blurred.
    m_composer->setBackdropSource(m_entries);

    m_overlay = new DropOverlay(this);
    auto* overlayColumn = new QVBoxLayout(m_overlay);
    m_overlayNotice = new FloatingNotice(m_overlay);
    overlayColumn->addWidget(m_overlayNotice, 0, Qt::AlignCenter);
    m_overlay->hide();

    connect(state, &AssistantWorkspaceState::changed, this, [this] { refresh(); });
    connect(state->dropHover(), &ObservableValue<bool>::changed, this, [this] { refresh(); });
    // dropEnabled() depends on the navigator's depth, so opening or leaving a page has to work out
    // the overlay again.
    if (PageNavigator* navigator = PageNavigator::of(this))
        connect(navigator, &PageNavigator::changed, this, [this] { refresh(); });
    onThemeChanged(this, [this] {
        const AppTheme& theme = ThemeContext::of(this);
        for (QToolButton* button : std::as_const(m_headerButtons))
            button->setIcon(
                AppIcons::icon(AppIcon(button->property("velkIcon").toInt()), theme.scheme.onSurfaceVariant));
        m_title->setTextStyle(theme.text.titleMedium.withColor(theme.scheme.onSurface));
        // The notice is handed its icon colour as a value, so it would keep the old theme's.
        // Forgetting the error shown makes refresh() see a difference and fill the notice again;
        // with no error there is still nothing to do.
        m_noticeShown.reset();
        refresh();
    });
    bindRetranslate(this, [this] {
        const AppLocalizations texts = l10n();
        const QString tips[] = {texts.chatHistory(), texts.newChat(), texts.chatAnalysis()};
        for (int i = 0; i < 3; ++i) {
            m_headerButtons[i]->setToolTip(plainToolTip(tips[i]));
            m_headerButtons[i]->setAccessibleName(tips[i]);
        }
        m_empty->setMessage(texts.chatEmptyDisplay());
        // The notice's text was fetched in the old language; clearing this has refresh() fetch it
        // again.
        m_noticeShown.reset();
        refresh();
    });
    refresh();
}

void AssistantConversation::setWide(bool wide)
{
    if (m_wide == wide)
        return;
    m_wide = wide;
    refresh();
}

QString AssistantConversation::headerTitle() const
{
    return m_title->text();
}

bool AssistantConversation::noticeShown() const
{
    // isHidden() tells what refresh() decided for the box itself, whereas isVisible() would also
    // be false while the window is not on screen. overlayShown() asks the same way.
    return !m_noticeBox->isHidden();
}

bool AssistantConversation::overlayShown() const
{
    return !m_overlay->isHidden();
}

bool AssistantConversation::dropEnabled() const
{
    // Without a state no drop is taken. The conditions are read afresh at each call and none is
    // remembered.
    if (!m_state || !m_state->inputs().canReceiveDrop())
        return false;
    // A sheet or a page over the workspace disables the drop.
    if (BottomSheet::openIn(this))
        return false;
    if (const PageNavigator* navigator = PageNavigator::of(this); navigator && navigator->depth() > 0)
        return false;
    return true;
}

int AssistantConversation::minimumDisplay(double areaHeight, int least) const
{
    // The error is read from the chat and not from the notice box, so the answer is right even
    // before refresh() has shown or hidden the box.
    const bool notice = m_state && m_state->currentChat()->error.has_value();
    return composerHeights::minimumDisplayHeight(areaHeight, least, ThemeContext::of(this).text, notice);
}

double AssistantConversation::composerHeight() const
{
    // The composer's height weighs three things: the least its input needs, the least the display
    // above must keep, and the fraction the user chose. Without a chosen fraction, composerHeights
    // gets an empty value and decides by itself.
    const int least = m_composer->minimumInputHeight();
    return composerHeights::height(height(), least, minimumDisplay(height(), least),
                                   m_state ? m_state->composerFraction() : std::nullopt);
}

int AssistantConversation::requiredHeight(int areaHeight) const
{
    const int least = m_composer->minimumInputHeight();
    // The smallest pane that holds both parts: a display of 200 and an input of 90 need 290 plus
    // the gap under the composer.
    return minimumDisplay(areaHeight, least) + composerHeights::kBottomGap + least;
}

void AssistantConversation::resizeComposer(double delta)
{
    if (!m_state)
        return;
    const int least = m_composer->minimumInputHeight();
    // The drag starts from the height in use now, not from the stored fraction, which the limits
    // may have overruled. Only the resulting fraction is kept; the new height takes effect when
    // place() next reads it.
    const composerHeights::Resized resized =
        composerHeights::resize(composerHeight(), delta, height(), least, minimumDisplay(height(), least));
    m_state->setComposerFraction(resized.fraction);
}

void AssistantConversation::refresh()
{
    if (!m_state)
        return;
    const ChatPointer chat = m_state->currentChat();
    const AppTheme& theme = ThemeContext::of(this);
    const QString title = chat->title();
    m_title->setText(title);
    // A narrow pane always needs the header for its buttons. A wide one shows it only for a title,
    // and place() gives the height of a hidden header to the entries.
    m_header->setVisible(!m_wide || !title.isEmpty());
    for (QToolButton* button : std::as_const(m_headerButtons))
        button->setVisible(!m_wide);

    // A chat without messages still has something to show while its reply is pending. The chat
    // being sent may be another than the one on screen, hence the comparison.
    const bool hasEntries =
        !chat->messages.isEmpty() || (chat == m_state->sendingChat() && m_state->pendingReply());
    m_entries->setVisible(hasEntries);
    m_empty->setVisible(!hasEntries);

    // The state changes far more often than the error. Without this check each change would
    // replace the action, and one under the pointer or holding the focus would be lost.
    if (chat->error != m_noticeShown) {
        m_noticeShown = chat->error;
        if (chat->error) {
            m_notice->setContent(AppIcon::warning, theme.scheme.error, chatNoticeText(*chat->error));
            QWidget* action = nullptr;
            if (chat->error->offersSettings && m_services.settingsLink) {
                // The callback belongs to the link and may outlive the state, so it holds a
                // guarded pointer instead of this pane's.
                QPointer<AssistantWorkspaceState> state = m_state;
                action = m_services.settingsLink([state] {
                    if (state)
                        state->models().loadModels();
                });
            }
            // Also called with null, which removes the action left by the error before.
            m_notice->setAction(action);
        }
        m_noticeBox->setVisible(chat->error.has_value());
    }

    const bool overlay = dropEnabled() && m_state->dropHover()->value();
    if (overlay)
        m_overlayNotice->setContent(AppIcon::chatDrop, theme.scheme.primary, l10n().chatDropContent());
    m_overlay->setVisible(overlay);
    // Last, because place() reads which of the header and the notice are hidden.
    place();
}

bool AssistantConversation::eventFilter(QObject* watched, QEvent* event)
{
    // Setting a dynamic property on a widget sends it this event, which is how a change in the
    // message bar's room is noticed. The type is tested before the cast, which holds for this type
    // of event only. The event is passed on, so the composer still receives it.
    if (watched == m_composer && event->type() == QEvent::DynamicPropertyChange &&
        static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() ==
            PersistentMessageBar::kRoomProperty)
        place();
    return QWidget::eventFilter(watched, event);
}

void AssistantConversation::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void AssistantConversation::place()
{
    using namespace conversation_view_style;
    const int w = width();
    const int h = height();
    // Centres the column and keeps a least margin. For a column of 720, a pane 1000 wide gives
    // (1000 - 720) / 2 = 140 on each side; a pane narrower than the column gives a negative half,
    // and the least inset is used.
    const int inset = std::max((w - kMaxColumn) / 2, int(kMinInset));
    // Rounded once here, so the inset of the entries and the composer's own geometry agree to the
    // pixel.
    const int composer = int(std::round(composerHeight()));
    const int bottomInset = composer + composerHeights::kBottomGap;
    const int headerHeight = m_header->isHidden() ? 0 : kHeaderHeight;
    m_header->setGeometry(0, 0, w, headerHeight);

    // What covers the pane's lower edge: the composer, and a message bar above it while one shows.
    const int covered = bottomInset + PersistentMessageBar::roomAbove(m_composer);
    int noticeHeight = 0;
    if (!m_noticeBox->isHidden()) {
        const int paneHeight = h - covered;
        // heightForWidth() is negative when the layout's height does not depend on its width; the
        // plain size hint then stands in.
        const int wanted = m_noticeBox->widget()->heightForWidth(w - 2 * inset);
        const int natural = wanted > 0 ? wanted : m_noticeBox->widget()->sizeHint().height();
        // With a pane of 600 and 140 covered, 460 are left and the notice may take 412: one of 80
        // keeps its height, one of 500 is cut to 412 and scrolls. The inner max keeps the upper
        // bound from falling below 0 in a tiny pane, where clamp would have no valid range.
        noticeHeight = std::clamp(natural, 0, std::max(0, paneHeight - kNoticeHeadroom));
        // The lower edge rests on what covers the pane: a notice of 80 in that pane of 600 starts
        // at 600 - 140 - 80 = 380.
        m_noticeBox->setGeometry(inset, h - covered - noticeHeight, w - 2 * inset, noticeHeight);
    }
    // The entries reach the bottom edge and keep room for the composer and the notice inside.
    m_entries->setGeometry(0, headerHeight, w, std::max(0, h - headerHeight));
    m_entries->setBottomInset(covered + noticeHeight);
    // What takes the keyboard in the entries stays clear of the see-through composer and its bar.
    setCoveredBottom(m_entries, covered + noticeHeight);
    // Never lower than its content, which a squeezed layout drew over itself (the message over the
    // icon in a short window): what does not fit goes under the composer instead.
    m_empty->setGeometry(
        0, headerHeight, w,
        std::max(m_empty->minimumSizeHint().height(), h - headerHeight - covered - noticeHeight));
    // Measured up from the pane's lower edge, so a taller composer grows upwards and the gap below
    // it stays the same.
    m_composer->setGeometry(inset, h - composerHeights::kBottomGap - composer, w - 2 * inset, composer);
    m_overlay->setGeometry(rect());

    // The entries go to the back, as they reach under the composer and the notice. Each raise()
    // puts its widget above those before it, so the order of the calls is the stacking order and
    // the drop overlay ends on top.
    m_entries->lower();
    m_empty->raise();
    m_header->raise();
    m_noticeBox->raise();
    m_composer->raise();
    m_overlay->raise();
}

} // namespace velk
