/*
 * Fetches an HTML page while following redirects itself, one request per turn of a loop. Each turn
 * checks the address, takes what is left of the common deadline, sends the request and either
 * returns the response or moves on to the redirect's target. The caller's head callback sees only
 * the final response.
 */
#include "features/web_directory/data/website_html_request.h"

#include "features/web_directory/data/website_article_client.h"
#include "platform/http/http_error.h"
#include "platform/http/http_redirect.h"

namespace velk {

QCoro::Task<std::optional<WebsiteHtmlResponse>>
requestWebsiteHtml(HttpClient http, WebsiteHtmlRequest request, HttpCancelToken cancel)
{
    QUrl current = request.address;
    // Six requests allow five redirects to be followed; the target of a sixth is never requested.
    for (int attempt = 0; attempt < websiteHtmlMaxRequests; ++attempt) {
        if (!WebsiteArticleClient::allowsPreview(current))
            co_return std::nullopt;
        // Measured anew for each hop: with 8000 ms in all and 3000 spent on the first, the second
        // gets 5000 for both its connect and its overall limit. The deadline must be finite and
        // set by the caller, since a default-built timer has already expired and one that never
        // expires reports -1.
        const auto remaining = std::chrono::milliseconds(request.deadline.remainingTime());
        if (remaining.count() <= 0)
            throw HttpError(HttpErrorKind::deadline, current.host());
        HttpRequest hop;
        hop.url = current;
        hop.withHeader("accept", "text/html, application/xhtml+xml");
        hop.connectTimeout = std::min(request.connectTimeout, remaining);
        hop.overallTimeout = remaining;
        hop.maxBodyBytes = request.maxBodyBytes;
        // The callback is copied, not moved, because the next hop needs it again. Redirects are
        // stopped before it is asked, so a callback that accepts only status 200 does not reject
        // them.
        hop.onHead = [onPageHead = request.onPageHead](const HttpResponseHead& head) {
            if (head.isRedirect())
                return HttpFlow::stop;
            return onPageHead ? onPageHead(head) : HttpFlow::proceed;
        };
        auto sending = http.send(std::move(hop), cancel);
        HttpResponse response = co_await std::move(sending);
        if (!response.isRedirect())
            co_return WebsiteHtmlResponse{std::move(response), current};
        const std::optional<QUrl> next = httpRedirectTarget(current, response.header("location"));
        if (!next)
            co_return std::nullopt;
        // The new address is not checked here; the preview rule at the top of the next turn does
        // that before anything is sent.
        current = *next;
    }
    co_return std::nullopt;
}

} // namespace velk
