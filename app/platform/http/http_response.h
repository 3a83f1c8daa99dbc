#pragma once

#include "platform/http/http_request.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QUrl>

#include <optional>

namespace velk {

// The status line and header fields of the final response head (informational heads are skipped).
//
// Repeated fields arrive merged, as Qt Network merged them: most are joined with ", ", "set-cookie"
// values with a line feed, and of several "location" fields only the last one is kept. So a response
// with two location headers cannot be told from one with the last of them; see README.md.
struct HttpResponseHead {
    int status = 0;
    QByteArray reason;
    HttpHeaderList headers;
    // The address that was asked for (redirects are never followed, so it is also the answering one).
    QUrl url;

    // The value of a field, by case-insensitive name; none when absent.
    std::optional<QByteArray> header(QByteArrayView name) const;
    // "content-length" when it is a plain decimal number; none otherwise.
    std::optional<qint64> declaredLength() const;
    // "content-type" without parameters, trimmed and lower-cased ("text/event-stream"); empty when absent.
    QByteArray mediaType() const;
    bool isRedirect() const { return status >= 300 && status <= 399; }
    bool isSuccess() const { return status >= 200 && status <= 299; }
};

// A response that came back: any status (4xx and 5xx included, with their bodies), since what a
// status means is the caller's business.
struct HttpResponse : HttpResponseHead {
    // The body read, unless the request delivered it to onChunk.
    QByteArray body;
    // Body bytes received (unpacked, when the exchange undid a gzip or deflate coding), whether
    // kept here or handed to onChunk.
    qint64 bodyBytes = 0;
    // True when the body was read to its end; false when a hook stopped the exchange early.
    bool complete = false;
};

} // namespace velk
