#pragma once

#include "core/desktop_window_kit/window_config.h"
#include "core/desktop_window_kit/window_host.h"
#include "core/desktop_window_kit/window_launch.h"
#include "core/desktop_window_kit/window_message.h"

#include <QObject>
#include <QSet>
#include <QVariantMap>

#include <chrono>
#include <map>
#include <memory>

namespace velk {

namespace window_method {
inline constexpr const char* kOpen = "velk.window.open.v1";
inline constexpr const char* kReady = "velk.window.ready.v1";
inline constexpr const char* kClosed = "velk.window.closed.v1";
inline constexpr const char* kPeers = "velk.window.peers.v1";
inline constexpr const char* kMessage = "velk.window.message.v1";
inline constexpr const char* kRequest = "velk.window.request.v1";
} // namespace window_method

struct DesktopWindowTimeouts {
    std::chrono::milliseconds ready{10000};    // a new window's ready report
    std::chrono::milliseconds markReady{5000}; // this window's own ready report
};

// This window's side of the multi-window host: in the main window it opens sub-windows (reusing
// live ones by key), waits for their ready reports and keeps the live ones; in every window it
// receives messages, answers requests and sets its own title. One per engine.
class DesktopWindowService : public QObject {
    Q_OBJECT
public:
    using Timeouts = DesktopWindowTimeouts;
    // Answers a request; may raise to fail it. Values that JSON cannot hold fail the reply.
    using RequestHandler = std::function<QCoro::Task<QVariantMap>(WindowMessage message)>;

    DesktopWindowService(std::shared_ptr<WindowHost> host, qint64 ownWindowId, QSet<QString> registeredTypes,
                         Timeouts timeouts = {}, QObject* parent = nullptr);
    ~DesktopWindowService() override;

    qint64 windowId() const { return m_ownId; }
    const QSet<QString>& registeredTypes() const { return m_types; }
    const Timeouts& timeouts() const { return m_timeouts; }
    // Live sub-windows opened by this window, in order of opening.
    QList<qint64> peers() const { return m_peers; }
    int pendingStartups() const { return int(m_startups.size()); }

    // Opens (or, by key, reuses) a sub-window on behalf of this window; yields its id.
    QCoro::Task<qint64> open(WindowConfig config);
    // Brings a live window to the front; WindowChannelError "window_closed" when it is not live.
    QCoro::Task<> show(qint64 windowId);
    // Reports this sub-window ready with the launch's token; WindowTimeoutError after 5 s.
    QCoro::Task<> markReady(WindowLaunch launch);
    QCoro::Task<> setTitle(QString title);

    void setRequestHandler(const QString& type, RequestHandler handler);

    // One incoming call on the host channel, as the host delivers it.
    QCoro::Task<JsonValue> handleCall(qint64 callerId, QString method, JsonValue argument);

signals:
    void messageReceived(const velk::WindowMessage& message);
    void windowClosed(qint64 windowId);

private:
    struct Startup;
    struct PendingOpen;
    using Key = std::pair<QString, QString>;

    QCoro::Task<qint64> opening(WindowConfig config, JsonValue request, qint64 openerId);
    QCoro::Task<qint64> reuseOrCreate(Key key, WindowConfig config, JsonValue request, qint64 openerId);
    QCoro::Task<qint64> creating(WindowConfig config, JsonValue request, qint64 openerId);
    QCoro::Task<> ensureLive(qint64 windowId);
    QCoro::Task<JsonValue> answerRequest(JsonValue argument);
    void handleReady(qint64 callerId, const QString& token);
    void handleClosed(qint64 callerId);
    bool isMain() const { return m_ownId == 0; }

    std::shared_ptr<WindowHost> m_host;
    qint64 m_ownId;
    QSet<QString> m_types;
    Timeouts m_timeouts;
    std::map<Key, std::shared_ptr<PendingOpen>> m_inFlight;
    std::map<Key, qint64> m_reusable;
    std::map<QString, std::shared_ptr<Startup>> m_startups;
    QList<qint64> m_peers;
    std::map<QString, RequestHandler> m_handlers;
};

// The JSON form of a handler's reply: raises WindowChannelError "error" for a value JSON cannot hold.
JsonValue windowReplyToJson(const QVariantMap& reply);

} // namespace velk
