#pragma once

#include "engine/method_channel.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <stdexcept>

namespace velk::tarvel {

inline constexpr const char* kDropChannelName = "com.corvalent.tarvel";

// The native side has no handler for a method: an ordinary outcome for most drop calls.
class DropChannelNotImplemented : public std::runtime_error {
public:
    explicit DropChannelNotImplemented(const QString& method);
    const QString& method() const { return m_method; }

private:
    QString m_method;
};

// The native side answered a call with an error, the answer could not be read, or the channel is gone.
class DropChannelError : public std::runtime_error {
public:
    DropChannelError(QString code, QString message);
    const QString& code() const { return m_code; }
    const QString& message() const { return m_message; }

private:
    QString m_code;
    QString m_message;
};

// A value of the wrong type under a key that the drop parsers read; fails the whole message.
class DropTypeError : public std::runtime_error {
public:
    explicit DropTypeError(const QString& message);
};

// Calls a method on the drop channel and gives its successful value. Throws
// DropChannelNotImplemented or DropChannelError. A missing channel is a DropChannelError.
QCoro::Task<engine::EncodableValue> invokeDropChannel(std::shared_ptr<engine::MethodChannel> channel,
                                                      QString method, engine::EncodableValue arguments);

} // namespace velk::tarvel
