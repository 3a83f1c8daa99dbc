#pragma once

#include "platform/http/http_request.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtGlobal>

#include <functional>
#include <optional>

// Qt Network behind the application's HTTP layer, connectivity monitor and nearby LAN receiver. On
// Linux this folder is a module of its own, loaded on first use, which comes after the first frame:
// Qt Network and the libraries it links (Kerberos, libproxy, the decompressors) were several
// milliseconds of every start. Everything crossing here is Qt Core types, plain structs and
// abstract classes whose functions are all virtual: the module calls nothing of the application's
// library, and nothing it throws crosses back.

class QObject;

namespace velk {

// One HTTP/1.1 exchange over a TCP (or TLS) connection of its own.
struct QtHttpTransportRequest {
    QByteArray method;
    QUrl url;
    HttpHeaderList headers;
    QByteArray body;
    // "Connection: close"; otherwise "Connection: Keep-Alive" (the connection still goes at the end).
    bool closeConnection = false;
    // PEM certificates trusted besides the system's authorities.
    QList<QByteArray> extraCaPem;
    // Body bytes held unread at most; the connection is read no further while they wait. Zero: no bound.
    qint64 readBufferBytes = 0;
    // When set, the connection goes to this address and nowhere else (no lookup of its own); the
    // URL's host is still sent as "Host", named to the server (SNI) and checked against the TLS
    // certificate. Never through a proxy either way.
    QString connectAddress;
};

// Called from inside the socket's signals (or a queued call), on the thread that started the
// exchange; never from inside read().
struct QtHttpTransportEvents {
    // The TLS handshake is done (https) or the connection is up and the request written (http).
    std::function<void()> connected;
    // The final head arrived (informational heads are skipped, 101 is final).
    std::function<void()> headChanged;
    std::function<void()> readable;
    std::function<void()> finished;
    // One certificate check that failed, as a QSslError::SslError.
    std::function<void(int)> tlsError;
};

struct QtHttpTransportHead {
    int status = 0;
    QByteArray reason;
    // Repeated fields merged (see httpMergedFields in http_wire.h).
    HttpHeaderList headers;
};

// How a finished exchange ended: its body read to its end, the TLS handshake failed, a head broke
// HTTP's rules or passed its bounds (or its body's length could not be told), or any other failure
// (refused, reset, closed or broken framing before the body's end).
enum class QtHttpTransportEnd { success, tlsHandshake, malformed, failed };

// The reply of one exchange. Deleting it drops its connection at once; it must not be deleted
// from inside one of its events.
class QtHttpTransport {
public:
    virtual ~QtHttpTransport() = default;
    // The final head's status line and fields, once it has arrived.
    virtual std::optional<QtHttpTransportHead> head() const = 0;
    // Body bytes ready, unframed (chunked undone, content codings left alone).
    virtual qint64 bytesAvailable() const = 0;
    virtual QByteArray read(qint64 maxBytes) = 0;
    virtual QtHttpTransportEnd end() const = 0;
    // No event is called after this.
    virtual void silence() = 0;
};

// One accepted TCP connection. It lives until its socket is deleted: after abort() or
// closeGently(), or with its listener.
class QtTcpConnection {
public:
    // Called from inside the socket's signals; `written` after bytes of a write went out.
    struct Events {
        std::function<void()> readable;
        // The peer closed the connection or it failed.
        std::function<void()> ended;
        std::function<void()> written;
    };

    virtual void listen(Events events) = 0;
    // No event is called after this.
    virtual void silence() = 0;
    // The address the connection arrived on, in text.
    virtual QString localAddress() const = 0;
    virtual qint64 bytesAvailable() const = 0;
    virtual QByteArray read(qint64 maxBytes) = 0;
    virtual void write(const QByteArray& bytes) = 0;
    virtual qint64 bytesToWrite() const = 0;
    // Drops the connection at once, or closes it once what was written went out; the socket is
    // deleted on a later turn of the event loop either way.
    virtual void abort() = 0;
    virtual void closeGently() = 0;

protected:
    virtual ~QtTcpConnection() = default;
};

// A TCP listener on every IPv4 interface. Deleting it closes it and every connection it accepted.
class QtTcpListener {
public:
    virtual ~QtTcpListener() = default;
    virtual quint16 port() const = 0;
    // Stops accepting; open connections stay.
    virtual void close() = 0;
};

} // namespace velk

// Starts an exchange; events arrive on later turns of the event loop. The events are moved from.
extern "C" Q_DECL_EXPORT velk::QtHttpTransport*
velk_http_transport_start(const velk::QtHttpTransportRequest* request, velk::QtHttpTransportEvents* events);

// The connectivity now as reachability and medium; false when no backend loads. `kinds` gets the
// values of the application's ConnectionKind: empty for unknown.
extern "C" Q_DECL_EXPORT bool velk_connectivity_now(QList<int>* kinds);
// Reports each change until the result is deleted; nullptr when no backend loads. The callback is
// moved from.
extern "C" Q_DECL_EXPORT QObject* velk_connectivity_watch(std::function<void(const QList<int>&)>* onChange);

// Binds `port` on the IPv4 any-address (0: the system picks); nullptr when it cannot. Each new
// connection is handed to the callback, which is moved from.
extern "C" Q_DECL_EXPORT velk::QtTcpListener*
velk_tcp_listen(quint16 port, std::function<void(velk::QtTcpConnection*)>* onConnection);
// Every address of every network interface, in text.
extern "C" Q_DECL_EXPORT void velk_interface_addresses(QStringList* addresses);
// Whether two address texts name the same address, an IPv4-mapped IPv6 address as its IPv4 one.
extern "C" Q_DECL_EXPORT bool velk_same_address(const QString* a, const QString* b);
// Looks the host name up; the callback (moved from) gets its addresses in text, in the system's
// order, on a later turn of the event loop: none when the lookup failed. Deleting the result
// before then drops the callback.
extern "C" Q_DECL_EXPORT QObject* velk_lookup_host(const QString* host,
                                                   std::function<void(const QStringList&)>* done);

// The entries, for the table the application resolves them into.
#define VELK_QT_NETWORK_ENTRIES(X)                                                                           \
    X(velk_http_transport_start)                                                                             \
    X(velk_connectivity_now)                                                                                 \
    X(velk_connectivity_watch)                                                                               \
    X(velk_tcp_listen) X(velk_interface_addresses) X(velk_same_address) X(velk_lookup_host)
