#pragma once

#include "features/web_directory/domain/website_link_collection.h"
#include "platform/http/http_cancel_token.h"
#include "platform/http/http_client.h"

#include <QCoroTask>

#include <chrono>
#include <stdexcept>

namespace velk {

// A page that cannot be imported. The message is one of the fixed English texts ("This page
// cannot be imported", "Expected an HTML page of up to 1 MB", "Directory page exceeds 1 MB");
// screens never show it.
class WebsiteImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Collects the links of one import page. One collector serves one collection.
class WebsiteCollector {
public:
    static constexpr std::chrono::milliseconds timeLimit{12000};
    static constexpr qint64 maxPageBytes = 1024 * 1024;

    explicit WebsiteCollector(HttpClient http = HttpClient()) : m_http(std::move(http)) {}

    // At most fifty new links that pass the rule. The page is decoded by the HTML standard's
    // sniffing (the response's charset as the transport encoding) and read on a worker thread.
    // Raises WebsiteImportError, or HttpError for time-outs, network and TLS failures and cancel().
    // The page is parsed on the parse pool, inside the same time limit as its requests.
    QCoro::Task<QList<WebsiteCollectedLink>> collect(WebsiteImportRule rule, QSet<QString> known);

    void cancel() { m_cancel.cancel(); }

private:
    HttpClient m_http;
    HttpCancelToken m_cancel;
};

} // namespace velk
