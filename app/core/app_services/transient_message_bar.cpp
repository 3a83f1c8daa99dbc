/*
 * Floats a timed message, with an optional action button, over the bottom of its parent widget.
 * The static show() finds the nearest bar above a widget and passes the text to showMessage(),
 * which fills the label and button, places the bar, shows it and starts the hide timer. The label
 * and button are created by the first message, so methods that can run earlier must cope with null
 * pointers. While the bar is visible, an event filter on the parent places it again at each
 * resize.
 */
#include "core/app_services/transient_message_bar.h"

#include "core/design/app_style_sheet.h"
#include "core/design/theme_context.h"
#include "core/widgets/safe_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace velk {

namespace transient_message_bar_style {
constexpr int kMargin = 16;
constexpr int kPaddingH = 16;
constexpr int kPaddingV = 14;
constexpr int kMaxWidth = 560;
constexpr int kRadius = 8;
} // namespace transient_message_bar_style

TransientMessageBar::TransientMessageBar(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("transientMessageBar"));
    m_timer->setSingleShot(true);
    m_timer->setInterval(kDisplayMs);
    connect(m_timer, &QTimer::timeout, this, &QWidget::hide);
    // An explicit hide keeps the bar from appearing along with its parent, and makes isShowing()
    // false from the start.
    hide();
    if (parent)
        parent->installEventFilter(this);
}

void TransientMessageBar::ensureContent()
{
    // Made with the first message: the root makes its bar before the first frame, and most runs
    // show no message at all.
    if (m_label)
        return;
    m_label = new QLabel(this);
    m_action = new QPushButton(this);
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    // Markup in a message is shown as typed instead of being interpreted.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(transient_message_bar_style::kPaddingH, transient_message_bar_style::kPaddingV,
                               transient_message_bar_style::kPaddingH,
                               transient_message_bar_style::kPaddingV);
    layout->addWidget(m_label, 1);
    m_action->setObjectName(QStringLiteral("transientMessageAction"));
    // Inside a dialog, Enter must not press this button by default.
    m_action->setAutoDefault(false);
    m_action->hide();
    layout->addWidget(m_action);
    connect(m_action, &QPushButton::clicked, this, [this] {
        // Taken first: the action may show another message.
        auto action = std::move(m_onAction);
        // A moved-from function has an unspecified value, so it is cleared by hand; actionButton()
        // tests it.
        m_onAction = nullptr;
        // Hidden before the action runs, or a message shown by the action would vanish at once.
        hide();
        if (action)
            action();
    });
    onThemeChanged(this, [this] { restyle(); });
    restyle();
}

void TransientMessageBar::restyle()
{
    // The inverse surface with its own inks, as such bars are drawn: readable over any page. The
    // action takes the inverse primary (the page's primary read about 2:1 on the inverse surface)
    // and a ring in the inverse ink when it has the keyboard focus.
    const ColorScheme& s = ThemeContext::of(this).scheme;
    // The last arg() call fills %3 and %4 together; %3 serves both the text and the focus ring.
    setStyleSheet(QStringLiteral("#transientMessageBar { background: %1; border-radius: %2px; }"
                                 "#transientMessageBar QLabel { color: %3; }"
                                 "#transientMessageBar QPushButton { color: %4; background: transparent;"
                                 " border: 2px solid transparent; border-radius: 4px; font-weight: 600;"
                                 " padding: 2px 6px; }"
                                 "#transientMessageBar QPushButton:focus { border-color: %3; }"
                                 "#transientMessageBar QPushButton[mouseFocus=\"true\"]:focus {"
                                 " border-color: transparent; }")
                      .arg(cssColor(s.inverseSurface))
                      .arg(transient_message_bar_style::kRadius)
                      .arg(cssColor(s.onInverseSurface), cssColor(s.inversePrimary)));
}

void TransientMessageBar::showMessage(const QString& text)
{
    showMessage(text, QString(), nullptr);
}

void TransientMessageBar::showMessage(const QString& text, const QString& actionLabel,
                                      std::function<void()> action)
{
    // Must come first: the lines below use the label and the button.
    ensureContent();
    m_onAction = std::move(action);
    m_action->setText(escapeMnemonic(actionLabel));
    // The action decides, not the label: a label without an action shows no button.
    m_action->setVisible(bool(m_onAction));
    m_label->setText(text);
    setAccessibleName(text);
    // Placed only after the text is set, since the height depends on it.
    place();
    QWidget::show();
    // Siblings created or raised since the last message would otherwise cover the bar.
    raise();
    // Starting a running timer restarts it, so a replacing message gets the full 4000 ms.
    m_timer->start();
}

QString TransientMessageBar::text() const
{
    return m_label ? m_label->text() : QString();
}

QPushButton* TransientMessageBar::actionButton() const
{
    // An action is stored only after ensureContent(), so the button exists whenever this returns
    // it.
    return m_onAction ? m_action : nullptr;
}

TransientMessageBar* TransientMessageBar::of(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* bar = w->findChild<TransientMessageBar*>(QString(), Qt::FindDirectChildrenOnly))
            return bar;
    }
    return nullptr;
}

void TransientMessageBar::show(const QWidget* context, const QString& text)
{
    if (auto* bar = of(context))
        bar->showMessage(text);
}

void TransientMessageBar::show(const QWidget* context, const QString& text, const QString& actionLabel,
                               std::function<void()> action)
{
    // Without a bar the action is dropped and does not run.
    if (auto* bar = of(context))
        bar->showMessage(text, actionLabel, std::move(action));
}

bool TransientMessageBar::eventFilter(QObject* watched, QEvent* event)
{
    // A hidden bar can wait, because showMessage() places it anyway. The parent already has its
    // new size when this event arrives.
    if (watched == parent() && event->type() == QEvent::Resize && isVisible())
        place();
    return QWidget::eventFilter(watched, event);
}

void TransientMessageBar::place()
{
    QWidget* host = parentWidget();
    if (!host)
        return;
    // A host 800 wide gives min(560, 768) = 560 and x = 120; one 400 wide gives 368 and x = 16,
    // the margin.
    const int width = std::min(transient_message_bar_style::kMaxWidth,
                               host->width() - 2 * transient_message_bar_style::kMargin);
    // The wrapped label makes the height depend on the width; the size hint steps in when the
    // layout reports no such height.
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    setGeometry((host->width() - width) / 2, host->height() - height - transient_message_bar_style::kMargin,
                width, height);
}

} // namespace velk
