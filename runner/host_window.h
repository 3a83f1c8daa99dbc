#pragma once

#include "engine/engine.h"

#include <QWidget>

#include <memory>

namespace velk::runner {

// The main window: hosts the engine's view and shows itself once the first frame is ready.
class HostWindow : public QWidget {
    Q_OBJECT
public:
    explicit HostWindow(engine::EngineProject project);
    ~HostWindow() override;

    // Creates the engine and its view, registers the plugins and starts the application.
    // Returns false, with the reason, when the engine or the view cannot be made.
    bool create(const QString& title, QPoint origin, QSize size, QString* error);

    engine::Engine* engine() const { return m_engine.get(); }

    // A later start handed over its arguments: a shown window comes to the front (one still
    // starting shows itself with its first frame) and the application gets them.
    void takeArguments(const QStringList& arguments);

signals:
    void startFailed(const QString& reason);
    // The first frame is ready and the window has been shown with it.
    void shown();

private:
    engine::EngineProject m_project;
    std::unique_ptr<engine::Engine> m_engine;
};

} // namespace velk::runner
