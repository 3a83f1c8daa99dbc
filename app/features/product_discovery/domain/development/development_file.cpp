/*
 * Shared gate for the task and report files. A decoder first passes the raw bytes through the
 * size, syntax, kind and version checks, then pulls each text member out of the returned object
 * under a length limit. The time helpers are kept as a pair so that writer and reader agree on one
 * form.
 */
#include "features/product_discovery/domain/development/development_file.h"

#include "core/text/text_measures.h"
#include "features/product_discovery/domain/development/development_errors.h"

namespace velk {

JsonValue readDevelopmentFile(const QByteArray& bytes, QStringView kind)
{
    // Before decoding anything: memory stays a small multiple of the limit.
    if (bytes.size() > developmentFileMaxBytes)
        throw DevelopmentFormatError(QStringLiteral("Development file is too large"));
    JsonParseError error;
    std::optional<JsonValue> value = JsonValue::parseUtf8(bytes, &error);
    if (!value)
        throw JsonFormatError(error);
    // An absent or non-integer version is an empty optional, which never equals 1, so it is
    // refused like a wrong number.
    const std::optional<qint64> version = (*value)["version"].asInteger();
    if (!value->isObject() || (*value)["kind"].asString() != kind.toString() || version != 1)
        throw DevelopmentFormatError(QStringLiteral("Unrecognized development file"));
    return std::move(*value);
}

bool isDevelopmentTextClean(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // A carriage return (0x0D) is refused too, so text with CR LF line endings fails.
        if ((u < 0x20 && u != u'\t' && u != u'\n') || u == 0x7F)
            return false;
    }
    return true;
}

QString readDevelopmentText(const JsonValue& object, const QString& key, qsizetype limit)
{
    const std::optional<QString> text = object[key].asString();
    if (!text || isBlank(*text) || codePointCount(*text) > limit || !isDevelopmentTextClean(*text))
        throw DevelopmentFormatError(QStringLiteral("Invalid ") + key);
    return *text;
}

QString developmentTimeText(const Instant& time)
{
    return time.toUtc().toIsoString();
}

std::optional<Instant> parseDevelopmentTime(QStringView text)
{
    return Instant::parse(text);
}

} // namespace velk
