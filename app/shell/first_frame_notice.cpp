#include "shell/first_frame_notice.h"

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
        m_watched->removeEventFilter(this);
    emit done();
}

void FirstFrameNotice::whenDone(QObject* receiver, std::function<void()> step)
{
    if (m_done) {
        step();
        return;
    }
    connect(this, &FirstFrameNotice::done, receiver, [step = std::move(step)] { step(); },
            Qt::SingleShotConnection);
}

void FirstFrameNotice::watchFirstPaint(QWidget* widget)
{
    if (m_done || !widget)
        return;
    m_watched = widget;
    widget->installEventFilter(this);
}

bool FirstFrameNotice::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watched && event->type() == QEvent::Paint) {
        // The paint is still under way here; the frame counts as drawn once it has returned.
        QTimer::singleShot(0, this, &FirstFrameNotice::markDone);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velk
