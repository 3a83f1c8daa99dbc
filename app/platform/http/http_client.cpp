/*
 * Runs one request as a coroutine: checks its time and size bounds, waits for the network module
 * to load, then starts an exchange and waits for it to end. The outcome is either returned as a
 * response or rethrown as the HttpError that ended the exchange, and both are logged with method,
 * origin and elapsed time. The request is moved into the exchange, so what the log lines need is
 * copied out first.
 */
#include "platform/http/http_client.h"

#include "core/system/log_categories.h"
#include "platform/http/http_error.h"
#include "platform/http/http_exchange.h"
#include "platform/qt_network.h"

#include <QCoroSignal>
#include <QElapsedTimer>

#include <limits>
#include <memory>
#include <stdexcept>

namespace velk {

namespace {

// The exchange may still be inside one of its own slots when the awaiting coroutine ends.
struct HttpClientExchangeDeleter {
    void operator()(HttpExchange* exchange) const { exchange->deleteLater(); }
};

void httpClientCheckBounds(const HttpRequest& request)
{
    // Zero is refused here but accepted for the other four deadlines, which are only checked for
    // being negative.
    if (request.overallTimeout.count() <= 0)
        throw std::invalid_argument("an HTTP request needs a positive overall deadline");
    if (request.connectTimeout.count() < 0 || request.headTimeout.count() < 0 ||
        request.idleTimeout.count() < 0 || request.bodyTimeout.count() < 0)
        throw std::invalid_argument("an HTTP deadline cannot be negative");
    // QTimer counts in a signed 32-bit number of milliseconds (about 24.8 days).
    const auto longest = std::chrono::milliseconds(std::numeric_limits<int>::max());
    // The limit of 2147483647 ms is about 24 days and 20 hours, so 24 days pass and 25 are
    // refused.
    if (request.overallTimeout > longest || request.connectTimeout > longest ||
        request.headTimeout > longest || request.idleTimeout > longest || request.bodyTimeout > longest)
        throw std::invalid_argument("an HTTP deadline cannot exceed 24 days");
    if (request.maxBodyBytes < 0)
        throw std::invalid_argument("an HTTP body cap cannot be negative");
}

} // namespace

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request, HttpCancelToken cancel) const
{
    // A throw from here is held in the task and reaches the caller when it awaits the result, not
    // at the call.
    httpClientCheckBounds(request);
    const QByteArray method = request.method;
    const QString origin = loggedOrigin(request.url);
    QElapsedTimer clock;
    clock.start();
    qCDebug(logHttp).nospace().noquote()
        << method << ' ' << origin << ": sending " << request.body.size() << " bytes";
    // The client may be gone once the network module has loaded.
    QList<QByteArray> extraCa = m_options.extraCaCertificates;
    QHash<QString, QStringList> knownHosts = m_knownHosts;
    auto loading = loadQtNetwork();
    co_await loading;
    std::unique_ptr<HttpExchange, HttpClientExchangeDeleter> exchange(
        new HttpExchange(std::move(request), std::move(cancel), std::move(extraCa), std::move(knownHosts)));
    exchange->start();
    // An exchange that ended within start() may have emitted its signal already; awaiting it then
    // would never resume.
    if (!exchange->hasEnded()) {
        auto ended = qCoro(exchange.get(), &HttpExchange::ended);
        co_await ended;
    }
    try {
        HttpResponse response = exchange->takeResult();
        qCDebug(logHttp).nospace().noquote()
            << method << ' ' << origin << ": status " << response.status << ", " << response.bodyBytes
            << " bytes of body in " << clock.elapsed() << " ms";
        co_return response;
    } catch (const HttpError& error) {
        qCDebug(logHttp).nospace().noquote()
            << method << ' ' << origin << ": " << httpErrorKindName(error.kind())
            << (error.status() ? QStringLiteral(" (status %1)").arg(*error.status()) : QString()) << " after "
            << clock.elapsed() << " ms";
        throw;
    }
}

} // namespace velk
