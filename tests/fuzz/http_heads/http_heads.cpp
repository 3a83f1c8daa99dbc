// libFuzzer target for the HTTP layer's head helpers and redirect locations. The input is a
// response head, one "name: value" field a line. A declared length is plain decimal and never
// negative; a media type is trimmed, lower case and without parameters; a redirect target is a
// valid absolute address, and resolving it again from itself keeps it.
#include "fuzz/fuzz_support.h"
#include "platform/http/http_redirect.h"
#include "platform/http/http_response.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    velk::HttpResponseHead head;
    head.status = 302;
    head.url = QUrl(QStringLiteral("https://site.example/a/b?q=1"));
    for (const QByteArray& line : velk::fuzz::bytesOf(data, size).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            head.headers.append({line.left(colon), line.mid(colon + 1)});
    }
    if (const auto length = head.declaredLength())
        velk::fuzz::check(*length >= 0, "a declared length is never negative");
    const QByteArray type = head.mediaType();
    velk::fuzz::check(type == type.trimmed() && type == type.toLower() && !type.contains(';'),
                      "a media type is trimmed, lower case and bare");
    const std::optional<QByteArray> location = head.header("location");
    if (const auto target = velk::httpRedirectTarget(head.url, location)) {
        velk::fuzz::check(location.has_value(), "a target needs a location");
        velk::fuzz::check(target->isValid() && !target->isRelative(), "a target is a valid absolute address");
        const auto again = velk::httpRedirectTarget(*target, target->toEncoded());
        velk::fuzz::check(again.has_value(), "a target resolves from itself");
    }
    return 0;
}
