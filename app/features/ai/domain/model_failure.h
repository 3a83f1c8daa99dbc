#pragma once

#include <QString>

#include <stdexcept>

namespace velk {

// Every way a request to a model service can fail, in this order.
enum class ModelFailure {
    // cancelPendingRequests was called while the request was in flight.
    cancelled,
    // The time-out passed (connection or the whole exchange), or no time was left for a retry.
    timeout,
    // The connection failed (socket, HTTP protocol).
    network,
    // TLS: handshake, certificate or another TLS error.
    certificate,
    // 401.
    authentication,
    // 403.
    permission,
    // 404.
    notFound,
    // 429.
    rateLimit,
    // The model or request is not usable, or another 4xx.
    invalidRequest,
    // A status below 200 or from 500 up, or an error reported inside a successful reply.
    server,
    // 3xx: redirects are never followed.
    redirect,
    // Malformed UTF-8 or JSON, the wrong shape, over the size cap, content missing.
    invalidResponse,
    // The reply had begun (a success status came) but the transport reports the connection cut
    // before the body's end (shorter than declared, a missing last chunk, a reset).
    incomplete,
};

// "cancelled", "timeout", ...
QString modelFailureName(ModelFailure failure);

// A ModelFailure raised by the model client. The message is the member name and nothing else.
class ModelFailureError : public std::runtime_error {
public:
    explicit ModelFailureError(ModelFailure failure);
    ModelFailure failure() const { return m_failure; }

private:
    ModelFailure m_failure;
};

} // namespace velk
