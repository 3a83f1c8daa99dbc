#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <utility>

namespace velk {

struct HttpResponseHead;

// Header fields in the order they were given or received.
using HttpHeaderList = QList<std::pair<QByteArray, QByteArray>>;

// What a caller's hook answers: keep reading, or end the exchange here as a success (the
// response then comes back with `complete` false and the connection is dropped).
enum class HttpFlow { proceed, stop };

// One HTTP exchange and everything that bounds it. Every request has an overall deadline and a
// body cap: there is no way to ask for neither.
struct HttpRequest {
    QByteArray method = "GET";
    // An absolute http or https address with a host; anything else is refused before sending.
    QUrl url;
    // Sent in this order; a later entry with the same name replaces an earlier one. A name or
    // value with CR, LF or NUL (or a name with ':') is refused. Without an "accept-encoding" here
    // the exchange asks for gzip and deflate and unpacks the body itself (counting unpacked bytes);
    // with one the body comes as it was sent (byte counts are bytes on the wire).
    HttpHeaderList headers;
    // Sent as given; a non-empty body with GET is sent too.
    QByteArray body;

    // From the start until the connection is up (for https: until the TLS handshake is done);
    // zero leaves the connect phase to the overall deadline.
    std::chrono::milliseconds connectTimeout{8000};
    // From the request going out until the response head arrives; zero for none.
    std::chrono::milliseconds headTimeout{0};
    // Longest quiet gap between the head and a body chunk or between two chunks; zero for none.
    std::chrono::milliseconds idleTimeout{0};
    // From the response head until the body's end (a bound on reading the body however steadily it
    // comes); zero for none. Ends the exchange as HttpErrorKind::deadline.
    std::chrono::milliseconds bodyTimeout{0};
    // The whole exchange, body included. Must be positive.
    std::chrono::milliseconds overallTimeout{12000};

    // Bytes of body accepted, unpacked. The chunk that takes the count past it ends the exchange with
    // HttpErrorKind::tooLarge and is never kept or handed on; a body of exactly the cap passes.
    qint64 maxBodyBytes = 1024 * 1024;

    // Sends "Connection: close" so no connection outlives the request on either side (the exchange
    // is HTTP/1.1 either way, and drops its connection when it ends).
    bool closeConnection = true;

    // When set, the host's addresses (the address itself when the URL names one) are handed here
    // before anything is connected; throwing refuses them and comes out of send() unchanged. The
    // exchange then connects to the first of them and to nothing else (no proxy, no second
    // lookup), while the host's name is still sent as "Host" and checked against the certificate.
    // For callers whose rule is about where a connection really goes, not how the host is written.
    std::function<void(const QStringList& addresses)> checkAddresses;

    // Called once with the response head, before any body byte. `stop` ends the exchange without
    // reading the body (status checks, declared lengths, probes). An exception thrown by either
    // hook ends the exchange (dropping the connection) and comes out of send() unchanged.
    std::function<HttpFlow(const HttpResponseHead&)> onHead;
    // When set, body chunks come here as they arrive, in order, and the response's body stays
    // empty. Each chunk is at most HttpClient::chunkBytes. Returning `stop` ends the exchange as a
    // success; cancelling the request's token from inside is safe and no later chunk arrives.
    std::function<HttpFlow(const QByteArray& chunk)> onChunk;

    HttpRequest& withHeader(QByteArray name, QByteArray value)
    {
        headers.emplaceBack(std::move(name), std::move(value));
        return *this;
    }
};

} // namespace velk
