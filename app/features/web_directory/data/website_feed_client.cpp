/*
 * Downloads a feed and turns it into a list of entries, under one deadline for transfer and parse.
 * fetch() rejects unsuitable responses at the head, then passes the body to the parse pool, where
 * decoding and parsing happen together. Problems with the feed itself surface as
 * WebsiteFeedFormatError and problems of transport or time as HttpError, each logged with the
 * origin before it leaves. Running fetches share m_cancel, which is how one cancel() reaches them
 * all.
 */
#include "features/web_directory/data/website_feed_client.h"

#include "core/system/log_categories.h"
#include "features/web_directory/domain/website_html_encoding.h"
#include "platform/html/parse_pool.h"
#include "platform/http/http_error.h"
#include "platform/http/http_response.h"

#include <QElapsedTimer>

namespace velk {

namespace {

// Carries the outcome of a parse back from the pool as a plain value. When `error` is set,
// `updates` is empty, because the list is assigned only after the parser has returned.
struct FeedClientResult {
    QList<WebsiteUpdate> updates;
    std::optional<std::string> error;
};

FeedClientResult feedClientDecodeAndParse(const QByteArray& body, const QByteArray& charset,
                                          const QUrl& feedAddress)
{
    FeedClientResult result;
    try {
        result.updates = parseWebsiteFeed(decodeWebsiteFeed(body, charset), feedAddress);
    } catch (const WebsiteFeedFormatError& error) {
        // The text of what() belongs to the exception, so it is copied into the string before the
        // catch block ends. Other exception types are not turned into a result here.
        result.error = error.what();
    }
    return result;
}

} // namespace

QCoro::Task<QList<WebsiteUpdate>> WebsiteFeedClient::fetch(QUrl feedAddress)
{
    // One limit covers the request, the body and the parse.
    const QDeadlineTimer deadline(timeLimit, Qt::PreciseTimer);
    const QString origin = loggedOrigin(feedAddress);
    QElapsedTimer clock;
    clock.start();
    HttpRequest request;
    request.url = feedAddress;
    request.withHeader("accept", "application/rss+xml, application/atom+xml, application/xml, text/xml");
    request.connectTimeout = timeLimit;
    request.overallTimeout = timeLimit;
    request.maxBodyBytes = maxBodyBytes;
    // Only status 200 passes, so the head of a redirect counts as unavailable too. A declared
    // length of 2097152 bytes is accepted and 2097153 is refused; without a declared length,
    // maxBodyBytes sets the bound while the body arrives.
    request.onHead = [](const HttpResponseHead& head) {
        const std::optional<qint64> declared = head.declaredLength();
        if (head.status != 200 || (declared && *declared > maxBodyBytes))
            throw WebsiteFeedFormatError("Feed unavailable");
        return HttpFlow::proceed;
    };
    HttpResponse response;
    try {
        auto sending = m_http.send(std::move(request), m_cancel);
        response = co_await std::move(sending);
    } catch (const HttpError& error) {
        qCDebug(logFeeds).nospace().noquote()
            << "feed from " << origin << ": " << httpErrorKindName(error.kind()) << " after "
            << clock.elapsed() << " ms";
        // Changed into a format error so that an oversized feed is reported alike by kind, whether
        // its head declared the size or the body overran the cap.
        if (error.kind() == HttpErrorKind::tooLarge)
            throw WebsiteFeedFormatError("Feed too large");
        throw;
    } catch (const WebsiteFeedFormatError& error) {
        qCDebug(logFeeds).nospace().noquote()
            << "feed from " << origin << ": " << error.what() << " after " << clock.elapsed() << " ms";
        throw;
    }
    const qint64 bodyBytes = response.bodyBytes;
    const QByteArray charset =
        htmlContentTypeCharset(response.header("content-type").value_or(QByteArray())).value_or(QByteArray());
    // Body, charset and address are held by the task itself, since the parse may go on after this
    // coroutine has thrown at the deadline.
    auto parsing = parseBeforeDeadline(deadline, [body = std::move(response.body), charset, feedAddress] {
        return feedClientDecodeAndParse(body, charset, feedAddress);
    });
    // Empty only when the deadline came first; a malformed feed still yields a result, with its
    // `error` set.
    std::optional<FeedClientResult> result = co_await parsing;
    if (!result) {
        qCDebug(logFeeds).nospace().noquote() << "feed from " << origin << ": " << bodyBytes
                                              << " bytes not read within " << timeLimit.count() << " ms";
        throw HttpError(HttpErrorKind::deadline, feedAddress.host());
    }
    if (result->error) {
        qCDebug(logFeeds).nospace().noquote()
            << "feed from " << origin << ": " << bodyBytes << " bytes, " << result->error->c_str();
        // The format error is raised again here, on the awaiting side, so callers see the same
        // exception type as from the head check.
        throw WebsiteFeedFormatError(*result->error);
    }
    qCDebug(logFeeds).nospace().noquote()
        << "feed from " << origin << ": " << result->updates.size() << " entries from " << bodyBytes
        << " bytes in " << clock.elapsed() << " ms";
    co_return std::move(result->updates);
}

void WebsiteFeedClient::cancel()
{
    // The order matters: cancelling first reaches the fetches that hold the old token, and the new
    // token then leaves later fetches unaffected. Swapped, the running fetches would go on.
    m_cancel.cancel();
    m_cancel = HttpCancelToken();
}

} // namespace velk
