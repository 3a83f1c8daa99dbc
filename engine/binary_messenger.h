#pragma once

#include "engine/velk_engine_export.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace velk::engine {

// An empty reply means no handler answered the message.
using BinaryReply = std::function<void(const QByteArray& reply)>;
using BinaryMessageHandler = std::function<void(const QByteArray& message, BinaryReply reply)>;

// One end of the engine's named channels. Messages and replies are delivered on the UI event loop.
class VELK_ENGINE_EXPORT BinaryMessenger {
public:
    virtual ~BinaryMessenger() = default;
    virtual void send(const QString& channel, const QByteArray& message, BinaryReply reply = {}) = 0;
    // An empty handler removes the channel's handler.
    virtual void setMessageHandler(const QString& channel, BinaryMessageHandler handler) = 0;
};

// The two ends of the engine's channels: the platform side (native plugins) and the application side.
// A message sent on one end reaches the handler of the same channel on the other end, queued on the event
// loop.
class VELK_ENGINE_EXPORT MessengerHub : public QObject {
    Q_OBJECT
public:
    explicit MessengerHub(QObject* parent = nullptr);
    ~MessengerHub() override;

    BinaryMessenger* platform() const;
    BinaryMessenger* application() const;

private:
    class Endpoint;
    std::unique_ptr<Endpoint> m_platform;
    std::unique_ptr<Endpoint> m_application;
};

} // namespace velk::engine
