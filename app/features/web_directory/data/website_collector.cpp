/*
 * Downloads one import page and extracts the links that pass a rule and are not yet known.
 * collect() sends the request through requestWebsiteHtml, judges the page by its head, and has the
 * body decoded and searched on the parse pool. A page of the wrong kind or size raises
 * WebsiteImportError, whereas transport failures and the deadline keep their HttpError. The cancel
 * token is not renewed after cancel(), so a new collection needs a new collector.
 */
#include "features/web_directory/data/website_collector.h"

#include "features/web_directory/data/website_html_request.h"
#include "features/web_directory/domain/website_html_encoding.h"
#include "platform/html/parse_pool.h"
#include "platform/http/http_error.h"

namespace velk {

namespace {

QList<WebsiteCollectedLink> collectorDecodeAndCollect(const QByteArray& body, const QByteArray& charset,
                                                      const QUrl& address, const WebsiteImportRule& rule,
                                                      const QSet<QString>& known)
{
    // The last argument is the encoding to fall back on; the article reader passes UTF-8 at this
    // place, so the two must not be merged without keeping that difference.
    return collectWebsiteLinks(decodeHtmlPage(body, charset, "windows-1252"), address, rule, known);
}

} // namespace

QCoro::Task<QList<WebsiteCollectedLink>> WebsiteCollector::collect(WebsiteImportRule rule,
                                                                   QSet<QString> known)
{
    // One limit covers the requests, the body and the parse.
    const QDeadlineTimer deadline(timeLimit, Qt::PreciseTimer);
    WebsiteHtmlRequest request;
    request.address = rule.source().adjusted(QUrl::RemoveFragment);
    request.deadline = deadline;
    request.connectTimeout = timeLimit;
    request.maxBodyBytes = maxPageBytes;
    // Throwing from here ends the request at the head, before the body is read. WebsiteImportError
    // is not an HttpError, so it passes the catch below unchanged and reaches the caller with its
    // own message.
    request.onPageHead = [](const HttpResponseHead& head) {
        const QByteArray mediaType = head.mediaType();
        const std::optional<qint64> declared = head.declaredLength();
        if (head.status != 200 ||
            (!mediaType.isEmpty() && mediaType != "text/html" && mediaType != "application/xhtml+xml") ||
            (declared && *declared > maxPageBytes))
            throw WebsiteImportError("Expected an HTML page of up to 1 MB");
        return HttpFlow::proceed;
    };
    std::optional<WebsiteHtmlResponse> page;
    try {
        auto requesting = requestWebsiteHtml(m_http, std::move(request), m_cancel);
        page = co_await std::move(requesting);
    } catch (const HttpError& error) {
        // Reached when the page declared no length, or too small a one, and the body then grew
        // past the cap.
        if (error.kind() == HttpErrorKind::tooLarge)
            throw WebsiteImportError("Directory page exceeds 1 MB");
        throw;
    }
    // The head callback never answers `stop`, so an empty result means the address or its
    // redirects were refused: an address failing the preview rule, a redirect without a usable
    // target, or too many hops.
    if (!page)
        throw WebsiteImportError("This page cannot be imported");
    const QByteArray charset =
        htmlContentTypeCharset(page->response.header("content-type").value_or(QByteArray()))
            .value_or(QByteArray());
    // The links are read against page->address, where the redirects ended, and not against the
    // address first asked for. `rule` is copied because its host is still needed for the error
    // below, while `known` is moved as nothing uses it afterwards.
    auto collecting =
        parseBeforeDeadline(deadline, [body = std::move(page->response.body), charset,
                                       address = page->address, rule, known = std::move(known)] {
            return collectorDecodeAndCollect(body, charset, address, rule, known);
        });
    // Only a missing list means the deadline passed; an empty list is a normal result for a page
    // without new links.
    std::optional<QList<WebsiteCollectedLink>> links = co_await collecting;
    if (!links)
        throw HttpError(HttpErrorKind::deadline, rule.source().host());
    co_return std::move(*links);
}

} // namespace velk
