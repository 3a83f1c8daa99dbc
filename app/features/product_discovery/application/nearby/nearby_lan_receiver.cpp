/*
 * Accepts TCP connections on the advertised local addresses, reads one framed request from each,
 * passes its payload to a handler and sends the result back as one frame. A socket accepted by the
 * listener enters serve, which registers it with its deadlines; readFrom feeds its bytes to the
 * frame reader, and a complete frame goes through reply to the answer coroutine. Every registered
 * connection leaves through finish once its reply is written, or through end, which aborts it. The
 * ended flag and the weak pointers held by callbacks keep late timers, socket events and handler
 * results from acting on a connection that is already gone.
 */
#include "features/product_discovery/application/nearby/nearby_lan_receiver.h"

#include "core/system/log_categories.h"
#include "core/system/timer_source.h"
#include "features/product_discovery/domain/nearby/nearby_errors.h"
#include "features/product_discovery/domain/nearby/nearby_invitation.h"
#include "features/product_discovery/domain/nearby/nearby_lan_frame.h"

#include "platform/qt_network.h"

#include <QPointer>

#include <utility>

namespace velk {

namespace {

constexpr qsizetype maxAdvertisedAddresses = 4;

} // namespace

// State of one accepted socket. The map holds it while the connection is open, and answer shares
// it while the handler runs, so it can outlive its place in the map.
struct NearbyLanReceiver::Connection {
    QtTcpConnection* socket = nullptr;
    NearbyLanFrameReader reader;
    // Carries two deadlines in turn: first for the whole frame to arrive, later for the reply to
    // be flushed.
    std::unique_ptr<TimerHandle> timer;
    std::unique_ptr<TimerHandle> lengthTimer;
    // Tick at acceptance. It ranks connections that have no length yet and names the connection in
    // the log.
    quint64 arrived = 0;
    quint64 lastBytes = 0;
    // Set once by finish, end or the destructor. Whoever sees it set must leave the socket alone.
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
    // Without the network module the list stays empty, and a receiver started with an empty list
    // refuses every connection.
    if (const QtNetwork* network = qtNetwork())
        network->velk_interface_addresses(&all);
    return nearbyAdvertisedAddresses(all);
}

NearbyLanReceiver::NearbyLanReceiver(Handler handler, TimerSource& timers, QStringList addresses)
    : m_handler(std::move(handler)), m_timers(timers), m_addresses(std::move(addresses))
{
}

std::unique_ptr<NearbyLanReceiver> NearbyLanReceiver::start(Handler handler, quint16 port,
                                                            TimerSource& timers, AddressSource advertised)
{
    // Read once here: addresses that appear on an interface later are not served until a new
    // receiver is started.
    QStringList addresses = advertised ? advertised() : QStringList();
    std::unique_ptr<NearbyLanReceiver> receiver(
        new NearbyLanReceiver(std::move(handler), timers, std::move(addresses)));
    const QtNetwork* network = qtNetwork();
    // The raw pointer relies on the receiver owning the listener, which the destructor resets
    // before the members go.
    std::function<void(QtTcpConnection*)> serve = [raw = receiver.get()](QtTcpConnection* socket) {
        raw->serve(socket);
    };
    // A missing network module leaves m_server null, so it is reported by the same exception as a
    // port that cannot be bound.
    if (network)
        receiver->m_server.reset(network->velk_tcp_listen(port, &serve));
    if (!receiver->m_server)
        throw NearbySocketError(QStringLiteral("Nearby port could not be opened"));
    qCDebug(logNearby) << "network receiver listening on port" << receiver->port();
    return receiver;
}

NearbyLanReceiver::~NearbyLanReceiver()
{
    // The sockets go with the server; none may call back into a receiver half torn down.
    for (const std::shared_ptr<Connection>& connection : std::as_const(m_connections)) {
        connection->ended = true;
        connection->timer.reset();
        connection->lengthTimer.reset();
        connection->socket->silence();
    }
    m_connections.clear();
    m_server.reset();
}

quint16 NearbyLanReceiver::port() const
{
    return m_server ? m_server->port() : 0;
}

void NearbyLanReceiver::serve(QtTcpConnection* socket)
{
    // Listening means the module is loaded.
    const QtNetwork* network = qtNetwork();
    const QString local = socket->localAddress();
    bool advertised = false;
    for (const QString& address : std::as_const(m_addresses))
        advertised = advertised || network->velk_same_address(&address, &local);
    std::shared_ptr<Connection> yielding;
    // A place is sought only when the newcomer would otherwise be accepted, so a refused
    // connection never costs an open one its place.
    if (!m_closed && advertised && m_connections.size() >= maxConnections)
        yielding = leastAdvanced();
    if (m_closed || !advertised || (m_connections.size() >= maxConnections && !yielding)) {
        qCDebug(logNearby) << "network connection refused:"
                           << (m_closed      ? "closed"
                               : !advertised ? "to an address not advertised"
                                             : "no room");
        socket->abort();
        return;
    }
    // Ending it first takes it out of the map, so with 8 open the count drops to 7 and the insert
    // below brings it back to 8.
    if (yielding)
        end(yielding);
    auto connection = std::make_shared<Connection>();
    connection->socket = socket;
    connection->arrived = ++m_ticks;
    connection->lastBytes = connection->arrived;
    m_connections.insert(socket, connection);
    // The callbacks hold the connection weakly, so neither a pending timer nor a socket event
    // keeps it alive after it leaves the map.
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
    QtTcpConnection::Events events;
    events.readable = [this, weak] {
        if (const auto strong = weak.lock())
            readFrom(strong);
    };
    events.ended = [this, weak] {
        if (const auto strong = weak.lock())
            end(strong);
    };
    // Only the reply is ever written: once it has gone out, the connection is done.
    events.written = [this, weak] {
        const auto strong = weak.lock();
        if (strong && !strong->ended && strong->socket->bytesToWrite() == 0)
            finish(strong);
    };
    socket->listen(std::move(events));
    // Bytes may already wait in the socket's buffer.
    if (socket->bytesAvailable() > 0)
        readFrom(connection);
}

void NearbyLanReceiver::readFrom(const std::shared_ptr<Connection>& connection)
{
    if (connection->ended)
        return;
    // Remembered before feeding, because only the call that moves the reader out of the reading
    // state may act on the result. Bytes that arrive after a complete frame therefore cannot start
    // the handler a second time.
    const NearbyLanFrameReader::State before = connection->reader.state();
    // Read in bounded pieces: a peer cannot make one read hold more than a frame.
    while (connection->socket->bytesAvailable() > 0) {
        const QByteArray chunk = connection->socket->read(NearbyLanFrameReader::maxFrameBytes + 1);
        if (connection->reader.feed(chunk) != NearbyLanFrameReader::State::reading)
            break;
    }
    if (before != NearbyLanFrameReader::State::reading)
        return;
    // Moves the connection back in the queue of those that may have to yield, as leastAdvanced
    // ranks by this tick once the length is known.
    connection->lastBytes = ++m_ticks;
    if (connection->reader.hasLength())
        connection->lengthTimer.reset();
    switch (connection->reader.state()) {
    case NearbyLanFrameReader::State::reading:
        return;
    case NearbyLanFrameReader::State::failed:
        qCDebug(logNearby) << "network connection" << connection->arrived
                           << "sent a frame that cannot be read";
        end(connection);
        return;
    case NearbyLanFrameReader::State::complete:
        qCDebug(logNearby) << "network connection" << connection->arrived << "sent a frame of"
                           << connection->reader.payload().size() << "bytes";
        // The frame deadline must not run on into the handler's work, or a slow answer would be
        // cut off as if the frame were late.
        connection->timer.reset();
        reply(connection, connection->reader.payload());
        return;
    }
}

std::shared_ptr<NearbyLanReceiver::Connection> NearbyLanReceiver::leastAdvanced() const
{
    // Pairs compare the flag first, so any connection without a length ranks below any with one.
    // With A having its length and last bytes at tick 9, B none and arrived at 7, C none and
    // arrived at 5, C yields first, then B, then A.
    const auto rank = [](const Connection& connection) {
        return connection.reader.hasLength() ? std::make_pair(true, connection.lastBytes)
                                             : std::make_pair(false, connection.arrived);
    };
    std::shared_ptr<Connection> least;
    for (const std::shared_ptr<Connection>& connection : m_connections) {
        // A failed or complete reader is passed over, so a request already with the handler is not
        // dropped for a newcomer.
        if (connection->ended || connection->reader.state() != NearbyLanFrameReader::State::reading)
            continue;
        if (!least || rank(*connection) < rank(*least))
            least = connection;
    }
    return least;
}

namespace {

// The parameters are held by value in the coroutine, so the handler and the connection state stay
// valid even if the receiver is destroyed during the wait.
QCoro::Task<> answer(QPointer<NearbyLanReceiver> receiver, NearbyLanReceiver::Handler handler,
                     std::shared_ptr<NearbyLanReceiver::Connection> connection, QByteArray payload,
                     std::function<void(QByteArray)> write, std::function<void()> fail)
{
    QByteArray result;
    bool ok = true;
    try {
        // Called inside the try, so a handler that throws before returning its task ends the same
        // way as one that fails while awaited.
        auto handled = handler(std::move(payload));
        result = co_await handled;
    } catch (...) {
        // What went wrong stays here: the peer only sees the connection end without a reply.
        ok = false;
    }
    // Must come before write or fail: both captured the receiver as a bare this and would use a
    // destroyed object.
    if (!receiver || connection->ended)
        co_return;
    // An empty or oversized result counts as a failure, so the peer gets no frame at all rather
    // than an empty or cut one.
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
        qCDebug(logNearby) << "network connection" << strong->arrived << "answered with" << result.size()
                           << "bytes";
        strong->socket->write(encodeNearbyLanFrame(result));
        // Limits how long a peer may take to accept the reply. Normally the written event sees an
        // empty buffer first, and finish drops this timer.
        strong->timer = m_timers.startSingleShot(flushTimeout, [this, weak] {
            if (const auto again = weak.lock())
                end(again);
        });
    };
    auto fail = [this, weak] {
        if (const auto strong = weak.lock())
            end(strong);
    };
    // The task is not awaited, which is why answer catches the handler's exceptions itself.
    answer(QPointer<NearbyLanReceiver>(this), m_handler, std::move(connection), std::move(payload),
           std::move(write), std::move(fail));
}

void NearbyLanReceiver::finish(const std::shared_ptr<Connection>& connection)
{
    if (connection->ended)
        return;
    // Set before the socket is touched, so an event raised while closing finds the connection
    // already ended.
    connection->ended = true;
    connection->timer.reset();
    connection->lengthTimer.reset();
    m_connections.remove(connection->socket);
    QtTcpConnection* socket = connection->socket;
    socket->silence();
    // The reply is on its way: close gently so it is not cut off.
    socket->closeGently();
}

// Takes the connection out of the map, so the caller must hold its own shared pointer and must not
// be iterating over the map.
void NearbyLanReceiver::end(const std::shared_ptr<Connection>& connection)
{
    if (connection->ended)
        return;
    qCDebug(logNearby) << "network connection" << connection->arrived << "ended without a reply sent";
    connection->ended = true;
    connection->timer.reset();
    connection->lengthTimer.reset();
    m_connections.remove(connection->socket);
    QtTcpConnection* socket = connection->socket;
    socket->silence();
    socket->abort();
}

QCoro::Task<> NearbyLanReceiver::close()
{
    m_closed = true;
    m_server->close();
    // A copy of the values, because end removes entries from the map while this loop runs.
    const auto open = m_connections.values();
    for (const std::shared_ptr<Connection>& connection : open)
        end(connection);
    m_connections.clear();
    co_return;
}

} // namespace velk
