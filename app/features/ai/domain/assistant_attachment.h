#pragma once

#include "core/json/json_value.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace velk {

// A file that cannot be attached; the message says why ("Unsupported attachment", ...), for logs
// of the developer only: screens show their own text.
class AttachmentFormatError : public std::runtime_error {
public:
    explicit AttachmentFormatError(const char* message) : std::runtime_error(message) {}
};

// A file added to a chat message: text files go inline as text; PDFs and images as bytes.
struct AssistantAttachment {
    static constexpr qsizetype maxTextBytes = 131'072;
    static constexpr qsizetype maxBinaryBytes = 8'388'608;

    QString name;
    std::optional<QString> text;
    std::optional<QString> mimeType;
    std::optional<QByteArray> bytes;

    // The names a file may end in, lower case without the dot: the image and PDF ones, then the
    // text ones (`textExtensions`).
    static const QStringList& acceptedExtensions();
    static const QStringList& textExtensions();
    // Lower-cased part after the last full stop, or the whole name when it has none.
    static QString extensionOf(const QString& name);

    bool isImage() const { return mimeType && mimeType->startsWith(u"image/"); }

    // Throws AttachmentFormatError (also for a text file that is not valid UTF-8).
    static AssistantAttachment fromFile(const QString& name, const QByteArray& bytes);
    // The content decides the type, not the name.
    static AssistantAttachment image(const QString& name, const QByteArray& bytes);

    // The "content" of the user message: a plain string when nothing is sent as bytes, else a
    // list of parts (text first, then one part per PDF or image).
    static JsonValue messageContent(const QString& text, const QList<AssistantAttachment>& attachments);

    friend bool operator==(const AssistantAttachment&, const AssistantAttachment&) = default;
};

} // namespace velk
