#include "core/widgets/scroll_into_view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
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

} // namespace

void scrollIntoView(QWidget* widget, int margin)
{
    if (!widget)
        return;
    scrollNow(widget, margin);
    // Again once the layout requests posted by the change have run.
    QPointer<QWidget> guard(widget);
    QTimer::singleShot(0, widget, [guard, margin] {
        if (guard)
            scrollNow(guard, margin);
    });
}

} // namespace velk
