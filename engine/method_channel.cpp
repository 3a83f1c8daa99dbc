/*
 * Carries method calls over a binary messenger: arguments go out encoded and the answer comes back
 * decoded, while incoming calls reach a handler together with a MethodResult to answer through.
 * The three kinds of answer meet in answer(), which lets only the first one through. The callbacks
 * given to the messenger capture the handlers but not the channel, so they do not depend on its
 * lifetime.
 */
#include "engine/method_channel.h"

namespace velk::engine {

MethodResult::MethodResult(BinaryReply reply) : m_reply(std::move(reply)) {}

MethodResult::~MethodResult()
{
    if (!m_answered)
        notImplemented();
}

void MethodResult::answer(const QByteArray& bytes)
{
    if (m_answered)
        return;
    // Set before the reply runs, so an answer given from inside it is ignored. With an empty
    // m_reply the result still counts as answered.
    m_answered = true;
    if (m_reply)
        m_reply(bytes);
}

void MethodResult::success(const EncodableValue& value)
{
    answer(StandardCodec::encodeSuccessEnvelope(value));
}

void MethodResult::error(const QString& code, const QString& message, const EncodableValue& details)
{
    answer(StandardCodec::encodeErrorEnvelope(code, message, details));
}

void MethodResult::notImplemented()
{
    // Zero bytes cannot be mistaken for an envelope, which starts with a kind byte.
    answer(QByteArray());
}

MethodChannel::MethodChannel(BinaryMessenger* messenger, QString name)
    : m_messenger(messenger), m_name(std::move(name))
{
}

MethodChannel::~MethodChannel() = default;

void MethodChannel::invokeMethod(const QString& method, const EncodableValue& arguments,
                                 MethodReplyHandler onReply)
{
    BinaryReply reply;
    if (onReply) {
        reply = [onReply = std::move(onReply)](const QByteArray& bytes) {
            QString error;
            if (auto decoded = StandardCodec::decodeEnvelope(bytes, &error))
                onReply(*decoded);
            else
                onReply(MethodReply::error(QStringLiteral("malformed_reply"), error));
        };
    }
    m_messenger->send(m_name, StandardCodec::encodeMethodCall({method, arguments}), std::move(reply));
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler)
{
    if (!handler) {
        m_messenger->setMessageHandler(m_name, {});
        return;
    }
    m_messenger->setMessageHandler(
        m_name, [handler = std::move(handler)](const QByteArray& message, BinaryReply reply) {
            // The handler takes ownership and may keep the result to answer later. For a malformed
            // call the destructor finds it already answered and sends nothing more.
            auto result = std::make_unique<MethodResult>(std::move(reply));
            QString error;
            auto call = StandardCodec::decodeMethodCall(message, &error);
            if (!call) {
                result->error(QStringLiteral("malformed_call"), error);
                return;
            }
            handler(*call, std::move(result));
        });
}

} // namespace velk::engine
