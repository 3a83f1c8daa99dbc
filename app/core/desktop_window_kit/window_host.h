#pragma once

#include "core/json/json_value.h"

#include <QCoroTask>
#include <QList>
#include <QRectF>
#include <QString>

#include <functional>

namespace velk {

// The multi-window host as the window service sees it: it creates and manages the engine windows
// and carries method calls between them. Failures are raised as WindowChannelError (or
// WindowNotImplementedError for a method the target does not answer).
class WindowHost {
public:
    // An incoming call from another window, with that window's id; yields the reply.
    using CallHandler =
        std::function<QCoro::Task<JsonValue>(qint64 callerId, QString method, JsonValue argument)>;

    virtual ~WindowHost() = default;

    // Starts a new engine window with the launch record's JSON text; yields its id.
    virtual QCoro::Task<qint64> createWindow(QString launchRecord) = 0;
    // The ids of every live sub-window.
    virtual QCoro::Task<QList<qint64>> liveWindowIds() = 0;
    virtual QCoro::Task<> setFrame(qint64 windowId, QRectF frame) = 0;
    virtual QCoro::Task<> center(qint64 windowId) = 0;
    virtual QCoro::Task<> setTitle(qint64 windowId, QString title) = 0;
    virtual QCoro::Task<> show(qint64 windowId) = 0;
    virtual QCoro::Task<> close(qint64 windowId) = 0;
    // Calls a method on another window (the main window is 0) and waits for its reply.
    virtual QCoro::Task<JsonValue> invoke(qint64 targetWindowId, QString method, JsonValue argument) = 0;
    // Where this engine's incoming calls go from now on.
    virtual void setCallHandler(CallHandler handler) = 0;
};

} // namespace velk
