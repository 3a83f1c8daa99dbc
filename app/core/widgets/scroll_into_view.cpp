#include "core/widgets/scroll_into_view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QMetaObject>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace velk {

namespace {

QScrollArea* holdingScrollArea(QWidget* widget)
{
    for (QWidget* parent = widget ? widget->parentWidget() : nullptr; parent;
         parent = parent->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(parent);
            area && area->widget() && area->widget()->isAncestorOf(widget))
            return area;
    }
    return nullptr;
}

void scrollNow(QWidget* widget, int margin)
{
    QScrollArea* area = holdingScrollArea(widget);
    if (!area)
        return;
    // Every pending layout first, nested ones included, so the widget's place and the scroll
    // range are those of the page as it will be drawn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (QLayout* layout = area->widget()->layout())
        layout->activate();
    const int top = widget->mapTo(area->widget(), QPoint(0, 0)).y();
    const int bottom = top + widget->height();
    QScrollBar* bar = area->verticalScrollBar();
    const int view = area->viewport()->height();
    int value = bar->value();
    if (bottom + margin > value + view)
        value = bottom + margin - view;
    if (top - margin < value || widget->height() + 2 * margin > view)
        value = std::min(value, top - margin);
    bar->setValue(std::clamp(value, bar->minimum(), bar->maximum()));
}

// Keeps a widget in view while the page settles around it: text views that take their height
// over several layout passes move it after the first scroll. Ends when the user scrolls, when
// another widget of the area is brought into view, or with the widget.
class ScrollFollower : public QObject {
public:
    static constexpr const char* kName = "scrollFollower";

    ScrollFollower(QScrollArea* area, QWidget* widget, int margin)
        : QObject(area), m_area(area), m_widget(widget), m_margin(margin)
    {
        setObjectName(QLatin1String(kName));
        widget->installEventFilter(this);
        area->widget()->installEventFilter(this);
        connect(area->verticalScrollBar(), &QAbstractSlider::actionTriggered, this, &QObject::deleteLater);
        connect(widget, &QObject::destroyed, this, &QObject::deleteLater);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        // The content widget moves with every scroll; only its growth counts.
        const bool moved = type == QEvent::Resize || (type == QEvent::Move && watched == m_widget);
        if (moved && !m_pending) {
            // After the layout pass that moved it, not inside it.
            m_pending = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_pending = false;
                    if (m_widget && m_area)
                        scrollNow(m_widget, m_margin);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QPointer<QScrollArea> m_area;
    QPointer<QWidget> m_widget;
    int m_margin;
    bool m_pending = false;
};

} // namespace

void scrollIntoView(QWidget* widget, int margin)
{
    if (!widget)
        return;
    scrollNow(widget, margin);
    QScrollArea* area = holdingScrollArea(widget);
    if (!area)
        return;
    delete area->findChild<QObject*>(QLatin1String(ScrollFollower::kName), Qt::FindDirectChildrenOnly);
    new ScrollFollower(area, widget, margin);
    // Again once the layout requests posted by the change have run.
    QPointer<QWidget> guard(widget);
    QTimer::singleShot(0, widget, [guard, margin] {
        if (guard)
            scrollNow(guard, margin);
    });
}

} // namespace velk
