/*
 * Parses the location strictly before joining it to the answering address.
 */
#include "platform/http/http_redirect.h"

namespace velk {

std::optional<QUrl> httpRedirectTarget(const QUrl& from, const std::optional<QByteArray>& location)
{
    if (!location)
        return std::nullopt;
    // An empty field gives an invalid QUrl, so it also yields none.
    const QUrl next(QString::fromUtf8(location->trimmed()), QUrl::StrictMode);
    if (!next.isValid())
        return std::nullopt;
    const QUrl target = from.resolved(next);
    if (!target.isValid() || target.isRelative())
        return std::nullopt;
    return target;
}

} // namespace velk
