/*
 * Sends one conversation to a chat endpoint and assembles the reply, retrying with fewer streaming
 * options when the service rejects them. run() owns the time budget and the attempt loop; each
 * pass goes through ModelClient::perform(), which calls attempt() to write the body on a worker
 * thread, open the exchange and feed the reply into a ChatResponse. A streaming refusal leaves
 * attempt() as a ModelChatStreamingRejected exception, which run() turns into the next attempt's
 * options. After the loop the usage record is published, and then the failure is rethrown or the
 * reply is put together.
 */
#include "features/ai/data/model_chat_request.h"
#include "features/ai/data/model_client_shared.h"
#include "features/ai/domain/assistant_artifact.h"

#include "features/ai/domain/model_failure.h"
#include "features/ai/domain/model_usage_record.h"

#include <QCoroFuture>
#include <QElapsedTimer>
#include <QFuture>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <exception>
#include <utility>
#include <vector>

namespace velk {

namespace {

[[noreturn]] void modelChatFail(ModelFailure failure)
{
    throw ModelFailureError(failure);
}

// An attempt the service refused for its streaming options; `stream`: try streaming again,
// without usage in the stream.
struct ModelChatStreamingRejected {
    bool stream = false;
};

// Does a 400 body say the service will not stream (or not with options)? Only for streamed attempts.
std::optional<ModelChatStreamingRejected> modelChatStreamingRefusal(const QByteArray& body)
{
    // Stateless decoding makes a sequence cut off at the end an error too. A body that is not
    // UTF-8 is not taken for a streaming refusal.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = QString(decoder.decode(body)).toLower();
    if (decoder.hasError())
        return std::nullopt;
    // Tested first, because these option names contain "stream" or concern usage alone: the
    // service objects to the option, so streaming itself is tried again.
    if (text.contains(u"stream_options") || text.contains(u"include_usage"))
        return ModelChatStreamingRejected{true};
    // "." never crosses a line, so "only … false" must sit on one line.
    static const QRegularExpression refusal(
        QStringLiteral("not support|unsupported|not allowed|must be false|only.*false"));
    // "Streaming is not supported" has both "stream" and "not support" and yields {false}. A 400
    // about some other parameter matches neither test and stays an ordinary invalid request.
    if (text.contains(u"stream") && refusal.match(text).hasMatch())
        return ModelChatStreamingRejected{false};
    return std::nullopt;
}

} // namespace

// One attempt's request and what it reads into. A member type: it lives in a coroutine frame.
struct ModelChatRequest::Attempt {
    // The inputs are copies, so an attempt does not depend on its caller's variables while it is
    // suspended.
    CustomModel model;
    QString address;
    QList<JsonValue> messages;
    Streaming streaming;
    // The same ChatResponse for all attempts of a run, whereas the fields below start fresh with
    // each attempt.
    std::shared_ptr<ChatResponse> response;
    // Filled by the hooks.
    bool refusalCheck = false;
    bool eventStream = false;
    // Collects the body when it is not an event stream: a plain JSON reply, or the error text of a
    // 400.
    QByteArray whole;
    // Set once the head announces an event stream; its presence decides where chunks go and how
    // the reply is finished.
    std::optional<ChatEventReader> events;
};

JsonValue ModelChatRequest::bodyStart(const CustomModel& model)
{
    JsonValue body = JsonValue::object();
    if (model.reasoning)
        body.insert(QStringLiteral("reasoning_effort"), QStringLiteral("medium"));
    // Parameters stored with a model that does not use a custom protocol are ignored, as is a
    // value that is not an object.
    if (model.customProtocol && model.requestParameters.isObject()) {
        for (qsizetype i = 0; i < model.requestParameters.size(); ++i)
            body.insert(model.requestParameters.keyAt(i), model.requestParameters.values()[std::size_t(i)]);
    }
    body.insert(QStringLiteral("model"), model.name);
    return body;
}

std::optional<QByteArray> ModelChatRequest::body(const CustomModel& model, const QList<JsonValue>& messages,
                                                 Streaming streaming)
{
    JsonValue body = bodyStart(model);
    body.insert(QStringLiteral("messages"),
                JsonValue::array(std::vector<JsonValue>(messages.begin(), messages.end())));
    // Without a limit the field is left out altogether, which leaves the choice to the service.
    if (model.outputLimit)
        body.insert(QStringLiteral("max_tokens"), *model.outputLimit);
    body.insert(QStringLiteral("stream"), streaming.stream);
    if (streaming.withUsage)
        body.insert(QStringLiteral("stream_options"), JsonValue::object({{"include_usage", true}}));
    // A value that cannot be written gives an empty optional here, which attempt() reports as an
    // invalid request.
    return ModelClient::compactBody(body);
}

QThreadPool* ModelChatRequest::bodyPool()
{
    // Lives as long as the process: a write whose chat was cancelled may still run at exit.
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool;
        // At most two bodies or artifact scans run at once; further ones wait in this pool's
        // queue.
        created->setMaxThreadCount(2);
        created->setExpiryTimeout(QThreadPool::globalInstance()->expiryTimeout());
        return created;
    }();
    return pool;
}

QCoro::Task<> ModelChatRequest::attempt(ModelClient::Attempt& exchange, std::shared_ptr<Attempt> state)
{
    // The messages are shared, not copied: the worker only reads them.
    QFuture<std::optional<QByteArray>> writing = QtConcurrent::run(
        bodyPool(), [model = state->model, messages = state->messages, streaming = state->streaming] {
            return body(model, messages, streaming);
        });
    std::optional<QByteArray> written = co_await writing;
    if (!written)
        modelChatFail(ModelFailure::invalidRequest);
    // Nothing goes out for a chat cancelled or out of time while its body was written.
    if (exchange.cancel.isCancelled())
        modelChatFail(ModelFailure::cancelled);
    if (exchange.deadline.hasExpired())
        modelChatFail(ModelFailure::timeout);

    ModelClient::OpenHooks hooks;
    hooks.onHead = [state](const HttpResponseHead& head) {
        // A streamed 400 is let through without throwing, so its body arrives in `whole` and can
        // be searched for a streaming refusal once the exchange is over. Other error statuses
        // throw from checkStatus() right at the head.
        if (state->streaming.stream && head.status == 400) {
            state->refusalCheck = true;
            return;
        }
        ModelClient::checkStatus(head.status);
        // What the service sent decides how it is read, not what was asked for.
        state->eventStream = head.mediaType() == "text/event-stream";
        if (state->eventStream)
            state->events.emplace(*state->response);
    };
    hooks.onChunk = [state](const QByteArray& chunk) {
        if (state->events)
            return state->events->push(chunk) ? HttpFlow::proceed : HttpFlow::stop;
        state->whole.append(chunk);
        return HttpFlow::proceed;
    };
    // A streamed attempt accepts plain JSON as well, because a service may ignore the request to
    // stream and answer in one piece.
    const QByteArray accept = state->streaming.stream
                                  ? QByteArrayLiteral("text/event-stream, application/json")
                                  : QByteArrayLiteral("application/json");
    auto opening = ModelClient::open(exchange, state->model.apiKey, state->address, std::move(*written),
                                     accept, std::move(hooks));
    co_await std::move(opening);
    if (state->refusalCheck) {
        // perform() has no handler for this type, so it passes through unchanged to run(), which
        // picks the next attempt's options from it.
        if (const auto refusal = modelChatStreamingRefusal(state->whole))
            throw *refusal;
        // Not a streaming refusal after all: this throws invalidRequest, so nothing below runs for
        // a 400.
        ModelClient::checkStatus(400);
    }
    if (state->events) {
        state->events->finish();
        co_return;
    }
    // Moves the collected bytes out instead of copying them, leaving the attempt's buffer empty.
    auto reading = ModelClient::readJson(std::exchange(state->whole, QByteArray()));
    const JsonValue object = co_await std::move(reading);
    state->response->read(object, false);
}

QCoro::Task<AssistantReply> ModelChatRequest::run(ModelClient client, CustomModel model,
                                                  QList<JsonValue> messages, bool stream,
                                                  ChatResponse::UpdateCallback onUpdate,
                                                  UsageCallback onUsage)
{
    // Refused before the clock starts, so no request goes out and no usage record is written.
    if (!model.valid() || model.generatesImages())
        modelChatFail(ModelFailure::invalidRequest);
    const Instant start = client.m_shared->clock->now().toLocal();
    QElapsedTimer stopwatch;
    stopwatch.start();
    const QString address = model.completionEndpoint();

    auto response = std::make_shared<ChatResponse>(std::move(onUpdate));
    // A custom protocol is asked for a whole reply from the first attempt, even when the caller
    // wants streaming.
    Streaming streaming{stream && !model.customProtocol, stream && !model.customProtocol};
    const qint64 budgetMicros = model.timeoutSeconds * 1'000'000;
    ModelUsageStatus status = ModelUsageStatus::completed;
    std::exception_ptr failure;
    try {
        for (int number = 1;; ++number) {
            // The attempts share one budget: with a time-out of 60 s and 20 s spent on a refused
            // first attempt, the second gets 40 s.
            const qint64 leftMicros = budgetMicros - stopwatch.nsecsElapsed() / 1000;
            if (leftMicros < 1)
                modelChatFail(ModelFailure::timeout);
            // A fresh state for each attempt, so that a refused attempt's error body and flags do
            // not leak into the next one.
            auto state = std::make_shared<Attempt>();
            state->model = model;
            state->address = address;
            state->messages = messages;
            state->streaming = streaming;
            state->response = response;
            ModelClient::Action action = [state](ModelClient::Attempt& exchange) {
                return attempt(exchange, state);
            };
            // The HTTP layer counts in milliseconds: a part of one left is one.
            const auto timeout = std::chrono::milliseconds((leftMicros + 999) / 1000);
            std::optional<ModelChatStreamingRejected> rejected;
            try {
                auto performing = client.perform(model, address, std::move(action), timeout);
                co_await std::move(performing);
            } catch (const ModelChatStreamingRejected& refusal) {
                rejected = refusal;
            }
            if (!rejected)
                break;
            // The third attempt never streams, so it is never refused this way.
            streaming.stream = number == 1 ? rejected->stream : false;
            // With usage refused, the attempts go {true, true}, {true, false} and, if refused
            // again, {false, false}. When streaming itself is refused, the second attempt is
            // already {false, false}, for which attempt() does no refusal check.
            streaming.withUsage = false;
        }
    } catch (const ModelFailureError& error) {
        status = error.failure() == ModelFailure::cancelled ? ModelUsageStatus::cancelled
                                                            : ModelUsageStatus::failed;
        // Kept until the record is published, so a failed or cancelled chat is recorded too. An
        // exception of another type leaves run() without a record.
        failure = std::current_exception();
    }
    // Covers all attempts together, including the refused ones, but not the artifact search below.
    const auto elapsed = std::chrono::microseconds(stopwatch.nsecsElapsed() / 1000);
    ModelUsageRecord record =
        ModelClient::usageRecord(model, ModelUsageKind::chat, start, elapsed, response->metadata(), status);
    auto publishing = client.publishUsage(record, std::move(onUsage));
    co_await std::move(publishing);
    if (failure)
        std::rethrow_exception(failure);

    AssistantReply reply;
    reply.content = response->content();
    reply.reasoning = response->reasoning();
    // The reply's artifacts are read off the UI thread: a long reply takes its time.
    QFuture<QList<AssistantArtifact>> collecting = QtConcurrent::run(
        bodyPool(), [content = reply.content, candidates = response->candidates(), address] {
            return AssistantArtifacts::collect(content, candidates, QUrl(address));
        });
    reply.artifacts = co_await collecting;
    reply.sources = response->sources();
    reply.usage = std::move(record);
    co_return reply;
}

} // namespace velk
