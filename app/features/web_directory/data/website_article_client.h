#pragma once

#include "features/web_directory/domain/website_article_text.h"
#include "platform/http/http_cancel_token.h"
#include "platform/http/http_client.h"

#include <QCoroTask>
#include <QUrl>

#include <chrono>
#include <optional>

namespace velk {

// Fetches the page of a feed entry and finds its article. One fetch is current at a time: a new
// one takes over, and cancel() closes the current one. The reader's tests put a scripted subclass
// in its place.
class WebsiteArticleClient {
public:
    static constexpr std::chrono::milliseconds timeLimit{8000};
    static constexpr qint64 maxPageBytes = 4 * 1024 * 1024;

    explicit WebsiteArticleClient(HttpClient http = HttpClient()) : m_http(std::move(http)) {}
    virtual ~WebsiteArticleClient() = default;

    // http or https, a host (one trailing dot ignored), no user information, and not on the
    // excluded domain or a subdomain of it.
    static bool allowsPreview(const QUrl& uri);

    // The article text of the page, or none for a page that is not HTML, not found, too large,
    // redirected too often or to a refused address, or without a qualifying article. The page
    // is decoded by its declared charset (Content-Type, else <meta charset>), else as UTF-8 with
    // replacement, and parsed on the parse pool inside the fetch's time limit. Raises HttpError
    // for time-outs (a parse still running at the limit among them), network and TLS failures
    // and cancelling.
    virtual QCoro::Task<std::optional<QString>> fetch(QUrl uri);

    static QString articleText(const HtmlNode& node) { return websiteArticleText(node); }
    static std::optional<QString> parse(QStringView html) { return findWebsiteArticle(html); }

    virtual void cancel();

private:
    HttpClient m_http;
    HttpCancelToken m_current;
};

} // namespace velk
