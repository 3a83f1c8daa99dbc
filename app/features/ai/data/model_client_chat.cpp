/*
 * Sends chat, image, model-list, connection-test and web-search requests to the service a model is
 * configured for. The public functions pass the shared state by value to a matching "With"
 * coroutine, which works on that and its own arguments rather than on the client object. Each
 * coroutine refuses unusable input, sends its request through a helper and reads the answer,
 * throwing ModelFailureError when the answer has the wrong shape. Chat alone drives a series of
 * attempts, dropping streaming options that the service refuses, and publishes one usage record
 * before it returns or rethrows.
 */
#include "features/ai/data/model_client.h"
#include "features/ai/data/model_client_shared.h"

#include "features/ai/domain/model_endpoint_resolver.h"
#include "features/ai/domain/model_replies.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <exception>

namespace velk {

namespace {

// Because it never returns, code after a guard that calls it may rely on the checked condition,
// for example by dereferencing an optional.
[[noreturn]] void modelClientChatFail(ModelFailure failure)
{
    throw ModelFailureError(failure);
}

// An attempt the service refused for its streaming options; `stream`: try streaming again,
// without usage in the stream.
struct ModelClientStreamingRejected {
    // True when the body blamed the usage option, false when it blamed streaming itself; chatWith
    // takes it over as the second attempt's streaming flag.
    bool stream = false;
};

// Does a 400 body say the service will not stream (or not with options)? Only for streamed attempts.
std::optional<ModelClientStreamingRejected> modelClientStreamingRefusal(const QByteArray& body)
{
    // Stateless makes a character cut off at the end of the body an error at once, instead of a
    // state kept for more input.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // The decoding happens in the conversion to QString, so hasError() tells something only after
    // this line.
    const QString text = QString(decoder.decode(body)).toLower();
    if (decoder.hasError())
        return std::nullopt;
    // Must come before the wider test below: "stream_options is not supported" also contains
    // "stream" and "not support", and would otherwise end streaming where only the usage option
    // has to go.
    if (text.contains(u"stream_options") || text.contains(u"include_usage"))
        return ModelClientStreamingRejected{true};
    // "." never crosses a line, so "only … false" must sit on one line.
    static const QRegularExpression refusal(
        QStringLiteral("not support|unsupported|not allowed|must be false|only.*false"));
    // Both halves are needed. A 400 that says "unsupported" about something other than streaming
    // stays an ordinary failure.
    if (text.contains(u"stream") && refusal.match(text).hasMatch())
        return ModelClientStreamingRejected{false};
    return std::nullopt;
}

} // namespace

// One attempt's request and what it reads into. A member type: it lives in a coroutine frame.
struct ModelClient::ChatAttempt {
    QString apiKey;
    QString address;
    JsonValue body;
    bool stream = false;
    // Shared with chatWith and across its attempts, so what was read before a failure is still
    // there for the usage record.
    std::shared_ptr<ChatResponse> response;
    // Filled by the hooks.
    bool refusalCheck = false;
    bool eventStream = false;
    // Collects a plain JSON reply, or the error text of a 400 under refusal check. It stays empty
    // while an event reader takes the chunks.
    QByteArray whole;
    std::optional<ChatEventReader> events;
};

// Sends one attempt and fills the response. The head hook picks one of three ways to read, the
// chunk hook follows it, and the code after the await completes it: refusal check, event stream or
// whole JSON. The hooks hold the state by shared pointer, so it lives as long as they do.
QCoro::Task<> ModelClient::chatAttempt(Attempt& attempt, std::shared_ptr<ChatAttempt> state)
{
    OpenHooks hooks;
    hooks.onHead = [state](const HttpResponseHead& head) {
        // Only the body can tell whether a 400 is about streaming, so the status is not judged
        // here and the text is collected first. A 400 to an attempt that did not stream goes to
        // checkStatus like any other status.
        if (state->stream && head.status == 400) {
            state->refusalCheck = true;
            return;
        }
        checkStatus(head.status);
        // What the service sent decides how it is read, not what was asked for.
        state->eventStream = head.mediaType() == "text/event-stream";
        // A service that answers a streamed request with application/json leaves the reader unset,
        // and its reply is read whole.
        if (state->eventStream)
            state->events.emplace(*state->response);
    };
    hooks.onChunk = [state](const QByteArray& chunk) {
        // The reader decides when it has enough: false from push() asks the HTTP layer to stop.
        if (state->events)
            return state->events->push(chunk) ? HttpFlow::proceed : HttpFlow::stop;
        state->whole.append(chunk);
        return HttpFlow::proceed;
    };
    // JSON stays acceptable for a streamed attempt, as the head hook copes with either type.
    const QByteArray accept = state->stream ? QByteArrayLiteral("text/event-stream, application/json")
                                            : QByteArrayLiteral("application/json");
    auto opening = open(attempt, state->apiKey, state->address, state->body, accept, std::move(hooks));
    co_await std::move(opening);
    // The collected body is an error text here and must not reach readJson. If it is no streaming
    // refusal, the 400 gets the status check that the head hook put off.
    if (state->refusalCheck) {
        if (const auto refusal = modelClientStreamingRefusal(state->whole))
            throw *refusal;
        checkStatus(400);
    }
    if (state->events) {
        state->events->finish();
        co_return;
    }
    // Hands the bytes over without a copy and leaves the member empty.
    auto reading = readJson(std::exchange(state->whole, QByteArray()));
    const JsonValue object = co_await std::move(reading);
    state->response->read(object, false);
}

// Not a coroutine itself. It passes on a copy of the shared pointer, so a chat under way does not
// need this client to stay alive.
QCoro::Task<AssistantReply> ModelClient::chat(CustomModel model, QList<JsonValue> messages, bool stream,
                                              ChatResponse::UpdateCallback onUpdate,
                                              UsageCallback onUsage) const
{
    return chatWith(m_shared, std::move(model), std::move(messages), stream, std::move(onUpdate),
                    std::move(onUsage));
}

// Runs at most three attempts within one time budget. A ModelFailureError from them is held back
// until the usage has been published, then rethrown.
QCoro::Task<AssistantReply> ModelClient::chatWith(std::shared_ptr<Shared> shared, CustomModel model,
                                                  QList<JsonValue> messages, bool stream,
                                                  ChatResponse::UpdateCallback onUpdate,
                                                  UsageCallback onUsage)
{
    // Thrown before any timing or attempt, so a refused model leaves no usage record.
    if (!model.valid() || model.generatesImages())
        modelClientChatFail(ModelFailure::invalidRequest);
    // The clock only dates the record. Durations come from the elapsed timer, which is monotonic
    // where the platform allows it.
    const Instant start = shared->clock->now().toLocal();
    QElapsedTimer stopwatch;
    stopwatch.start();
    const QString address = model.completionEndpoint();

    // The parts of the body that are the same for every attempt. The model's own request
    // parameters go in before the model name, messages, output limit and stream keys; keep that
    // order when adding a key.
    JsonValue base = JsonValue::object();
    if (model.reasoning)
        base.insert(QStringLiteral("reasoning_effort"), QStringLiteral("medium"));
    if (model.customProtocol && model.requestParameters.isObject()) {
        // keyAt(i) and values()[i] belong together, so one index walks both.
        for (qsizetype i = 0; i < model.requestParameters.size(); ++i)
            base.insert(model.requestParameters.keyAt(i), model.requestParameters.values()[std::size_t(i)]);
    }
    base.insert(QStringLiteral("model"), model.name);
    base.insert(QStringLiteral("messages"),
                JsonValue::array(std::vector<JsonValue>(messages.begin(), messages.end())));
    if (model.outputLimit)
        base.insert(QStringLiteral("max_tokens"), *model.outputLimit);

    // One response serves all attempts. That works because a refused attempt throws before
    // anything is read into it, so the next one starts with it untouched.
    auto response = std::make_shared<ChatResponse>(std::move(onUpdate));
    // A custom protocol is asked for a whole reply even when the caller wants streaming.
    bool streaming = stream && !model.customProtocol;
    bool withUsage = streaming;
    // One budget for all attempts together: with 60 seconds, a first attempt refused after 2
    // leaves the second 58, not another 60.
    const qint64 budgetMicros = model.timeoutSeconds * 1'000'000;
    ModelUsageStatus status = ModelUsageStatus::completed;
    // C++ does not allow co_await inside a catch handler, so the failure is kept here until the
    // usage has been published below.
    std::exception_ptr failure;
    try {
        // Attempt 1 streams with usage. If the service objects to the usage option, attempt 2
        // streams without it, and a further refusal makes attempt 3 ask for a whole reply. If it
        // objects to streaming itself, attempt 2 already asks for a whole reply and is the last.
        for (int number = 1;; ++number) {
            const qint64 leftMicros = budgetMicros - stopwatch.nsecsElapsed() / 1000;
            // Thrown inside the try, so a budget that runs out between attempts is recorded as a
            // failed chat too.
            if (leftMicros < 1)
                modelClientChatFail(ModelFailure::timeout);
            // Each attempt needs a fresh state: a refusalCheck left over from a refused attempt
            // would send the next good reply to checkStatus(400).
            auto state = std::make_shared<ChatAttempt>();
            state->apiKey = model.apiKey;
            state->address = address;
            state->body = base;
            // Set on the attempt's own copy of the body, so the base never carries the flags of an
            // earlier attempt.
            state->body.insert(QStringLiteral("stream"), streaming);
            if (withUsage)
                state->body.insert(QStringLiteral("stream_options"),
                                   JsonValue::object({{"include_usage", true}}));
            state->stream = streaming;
            state->response = response;
            // The lambda is no coroutine. It passes the pointer by value into chatAttempt's frame,
            // which then does not depend on the lambda's captures.
            Action action = [state](Attempt& attempt) { return chatAttempt(attempt, state); };
            // The HTTP layer counts in milliseconds: a part of one left is one.
            const auto timeout = std::chrono::milliseconds((leftMicros + 999) / 1000);
            std::optional<ModelClientStreamingRejected> rejected;
            try {
                auto performing = performWith(shared, model, address, std::move(action), timeout);
                co_await std::move(performing);
            } catch (const ModelClientStreamingRejected& refusal) {
                rejected = refusal;
            }
            if (!rejected)
                break;
            // The third attempt never streams, so it is never refused this way.
            streaming = number == 1 ? rejected->stream : false;
            withUsage = false;
        }
    } catch (const ModelFailureError& error) {
        // A cancelled chat is recorded as such and not as a failure, though both are rethrown.
        status = error.failure() == ModelFailure::cancelled ? ModelUsageStatus::cancelled
                                                            : ModelUsageStatus::failed;
        failure = std::current_exception();
    }
    // Covers the whole chat, refused attempts included.
    const auto elapsed = std::chrono::microseconds(stopwatch.nsecsElapsed() / 1000);
    // The metadata is read after a failure too, so whatever a broken stream had already delivered
    // can enter the record.
    ModelUsageRecord record =
        usageRecord(model, ModelUsageKind::chat, start, elapsed, response->metadata(), status);
    // Awaited ahead of both outcomes, so publishing has ended before the caller sees a reply or an
    // exception.
    auto publishing = publishUsageWith(shared, record, std::move(onUsage));
    co_await std::move(publishing);
    if (failure)
        std::rethrow_exception(failure);

    AssistantReply reply;
    reply.content = response->content();
    reply.reasoning = response->reasoning();
    // Only the content is searched for links, not the reasoning. The completion address serves as
    // the endpoint: an artifact on a local host is kept only if it has the same origin.
    reply.artifacts = AssistantArtifacts::collect(reply.content, response->candidates(), QUrl(address));
    reply.sources = response->sources();
    reply.usage = std::move(record);
    co_return reply;
}

QStringList ModelClient::imageAddresses(const JsonValue& reply, const QUrl& imageEndpoint, bool dashScope)
{
    return modelImageAddresses(reply, imageEndpoint, dashScope);
}

QCoro::Task<QStringList> ModelClient::generateImage(CustomModel model, QString prompt, UsageCallback onUsage,
                                                    ModelUsageKind usageKind) const
{
    return generateImageWith(m_shared, std::move(model), std::move(prompt), std::move(onUsage), usageKind);
}

// Asks for one image and returns one to six addresses. The parser leaves them in a shared list,
// which outlives whichever of the lambda and this frame ends first.
QCoro::Task<QStringList> ModelClient::generateImageWith(std::shared_ptr<Shared> shared, CustomModel model,
                                                        QString prompt, UsageCallback onUsage,
                                                        ModelUsageKind usageKind)
{
    const ModelEndpointMatch match =
        ModelEndpointResolver::resolve(model.endpoint, model.customProtocol, model.name);
    // Must stay ahead of the dereference below: a model without an image endpoint is refused here.
    if (!model.valid() || !match.imageEndpoint)
        modelClientChatFail(ModelFailure::invalidRequest);
    const QString address = *match.imageEndpoint;
    const bool dashScope = match.usesDashScopeImageApi();
    JsonValue body = JsonValue::object({{"model", model.name}});
    // DashScope takes the prompt as a user message under "input" and the count under "parameters";
    // the other services take both at the top level.
    if (dashScope) {
        body.insert(QStringLiteral("input"),
                    JsonValue::object(
                        {{"messages",
                          JsonValue::array({JsonValue::object(
                              {{"role", "user"},
                               {"content", JsonValue::array({JsonValue::object({{"text", prompt}})})}})})}}));
        body.insert(QStringLiteral("parameters"), JsonValue::object({{"n", 1}}));
    } else {
        body.insert(QStringLiteral("prompt"), prompt);
        body.insert(QStringLiteral("n"), 1);
    }
    auto addresses = std::make_shared<QStringList>();
    // Captures copies only, no references into this frame. A reply with nine addresses yields the
    // first six; one with none is a failure and not an empty success.
    Parse parse = [addresses, endpoint = QUrl(address), dashScope](const JsonValue& reply) {
        *addresses = imageAddresses(reply, endpoint, dashScope).mid(0, 6);
        if (addresses->isEmpty())
            modelClientChatFail(ModelFailure::invalidResponse);
    };
    auto requesting =
        recordedRequestWith(shared, model, address, usageKind, std::move(body), std::move(parse),
                            std::move(onUsage), usageKind != ModelUsageKind::connectionTest);
    co_await std::move(requesting);
    co_return *addresses;
}

QCoro::Task<QStringList> ModelClient::listModels(CustomModel model) const
{
    return listModelsWith(m_shared, std::move(model));
}

// Fetches the model ids. The model is not validated as a whole here; only a missing list address
// is refused before the request.
QCoro::Task<QStringList> ModelClient::listModelsWith(std::shared_ptr<Shared> shared, CustomModel model)
{
    const auto address = model.modelsEndpoint();
    if (!address)
        modelClientChatFail(ModelFailure::invalidRequest);
    auto requesting = requestWith(std::move(shared), model, *address, std::nullopt);
    const JsonValue reply = co_await std::move(requesting);
    // An empty list is a good answer; only nullopt means that the reply could not be read as a
    // list.
    std::optional<QStringList> ids = modelListIds(reply);
    if (!ids)
        modelClientChatFail(ModelFailure::invalidResponse);
    co_return std::move(*ids);
}

QCoro::Task<> ModelClient::test(CustomModel model) const
{
    return testWith(m_shared, std::move(model));
}

// Tries the model with a small request of its own kind, image or chat. The result is thrown away:
// returning without an exception is the success.
QCoro::Task<> ModelClient::testWith(std::shared_ptr<Shared> shared, CustomModel model)
{
    // Taken before the valid() check because generateImageWith makes that check itself.
    if (model.generatesImages()) {
        auto generating = generateImageWith(std::move(shared), std::move(model),
                                            QStringLiteral("A blue circle on a white background."), {},
                                            ModelUsageKind::connectionTest);
        co_await std::move(generating);
        co_return;
    }
    if (!model.valid())
        modelClientChatFail(ModelFailure::invalidRequest);
    JsonValue body = JsonValue::object();
    if (model.reasoning)
        body.insert(QStringLiteral("reasoning_effort"), QStringLiteral("medium"));
    // Mirrors the body that chatWith builds, so a custom parameter the service refuses fails the
    // test as it would fail a chat. Change both together.
    if (model.customProtocol && model.requestParameters.isObject()) {
        for (qsizetype i = 0; i < model.requestParameters.size(); ++i)
            body.insert(model.requestParameters.keyAt(i), model.requestParameters.values()[std::size_t(i)]);
    }
    body.insert(QStringLiteral("model"), model.name);
    body.insert(QStringLiteral("messages"),
                JsonValue::array({JsonValue::object({{"role", "user"}, {"content", "Hi"}})}));
    // The parser needs one whole JSON object. Streaming is therefore not tried out by this test.
    body.insert(QStringLiteral("stream"), false);
    if (model.outputLimit)
        body.insert(QStringLiteral("max_tokens"), *model.outputLimit);
    // Checks the shape only: a first choice with an empty message object passes. The tests run
    // left to right, so at(0) is reached only for an array that has an element.
    Parse parse = [](const JsonValue& reply) {
        const JsonValue& choices = reply["choices"];
        if (!choices.isArray() || choices.isEmpty() || !choices.at(0).isObject() ||
            !choices.at(0)["message"].isObject())
            modelClientChatFail(ModelFailure::invalidResponse);
    };
    const QString address = model.completionEndpoint();
    auto requesting = recordedRequestWith(std::move(shared), model, address, ModelUsageKind::connectionTest,
                                          std::move(body), std::move(parse), {}, false);
    co_await std::move(requesting);
}

// Derives the Responses address from the completion address; nullopt means that this model has no
// web search. For OpenAI and Alibaba only the ending changes: the path /v1/chat/completions
// becomes /v1/responses.
std::optional<QString> ModelClient::webSearchEndpoint(const CustomModel& model)
{
    if (!model.valid() || model.generatesImages() || model.customProtocol)
        return std::nullopt;
    QUrl url(model.completionEndpoint(), QUrl::StrictMode);
    static const QString ending = QStringLiteral("/chat/completions");
    // Kept in encoded form and set again in strict mode, since the default mode of setPath would
    // encode the percent sign of an existing escape a second time.
    const QString path = url.path(QUrl::FullyEncoded);
    if (url.scheme() != u"https" || !path.endsWith(ending))
        return std::nullopt;
    const auto provider =
        ModelEndpointResolver::resolve(model.endpoint, model.customProtocol, model.name).provider;
    // Replaces the whole path, so a prefix such as /v1 is dropped. Other DeepSeek models end in
    // the nullopt branch.
    if (provider == ModelEndpointProvider::deepseek && model.name == u"deepseek-flash")
        url.setPath(QStringLiteral("/responses"));
    else if (provider == ModelEndpointProvider::openai || provider == ModelEndpointProvider::alibaba)
        url.setPath(path.left(path.size() - ending.size()) + QStringLiteral("/responses"), QUrl::StrictMode);
    else
        return std::nullopt;
    return url.toString(QUrl::FullyEncoded);
}

QCoro::Task<WebSearchResponse> ModelClient::searchWeb(CustomModel model, QString query,
                                                      UsageCallback onUsage) const
{
    return searchWebWith(m_shared, std::move(model), std::move(query), std::move(onUsage));
}

QCoro::Task<WebSearchResponse> ModelClient::searchWebWith(std::shared_ptr<Shared> shared, CustomModel model,
                                                          QString query, UsageCallback onUsage)
{
    const auto endpoint = webSearchEndpoint(model);
    // Trimming is only for the test; the query is sent as it was typed.
    if (!endpoint || query.trimmed().isEmpty())
        modelClientChatFail(ModelFailure::invalidRequest);
    // webSearchEndpoint returns just the address, so the provider is resolved again. Past the
    // guard it is DeepSeek, OpenAI or Alibaba.
    const auto provider =
        ModelEndpointResolver::resolve(model.endpoint, model.customProtocol, model.name).provider;
    const bool deepseek = provider == ModelEndpointProvider::deepseek;
    JsonValue body = JsonValue::object({{"model", model.name}});
    body.insert(QStringLiteral("input"),
                QStringLiteral("Use web search to answer this query and provide sources.\n") + query);
    body.insert(
        QStringLiteral("tools"),
        JsonValue::array({JsonValue::object({{"type", deepseek ? "deepseek_web_search" : "web_search"}})}));
    if (deepseek)
        body.insert(QStringLiteral("reasoning"), JsonValue::object({{"effort", "none"}}));
    // Sent to OpenAI only: the model must call a tool instead of answering from memory, the pages
    // it searched are to be listed, and the response is not to be stored.
    if (provider == ModelEndpointProvider::openai) {
        body.insert(QStringLiteral("tool_choice"), QStringLiteral("required"));
        body.insert(QStringLiteral("include"), JsonValue::array({"web_search_call.action.sources"}));
        body.insert(QStringLiteral("store"), false);
    }
    // The Responses API has its own name for the limit that chat sends as max_tokens.
    if (model.outputLimit)
        body.insert(QStringLiteral("max_output_tokens"), *model.outputLimit);
    auto result = std::make_shared<WebSearchResponse>();
    Parse parse = [result](const JsonValue& reply) {
        // A reply with a good HTTP status can still report a failure in its body. An "error" key
        // holding null does not count as one.
        const JsonValue* error = reply.find("error");
        if (reply["status"].asString() == u"failed" || (error && !error->isNull()))
            modelClientChatFail(ModelFailure::server);
        if (!reply["output"].isArray())
            modelClientChatFail(ModelFailure::invalidResponse);
        *result = WebSearchResponse::fromResponsesApi(reply);
    };
    auto requesting = recordedRequestWith(std::move(shared), model, *endpoint, ModelUsageKind::webSearch,
                                          std::move(body), std::move(parse), std::move(onUsage), true);
    co_await std::move(requesting);
    co_return *result;
}

} // namespace velk
