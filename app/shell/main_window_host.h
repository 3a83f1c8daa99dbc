#pragma once

#include "core/desktop_window_kit/window_host.h"

#include <QPointer>
#include <QWidget>

namespace velk {

// The window host of the main window when no multi-window host exists: it can set the main
// window's title and answers that no sub-window is live; everything else is refused.
class MainWindowHost : public WindowHost {
public:
    explicit MainWindowHost(QWidget* mainWindow);

    QCoro::Task<qint64> createWindow(QString launchRecord) override;
    QCoro::Task<QList<qint64>> liveWindowIds() override;
    QCoro::Task<> setFrame(qint64 windowId, QRectF frame) override;
    QCoro::Task<> center(qint64 windowId) override;
    QCoro::Task<> setTitle(qint64 windowId, QString title) override;
    QCoro::Task<> show(qint64 windowId) override;
    QCoro::Task<> close(qint64 windowId) override;
    QCoro::Task<JsonValue> invoke(qint64 targetWindowId, QString method, JsonValue argument) override;
    void setCallHandler(CallHandler handler) override;

private:
    QPointer<QWidget> m_window;
    CallHandler m_handler;
};

} // namespace velk
