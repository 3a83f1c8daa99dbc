#include "features/product_discovery/application/nearby/nearby_lan_receiver.h"

#include "core/system/timer_source.h"
#include "features/product_discovery/domain/nearby/nearby_errors.h"
#include "features/product_discovery/domain/nearby/nearby_invitation.h"
#include "features/product_discovery/domain/nearby/nearby_lan_frame.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <utility>

namespace velk {

namespace {

constexpr qsizetype maxAdvertisedAddresses = 4;

} // namespace

struct NearbyLanReceiver::Connection {
    QTcpSocket* socket = nullptr;
    NearbyLanFrameReader reader;
    std::unique_ptr<TimerHandle> timer;
    std::unique_ptr<TimerHandle> lengthTimer;
    quint64 arrived = 0;
    quint64 lastBytes = 0;
    bool ended = false;
};

QStringList nearbyAdvertisedAddresses(const QStringList& all)
{
    QStringList kept;
    for (const QString& address : all) {
        if (kept.size() == maxAdvertisedAddresses)
            break;
        if (isNearbyAddress(address) && !kept.contains(address))
            kept.append(address);
    }
    return kept;
}

QStringList nearbyInterfaceAddresses()
{
    QStringList all;
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
        all.append(address.toString());
    return nearbyAdvertisedAddresses(all);
}

NearbyLanReceiver::NearbyLanReceiver(Handler handler, TimerSource& timers, QStringList addresses)
    : m_handler(std::move(handler)), m_timers(timers), m_addresses(std::move(addresses))
{
}

std::unique_ptr<NearbyLanReceiver> NearbyLanReceiver::start(Handler handler, quint16 port,
                                                            TimerSource& timers, AddressSource advertised)
{
    QStringList addresses = advertised ? advertised() : QStringList();
    std::unique_ptr<NearbyLanReceiver> receiver(
        new NearbyLanReceiver(std::move(handler), timers, std::move(addresses)));
    receiver->m_server = new QTcpServer(receiver.get());
    if (!receiver->m_server->listen(QHostAddress::AnyIPv4, port))
        throw NearbySocketError(QStringLiteral("Nearby port could not be opened"));
    QObject::connect(receiver->m_server, &QTcpServer::newConnection, receiver.get(),
                     [raw = receiver.get()] { raw->acceptPending(); });
    return receiver;
}

NearbyLanReceiver::~NearbyLanReceiver()
{
    // The sockets go with the server; none may call back into a receiver half torn down.
    for (const std::shared_ptr<Connection>& connection : std::as_const(m_connections)) {
        connection->ended = true;
        connection->timer.reset();
        connection->lengthTimer.reset();
        connection->socket->disconnect(this);
    }
    m_connections.clear();
    delete m_server;
    m_server = nullptr;
}

quint16 NearbyLanReceiver::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

void NearbyLanReceiver::acceptPending()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection())
        serve(socket);
}

void NearbyLanReceiver::serve(QTcpSocket* socket)
{
    const QHostAddress local = socket->localAddress();
    bool advertised = false;
    for (const QString& address : std::as_const(m_addresses))
        advertised = advertised || QHostAddress(address).isEqual(local, QHostAddress::ConvertV4MappedToIPv4);
    std::shared_ptr<Connection> yielding;
    if (!m_closed && advertised && m_connections.size() >= maxConnections)
        yielding = leastAdvanced();
    if (m_closed || !advertised || (m_connections.size() >= maxConnections && !yielding)) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    if (yielding)
        end(yielding);
    auto connection = std::make_shared<Connection>();
    connection->socket = socket;
    connection->arrived = ++m_ticks;
    connection->lastBytes = connection->arrived;
    m_connections.insert(socket, connection);
    std::weak_ptr<Connection> weak = connection;
    connection->timer = m_timers.startSingleShot(frameTimeout, [this, weak] {
        if (const auto strong = weak.lock())
            end(strong);
    });
    // The phone sends its frame in one go; a connection that cannot even say how long it is only
    // holds a place.
    connection->lengthTimer = m_timers.startSingleShot(lengthTimeout, [this, weak] {
        if (const auto strong = weak.lock())
            end(strong);
    });
    connect(socket, &QTcpSocket::readyRead, this, [this, weak] {
        if (const auto strong = weak.lock())
            readFrom(strong);
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, weak] {
        if (const auto strong = weak.lock())
            end(strong);
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, weak] {
        if (const auto strong = weak.lock())
            end(strong);
    });
    // Bytes may already wait in the socket's buffer.
    if (socket->bytesAvailable() > 0)
        readFrom(connection);
}

void NearbyLanReceiver::readFrom(const std::shared_ptr<Connection>& connection)
{
    if (connection->ended)
        return;
    const NearbyLanFrameReader::State before = connection->reader.state();
    // Read in bounded pieces: a peer cannot make one read hold more than a frame.
    while (connection->socket->bytesAvailable() > 0) {
        const QByteArray chunk = connection->socket->read(NearbyLanFrameReader::maxFrameBytes + 1);
        if (connection->reader.feed(chunk) != NearbyLanFrameReader::State::reading)
            break;
    }
    if (before != NearbyLanFrameReader::State::reading)
        return;
    connection->lastBytes = ++m_ticks;
    if (connection->reader.hasLength())
        connection->lengthTimer.reset();
    switch (connection->reader.state()) {
    case NearbyLanFrameReader::State::reading:
        return;
    case NearbyLanFrameReader::State::failed:
        end(connection);
        return;
    case NearbyLanFrameReader::State::complete:
        connection->timer.reset();
        reply(connection, connection->reader.payload());
        return;
    }
}

std::shared_ptr<NearbyLanReceiver::Connection> NearbyLanReceiver::leastAdvanced() const
{
    const auto rank = [](const Connection& connection) {
        return connection.reader.hasLength() ? std::make_pair(true, connection.lastBytes)
                                             : std::make_pair(false, connection.arrived);
    };
    std::shared_ptr<Connection> least;
    for (const std::shared_ptr<Connection>& connection : m_connections) {
        if (connection->ended || connection->reader.state() != NearbyLanFrameReader::State::reading)
            continue;
        if (!least || rank(*connection) < rank(*least))
            least = connection;
    }
    return least;
}

namespace {

QCoro::Task<> answer(QPointer<NearbyLanReceiver> receiver, NearbyLanReceiver::Handler handler,
                     std::shared_ptr<NearbyLanReceiver::Connection> connection, QByteArray payload,
                     std::function<void(QByteArray)> write, std::function<void()> fail)
{
    QByteArray result;
    bool ok = true;
    try {
        auto handled = handler(std::move(payload));
        result = co_await handled;
    } catch (...) {
        // What went wrong stays here: the peer only sees the connection end without a reply.
        ok = false;
    }
    if (!receiver || connection->ended)
        co_return;
    if (ok && !result.isEmpty() && result.size() <= NearbyLanFrameReader::maxPayloadBytes)
        write(std::move(result));
    else
        fail();
}

} // namespace

void NearbyLanReceiver::reply(std::shared_ptr<Connection> connection, QByteArray payload)
{
    std::weak_ptr<Connection> weak = connection;
    auto write = [this, weak](QByteArray result) {
        const auto strong = weak.lock();
        if (!strong || strong->ended)
            return;
        strong->socket->write(encodeNearbyLanFrame(result));
        strong->timer = m_timers.startSingleShot(flushTimeout, [this, weak] {
            if (const auto again = weak.lock())
                end(again);
        });
        connect(strong->socket, &QTcpSocket::bytesWritten, this, [this, weak] {
            const auto again = weak.lock();
            if (again && !again->ended && again->socket->bytesToWrite() == 0)
                finish(again);
        });
    };
    auto fail = [this, weak] {
        if (const auto strong = weak.lock())
            end(strong);
    };
    answer(QPointer<NearbyLanReceiver>(this), m_handler, std::move(connection), std::move(payload),
           std::move(write), std::move(fail));
}

void NearbyLanReceiver::finish(const std::shared_ptr<Connection>& connection)
{
    if (connection->ended)
        return;
    connection->ended = true;
    connection->timer.reset();
    connection->lengthTimer.reset();
    m_connections.remove(connection->socket);
    QTcpSocket* socket = connection->socket;
    socket->disconnect(this);
    // The reply is on its way: close gently so it is not cut off.
    socket->disconnectFromHost();
    socket->deleteLater();
}

void NearbyLanReceiver::end(const std::shared_ptr<Connection>& connection)
{
    if (connection->ended)
        return;
    connection->ended = true;
    connection->timer.reset();
    connection->lengthTimer.reset();
    m_connections.remove(connection->socket);
    QTcpSocket* socket = connection->socket;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

QCoro::Task<> NearbyLanReceiver::close()
{
    m_closed = true;
    m_server->close();
    const auto open = m_connections.values();
    for (const std::shared_ptr<Connection>& connection : open)
        end(connection);
    m_connections.clear();
    co_return;
}

} // namespace velk
