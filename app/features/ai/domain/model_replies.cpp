/*
 * Pulls model ids and image addresses out of parsed JSON replies. An entry of the wrong shape is
 * skipped, so it does not spoil the entries around it. Images sent inline are decoded, recognised
 * by their leading bytes and rebuilt as data addresses, while remote ones must pass the artifact
 * check against the image endpoint.
 */
#include "features/ai/domain/model_replies.h"

#include "features/ai/domain/assistant_artifact.h"

#include <QByteArray>

#include <algorithm>

namespace velk {

namespace {

// Sets `mime` only when it returns true. A WEBP file starts with "RIFF", a four-byte size and then
// "WEBP", hence the look at offset 8 and the minimum of 12 bytes.
bool modelRepliesImageSignature(const QByteArray& bytes, QString* mime)
{
    if (bytes.startsWith("\x89PNG"))
        *mime = QStringLiteral("image/png");
    else if (bytes.startsWith("\xff\xd8\xff"))
        *mime = QStringLiteral("image/jpeg");
    else if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        *mime = QStringLiteral("image/webp");
    else
        return false;
    return true;
}

} // namespace

std::optional<QStringList> modelListIds(const JsonValue& reply)
{
    if (!reply["data"].isArray())
        return std::nullopt;
    QStringList ids;
    for (const JsonValue& entry : reply["data"].values()) {
        const auto id = entry["id"].asString();
        if (!id)
            continue;
        const QString trimmed = id->trimmed();
        if (!trimmed.isEmpty())
            ids.append(trimmed);
    }
    // Code-unit order: capitals before lower case, whatever the locale.
    std::sort(ids.begin(), ids.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    // std::unique drops only equal neighbours, so the sort must come first: b, a, b is sorted to
    // a, b, b and then cut to a, b.
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

QStringList modelImageAddresses(const JsonValue& reply, const QUrl& imageEndpoint, bool dashScope)
{
    QStringList out;
    const auto remote = [&](const JsonValue& value) -> std::optional<QString> {
        const auto text = value.asString();
        if (!text)
            return std::nullopt;
        const QUrl url(*text, QUrl::StrictMode);
        if (!url.isValid() || !AssistantArtifact::validRemote(url, imageEndpoint))
            return std::nullopt;
        return text;
    };
    if (dashScope) {
        const JsonValue& choices = reply["output"]["choices"];
        if (!choices.isArray())
            return out;
        for (const JsonValue& choice : choices.values()) {
            if (!choice.isObject() || !choice["message"].isObject() ||
                !choice["message"]["content"].isArray())
                continue;
            for (const JsonValue& part : choice["message"]["content"].values()) {
                if (!part.isObject())
                    continue;
                if (const auto address = remote(part["image"]))
                    out.append(*address);
            }
        }
        return out;
    }
    if (!reply["data"].isArray())
        return out;
    for (const JsonValue& entry : reply["data"].values()) {
        if (!entry.isObject())
            continue;
        // A usable "url" wins. "b64_json" is read when the url is absent or refused, so an entry
        // gives at most one address.
        if (const auto address = remote(entry["url"])) {
            out.append(*address);
            continue;
        }
        const auto encoded = entry["b64_json"].asString();
        if (!encoded)
            continue;
        const auto decoded =
            QByteArray::fromBase64Encoding(encoded->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        QString mime;
        if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok ||
            !modelRepliesImageSignature(decoded.decoded, &mime))
            continue;
        // The media type comes from the signature found in the bytes, not from anything the reply
        // says about them.
        out.append(QStringLiteral("data:") + mime + QStringLiteral(";base64,") +
                   QString::fromLatin1(decoded.decoded.toBase64()));
    }
    return out;
}

} // namespace velk
