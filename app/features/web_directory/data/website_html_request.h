#pragma once

#include "platform/http/http_cancel_token.h"
#include "platform/http/http_client.h"
#include "platform/http/http_response.h"

#include <QCoroTask>
#include <QDeadlineTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace velk {

// A page request of the reader and of link import, with redirects followed by hand so that every
// hop passes the preview rule. At most six requests; a redirect's body is never read.
//
// Qt hands over only the last of several "location" fields, so a redirect that carries two of
// them is followed to the last instead of failing; see the HTTP layer's README.
struct WebsiteHtmlRequest {
    QUrl address;
    // The whole run, all hops and the body included.
    QDeadlineTimer deadline;
    std::chrono::milliseconds connectTimeout{8000};
    qint64 maxBodyBytes = 0;
    // Called with the head of the response that is not a redirect; `stop` leaves its body unread.
    std::function<HttpFlow(const HttpResponseHead&)> onPageHead;
};

struct WebsiteHtmlResponse {
    HttpResponse response;
    // The address that produced the response.
    QUrl address;
};

inline constexpr int websiteHtmlMaxRequests = 6;

// The final response and its address, or none when an address fails the preview rule, a redirect
// has no location, or the sixth response is a redirect too. Raises HttpError (a deadline past
// the run's limit included) and whatever onPageHead raises.
QCoro::Task<std::optional<WebsiteHtmlResponse>>
requestWebsiteHtml(HttpClient http, WebsiteHtmlRequest request, HttpCancelToken cancel);

} // namespace velk
