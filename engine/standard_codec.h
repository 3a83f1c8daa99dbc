#pragma once

#include "engine/encodable_value.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace velk::engine {

// A method call on a channel: the method's name and its one argument.
struct VELK_ENGINE_EXPORT MethodCall {
    QString method;
    EncodableValue arguments;
};

// What came back for a method call.
struct VELK_ENGINE_EXPORT MethodReply {
    enum class Kind { Success, Error, NotImplemented };
    Kind kind = Kind::NotImplemented;
    EncodableValue value; // success
    QString errorCode;    // error
    QString errorMessage; // error; empty when none was sent
    EncodableValue errorDetails;

    static MethodReply success(EncodableValue v) { return {Kind::Success, std::move(v), {}, {}, {}}; }
    static MethodReply error(QString code, QString message = {}, EncodableValue details = {})
    {
        return {Kind::Error, {}, std::move(code), std::move(message), std::move(details)};
    }
    static MethodReply notImplemented() { return {}; }
};

// The binary form of values, method calls and reply envelopes that crosses library boundaries.
// Little-endian; sizes use one byte below 254, else a 16- or 32-bit extension; reals are 8-aligned.
// Decoding never reads out of bounds: malformed input gives no value and an error text.
class VELK_ENGINE_EXPORT StandardCodec {
public:
    static QByteArray encode(const EncodableValue& value);
    static std::optional<EncodableValue> decode(const QByteArray& bytes, QString* error = nullptr);

    static QByteArray encodeMethodCall(const MethodCall& call);
    static std::optional<MethodCall> decodeMethodCall(const QByteArray& bytes, QString* error = nullptr);

    static QByteArray encodeSuccessEnvelope(const EncodableValue& value);
    static QByteArray encodeErrorEnvelope(const QString& code, const QString& message,
                                          const EncodableValue& details);
    // An empty reply means nobody handled the call (not implemented).
    static std::optional<MethodReply> decodeEnvelope(const QByteArray& bytes, QString* error = nullptr);

    // Nesting deeper than this is refused on decoding, so hostile input cannot exhaust the stack.
    static constexpr int kMaxDepth = 256;
};

} // namespace velk::engine
