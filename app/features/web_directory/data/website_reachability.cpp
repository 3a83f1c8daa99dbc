/*
 * Tells whether a site's server responds, without loading a page. check() builds a HEAD request
 * with probeRequest(), sends it and reduces the outcome to a yes or no, where the status plays no
 * part. Probes in progress share m_cancel, so one cancel() ends them together.
 */
#include "features/web_directory/data/website_reachability.h"

#include "features/web_directory/domain/website_uri.h"

// Awaited tasks are named locals: GCC 12 can destroy non-trivial temporaries of a co_await
// expression twice.

namespace velk {

WebsiteReachability::WebsiteReachability(HttpClient client, std::chrono::milliseconds wait)
    : m_client(std::move(client)), m_wait(wait)
{
}

HttpRequest WebsiteReachability::probeRequest(const QUrl& uri, std::chrono::milliseconds wait)
{
    HttpRequest request;
    request.method = "HEAD";
    // Path and query are dropped, so a page that has moved or gone does not count against the
    // site.
    request.url = websiteOrigin(uri);
    request.connectTimeout = wait;
    request.overallTimeout = wait;
    request.maxBodyBytes = 0;
    request.onHead = [](const HttpResponseHead&) { return HttpFlow::stop; };
    return request;
}

QCoro::Task<bool> WebsiteReachability::check(QUrl uri)
{
    const HttpRequest request = probeRequest(uri, m_wait);
    // The copy keeps this probe on the token it started with, as cancel() replaces m_cancel while
    // probes may still be waiting.
    const HttpCancelToken cancel = m_cancel;
    try {
        auto probe = m_client.send(request, cancel);
        co_await std::move(probe);
        co_return true;
    } catch (const HttpError& error) {
        // The kinds are listed without a default, so a compiler that warns about unhandled enum
        // values can point here when a new one is added. A cancelled probe gives false just like a
        // dead site, so a caller that cancels must not take that answer as a finding.
        switch (error.kind()) {
        case HttpErrorKind::connectTimeout:
        case HttpErrorKind::headTimeout:
        case HttpErrorKind::idleTimeout:
        case HttpErrorKind::deadline:
        case HttpErrorKind::cancelled:
        case HttpErrorKind::tls:
        case HttpErrorKind::network:
        case HttpErrorKind::malformedResponse:
            co_return false;
        case HttpErrorKind::tooLarge:
            // A head arrived before the body overran the cap: the origin answered.
            co_return true;
        case HttpErrorKind::invalidAddress:
        case HttpErrorKind::invalidHeader:
            break;
        }
        // Still inside the catch block, so this passes on the original exception for the kinds
        // that left the switch.
        throw;
    }
}

void WebsiteReachability::cancel()
{
    // Cancel before replacing: the running probes hold the old token, and later ones must start
    // with a fresh one.
    m_cancel.cancel();
    m_cancel = HttpCancelToken();
}

} // namespace velk
