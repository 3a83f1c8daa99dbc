#include "core/widgets/focus_ring.h"

#include "core/design/theme_roots.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QMetaObject>
#include <QPaintEvent>
#include <QRegion>

#include <algorithm>
#include <utility>

namespace velk {

namespace {

bool isScrolledViewport(const QWidget* widget)
{
    const auto* area = qobject_cast<const QAbstractScrollArea*>(widget->parentWidget());
    return area && area->viewport() == widget;
}

} // namespace

OuterFocusRing::OuterFocusRing(QWidget* around, qreal radius) : m_around(around), m_radius(radius)
{
    setObjectName(QStringLiteral("outerFocusRing"));
    // Only drawn over what is there: clicks, the wheel and tips go to the content under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    markThemeInert(this);
    onThemeChanged(this, [this] { update(); });
    QWidget::hide();
}

void OuterFocusRing::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    follow(false);
}

QRect OuterFocusRing::ringArea() const
{
    if (!m_around || !isVisible() || !parentWidget())
        return {};
    return geometry().translated(-m_around->mapTo(parentWidget(), QPoint(0, 0)));
}

void OuterFocusRing::follow(bool inEvent)
{
    if (!m_around || !m_shown || m_around->isWindow()) {
        unwatch();
        hide();
        return;
    }
    // The nearest ancestor the ring fits in; past a scrolled page's viewport or the window there is
    // nothing more to see.
    QWidget* host = nullptr;
    QRect own;
    QRect box;
    for (QWidget* up = m_around->parentWidget(); up; up = up->parentWidget()) {
        host = up;
        own = QRect(m_around->mapTo(up, QPoint(0, 0)), m_around->size());
        box = own.adjusted(-kOutset, -kOutset, kOutset, kOutset);
        if (up->rect().contains(box) || up->isWindow() || isScrolledViewport(up))
            break;
    }
    // Showing a widget lays its ancestors out at once. Inside a watched widget's move or resize,
    // which a layout's pass sends, that would lay the page out again in the middle of the pass,
    // and the pass would then end with the places it took before: the ring takes another host, or
    // shows, once the event is over.
    if (inEvent && (parentWidget() != host || (isHidden() && m_around->isVisible()))) {
        if (!m_followQueued) {
            m_followQueued = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_followQueued = false;
                    follow(false);
                },
                Qt::QueuedConnection);
        }
        return;
    }
    // No room on a side: the ring runs along the edge of what is shown there. A side of the control
    // out of sight (scrolled off) keeps its ring out of sight with it.
    const QRect room = host->rect();
    if (own.left() >= room.left())
        box.setLeft(std::max(box.left(), room.left()));
    if (own.right() <= room.right())
        box.setRight(std::min(box.right(), room.right()));
    if (own.top() >= room.top())
        box.setTop(std::max(box.top(), room.top()));
    if (own.bottom() <= room.bottom())
        box.setBottom(std::min(box.bottom(), room.bottom()));

    if (parentWidget() != host) {
        unwatch();
        setParent(host);
    }
    if (m_watched.isEmpty()) {
        for (QWidget* on = m_around; on; on = on->parentWidget()) {
            on->installEventFilter(this);
            m_watched.append(on);
            if (on == host)
                break;
        }
    }
    // Hidden with the control (it hears of its own showing again).
    if (!m_around->isVisible()) {
        hide();
        return;
    }
    if (box != geometry()) {
        setGeometry(box);
        // Only the band outside the control is this widget's: what the control draws never runs
        // through it, and showing or hiding the ring draws the band again, not the control.
        const QRect whole = rect();
        setMask(QRegion(whole).subtracted(QRegion(whole.adjusted(kOutset, kOutset, -kOutset, -kOutset))));
    }
    if (isHidden()) {
        raise();
        show();
    }
}

void OuterFocusRing::unwatch()
{
    for (const QPointer<QWidget>& on : std::as_const(m_watched)) {
        if (on)
            on->removeEventFilter(this);
    }
    m_watched.clear();
}

bool OuterFocusRing::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        follow(true);
        break;
    case QEvent::ParentChange:
        // Somewhere else in the window: the ancestors to watch are others.
        unwatch();
        follow(true);
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void OuterFocusRing::paintEvent(QPaintEvent*)
{
    if (!m_around)
        return;
    QPainter painter(this);
    paintFocusRing(painter, m_around, QRectF(rect()), m_radius);
}

} // namespace velk
