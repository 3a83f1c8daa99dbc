/*
 * Shows one content widget at a time and runs a one-shot callback after its layout. Setting
 * content or a callback requests a frame, and requests made while one is pending collapse into it.
 */
#include "engine/engine_view.h"

#include <QLayout>
#include <QMetaObject>
#include <QVBoxLayout>

namespace velk::engine {

EngineView::EngineView(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setFocusPolicy(Qt::StrongFocus);
}

void EngineView::setContent(QWidget* content)
{
    if (m_content == content)
        return;
    if (m_content)
        m_content->deleteLater();
    m_content = content;
    if (content) {
        layout()->addWidget(content);
        setFocusProxy(content);
    }
    scheduleFrame();
}

void EngineView::setNextFrameCallback(std::function<void()> callback)
{
    // Without content the callback just waits, and setContent schedules the frame that runs it. A
    // second callback set before then replaces the first.
    m_nextFrame = std::move(callback);
    if (m_content)
        scheduleFrame();
}

void EngineView::scheduleFrame()
{
    if (m_framePending || !m_content)
        return;
    m_framePending = true;
    // Queued so the content's own construction and pending layout requests finish first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_framePending = false;
            if (!m_content)
                return;
            if (layout())
                layout()->activate();
            // Taken out before it runs, so the callback can register its successor for another
            // frame.
            auto callback = std::exchange(m_nextFrame, nullptr);
            emit frameReady();
            if (callback)
                callback();
        },
        Qt::QueuedConnection);
}

} // namespace velk::engine
