#pragma once

#include "features/web_directory/domain/website_feed.h"
#include "platform/http/http_cancel_token.h"
#include "platform/http/http_client.h"

#include <QCoroTask>

#include <chrono>

namespace velk {

// Fetches one site's feed and reads its entries. Several fetches may run at once, each on its
// own connection; cancel() ends all of them. Tests put a scripted subclass in its place.
class WebsiteFeedClient {
public:
    static constexpr std::chrono::milliseconds timeLimit{8000};
    static constexpr qint64 maxBodyBytes = 2 * 1024 * 1024;

    explicit WebsiteFeedClient(HttpClient http = HttpClient()) : m_http(std::move(http)) {}
    virtual ~WebsiteFeedClient() = default;

    // At most eight entries. Raises WebsiteFeedFormatError ("Feed unavailable" for a status other
    // than 200 or an overlong declared length, "Feed too large", "Invalid feed", "Invalid feed
    // encoding", "Feed declares entities", XML errors) or HttpError (time-outs, network, TLS,
    // cancelled). The body is decoded by its declared encoding (decodeWebsiteFeed, with the
    // response's charset) and parsed on the parse pool; the 8 s limit covers the parse too, and a
    // parse still running then fails the fetch with HttpError deadline.
    virtual QCoro::Task<QList<WebsiteUpdate>> fetch(QUrl feedAddress);

    // The same reading as fetch() after the download, on the calling thread.
    static QList<WebsiteUpdate> parse(QStringView text, const QUrl& feedAddress)
    {
        return parseWebsiteFeed(text, feedAddress);
    }

    // Force-closes every running fetch; they fail at once. Later fetches run normally.
    virtual void cancel();

private:
    HttpClient m_http;
    HttpCancelToken m_cancel;
};

} // namespace velk
