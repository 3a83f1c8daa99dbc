#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

namespace velk {

class QtTcpConnection;
class QtTcpListener;
class TimerSource;

// The computer's private IPv4 addresses for an invitation: those of `all` (dotted texts in the
// platform's order) that pass isNearbyAddress, without repeats, at most 4.
QStringList nearbyAdvertisedAddresses(const QStringList& all);
// The same over every address of every network interface.
QStringList nearbyInterfaceAddresses();

// A TCP listener on every IPv4 interface that reads one framed request per connection, hands it
// to the handler and writes the reply back as one frame. The port is bound on the any-address,
// but only connections that arrived on an advertised address are served: any other is closed at
// once, before it takes one of the 8 places, so a host on a public or VPN interface cannot
// occupy them or reach the frame reader. Any device on the network can still connect and say
// nothing: a connection that has not sent its 4-byte length within a second is cut, and when all
// 8 places are taken a newcomer takes the place of the least advanced connection (no length yet,
// the oldest first; else the one idle longest). A connection whose frame is complete keeps its
// place; while all 8 have one, the newcomer is closed at once. Lives on the thread that starts it.
class NearbyLanReceiver : public QObject {
public:
    using Handler = std::function<QCoro::Task<QByteArray>(QByteArray)>;
    using AddressSource = std::function<QStringList()>;

    static constexpr int maxConnections = 8;
    static constexpr std::chrono::milliseconds frameTimeout{6000};
    static constexpr std::chrono::milliseconds lengthTimeout{1000};
    static constexpr std::chrono::milliseconds flushTimeout{6000};

    // Binds `port` (0: the system picks) and starts serving. `advertised` gives the addresses a
    // connection may arrive on (nearbyInterfaceAddresses by default). `timers` must outlive the
    // receiver. Throws NearbySocketError when the port cannot be bound.
    static std::unique_ptr<NearbyLanReceiver> start(Handler handler, quint16 port, TimerSource& timers,
                                                    AddressSource advertised = nearbyInterfaceAddresses);
    ~NearbyLanReceiver() override;

    quint16 port() const;
    const QStringList& addresses() const { return m_addresses; }
    int openConnections() const { return int(m_connections.size()); }

    // Stops listening and drops every open connection without a reply. Repeatable.
    QCoro::Task<> close();

    struct Connection;

private:
    NearbyLanReceiver(Handler handler, TimerSource& timers, QStringList addresses);

    void serve(QtTcpConnection* socket);
    // The open connection a newcomer may take the place of; null when every one has its frame.
    std::shared_ptr<Connection> leastAdvanced() const;
    void readFrom(const std::shared_ptr<Connection>& connection);
    void reply(std::shared_ptr<Connection> connection, QByteArray payload);
    void finish(const std::shared_ptr<Connection>& connection);
    void end(const std::shared_ptr<Connection>& connection);

    Handler m_handler;
    TimerSource& m_timers;
    QStringList m_addresses;
    std::unique_ptr<QtTcpListener> m_server;
    QHash<QtTcpConnection*, std::shared_ptr<Connection>> m_connections;
    // Ticks that order connections by arrival and by their last bytes, without a clock.
    quint64 m_ticks = 0;
    bool m_closed = false;
};

} // namespace velk
