/*
 * Turns a file's name and bytes into an attachment and builds the content of a user message from a
 * list of them. fromFile lets the extension choose how the bytes are checked and hands images on
 * to image, which tells their type by the leading bytes. The result carries either text or a MIME
 * type with bytes, and messageContent relies on that split: text is merged into one string, while
 * bytes become data addresses in parts of their own.
 */
#include "features/ai/domain/assistant_attachment.h"

#include <QStringDecoder>
#include <QStringList>

namespace velk {

namespace {

// Base64 makes four characters of every three bytes, so an image at the 8,388,608-byte limit adds
// 11,184,812 characters to the message.
QString assistantAttachmentDataAddress(const QString& mimeType, const QByteArray& bytes)
{
    return QStringLiteral("data:") + mimeType + QStringLiteral(";base64,") +
           QString::fromLatin1(bytes.toBase64());
}

} // namespace

const QStringList& AssistantAttachment::textExtensions()
{
    static const QStringList list{"txt", "md",   "csv", "tsv", "json", "yaml", "yml",
                                  "xml", "html", "log", "py",  "js",   "ts",   "cpp"};
    return list;
}

const QStringList& AssistantAttachment::acceptedExtensions()
{
    static const QStringList list = QStringList{"png", "jpg", "jpeg", "webp", "pdf"} + textExtensions();
    return list;
}

QString AssistantAttachment::extensionOf(const QString& name)
{
    // Without a full stop lastIndexOf gives -1, so the cut starts at 0 and keeps the whole name;
    // "Notes.TXT" is cut at 6 and gives "txt".
    return name.mid(name.lastIndexOf(u'.') + 1).toLower();
}

AssistantAttachment AssistantAttachment::fromFile(const QString& name, const QByteArray& bytes)
{
    const QString extension = extensionOf(name);
    // A text file of 131,073 bytes skips this branch, matches none below and ends as unsupported.
    if (textExtensions().contains(extension) && bytes.size() <= maxTextBytes) {
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        // Decoding runs when the result is converted to QString, so the type must stay spelled out
        // for hasError to see the outcome.
        const QString text = decoder.decode(bytes);
        if (decoder.hasError())
            throw AttachmentFormatError("Invalid UTF-8");
        return AssistantAttachment{name, text, std::nullopt, std::nullopt};
    }
    if (extension == u"pdf" && bytes.size() <= maxBinaryBytes && bytes.startsWith("%PDF-"))
        return AssistantAttachment{name, std::nullopt, QStringLiteral("application/pdf"), bytes};
    if (extension == u"png" || extension == u"jpg" || extension == u"jpeg" || extension == u"webp")
        return image(name, bytes);
    throw AttachmentFormatError("Unsupported attachment");
}

AssistantAttachment AssistantAttachment::image(const QString& name, const QByteArray& bytes)
{
    if (bytes.size() > maxBinaryBytes)
        throw AttachmentFormatError("Image exceeds the attachment limit");
    QString mime;
    // In a RIFF file bytes 4 to 7 hold a length, so the format name is looked for at 8; a file
    // that ends earlier yields a shorter piece and does not match.
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        mime = QStringLiteral("image/png");
    else if (bytes.startsWith("\xff\xd8\xff"))
        mime = QStringLiteral("image/jpeg");
    else if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        mime = QStringLiteral("image/webp");
    else
        throw AttachmentFormatError("Unsupported image");
    return AssistantAttachment{name, std::nullopt, mime, bytes};
}

JsonValue AssistantAttachment::messageContent(const QString& text,
                                              const QList<AssistantAttachment>& attachments)
{
    QStringList texts;
    if (!text.isEmpty())
        texts.append(text);
    bool anyBytes = false;
    // The text "Hi" with a file a.txt holding "x" is joined as "Hi", a blank line, "a.txt:" and
    // "x" on its own line.
    for (const AssistantAttachment& attachment : attachments) {
        if (attachment.text)
            texts.append(attachment.name + QStringLiteral(":\n") + *attachment.text);
        if (attachment.bytes)
            anyBytes = true;
    }
    const QString combined = texts.join(QStringLiteral("\n\n"));
    if (!anyBytes)
        return JsonValue(combined);
    JsonValue parts = JsonValue::array();
    if (!combined.isEmpty())
        parts.append(JsonValue::object({{"type", "text"}, {"text", combined}}));
    for (const AssistantAttachment& attachment : attachments) {
        if (!attachment.bytes)
            continue;
        const QString mime = attachment.mimeType.value_or(QStringLiteral("application/octet-stream"));
        const QString address = assistantAttachmentDataAddress(mime, *attachment.bytes);
        if (attachment.isImage())
            parts.append(JsonValue::object(
                {{"type", "image_url"}, {"image_url", JsonValue::object({{"url", address}})}}));
        else
            parts.append(JsonValue::object(
                {{"type", "file"},
                 {"file", JsonValue::object({{"filename", attachment.name}, {"file_data", address}})}}));
    }
    return parts;
}

} // namespace velk
