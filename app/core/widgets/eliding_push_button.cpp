#include "core/widgets/eliding_push_button.h"

#include "core/widgets/safe_text.h"

#include <QEvent>
#include <QFontMetrics>
#include <QResizeEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace velk {

namespace {

// Letters kept before the ellipsis at the least width.
constexpr int kLeastLetters = 3;

} // namespace

ElidingPushButton::ElidingPushButton(QWidget* parent) : ElidingPushButton(QString(), parent) {}

ElidingPushButton::ElidingPushButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    // A push button never shrinks below its whole text; this one may, down to its least hint.
    QSizePolicy policy = sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Preferred);
    setSizePolicy(policy);
}

QString ElidingPushButton::shownText() const
{
    // What the frame, padding and icon take: the whole hint less the whole text.
    const QFontMetrics metrics(font());
    const QString full = text();
    const int overhead = QPushButton::sizeHint().width() - metrics.horizontalAdvance(full);
    const int room = width() - overhead;
    if (metrics.horizontalAdvance(full) <= room)
        return full;
    return metrics.elidedText(full, Qt::ElideRight, std::max(0, room));
}

QSize ElidingPushButton::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    const QString full = text();
    const int overhead = QPushButton::sizeHint().width() - metrics.horizontalAdvance(full);
    const int least = overhead + metrics.horizontalAdvance(full.left(kLeastLetters) + QChar(0x2026));
    QSize hint = QPushButton::minimumSizeHint();
    hint.setWidth(std::min(hint.width(), least));
    return hint;
}

void ElidingPushButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = shownText();
    painter.drawControl(QStyle::CE_PushButton, option);
    // setText has no hook: a text changed at the same width is caught here.
    refreshToolTip();
}

void ElidingPushButton::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    refreshToolTip();
}

void ElidingPushButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        refreshToolTip();
}

void ElidingPushButton::refreshToolTip()
{
    // A tool tip of the caller's own stays.
    if (!toolTip().isEmpty() && toolTip() != m_autoToolTip)
        return;
    const QString wanted =
        shownText() != text()
            ? plainToolTip(QString(text()).replace(QStringLiteral("&&"), QStringLiteral("&")))
            : QString();
    if (wanted == toolTip())
        return;
    m_autoToolTip = wanted;
    setToolTip(wanted);
}

} // namespace velk
