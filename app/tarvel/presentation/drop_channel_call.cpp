#include "tarvel/presentation/drop_channel_call.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>

#include <optional>

namespace velk::tarvel {

DropChannelNotImplemented::DropChannelNotImplemented(const QString& method)
    : std::runtime_error(
          QStringLiteral("%1 is not implemented on the drop channel").arg(method).toStdString()),
      m_method(method)
{
}

DropChannelError::DropChannelError(QString code, QString message)
    : std::runtime_error((message.isEmpty() ? code : code + QStringLiteral(": ") + message).toStdString()),
      m_code(std::move(code)), m_message(std::move(message))
{
}

DropTypeError::DropTypeError(const QString& message) : std::runtime_error(message.toStdString()) {}

// Named rather than anonymous: the coroutine frame below holds them.
namespace drop_call_detail {

// What the reply callback leaves for the waiting call; the promise only says that it came.
struct DropCallState {
    QPromise<void> done;
    std::optional<engine::MethodReply> reply;
    bool finished = false;

    void finish()
    {
        if (finished)
            return;
        finished = true;
        done.finish();
    }
};

// Shared by every copy of the reply callback: when the last copy goes without a reply (the
// messenger went away), the waiting call is released instead of waiting forever.
struct DropCallGuard {
    explicit DropCallGuard(std::shared_ptr<DropCallState> s) : state(std::move(s)) {}
    DropCallGuard(const DropCallGuard&) = delete;
    DropCallGuard& operator=(const DropCallGuard&) = delete;
    ~DropCallGuard() { state->finish(); }
    std::shared_ptr<DropCallState> state;
};

} // namespace drop_call_detail

using drop_call_detail::DropCallGuard;
using drop_call_detail::DropCallState;

QCoro::Task<engine::EncodableValue> invokeDropChannel(std::shared_ptr<engine::MethodChannel> channel,
                                                      QString method, engine::EncodableValue arguments)
{
    if (!channel)
        throw DropChannelError(QStringLiteral("no_channel"),
                               QStringLiteral("The drop channel is not available"));
    auto state = std::make_shared<DropCallState>();
    QFuture<void> done = state->done.future();
    state->done.start();
    auto guard = std::make_shared<DropCallGuard>(state);
    channel->invokeMethod(method, arguments, [guard](const engine::MethodReply& reply) {
        guard->state->reply = reply;
        guard->state->finish();
    });
    guard.reset();
    co_await done;
    if (!state->reply)
        throw DropChannelError(QStringLiteral("channel_closed"),
                               QStringLiteral("The drop channel closed before %1 was answered").arg(method));
    const engine::MethodReply reply = *state->reply;
    switch (reply.kind) {
    case engine::MethodReply::Kind::Success:
        co_return reply.value;
    case engine::MethodReply::Kind::NotImplemented:
        throw DropChannelNotImplemented(method);
    case engine::MethodReply::Kind::Error:
        break;
    }
    throw DropChannelError(reply.errorCode, reply.errorMessage);
}

} // namespace velk::tarvel
