#pragma once

#include "engine/binary_messenger.h"
#include "engine/standard_codec.h"

#include <functional>
#include <memory>

namespace velk::engine {

// The answer to one incoming method call. Exactly one of the three is sent; a result dropped
// without an answer is sent as not implemented, so a caller never waits forever.
class VELK_ENGINE_EXPORT MethodResult {
public:
    explicit MethodResult(BinaryReply reply);
    ~MethodResult();
    MethodResult(const MethodResult&) = delete;
    MethodResult& operator=(const MethodResult&) = delete;

    void success(const EncodableValue& value = {});
    void error(const QString& code, const QString& message = {}, const EncodableValue& details = {});
    void notImplemented();
    bool answered() const { return m_answered; }

private:
    void answer(const QByteArray& bytes);
    BinaryReply m_reply;
    bool m_answered = false;
};

using MethodCallHandler = std::function<void(const MethodCall& call, std::unique_ptr<MethodResult> result)>;
using MethodReplyHandler = std::function<void(const MethodReply& reply)>;

// Method calls with one argument over a named channel, encoded with the standard codec.
class VELK_ENGINE_EXPORT MethodChannel {
public:
    MethodChannel(BinaryMessenger* messenger, QString name);
    ~MethodChannel();

    const QString& name() const { return m_name; }

    // A reply that cannot be decoded arrives as the error "malformed_reply".
    void invokeMethod(const QString& method, const EncodableValue& arguments = {},
                      MethodReplyHandler onReply = {});
    // Calls that cannot be decoded are answered with the error "malformed_call".
    void setMethodCallHandler(MethodCallHandler handler);

private:
    BinaryMessenger* m_messenger;
    QString m_name;
};

} // namespace velk::engine
