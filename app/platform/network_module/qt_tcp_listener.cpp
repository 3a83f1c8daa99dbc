/*
 * Carries the TCP listener, interface address and host lookup entries over to Qt Network. The
 * server wraps each waiting socket in a connection object and hands it to the callback; the
 * receiver calls listen() on it to hear of socket signals and ends it with abort() or
 * closeGently(). Ownership runs from server to socket to wrapper, so deleting the listener takes
 * its remaining connections along.
 */
#include "platform/network_module/qt_network.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <utility>

namespace velk {

namespace {

// Lives as the socket's child, so it goes with the socket whoever deletes it.
class QtNetworkTcpConnection final : public QObject, public QtTcpConnection {
public:
    explicit QtNetworkTcpConnection(QTcpSocket* socket) : QObject(socket), m_socket(socket) {}

    // All three events must be set: the lambdas call them unchecked, and an empty std::function
    // throws. Signals raised before this call are not repeated.
    void listen(Events events) override
    {
        m_events = std::move(events);
        connect(m_socket, &QTcpSocket::readyRead, this, [this] { m_events.readable(); });
        connect(m_socket, &QTcpSocket::disconnected, this, [this] { m_events.ended(); });
        // A close by the peer raises an error and then the disconnect, so `ended` can run twice
        // unless the first call silences the connection.
        connect(m_socket, &QTcpSocket::errorOccurred, this, [this] { m_events.ended(); });
        connect(m_socket, &QTcpSocket::bytesWritten, this, [this] { m_events.written(); });
    }

    void silence() override
    {
        m_socket->disconnect(this);
        m_events = {};
    }

    QString localAddress() const override { return m_socket->localAddress().toString(); }
    qint64 bytesAvailable() const override { return m_socket->bytesAvailable(); }
    QByteArray read(qint64 maxBytes) override { return m_socket->read(maxBytes); }
    void write(const QByteArray& bytes) override { m_socket->write(bytes); }
    qint64 bytesToWrite() const override { return m_socket->bytesToWrite(); }

    void abort() override
    {
        m_socket->abort();
        m_socket->deleteLater();
    }

    void closeGently() override
    {
        m_socket->disconnectFromHost();
        m_socket->deleteLater();
    }

private:
    QTcpSocket* m_socket;
    Events m_events;
};

class QtNetworkTcpListener final : public QtTcpListener {
public:
    explicit QtNetworkTcpListener(std::function<void(QtTcpConnection*)> onConnection)
        : m_onConnection(std::move(onConnection))
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            // One signal may stand for several waiting sockets, so the queue is drained until it
            // gives null.
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                m_onConnection(new QtNetworkTcpConnection(socket));
        });
    }

    bool listen(quint16 port) { return m_server.listen(QHostAddress::AnyIPv4, port); }
    quint16 port() const override { return m_server.serverPort(); }
    void close() override { m_server.close(); }

private:
    // Declared before the server and so destroyed after it: the callback outlives the signal that
    // uses it.
    std::function<void(QtTcpConnection*)> m_onConnection;
    // The accepted sockets are its children.
    QTcpServer m_server;
};

} // namespace

} // namespace velk

velk::QtTcpListener* velk_tcp_listen(quint16 port, std::function<void(velk::QtTcpConnection*)>* onConnection)
{
    // The callback is moved out even when binding fails; the unique_ptr then deletes the listener.
    auto listener = std::make_unique<velk::QtNetworkTcpListener>(std::move(*onConnection));
    return listener->listen(port) ? listener.release() : nullptr;
}

void velk_interface_addresses(QStringList* addresses)
{
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
        addresses->append(address.toString());
}

bool velk_same_address(const QString* a, const QString* b)
{
    // Comparing parsed addresses rather than texts lets different spellings of one IPv6 address
    // match.
    return QHostAddress(*a).isEqual(QHostAddress(*b), QHostAddress::ConvertV4MappedToIPv4);
}

QObject* velk_lookup_host(const QString* host, std::function<void(const QStringList&)>* done)
{
    // The lookup's receiver: deleting it cancels the callback. Nothing here deletes it afterwards,
    // so that falls to the caller.
    auto* context = new QObject;
    QHostInfo::lookupHost(*host, context, [done = std::move(*done)](const QHostInfo& info) {
        QStringList addresses;
        if (info.error() == QHostInfo::NoError) {
            for (const QHostAddress& address : info.addresses())
                addresses.append(address.toString());
        }
        done(addresses);
    });
    return context;
}
