#pragma once

#include "engine/velk_engine_export.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace velk::engine {

// The surface the application draws into, embedded in the host window.
// A hidden window is never painted, so "the first frame is ready" means the application has put its
// first screen into the view and it has been laid out; the host shows its window then.
class VELK_ENGINE_EXPORT EngineView : public QWidget {
    Q_OBJECT
public:
    explicit EngineView(QWidget* parent = nullptr);

    // Replaces the application's content; the view takes ownership.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    // Called once, after the next frame with content is ready.
    void setNextFrameCallback(std::function<void()> callback);

signals:
    void frameReady();

private:
    void scheduleFrame();
    QPointer<QWidget> m_content;
    std::function<void()> m_nextFrame;
    bool m_framePending = false;
};

} // namespace velk::engine
