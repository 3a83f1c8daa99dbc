#include "features/web_directory/data/website_feed_client.h"

#include "platform/http/http_error.h"
#include "platform/http/http_response.h"

#include <QCoroFuture>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

namespace velk {

namespace {

struct FeedClientResult {
    QList<WebsiteUpdate> updates;
    std::optional<std::string> error;
};

FeedClientResult feedClientDecodeAndParse(const QByteArray& body, const QUrl& feedAddress)
{
    FeedClientResult result;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(body);
    if (decoder.hasError()) {
        result.error = "Invalid feed encoding";
        return result;
    }
    try {
        result.updates = parseWebsiteFeed(text, feedAddress);
    } catch (const WebsiteFeedFormatError& error) {
        result.error = error.what();
    }
    return result;
}

} // namespace

QCoro::Task<QList<WebsiteUpdate>> WebsiteFeedClient::fetch(QUrl feedAddress)
{
    HttpRequest request;
    request.url = feedAddress;
    request.withHeader("accept", "application/rss+xml, application/atom+xml, application/xml, text/xml");
    request.connectTimeout = timeLimit;
    request.overallTimeout = timeLimit;
    request.maxBodyBytes = maxBodyBytes;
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
        if (error.kind() == HttpErrorKind::tooLarge)
            throw WebsiteFeedFormatError("Feed too large");
        throw;
    }
    QFuture<FeedClientResult> parsing = QtConcurrent::run(feedClientDecodeAndParse, response.body, feedAddress);
    FeedClientResult result = co_await parsing;
    if (result.error)
        throw WebsiteFeedFormatError(*result.error);
    co_return result.updates;
}

void WebsiteFeedClient::cancel()
{
    m_cancel.cancel();
    m_cancel = HttpCancelToken();
}

} // namespace velk
