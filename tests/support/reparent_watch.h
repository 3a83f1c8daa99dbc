#pragma once

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QObject>
#include <QWidget>

namespace velk::test {

// Counts, for the life of the watch, each time a widget that already holds widgets of its own is
// given a new parent: a finished tree put into a window takes every widget's style, font and
// palette afresh, where a tree made in its place takes them once. (A widget made with a parent
// changes parent too, but before it holds anything.)
class ReparentWatch : public QObject {
public:
    ReparentWatch() { QApplication::instance()->installEventFilter(this); }
    ~ReparentWatch() override { QApplication::instance()->removeEventFilter(this); }

    int count(const QWidget* widget) const { return m_counts.value(widget); }
    int count(const QString& objectName) const { return m_byName.value(objectName); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ParentChange && watched->isWidgetType() &&
            !watched->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty()) {
            ++m_counts[watched];
            if (!watched->objectName().isEmpty())
                ++m_byName[watched->objectName()];
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QHash<const QObject*, int> m_counts;
    QHash<QString, int> m_byName;
};

} // namespace velk::test
