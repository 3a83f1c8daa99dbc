/*
 * Answers window requests with only the main window to act on, which has id 0. Title and show
 * requests work for that id and report any other as closed; creating, framing, centring, closing
 * and invoking fail for every id. If the main window is already destroyed, title and show complete
 * without doing anything.
 */
#include "shell/main_window_host.h"

#include "core/desktop_window_kit/window_errors.h"

namespace velk {

namespace {
WindowChannelError unavailable()
{
    return WindowChannelError(QStringLiteral("unavailable"),
                              QStringLiteral("No multi-window host is available"));
}
} // namespace

MainWindowHost::MainWindowHost(QWidget* mainWindow) : m_window(mainWindow) {}

QCoro::Task<qint64> MainWindowHost::createWindow(QString)
{
    throw unavailable();
    // Never reached, but co_return makes this function a coroutine, so the exception travels in
    // the task to whoever awaits it. The other refusing methods rely on the same pattern.
    co_return 0;
}

QCoro::Task<QList<qint64>> MainWindowHost::liveWindowIds()
{
    co_return QList<qint64>{};
}

QCoro::Task<> MainWindowHost::setFrame(qint64 windowId, QRectF)
{
    throw WindowChannelError::windowClosed(windowId);
    co_return;
}

QCoro::Task<> MainWindowHost::center(qint64 windowId)
{
    throw WindowChannelError::windowClosed(windowId);
    co_return;
}

QCoro::Task<> MainWindowHost::setTitle(qint64 windowId, QString title)
{
    if (windowId != 0)
        throw WindowChannelError::windowClosed(windowId);
    if (m_window)
        m_window->setWindowTitle(title);
    co_return;
}

QCoro::Task<> MainWindowHost::show(qint64 windowId)
{
    if (windowId != 0)
        throw WindowChannelError::windowClosed(windowId);
    if (m_window) {
        // Showing alone may leave the window behind others, so it is also raised and activated.
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
    }
    co_return;
}

QCoro::Task<> MainWindowHost::close(qint64 windowId)
{
    throw WindowChannelError::windowClosed(windowId);
    co_return;
}

QCoro::Task<JsonValue> MainWindowHost::invoke(qint64 targetWindowId, QString, JsonValue)
{
    throw WindowChannelError::windowClosed(targetWindowId);
    co_return JsonValue();
}

void MainWindowHost::setCallHandler(CallHandler handler)
{
    m_handler = std::move(handler);
}

} // namespace velk
