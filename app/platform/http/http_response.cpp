/*
 * Looks up response header fields and derives the body length and media type from them. Both
 * derived values go through header(), which returns the first field whose name matches.
 */
#include "platform/http/http_response.h"

namespace velk {

std::optional<QByteArray> HttpResponseHead::header(QByteArrayView name) const
{
    for (const auto& [key, value] : headers) {
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

std::optional<qint64> HttpResponseHead::declaredLength() const
{
    const auto value = header("content-length");
    if (!value)
        return std::nullopt;
    // At most 18 digits always fit a qint64, so the conversion below cannot overflow. A merged "5,
    // 5" fails on its comma.
    const QByteArray digits = value->trimmed();
    // Only plain decimal digits count; signs, spaces and lists of lengths do not.
    if (digits.isEmpty() || digits.size() > 18)
        return std::nullopt;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    return digits.toLongLong();
}

QByteArray HttpResponseHead::mediaType() const
{
    const auto value = header("content-type");
    if (!value)
        return {};
    // "Text/HTML; charset=utf-8" gives "text/html".
    const qsizetype semicolon = value->indexOf(';');
    return (semicolon < 0 ? *value : value->left(semicolon)).trimmed().toLower();
}

} // namespace velk
