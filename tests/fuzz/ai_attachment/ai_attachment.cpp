// libFuzzer target for attachments. The input's first line is the file name, the rest its bytes.
// Only AttachmentFormatError is thrown; text attachments are the bytes as UTF-8 within the text
// limit, binary ones keep the bytes within the binary limit and a MIME type.
#include "features/ai/domain/assistant_attachment.h"
#include "fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>

namespace {

void checkAttachment(const velk::AssistantAttachment& attachment, const QByteArray& bytes)
{
    velk::fuzz::check(attachment.text.has_value() != attachment.bytes.has_value(), "text or bytes, not both");
    if (attachment.text) {
        velk::fuzz::check(bytes.size() <= velk::AssistantAttachment::maxTextBytes, "text keeps its limit");
        // A byte-order mark is read, not kept.
        const QByteArray bom("\xEF\xBB\xBF");
        const QByteArray written = attachment.text->toUtf8();
        velk::fuzz::check(written == bytes || (bytes.startsWith(bom) && bom + written == bytes),
                          "text is the bytes as UTF-8");
    } else {
        velk::fuzz::check(*attachment.bytes == bytes, "bytes are kept as they are");
        velk::fuzz::check(bytes.size() <= velk::AssistantAttachment::maxBinaryBytes,
                          "bytes keep their limit");
        velk::fuzz::check(attachment.mimeType.has_value(), "bytes carry a type");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = velk::fuzz::bytesOf(data, size);
    const qsizetype line = input.indexOf('\n');
    const QString name = QString::fromUtf8(line < 0 ? input : input.left(line));
    const QByteArray bytes = line < 0 ? QByteArray() : input.mid(line + 1);
    try {
        checkAttachment(velk::AssistantAttachment::fromFile(name, bytes), bytes);
    } catch (const velk::AttachmentFormatError&) {
    }
    try {
        const velk::AssistantAttachment image = velk::AssistantAttachment::image(name, bytes);
        checkAttachment(image, bytes);
        velk::fuzz::check(image.isImage(), "an image attachment is an image");
    } catch (const velk::AttachmentFormatError&) {
    }
    return 0;
}
