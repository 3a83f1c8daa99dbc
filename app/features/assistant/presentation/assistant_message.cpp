/*
 * Builds one conversation entry from ready-made parts: a bubble with progress, attachments and a
 * body or plain text, and below it a row of actions when there are any to offer. A user's bubble
 * gets its width from UserBubbleLayout, which asks naturalBubbleWidth(); changes of text or font
 * go through refitBubble() so that the stored measure is taken again. Hover, focus and a recent
 * copy are kept as flags, and refreshActions() turns them into the row's opacity. copy() is a
 * coroutine that may outlast the entry, so it holds the clipboard itself and checks the entry
 * after waiting.
 */
#include "features/assistant/presentation/assistant_message.h"

#include "core/app_services/transient_message_bar.h"
#include "core/design/app_icons.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/accessibility_roles.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/long_text_view.h"
#include "core/widgets/safe_text.h"
#include "features/assistant/presentation/assistant_progress.h"
#include "features/assistant/presentation/assistant_response_body.h"
#include "platform/clipboard.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace velk {

namespace assistant_message_style {
constexpr int kTopGap = 12;
constexpr int kBubblePadding = 12;
constexpr int kBubbleRadius = 16;
constexpr int kAttachmentGap = 8;
constexpr int kAction = 48;
constexpr int kActionIcon = 18;
} // namespace assistant_message_style

namespace {

// Desktop platforms reveal a user's actions on hover; elsewhere they are always shown.
constexpr bool kHoverReveal =
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS) || defined(Q_OS_LINUX)
    true;
#else
    false;
#endif

// A 48 px square takes the clicks around an 18 px icon. Icon, tooltip and accessible name are left
// to retranslate() and restyle().
QToolButton* actionButton(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFixedSize(assistant_message_style::kAction, assistant_message_style::kAction);
    button->setIconSize(QSize(assistant_message_style::kActionIcon, assistant_message_style::kActionIcon));
    return button;
}

} // namespace

// Holds the user's bubble at the entry's end, as wide as its text asks (naturalBubbleWidth) up to
// kUserShare of the width the row is given. The width follows from the width asked about, so the
// entry's height for a width is right before the entry was ever placed at that width.
class AssistantMessage::UserBubbleLayout : public QLayout {
public:
    // The item is made by hand and does not reparent the bubble, so the bubble must already be a
    // child of the entry. The width is asked for through a callback because text and attachments
    // can change it later.
    UserBubbleLayout(QWidget* bubble, std::function<int()> natural)
        : m_item(new QWidgetItem(bubble)), m_natural(std::move(natural))
    {
        setContentsMargins(0, 0, 0, 0);
    }
    // Deletes the layout item only; the bubble belongs to its parent widget.
    ~UserBubbleLayout() override { delete m_item; }

    // The layout holds just the bubble given at construction. Ownership of an added item passes to
    // the layout, so it is deleted rather than leaked.
    void addItem(QLayoutItem* item) override { delete item; }
    int count() const override { return m_item ? 1 : 0; }
    QLayoutItem* itemAt(int index) const override { return index == 0 ? m_item : nullptr; }
    // The caller takes over the item, and the null left behind is what the other methods check
    // for.
    QLayoutItem* takeAt(int index) override { return index == 0 ? std::exchange(m_item, nullptr) : nullptr; }

    int bubbleWidth(int width) const
    {
        // If the share were 0.8, a row of 500 would allow 400: a natural width of 250 stays 250,
        // and one of 900 becomes 400.
        return std::max(0, std::min(m_natural(), int(width * AssistantMessage::kUserShare)));
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        if (!m_item)
            return 0;
        // The same calculation as in setGeometry(), so the height is the one needed at the width
        // the bubble will really get.
        const int bubble = bubbleWidth(width);
        return m_item->hasHeightForWidth() ? m_item->heightForWidth(bubble) : m_item->sizeHint().height();
    }
    QSize sizeHint() const override
    {
        const int width = m_natural();
        // The hint is the natural width, but the height is asked for the wider row in which the
        // share just covers it: at a share of 0.8, a natural 400 needs a row of 500. Rounding up
        // keeps the bubble from coming out a pixel short.
        return {width, m_item ? heightForWidth(int(std::ceil(width / AssistantMessage::kUserShare))) : 0};
    }
    // A least width of 0 lets the row become narrower than its text, which then wraps.
    QSize minimumSize() const override { return {0, m_item ? m_item->minimumSize().height() : 0}; }
    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        if (!m_item || !m_item->widget())
            return;
        const int width = bubbleWidth(rect.width());
        // QRect::right() is the last pixel inside, hence the + 1: in a row of 500 from 0, a bubble
        // of 200 starts at 499 + 1 - 200 = 300. Right to left, visualRect() mirrors that to 0.
        const QRect place(rect.right() + 1 - width, rect.top(), width, rect.height());
        // Set on the widget itself: the item would hold it at least as wide as the label's own
        // least width, which an unbroken line makes wider than the share.
        m_item->widget()->setGeometry(QStyle::visualRect(parentWidget()->layoutDirection(), rect, place));
    }

private:
    QLayoutItem* m_item;
    std::function<int()> m_natural;
};

AssistantMessage::AssistantMessage(Parts parts, std::shared_ptr<Clipboard> clipboard, QWidget* parent)
    : QWidget(parent), m_text(std::move(parts.text)), m_isUser(parts.isUser), m_copyable(parts.copyable),
      m_clipboard(std::move(clipboard)), m_progress(parts.progress), m_body(parts.body)
{
    using namespace assistant_message_style;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, kTopGap, 0, 0);
    outer->setSpacing(0);

    m_bubble = new QWidget(this);
    m_bubble->setObjectName(QStringLiteral("assistantMessageContent"));
    auto* content = new QVBoxLayout(m_bubble);
    content->setSpacing(0);
    // Only the user's bubble has a painted background and so needs padding; a reply lies flush
    // with the entry.
    content->setContentsMargins(
        m_isUser ? QMargins(kBubblePadding, kBubblePadding, kBubblePadding, kBubblePadding) : QMargins());
    if (m_progress)
        content->addWidget(m_progress);
    if (!parts.attachments.isEmpty()) {
        auto* strip = new QWidget(m_bubble);
        m_attachmentStrip = strip;
        auto* flow = new FlowLayout(strip, kAttachmentGap, kAttachmentGap);
        for (QWidget* attachment : std::as_const(parts.attachments))
            flow->addWidget(attachment);
        content->addWidget(strip);
        // The gap is added only when something follows the attachments.
        if (!m_text.isEmpty() || m_body)
            content->addSpacing(kAttachmentGap);
    }
    // A given body takes the place of the text widgets, whoever wrote the message. Both text
    // pointers then stay null, and m_text only serves copying.
    if (m_body) {
        content->addWidget(m_body);
    } else if (!m_isUser) {
        // The live reply: a text that only grows at its end while the reply streams, laid out
        // only where the page shows it.
        m_textView = new LongTextView(m_bubble);
        m_textView->setObjectName(QStringLiteral("assistantMessageText"));
        m_textView->setVisible(!m_text.isEmpty());
        content->addWidget(m_textView);
        appendShown(m_text);
    } else {
        m_textLabel = new QLabel(m_bubble);
        m_textLabel->setObjectName(QStringLiteral("assistantMessageText"));
        // Markup typed by the user is shown as typed and not rendered.
        m_textLabel->setTextFormat(Qt::PlainText);
        m_textLabel->setWordWrap(true);
        m_textLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_textLabel->setText(m_text);
        m_textLabel->setVisible(!m_text.isEmpty());
        content->addWidget(m_textLabel);
    }
    if (m_isUser) {
        m_bubbleRow = new UserBubbleLayout(m_bubble, [this] { return naturalBubbleWidth(); });
        outer->addLayout(m_bubbleRow);
    } else {
        auto* bubbleRow = new QHBoxLayout;
        bubbleRow->setContentsMargins(0, 0, 0, 0);
        bubbleRow->addWidget(m_bubble, 1);
        outer->addLayout(bubbleRow);
    }

    // Decided once from the text given at construction; setText() does not add a button later.
    const bool copyOffered = m_copyable && !m_text.isEmpty();
    if (copyOffered || parts.onShowSources || parts.usage) {
        m_actions = new QWidget(this);
        m_actions->setObjectName(QStringLiteral("assistantMessageActions"));
        // The row keeps no focus itself; it only watches whether one of its buttons has it.
        m_actions->setFocusPolicy(Qt::NoFocus);
        auto* row = new QHBoxLayout(m_actions);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        // The stretch goes before the buttons for a user and after them for a reply, which puts
        // the row on the same side as its bubble.
        if (m_isUser)
            row->addStretch(1);
        if (copyOffered) {
            m_copy = actionButton(m_actions);
            m_copy->setObjectName(QStringLiteral("assistantMessageCopy"));
            connect(m_copy, &QToolButton::clicked, this, [this] { copy(); });
            // The filter reports focus changes to eventFilter(), which keeps the row shown while
            // one of its buttons has the focus.
            m_copy->installEventFilter(this);
            row->addWidget(m_copy);
        }
        if (parts.onShowSources) {
            m_sources = actionButton(m_actions);
            m_sources->setObjectName(QStringLiteral("assistantMessageSources"));
            // Captures the callback alone, because parts ends with this constructor.
            connect(m_sources, &QToolButton::clicked, this, [show = parts.onShowSources] { show(); });
            m_sources->installEventFilter(this);
            row->addWidget(m_sources);
        }
        if (parts.usage) {
            parts.usage->setParent(m_actions);
            parts.usage->installEventFilter(this);
            row->addWidget(parts.usage);
        }
        if (!m_isUser)
            row->addStretch(1);
        // Fading instead of hiding keeps the row's height, so the entries below do not jump, and
        // leaves the buttons in the tab order, so the keyboard can reach and reveal them.
        m_actionsOpacity = new QGraphicsOpacityEffect(m_actions);
        m_actions->setGraphicsEffect(m_actionsOpacity);
        outer->addWidget(m_actions);
    }
    m_copyTimer = new QTimer(this);
    m_copyTimer->setSingleShot(true);
    m_copyTimer->setInterval(kCopiedMs);
    // Ends the copied state: the copy icon and its tooltip return, and the row may fade again.
    connect(m_copyTimer, &QTimer::timeout, this, [this] {
        m_copied = false;
        retranslate();
        refreshActions();
    });
    onThemeChanged(this, [this] { restyle(); });
    bindRetranslate(this, [this] { retranslate(); });
    refreshActions();
}

void AssistantMessage::setText(const QString& text)
{
    if (m_text == text)
        return;
    // m_text has to hold the new text before refitBubble(), since the next measure reads it.
    const QString before = std::exchange(m_text, text);
    if (m_textLabel) {
        m_textLabel->setText(text);
        m_textLabel->setVisible(!text.isEmpty());
        refitBubble();
    }
    if (m_textView) {
        // A streamed reply only grows: only what came since the last update is laid out.
        if (text.startsWith(before)) {
            // Going from "Hello" to "Hello you" appends only " you". A text that was changed or
            // emptied does not start with the old one and is written anew below.
            appendShown(QStringView(text).sliced(before.size()));
        } else {
            m_textView->clear();
            appendShown(text);
        }
        m_textView->setVisible(!text.isEmpty());
    }
}

void AssistantMessage::appendShown(QStringView piece)
{
    if (piece.isEmpty())
        return;
    m_textView->appendPlainText(piece);
}

bool AssistantMessage::actionsVisible() const
{
    return m_actions && (!m_actionsOpacity || m_actionsOpacity->opacity() > 0.99);
}

void AssistantMessage::refreshActions()
{
    if (!m_actionsOpacity)
        return;
    // Only a user's row can be hidden, and only when none of the three flags is set; m_copied
    // keeps the check mark in sight after the pointer has left.
    const bool hidden = m_isUser && kHoverReveal && !m_hovered && !m_actionsFocused && !m_copied;
    m_actionsOpacity->setOpacity(hidden ? 0.0 : 1.0);
}

QCoro::Task<> AssistantMessage::copy()
{
    QPointer<AssistantMessage> self(this);
    // Held locally so that the clipboard lives until the write is done, even if the entry is
    // deleted meanwhile.
    std::shared_ptr<Clipboard> clipboard = m_clipboard;
    if (!clipboard)
        co_return;
    try {
        auto writing = clipboard->setText(m_text);
        co_await writing;
    } catch (const ClipboardError&) {
        // Without the entry there is no place left to show the message, so the failure passes
        // silently.
        if (self)
            TransientMessageBar::show(self, l10n().chatCopyFailed());
        co_return;
    }
    if (!self)
        co_return;
    self->m_copyTimer->stop();
    self->m_copied = true;
    // Runs before announce(), so that the button already carries its new accessible name by then.
    self->retranslate();
    self->refreshActions();
    if (self->m_copy)
        announce(self->m_copy);
    // A second copy while the check mark is shown gives it the full time again.
    self->m_copyTimer->start();
}

void AssistantMessage::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    refreshActions();
}

void AssistantMessage::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    refreshActions();
}

bool AssistantMessage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        // After the change settles: focus moving from one action to the next keeps the row shown.
        QTimer::singleShot(0, this, [this] {
            // Asks where the focus is now instead of going by the event, so the calls queued by a
            // focus-out and the focus-in after it agree. With this as context, the call is dropped
            // if the entry is deleted first.
            QWidget* focused = QApplication::focusWidget();
            m_actionsFocused = m_actions && focused && m_actions->isAncestorOf(focused);
            refreshActions();
        });
    }
    // The filter only watches; the event still reaches the button.
    return QWidget::eventFilter(watched, event);
}

int AssistantMessage::naturalBubbleWidth() const
{
    if (!m_isUser)
        return 0;
    // A negative value means not measured yet. The result is kept because the layout asks for it
    // in each height, hint and geometry call.
    if (m_naturalText < 0) {
        // A word-wrapping label asks for a narrow width of its own choosing, which folds a
        // sentence into a column: the bubble asks for the width of its longest line instead.
        int natural = 0;
        if (m_textLabel && !m_text.isEmpty()) {
            // Fractional advances, rounded up: a width rounded down wraps the last word.
            const QFontMetricsF metrics(m_textLabel->font());
            // A line this long fills any share, so longer ones are not measured whole.
            constexpr qsizetype kMeasuredChars = 400;
            for (const QStringView line : QStringView(m_text).split(u'\n')) {
                // An advance of 120.3 becomes 121 and then 122 with the spare pixel. The widest of
                // the lines wins.
                const int advance =
                    int(std::ceil(metrics.horizontalAdvance(line.left(kMeasuredChars).toString()))) + 1;
                natural = std::max(natural, advance);
            }
        }
        m_naturalText = natural;
    }
    int natural = m_naturalText;
    // Read afresh on each call, so refitBubble() is not needed when the attachments change their
    // size.
    if (m_attachmentStrip)
        natural = std::max(natural, m_attachmentStrip->sizeHint().width());
    const QMargins margins = m_bubble->layout()->contentsMargins();
    // The layout places the whole bubble, so its padding counts too: text of 122 with 12 on each
    // side asks for 146.
    return natural + margins.left() + margins.right();
}

void AssistantMessage::refitBubble()
{
    if (!m_bubbleRow)
        return;
    // Both steps are needed: the negative value forces a new measure, and invalidate() makes the
    // layout ask for it.
    m_naturalText = -1;
    m_bubbleRow->invalidate();
}

void AssistantMessage::retranslate()
{
    const AppLocalizations texts = l10n();
    const AppTheme& theme = ThemeContext::of(this);
    if (m_copy) {
        const QString tip = m_copied ? texts.toolCopied() : texts.chatCopyMessage();
        m_copy->setToolTip(plainToolTip(tip));
        m_copy->setAccessibleName(tip);
        // The icon depends on the copied state as well as the theme, so it is set here, and
        // restyle() ends by calling this method to recolour it.
        m_copy->setIcon(
            AppIcons::icon(m_copied ? AppIcon::check : AppIcon::copy, theme.scheme.onSurfaceVariant));
    }
    if (m_sources) {
        m_sources->setToolTip(plainToolTip(texts.directoryAiSources()));
        m_sources->setAccessibleName(texts.directoryAiSources());
    }
}

void AssistantMessage::restyle()
{
    using namespace assistant_message_style;
    const AppTheme& theme = ThemeContext::of(this);
    if (m_isUser) {
        m_bubble->setAttribute(Qt::WA_StyledBackground);
        // A style sheet also reaches child widgets; selecting by object name keeps the background
        // and radius off the label and attachments inside.
        m_bubble->setStyleSheet(
            QStringLiteral("QWidget#assistantMessageContent { background: %1; border-radius: %2px; }")
                .arg(theme.scheme.secondaryContainer.name(QColor::HexArgb))
                .arg(kBubbleRadius));
    }
    if (m_textLabel) {
        m_textLabel->setFont(theme.text.bodyLarge.font());
        // A new font changes every line's width, so the measure is dropped after the font is set.
        refitBubble();
        QPalette palette = m_textLabel->palette();
        palette.setColor(QPalette::WindowText,
                         m_isUser ? theme.scheme.onSecondaryContainer : theme.scheme.onSurface);
        m_textLabel->setPalette(palette);
    }
    if (m_textView) {
        // The text is written in the view's own font and colour.
        m_textView->setFont(theme.text.bodyLarge.font());
    }
    if (m_sources)
        m_sources->setIcon(AppIcons::icon(AppIcon::citedSources, theme.scheme.onSurfaceVariant));
    retranslate();
}

} // namespace velk
