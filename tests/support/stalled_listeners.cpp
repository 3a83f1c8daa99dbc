/*
 * Two loopback endpoints that stall a client at different points. SilentTcpServer takes
 * connections on the Qt event loop and just holds the sockets, so its counts change only while
 * that loop runs. UnansweredListener uses raw sockets and needs no loop: its constructor listens,
 * reads back the port and fills the queue with its own connections before a caller can ask for a
 * URL.
 */
#include "support/stalled_listeners.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velk::test {

SilentTcpServer::SilentTcpServer(QObject* parent) : QObject(parent), m_listener(new QTcpServer(this))
{
    // One signal may stand for several waiting connections, hence the loop. On disconnect only the
    // list entry goes: the socket object stays a child of the listener, and m_connections still
    // counts it.
    connect(m_listener, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (m_listener->hasPendingConnections()) {
            QTcpSocket* socket = m_listener->nextPendingConnection();
            ++m_connections;
            m_sockets.append(socket);
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] { m_sockets.removeOne(socket); });
        }
    });
    if (!m_listener->listen(QHostAddress::LocalHost, 0))
        qFatal("silent test server could not listen");
}

SilentTcpServer::~SilentTcpServer()
{
    // The sockets are children of the listener and outlive m_sockets, so the handlers that edit
    // the list are detached while it still exists.
    for (QTcpSocket* socket : std::as_const(m_sockets))
        disconnect(socket, nullptr, this, nullptr);
}

quint16 SilentTcpServer::port() const
{
    return m_listener->serverPort();
}

int SilentTcpServer::openConnectionCount() const
{
    return int(m_sockets.size());
}

QUrl SilentTcpServer::url(const QString& scheme, const QString& path) const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(port()).arg(path));
}

namespace {

// Port 0 asks the kernel for a free port when binding. Port and address are stored in network byte
// order.
sockaddr_in stalledLoopback(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace

UnansweredListener::UnansweredListener()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = stalledLoopback(0);
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 0) != 0)
        qFatal("unanswered listener could not listen");
    // The bind was to port 0, so the port the kernel picked has to be read back before the fillers
    // can aim at it.
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // Never accepted: with a backlog of 0 the first connection fills the queue; the second makes sure.
    for (int i = 0; i < 2; ++i) {
        // Non-blocking, because a connect that the full queue leaves unanswered would otherwise
        // hold up this constructor.
        const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
        ::fcntl(filler, F_SETFL, ::fcntl(filler, F_GETFL) | O_NONBLOCK);
        sockaddr_in target = stalledLoopback(m_port);
        ::connect(filler, reinterpret_cast<sockaddr*>(&target), sizeof target);
        m_fillers.append(filler);
    }
    // Let the first handshake land in the queue before anyone else knocks: its connect completes
    // (the socket turns writable) once the listener's queue holds it.
    pollfd first{m_fillers.first(), POLLOUT, 0};
    ::poll(&first, 1, 10000);
}

UnansweredListener::~UnansweredListener()
{
    for (int filler : std::as_const(m_fillers))
        ::close(filler);
    if (m_listener >= 0)
        ::close(m_listener);
}

QUrl UnansweredListener::url(const QString& scheme, const QString& path) const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(m_port).arg(path));
}

} // namespace velk::test
