#include "shell/first_frame_notice.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace velk {

FirstFrameNotice::FirstFrameNotice(QObject* parent) : QObject(parent) {}

void FirstFrameNotice::markDone()
{
    if (m_done)
        return;
    m_done = true;
    if (m_watched)
        qApp->removeEventFilter(this);
    emit done();
}

void FirstFrameNotice::whenDone(QObject* receiver, std::function<void()> step)
{
    if (m_done) {
        step();
        return;
    }
    connect(
        this, &FirstFrameNotice::done, receiver, [step = std::move(step)] { step(); },
        Qt::SingleShotConnection);
}

void FirstFrameNotice::watchFirstPaint(QWidget* widget)
{
    if (m_done || !widget || m_watched)
        return;
    m_watched = widget;
    // Paint events go to the innermost widgets that draw, so the whole application is watched,
    // only until the first frame.
    qApp->installEventFilter(this);
}

bool FirstFrameNotice::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && m_watched && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == m_watched->window()) {
        qApp->removeEventFilter(this);
        // The paint is still under way here; the frame counts as drawn once it has returned.
        QTimer::singleShot(0, this, &FirstFrameNotice::markDone);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velk
