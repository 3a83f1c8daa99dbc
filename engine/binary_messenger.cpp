/*
 * Joins two endpoints back to back, so that a send on one looks up the handler registered on the
 * other. Both the message and its answer are posted to the hub, so neither the handler nor the
 * reply callback runs inside the call that triggered it. The hub owns both endpoints, which hold
 * plain pointers to it and to each other.
 */
#include "engine/binary_messenger.h"

#include <QMetaObject>

namespace velk::engine {

class MessengerHub::Endpoint : public BinaryMessenger {
public:
    explicit Endpoint(MessengerHub* hub) : m_hub(hub) {}

    void connectTo(Endpoint* peer) { m_peer = peer; }

    void send(const QString& channel, const QByteArray& message, BinaryReply reply) override
    {
        QPointer<MessengerHub> hub = m_hub;
        Endpoint* peer = m_peer;
        QMetaObject::invokeMethod(
            m_hub,
            [hub, peer, channel, message, reply = std::move(reply)]() mutable {
                if (!hub)
                    return;
                // Replies travel back through the loop too, and are dropped once the hub is gone.
                BinaryReply deliver = [hub, reply](const QByteArray& answer) {
                    // A send without a reply callback ends here, with no second event posted.
                    if (!reply)
                        return;
                    QMetaObject::invokeMethod(
                        hub.data(),
                        [hub, reply, answer] {
                            if (hub)
                                reply(answer);
                        },
                        Qt::QueuedConnection);
                };
                // Looked up at delivery, so a handler set after send but before the event runs
                // still gets the message. Working on a copy lets a handler replace or remove
                // itself while it is running.
                const auto handler = peer->m_handlers.value(channel);
                if (handler)
                    handler(message, deliver);
                else
                    deliver(QByteArray());
            },
            Qt::QueuedConnection);
    }

    void setMessageHandler(const QString& channel, BinaryMessageHandler handler) override
    {
        if (handler)
            m_handlers.insert(channel, std::move(handler));
        else
            m_handlers.remove(channel);
    }

private:
    MessengerHub* m_hub;
    Endpoint* m_peer = nullptr;
    QHash<QString, BinaryMessageHandler> m_handlers;
};

MessengerHub::MessengerHub(QObject* parent)
    : QObject(parent), m_platform(std::make_unique<Endpoint>(this)),
      m_application(std::make_unique<Endpoint>(this))
{
    // Linked here because the second endpoint does not exist yet while the first is being built.
    m_platform->connectTo(m_application.get());
    m_application->connectTo(m_platform.get());
}

MessengerHub::~MessengerHub() = default;

BinaryMessenger* MessengerHub::platform() const
{
    return m_platform.get();
}
BinaryMessenger* MessengerHub::application() const
{
    return m_application.get();
}

} // namespace velk::engine
