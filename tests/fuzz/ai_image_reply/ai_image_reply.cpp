// libFuzzer target for image replies. Any bytes read as JSON, in the compatible and the DashScope
// form, give only addresses the artifact rule accepts beside the endpoint, or PNG, JPEG or WEBP
// data addresses whose bytes carry that signature.
#include "features/ai/domain/assistant_artifact.h"
#include "features/ai/domain/model_replies.h"
#include "fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>

namespace {

// The target parses the input once, collects image addresses from it under both reply forms, and
// passes each one here with the endpoint the collector was given. A data address is judged by its
// head and its decoded bytes and returns early; any other address must parse strictly and satisfy
// the artifact rule.
void checkImageAddress(const QString& address, const QUrl& endpoint)
{
    if (address.startsWith(u"data:")) {
        const qsizetype comma = address.indexOf(u',');
        velk::fuzz::check(comma > 0, "a data address has a comma");
        const QString head = address.left(comma);
        velk::fuzz::check(head == u"data:image/png;base64" || head == u"data:image/jpeg;base64" ||
                              head == u"data:image/webp;base64",
                          "a data address is a PNG, JPEG or WEBP");
        // Aborting on errors matters: the default mode skips characters outside the alphabet, so
        // the status check below could not catch malformed text.
        const auto decoded = QByteArray::fromBase64Encoding(address.mid(comma + 1).toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        velk::fuzz::check(decoded.decodingStatus == QByteArray::Base64DecodingStatus::Ok, "data is base64");
        const QByteArray& bytes = decoded.decoded;
        // RIFF alone is not enough, since WAV files start with it too; WEBP stands at bytes 8 to
        // 11, after the four-byte length.
        velk::fuzz::check(bytes.startsWith("\x89PNG") || bytes.startsWith("\xff\xd8\xff") ||
                              (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP"),
                          "data carries an image signature");
        return;
    }
    const QUrl url(address, QUrl::StrictMode);
    velk::fuzz::check(url.isValid() && velk::AssistantArtifact::validRemote(url, endpoint),
                      "a remote address keeps the artifact rule");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto reply = velk::JsonValue::parseUtf8(velk::fuzz::bytesOf(data, size));
    if (!reply)
        return 0;
    const QUrl endpoint(QStringLiteral("https://images.example/v1/images/generations"));
    for (bool dashScope : {false, true}) {
        for (const QString& address : velk::modelImageAddresses(*reply, endpoint, dashScope))
            checkImageAddress(address, endpoint);
    }
    return 0;
}
