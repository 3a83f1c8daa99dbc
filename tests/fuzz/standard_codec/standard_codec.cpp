// The engine's binary codec: the value, method call and reply envelope decoders never read out of
// bounds, and what they accept encodes to bytes that decode to the same encoding again.

#include "engine/standard_codec.h"

#include "fuzz/fuzz_support.h"

using namespace velk::engine;
using velk::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = velk::fuzz::bytesOf(data, size);

    QString error;
    if (const auto value = StandardCodec::decode(bytes, &error)) {
        // Encodings are compared, not values: a NaN is not equal to itself.
        const QByteArray encoded = StandardCodec::encode(*value);
        const auto again = StandardCodec::decode(encoded);
        check(again && StandardCodec::encode(*again) == encoded, "a decoded value does not encode back");
    } else {
        check(!error.isEmpty(), "a refused value without an error text");
    }

    if (const auto call = StandardCodec::decodeMethodCall(bytes)) {
        const QByteArray encoded = StandardCodec::encodeMethodCall(*call);
        const auto again = StandardCodec::decodeMethodCall(encoded);
        check(again && StandardCodec::encodeMethodCall(*again) == encoded,
              "a decoded call does not encode back");
    }

    if (const auto reply = StandardCodec::decodeEnvelope(bytes)) {
        if (reply->kind == MethodReply::Kind::Success) {
            const QByteArray encoded = StandardCodec::encodeSuccessEnvelope(reply->value);
            const auto again = StandardCodec::decodeEnvelope(encoded);
            check(again && again->kind == MethodReply::Kind::Success &&
                      StandardCodec::encodeSuccessEnvelope(again->value) == encoded,
                  "a success envelope does not encode back");
        } else if (reply->kind == MethodReply::Kind::Error) {
            const QByteArray encoded = StandardCodec::encodeErrorEnvelope(
                reply->errorCode, reply->errorMessage, reply->errorDetails);
            const auto again = StandardCodec::decodeEnvelope(encoded);
            check(again && again->kind == MethodReply::Kind::Error &&
                      StandardCodec::encodeErrorEnvelope(again->errorCode, again->errorMessage,
                                                         again->errorDetails) == encoded,
                  "an error envelope does not encode back");
        }
    }
    return 0;
}
