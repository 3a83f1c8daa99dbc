/*
 * Runs a single GET for the updater and gives its outcome one meaning. It turns an UpdateRequest
 * into an HttpRequest with deadlines and hooks, sends it with the transfer's cancel token, and
 * lets a cancel outrank both a failure and a result.
 */
#include "features/app_update/data/update_transfer.h"

#include "features/app_update/domain/update_errors.h"

#include <exception>

namespace velk {

namespace {

// Every request needs an overall deadline; a download has none of its own, so the longest one a
// timer can hold stands in for "no limit".
constexpr std::chrono::milliseconds kUpdateTransferNoLimit{std::chrono::hours(24 * 24)};

} // namespace

// The flag is set before the token fires, so a request that ends because of the token already
// finds the transfer cancelled.
void UpdateTransfer::cancel()
{
    m_cancelled = true;
    m_token.cancel();
}

// Static with a shared pointer, so the running coroutine keeps the transfer alive even if its
// owner lets go.
QCoro::Task<HttpResponse> UpdateTransfer::request(std::shared_ptr<UpdateTransfer> transfer, HttpClient client,
                                                  UpdateTimeouts timeouts, UpdateRequest update)
{
    if (transfer->m_cancelled)
        throw UpdateCancelled();

    HttpRequest request;
    request.url = update.url;
    request.withHeader("accept-encoding", "identity");
    request.connectTimeout = timeouts.connect;
    request.headTimeout = timeouts.head;
    request.idleTimeout = update.chunkGap;
    request.bodyTimeout = update.bodyTimeout;
    // With the default feed timings this is 8000 + 12000 + 20000 = 40000 ms.
    request.overallTimeout = update.bodyTimeout.count() > 0
                                 ? timeouts.connect + timeouts.head + update.bodyTimeout
                                 : kUpdateTransferNoLimit;
    request.maxBodyBytes = update.maxBodyBytes;
    // The status is tested first, so an error page never reaches the caller's hook, which for a
    // download opens the file.
    request.onHead = [onHead = update.onHead](const HttpResponseHead& head) {
        if (head.status != 200)
            throw UpdateHttpError(head.status);
        if (onHead)
            onHead(head);
        return HttpFlow::proceed;
    };
    if (update.onChunk) {
        request.onChunk = [onChunk = update.onChunk](const QByteArray& chunk) {
            onChunk(chunk);
            return HttpFlow::proceed;
        };
    }

    ++transfer->m_open;
    // Holding the failure lets the count of open requests drop on every outcome.
    std::exception_ptr failure;
    HttpResponse response;
    try {
        QCoro::Task<HttpResponse> sending = client.send(std::move(request), transfer->m_token);
        response = co_await std::move(sending);
    } catch (...) {
        failure = std::current_exception();
    }
    --transfer->m_open;
    if (transfer->m_cancelled)
        throw UpdateCancelled();
    if (failure)
        std::rethrow_exception(failure);
    co_return response;
}

} // namespace velk
