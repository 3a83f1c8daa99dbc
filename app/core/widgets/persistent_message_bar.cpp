/*
 * A bar that floats over its host and places itself at the bottom. showMessage fills and shows it,
 * place computes the geometry from the host's size and the widgets marked by keepClearOf, and
 * eventFilter runs place again when the host resizes or a marked widget changes. The room it takes
 * is written onto the marked widget as a dynamic property and reset once the bar hides or is
 * destroyed. Both buttons leave through dismiss, which emits dismissed; a plain hide() does not.
 */
#include "core/widgets/persistent_message_bar.h"

#include "core/design/app_icons.h"
#include "core/design/app_style_sheet.h"
#include "core/design/theme_context.h"
#include "core/widgets/accessibility_roles.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/safe_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace velk {

PersistentMessageBar::PersistentMessageBar(QWidget* host)
    : QWidget(host), m_label(new ElidedLabel(this)), m_action(new QPushButton(this)),
      m_close(new QToolButton(this))
{
    setAccessibleRole(this, QAccessible::AlertMessage);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 6, 8, 6);
    layout->setSpacing(8);
    layout->addWidget(m_label, 1, Qt::AlignVCenter);
    layout->addWidget(m_action, 0, Qt::AlignVCenter);
    layout->addWidget(m_close, 0, Qt::AlignVCenter);
    m_label->setMaxLines(3);
    m_action->setProperty("appButton", QStringLiteral("text"));
    m_close->setFixedSize(40, 40);
    m_close->setIconSize(QSize(20, 20));
    connect(m_action, &QPushButton::clicked, this, [this] {
        // Copied first because dismiss clears m_run. Running it after the bar has closed lets the
        // action show a new message that stays up.
        auto run = m_run;
        dismiss();
        if (run)
            run();
    });
    connect(m_close, &QToolButton::clicked, this, &PersistentMessageBar::dismiss);
    onThemeChanged(this, [this] { restyle(); });
    hide();
    if (host)
        host->installEventFilter(this);
}

PersistentMessageBar::~PersistentMessageBar()
{
    // The hideEvent override is out of reach once the base destructor runs, so the room has to be
    // cleared here.
    reportRoom(nullptr, 0);
}

void PersistentMessageBar::restyle()
{
    const ColorScheme& s = ThemeContext::of(this).scheme;
    m_label->setTextStyle(ThemeContext::of(this).text.bodyMedium.withColor(s.onInverseSurface));
    // On the inverse surface the ring takes the inverse ink, or it would vanish.
    m_action->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; }"
                       "QPushButton:hover { background: %2; }"
                       "QPushButton:focus { border-color: %3; }"
                       "QPushButton[mouseFocus=\"true\"]:focus { border-color: transparent; }")
            .arg(cssColor(s.inversePrimary), cssColor(overlay(s.inverseSurface, s.inversePrimary, 0.08)),
                 cssColor(s.onInverseSurface)));
    m_close->setIcon(AppIcons::icon(AppIcon::close, s.onInverseSurface, QColor(), 20));
    // The radius is half of the fixed 40 pixel size, which makes the hover fill and the ring
    // round. The border is there but transparent when unfocused, so gaining focus does not shift
    // the icon.
    m_close->setStyleSheet(
        QStringLiteral(
            "QToolButton { background: transparent; border: 2px solid transparent; border-radius: 20px; }"
            "QToolButton:hover { background: %1; }"
            "QToolButton:focus { border-color: %2; }"
            "QToolButton[mouseFocus=\"true\"]:focus { border-color: transparent; }")
            .arg(cssColor(overlay(s.inverseSurface, s.onInverseSurface, 0.08)),
                 cssColor(s.onInverseSurface)));
    update();
}

void PersistentMessageBar::showMessage(const QString& text, const QString& actionLabel,
                                       std::function<void()> action)
{
    m_label->setText(text);
    setAccessibleName(text);
    // Replaced with each message, even by an empty function, so the action of an earlier message
    // cannot run under a new one.
    m_run = std::move(action);
    m_action->setText(escapeMnemonic(actionLabel));
    m_action->setVisible(!actionLabel.isEmpty());
    // Shown before being placed, because place reports the room only for a bar that is not hidden.
    // The announcement comes last, when the accessible name already holds the new text.
    show();
    place();
    raise();
    announce(this);
}

void PersistentMessageBar::dismiss()
{
    // A second call finds the bar hidden and returns, so dismissed is not emitted twice for one
    // message.
    if (!isVisible())
        return;
    hide();
    m_run = nullptr;
    emit dismissed();
}

QString PersistentMessageBar::text() const
{
    return m_label->text();
}

namespace {

const char* const kKeepClearProperty = "velkMessageBarsKeepClear";
// Between the bar and a widget it keeps clear of.
constexpr int kClearGap = 8;

} // namespace

void PersistentMessageBar::keepClearOf(QWidget* widget)
{
    // Only a mark: a bar looks for it whenever it places itself, so a widget can be marked before
    // any bar exists.
    widget->setProperty(kKeepClearProperty, true);
}

int PersistentMessageBar::roomAbove(const QWidget* widget)
{
    return widget ? widget->property(kRoomProperty).toInt() : 0;
}

void PersistentMessageBar::reportRoom(QWidget* above, int room)
{
    for (const QPointer<QWidget>& widget : std::as_const(m_watched)) {
        if (!widget)
            continue;
        // One widget at most holds a room; the others go back to 0, as they all do when above is
        // null.
        const int value = widget == above ? room : 0;
        // Set only on a change: each set is an event the widget acts on.
        if (widget->property(kRoomProperty).toInt() != value)
            widget->setProperty(kRoomProperty, value);
    }
}

void PersistentMessageBar::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Runs for any way of hiding, including the host being hidden, not just for dismiss.
    reportRoom(nullptr, 0);
}

void PersistentMessageBar::setMaxLines(int lines)
{
    m_label->setMaxLines(lines);
    if (isVisible())
        place();
}

bool PersistentMessageBar::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // A hidden bar need not follow anything, since showMessage places it afresh.
    if (!isVisible())
        return QWidget::eventFilter(watched, event);
    if (watched == parent() && type == QEvent::Resize)
        place();
    else if (watched != parent() &&
             (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show || type == QEvent::Hide))
        place();
    return QWidget::eventFilter(watched, event);
}

void PersistentMessageBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ThemeContext::of(this).scheme.inverseSurface);
    painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
}

void PersistentMessageBar::place()
{
    QWidget* host = parentWidget();
    if (!host)
        return;
    // A host 400 wide gives 368, one 1000 wide gives the full 560, and one narrower than both
    // margins gives 0 instead of a negative width.
    const int width = std::max(0, std::min(kMaxWidth, host->width() - 2 * kMargin));
    // Wrapped text can need more height than the layout's minimum, and the larger of the two wins.
    const int height = std::max(layout()->totalHeightForWidth(width), layout()->totalMinimumSize().height());
    int bottom = host->height() - kMargin;
    QWidget* above = nullptr;
    // Above the shown widgets it keeps clear of; they are watched so the bar follows them.
    for (QWidget* widget : host->findChildren<QWidget*>()) {
        if (!widget->property(kKeepClearProperty).toBool())
            continue;
        // Registered once per widget, also while it is hidden, so that its later Show event
        // reaches eventFilter.
        if (!m_watched.contains(widget)) {
            m_watched.append(widget);
            widget->installEventFilter(this);
        }
        if (widget->isVisibleTo(host) && widget->isVisible()) {
            const int top = widget->mapTo(host, QPoint(0, 0)).y() - kClearGap;
            // The highest marked widget decides. In a host 600 high, bottom starts at 584; a
            // marked widget with its top at 520 lowers that value to 512.
            if (top < bottom) {
                bottom = top;
                above = widget;
            }
        }
    }
    // When the bar is taller than the space it starts at the host's top edge and extends down over
    // what it should clear.
    const int y = std::max(0, bottom - height);
    setGeometry((host->width() - width) / 2, y, width, height);
    // With bottom at 512 and a bar 52 high, y is 460 and the room is 512 + 8 - 460 = 60: the bar
    // plus its gap.
    if (!isHidden())
        reportRoom(above, above ? bottom + kClearGap - y : 0);
}

} // namespace velk
