#include "core/widgets/scroll_into_view.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QMetaObject>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVariant>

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

const char* const kCoveredBottomProperty = "velkCoveredBottom";

// Scrolls the area so the widget lies in the part of the view nothing covers; a widget taller
// than that part shows its top.
void scrollWithin(QScrollArea* area, QWidget* widget, int margin)
{
    const int top = widget->mapTo(area->widget(), QPoint(0, 0)).y();
    const int bottom = top + widget->height();
    QScrollBar* bar = area->verticalScrollBar();
    const int view = std::max(0, area->viewport()->height() - coveredBottom(area));
    int value = bar->value();
    if (bottom + margin > value + view)
        value = bottom + margin - view;
    if (top - margin < value || widget->height() + 2 * margin > view)
        value = std::min(value, top - margin);
    bar->setValue(std::clamp(value, bar->minimum(), bar->maximum()));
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
    scrollWithin(area, widget, margin);
}

// Keeps the control that takes the keyboard inside a partly covered area out from under the
// cover: Qt's own scrolling on Tab knows nothing of what floats over the view.
class CoveredFocusKeeper : public QObject {
public:
    static constexpr const char* kName = "coveredFocusKeeper";
    static constexpr int kMargin = 16;

    explicit CoveredFocusKeeper(QScrollArea* area) : QObject(area), m_area(area)
    {
        setObjectName(QLatin1String(kName));
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
    }

private:
    void follow(QWidget* now)
    {
        QWidget* content = m_area ? m_area->widget() : nullptr;
        if (!now || !content || !content->isAncestorOf(now) || !m_area->isVisible() || !fits(now))
            return;
        scrollWithin(m_area, now, kMargin);
        // Again after the scroll area's own step on Tab, which follows the focus change.
        QMetaObject::invokeMethod(
            this,
            [this, focused = QPointer<QWidget>(now)] {
                if (focused && focused->hasFocus() && m_area && m_area->widget() &&
                    m_area->widget()->isAncestorOf(focused) && fits(focused))
                    scrollWithin(m_area, focused, kMargin);
            },
            Qt::QueuedConnection);
    }

    // A control taller than the uncovered part (a long text walking its links) shows its own
    // focused part itself.
    bool fits(const QWidget* control) const
    {
        return control->height() + 2 * kMargin <= m_area->viewport()->height() - coveredBottom(m_area);
    }

    QPointer<QScrollArea> m_area;
};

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

void setCoveredBottom(QScrollArea* area, int pixels)
{
    if (!area || coveredBottom(area) == std::max(0, pixels))
        return;
    area->setProperty(kCoveredBottomProperty, std::max(0, pixels));
    if (pixels > 0 &&
        !area->findChild<QObject*>(QLatin1String(CoveredFocusKeeper::kName), Qt::FindDirectChildrenOnly))
        new CoveredFocusKeeper(area);
}

int coveredBottom(const QAbstractScrollArea* area)
{
    return area ? area->property(kCoveredBottomProperty).toInt() : 0;
}

namespace {
constexpr char kKeepingPlace[] = "velkScrollKeepsPlace";
} // namespace

void scrollKeepingPlace(QScrollBar* bar, int value)
{
    const QVariant before = bar->property(kKeepingPlace);
    bar->setProperty(kKeepingPlace, true);
    bar->setValue(value);
    bar->setProperty(kKeepingPlace, before);
}

bool scrollKeepsPlace(const QScrollBar* bar)
{
    return bar->property(kKeepingPlace).toBool();
}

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
