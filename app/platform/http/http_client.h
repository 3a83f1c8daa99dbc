#pragma once

#include "platform/http/http_cancel_token.h"
#include "platform/http/http_error.h"
#include "platform/http/http_request.h"
#include "platform/http/http_response.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QStringList>

namespace velk {

// The one way Velk talks HTTP. Each send runs on a connection of its own that is dropped when the
// exchange ends, so nothing (connection, cookie, cache) is shared between requests. Redirects are
// never followed: a 3xx comes back as a response with its location.
//
// A client is a cheap value: the root makes one and hands copies to the features; tests make one
// that trusts their own certificate authority.
class HttpClient {
public:
    struct Options {
        // PEM certificates trusted in addition to the system's authorities (tests: the test
        // server's CA).
        QList<QByteArray> extraCaCertificates;
    };

    // Largest body chunk handed to onChunk or taken in at once; what a cap may be overshot by.
    static constexpr qint64 chunkBytes = 64 * 1024;

    HttpClient() = default;
    explicit HttpClient(Options options) : m_options(std::move(options)) {}

    // Sends the request and completes with the response (any status), or throws HttpError with
    // the kind that ended it. Throws std::invalid_argument for a request without a positive
    // overall deadline, with a negative cap or deadline, or with a deadline over 24 days. Safe to call on a
    // client that is destroyed before the exchange ends.
    QCoro::Task<HttpResponse> send(HttpRequest request, HttpCancelToken cancel = HttpCancelToken()) const;

    // Host names (lower case) answered from here instead of a lookup, for requests that check
    // their addresses (tests: a name that leads to a loopback address).
    void setKnownHosts(QHash<QString, QStringList> hosts) { m_knownHosts = std::move(hosts); }

private:
    Options m_options;
    QHash<QString, QStringList> m_knownHosts;
};

} // namespace velk
