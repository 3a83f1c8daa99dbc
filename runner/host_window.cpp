#include "runner/host_window.h"

#include "runner/plugin_registration.h"

#include <QVBoxLayout>

#include <cstdio>

namespace velk::runner {

HostWindow::HostWindow(engine::EngineProject project) : m_project(std::move(project)) {}

HostWindow::~HostWindow()
{
    // The application's screens go first (they may still talk over the channels), then the engine
    // with its plugins, then the view.
    if (m_engine && m_engine->view())
        delete m_engine->view()->content();
    m_engine.reset();
}

bool HostWindow::create(const QString& title, QPoint origin, QSize size, QString* error)
{
    setWindowTitle(title);
    // Qt already works in logical pixels and scales by the monitor's DPI.
    setGeometry(QRect(origin, size));

    auto engine = std::make_unique<engine::Engine>(m_project);
    if (!engine->load(error))
        return false;
    if (!engine->view()) {
        if (error)
            *error = QStringLiteral("the engine's view could not be created");
        return false;
    }
    m_engine = std::move(engine);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_engine->view());
    m_engine->view()->setFocus();

    registerPlugins(*m_engine);

    connect(m_engine.get(), &engine::Engine::failed, this, &HostWindow::startFailed);
    // Shown only with content, so the window never appears blank.
    m_engine->view()->setNextFrameCallback([this] {
        show();
        m_engine->view()->setFocus();
        // The start-up benchmark waits for this line.
        if (qEnvironmentVariableIsSet("VELK_REPORT_FIRST_FRAME")) {
            std::printf("shown\n");
            std::fflush(stdout);
        }
        emit shown();
    });
    m_engine->run();
    return true;
}

void HostWindow::takeArguments(const QStringList& arguments)
{
    if (isVisible()) {
        if (isMinimized())
            setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        raise();
        activateWindow();
    }
    if (m_engine)
        m_engine->deliverArguments(arguments);
}

} // namespace velk::runner
