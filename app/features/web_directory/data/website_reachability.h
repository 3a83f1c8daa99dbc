#pragma once

#include "platform/http/http_cancel_token.h"
#include "platform/http/http_client.h"

#include <QCoroTask>
#include <QUrl>

#include <chrono>

namespace velk {

// Probes whether a site's origin answers at all: a HEAD to scheme, host and port, redirects not
// followed, the body never read. Any response (a 404 or a 500 too) counts as reachable; a time-out
// or a connection, TLS or protocol failure as unreachable. Every probe has its own connection,
// dropped when it ends.
class WebsiteReachability {
public:
    static constexpr std::chrono::milliseconds limit{4000};

    // `wait` replaces the limit only in tests, so a silent server costs them little time.
    explicit WebsiteReachability(HttpClient client = HttpClient(), std::chrono::milliseconds wait = limit);

    // The probe sent for `uri`: a HEAD to its origin, bounded by `wait` as a whole and reading no body.
    static HttpRequest probeRequest(const QUrl& uri, std::chrono::milliseconds wait = limit);

    // True when the origin answered. Throws HttpError only for failures that say nothing about the
    // site (an address the HTTP layer refuses).
    QCoro::Task<bool> check(QUrl uri);
    // Drops every running probe at once (they then give false).
    void cancel();

private:
    HttpClient m_client;
    std::chrono::milliseconds m_wait;
    HttpCancelToken m_cancel;
};

} // namespace velk
