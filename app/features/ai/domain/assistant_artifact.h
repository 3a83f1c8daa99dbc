#pragma once

#include "core/json/json_value.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace velk {

enum class AssistantArtifactKind { image, video, file };

// A file, image or video a model reply points at: a safe address, a name to save it under, how
// to preview it and its MIME type when known.
struct AssistantArtifact {
    QUrl uri;
    QString fileName;
    AssistantArtifactKind kind = AssistantArtifactKind::file;
    std::optional<QString> mimeType;

    bool isText() const;

    // May this address be fetched for a reply of the service at `endpoint`? A host and no user
    // information; a public host over HTTPS only; a local host only the endpoint's own (host,
    // port and scheme).
    static bool validRemote(const QUrl& address, const QUrl& endpoint);
    // The same host, port (a scheme's default when none is written) and scheme.
    static bool sameOrigin(const QUrl& address, const QUrl& endpoint);

    struct Hints {
        std::optional<QString> mimeType;
        std::optional<QString> name;
        bool requireKnownType = false;
        std::optional<QString> type;
    };
    // One artifact from an address text, or none when the address may not be used (or, with
    // requireKnownType, points at no known file type).
    static std::optional<AssistantArtifact> fromSource(const QString& source, const Hints& hints,
                                                       const QUrl& endpoint);

    // The MIME type of a lower-case file extension, from the fixed table; none when unknown.
    static std::optional<QString> mimeTypeOfExtension(const QString& extension);
    // The first extension the table lists for a MIME type.
    static std::optional<QString> extensionOfMimeType(const QString& mimeType);

    friend bool operator==(const AssistantArtifact&, const AssistantArtifact&) = default;
};

QString assistantArtifactKindName(AssistantArtifactKind kind);

class AssistantArtifacts {
public:
    static constexpr int maxArtifacts = 20;

    // The artifacts of one reply: the candidates (address texts and JSON parts) in order, then
    // the Markdown images and file links of the text; at most 20, the first per address wins.
    static QList<AssistantArtifact> collect(const QString& text, const QList<JsonValue>& candidates,
                                            const QUrl& endpoint);
};

} // namespace velk
