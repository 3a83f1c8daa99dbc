/*
 * Turns the address of a feed entry into article text within one deadline. fetch() hands the
 * address to requestWebsiteHtml, which comes back to allowsPreview for each hop, and then gives
 * the downloaded body to the parse pool. Outcomes split in two: an unsuitable page ends as an
 * empty result, while time-outs, network failures and cancelling leave as HttpError. The state
 * shared between calls is m_current, the token of the newest fetch, which both fetch() and
 * cancel() act on.
 */
#include "features/web_directory/data/website_article_client.h"

#include "core/system/log_categories.h"
#include "features/web_directory/data/website_html_request.h"
#include "features/web_directory/domain/website_excluded_domain.h"
#include "features/web_directory/domain/website_html_encoding.h"
#include "platform/html/parse_pool.h"
#include "platform/http/http_error.h"

#include <QElapsedTimer>

namespace velk {

namespace {

bool articleClientIsHtml(const QByteArray& mediaType)
{
    // A response that names no media type is let through, so a page without a Content-Type header
    // still gets parsed.
    return mediaType.isEmpty() || mediaType == "text/html" || mediaType == "application/xhtml+xml";
}

std::optional<QString> articleClientDecodeAndFind(const QByteArray& body, const QByteArray& charset)
{
    return findWebsiteArticle(decodeHtmlPage(body, charset, "utf-8"));
}

} // namespace

bool WebsiteArticleClient::allowsPreview(const QUrl& uri)
{
    const QString scheme = uri.scheme().toLower();
    if (scheme != u"https" && scheme != u"http")
        return false;
    // The fully encoded form is ASCII, so an internationalised host is compared in one spelling
    // only.
    QString host = uri.host(QUrl::FullyEncoded).toLower();
    if (host.endsWith(u'.'))
        host.chop(1);
    // Tested after the trailing dot is cut, so a host that was nothing but a dot is refused here
    // as well.
    if (host.isEmpty() || !uri.userInfo().isEmpty())
        return false;
    // The dot put in front keeps the suffix match to whole labels: were example.org excluded,
    // a.example.org would be refused but notexample.org would pass.
    return host != websiteExcludedDomain && !host.endsWith(u'.' + websiteExcludedDomain.toString());
}

QCoro::Task<std::optional<QString>> WebsiteArticleClient::fetch(QUrl uri)
{
    // The old token must be cancelled before it is replaced, or the fetch in progress could no
    // longer be reached. The local copy ties this fetch to its own token even when a later fetch
    // swaps m_current during an await.
    m_current.cancel();
    m_current = HttpCancelToken();
    const HttpCancelToken cancel = m_current;
    // One limit covers the requests, the body and the parse.
    const QDeadlineTimer deadline(timeLimit, Qt::PreciseTimer);
    const QString origin = loggedOrigin(uri);
    QElapsedTimer clock;
    clock.start();
    WebsiteHtmlRequest request;
    request.address = uri;
    request.deadline = deadline;
    request.connectTimeout = timeLimit;
    request.maxBodyBytes = maxPageBytes;
    // Stopping here leaves the response incomplete, which ends below as an empty result and not as
    // an error. A page that declares exactly 4194304 bytes still passes; one that declares no
    // length passes too and is held by maxBodyBytes during the download.
    request.onPageHead = [](const HttpResponseHead& head) {
        const std::optional<qint64> declared = head.declaredLength();
        if (head.status != 200 || (declared && *declared > maxPageBytes) ||
            !articleClientIsHtml(head.mediaType()))
            return HttpFlow::stop;
        return HttpFlow::proceed;
    };
    std::optional<WebsiteHtmlResponse> page;
    try {
        auto requesting = requestWebsiteHtml(m_http, std::move(request), cancel);
        page = co_await std::move(requesting);
    } catch (const HttpError& error) {
        qCDebug(logFeeds).nospace().noquote()
            << "article from " << origin << ": " << httpErrorKindName(error.kind()) << " after "
            << clock.elapsed() << " ms";
        // A body that overruns the cap on the way counts like one that declared too much: no
        // article, no error.
        if (error.kind() == HttpErrorKind::tooLarge)
            co_return std::nullopt;
        throw;
    }
    if (!page || !page->response.complete) {
        qCDebug(logFeeds).nospace().noquote() << "article from " << origin << ": no page to read (status "
                                              << (page ? page->response.status : 0) << ")";
        co_return std::nullopt;
    }
    const qint64 bodyBytes = page->response.bodyBytes;
    const QByteArray charset =
        htmlContentTypeCharset(page->response.header("content-type").value_or(QByteArray()))
            .value_or(QByteArray());
    // The task owns the body and the charset, so a parse still running at the deadline does not
    // reach into this coroutine's frame after the throw below.
    auto finding = parseBeforeDeadline(deadline, [body = std::move(page->response.body), charset] {
        return articleClientDecodeAndFind(body, charset);
    });
    // The two levels mean different things: an empty outer value says the deadline passed, an
    // empty inner one that the page was read and held no article.
    std::optional<std::optional<QString>> article = co_await finding;
    if (!article) {
        qCDebug(logFeeds).nospace().noquote() << "article from " << origin << ": " << bodyBytes
                                              << " bytes not read within " << timeLimit.count() << " ms";
        throw HttpError(HttpErrorKind::deadline, uri.host());
    }
    qCDebug(logFeeds).nospace().noquote()
        << "article from " << origin << ": " << bodyBytes << " bytes, "
        << (*article ? "an article" : "no article") << " in " << clock.elapsed() << " ms";
    co_return std::move(*article);
}

void WebsiteArticleClient::cancel()
{
    // The cancelled token stays in place; the next fetch() puts a new one there before it sends
    // anything.
    m_current.cancel();
}

} // namespace velk
