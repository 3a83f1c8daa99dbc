/*
 * Carries requests to model services: chat, image generation, model lists, connection tests and
 * web search, together with their usage records. Everything funnels into performWith(), which
 * validates the model, registers a cancel token, applies the deadline and reduces the known errors
 * to a ModelFailure. Above it, requestWith() exchanges JSON and recordedRequestWith() adds parsing
 * and a usage record; chat uses the same guarded path through ModelChatRequest. The member
 * functions that start requests pass the Shared state to static coroutines, so a request under way
 * does not depend on the client object. Bodies are written and replies decoded on worker threads.
 */
#include "features/ai/data/model_client.h"
#include "features/ai/data/model_client_shared.h"

#include "core/json/json_error.h"
#include "core/system/log_categories.h"
#include "core/text/text_measures.h"
#include "features/ai/data/model_chat_request.h"
#include "features/ai/domain/model_endpoint_resolver.h"
#include "features/ai/domain/model_replies.h"
#include "features/ai/domain/model_service_hosts.h"
#include "features/ai/domain/model_service_preset.h"
#include "platform/http/http_error.h"

#include <QCoroFuture>
#include <QElapsedTimer>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace velk {

namespace {

[[noreturn]] void modelClientFail(ModelFailure failure)
{
    throw ModelFailureError(failure);
}

// Finds the characters 0x00 to 0x1F and 0x7F. A line break in a key would otherwise end up in the
// authorization header; reportedLabel() applies the same test to text a service sends.
bool modelClientKeyHasControl(const QString& key)
{
    for (QChar c : key) {
        if (c.unicode() <= 0x1F || c.unicode() == 0x7F)
            return true;
    }
    return false;
}

// Reduces the HTTP layer's error kinds to the failures the app can show; the four kinds of
// time-out become one.
ModelFailure modelClientFailureOf(const HttpError& error)
{
    switch (error.kind()) {
    case HttpErrorKind::connectTimeout:
    case HttpErrorKind::headTimeout:
    case HttpErrorKind::idleTimeout:
    case HttpErrorKind::deadline:
        return ModelFailure::timeout;
    case HttpErrorKind::cancelled:
        return ModelFailure::cancelled;
    case HttpErrorKind::tls:
        return ModelFailure::certificate;
    case HttpErrorKind::network:
        // After a success status the service was answering: the reply was cut off, not unreachable.
        if (error.status() && *error.status() >= 200 && *error.status() <= 299)
            return ModelFailure::incomplete;
        // No status yet, or one outside 200 to 299: a connection that drops after a 503 counts as
        // a network failure, not as a cut-off reply.
        return ModelFailure::network;
    case HttpErrorKind::malformedResponse:
        // An HTTP protocol error, as a connection failure is.
        return ModelFailure::network;
    case HttpErrorKind::tooLarge:
        return ModelFailure::invalidResponse;
    case HttpErrorKind::invalidAddress:
    case HttpErrorKind::invalidHeader:
        return ModelFailure::invalidRequest;
    }
    // Reached for a value outside the cases above; the function must return something for it.
    return ModelFailure::network;
}

// Strict UTF-8 (no replacement of bad bytes, no sequence left unfinished) and strict JSON.
std::optional<JsonValue> modelClientDecodeObject(const QByteArray& body)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(body);
    if (decoder.hasError())
        return std::nullopt;
    auto value = JsonValue::parse(text);
    // Valid JSON whose top level is an array, a string or a number is refused too: callers look up
    // members by name.
    if (!value || !value->isObject())
        return std::nullopt;
    return value;
}

} // namespace

// Leaves the in-flight table however the attempt ends. A member type, not a file-local one: it
// lives in a coroutine frame.
struct ModelClient::InFlightEntry {
    // A plain pointer into Shared. performWith() holds the shared_ptr as a parameter, which
    // outlives this local in the coroutine frame, so the table still exists when the destructor
    // runs.
    QHash<quint64, HttpCancelToken>* table;
    quint64 id;
    ~InFlightEntry() { table->remove(id); }
};

std::chrono::milliseconds ModelClient::Attempt::remaining() const
{
    // Never below 1 ms, so an expired deadline does not turn into a zero or negative time-out on a
    // request.
    return std::max(std::chrono::milliseconds(1), std::chrono::milliseconds(deadline.remainingTime()));
}

// Puts all state into one shared block that copies of the client and running coroutines use
// together. Without a clock, the system clock supplies the start times of usage records.
ModelClient::ModelClient(HttpClient http, ModelUsageStore usageStore, std::function<void()> onUsageSaveFailed,
                         std::shared_ptr<const Clock> clock)
    : m_shared(std::make_shared<Shared>(Shared{std::move(http),
                                               std::move(usageStore),
                                               std::move(onUsageSaveFailed),
                                               clock ? std::move(clock) : std::make_shared<SystemClock>(),
                                               {},
                                               0}))
{
}

void ModelClient::cancelPendingRequests()
{
    // Cancelling may end an attempt at once, which changes the table: walk a copy.
    const QList<HttpCancelToken> tokens = m_shared->inFlight.values();
    // The tokens only signal: entries leave the table when their attempts end, so inFlightCount()
    // may still count them after this call.
    for (const HttpCancelToken& token : tokens)
        token.cancel();
}

int ModelClient::inFlightCount() const
{
    return int(m_shared->inFlight.size());
}

// Not a coroutine itself: it hands m_shared to a static one, which therefore never touches `this`
// after a suspension. The other const members with a ...With() counterpart do the same.
QCoro::Task<> ModelClient::perform(CustomModel model, QString address, Action action,
                                   std::optional<std::chrono::milliseconds> timeout) const
{
    return performWith(m_shared, std::move(model), std::move(address), std::move(action), timeout);
}

// The one guarded path for an exchange. It returns normally only if the action finished, nobody
// cancelled and the deadline still stands; the errors it knows become a ModelFailureError.
QCoro::Task<> ModelClient::performWith(std::shared_ptr<Shared> shared, CustomModel model, QString address,
                                       Action action, std::optional<std::chrono::milliseconds> timeout)
{
    // Refused before anything is registered or logged. The model's own time-out must lie between 1
    // and 300 s even when the caller passes a different one.
    if (!CustomModel::validEndpoint(address) || modelClientKeyHasControl(model.apiKey) ||
        model.timeoutSeconds < 1 || model.timeoutSeconds > 300)
        modelClientFail(ModelFailure::invalidRequest);
    // A chat passes what is left of its budget across attempts; other callers pass none and get
    // the model's full time, 30 s becoming 30,000 ms.
    const std::chrono::milliseconds duration =
        timeout ? *timeout : std::chrono::milliseconds(model.timeoutSeconds * 1000);
    if (duration <= std::chrono::milliseconds(0))
        modelClientFail(ModelFailure::timeout);

    // The cancel token, the time-out and the deadline belong to this attempt alone. The deadline
    // starts running here, so time spent writing the body counts against it.
    Attempt attempt{shared->http, HttpCancelToken(), duration,
                    QDeadlineTimer(duration.count(), Qt::PreciseTimer)};
    // Counts up from 1 and serves both as the key in the table and as the request's number in the
    // log.
    const quint64 id = ++shared->nextAttempt;
    shared->inFlight.insert(id, attempt.cancel);
    // Has to be a named local: it stays until the coroutine ends, by return or by exception, and
    // then takes the token out of the table.
    const InFlightEntry entry{&shared->inFlight, id};
    // The log gets what loggedOrigin() makes of the address, not the address itself.
    const QString origin = loggedOrigin(QUrl(address));
    QElapsedTimer clock;
    clock.start();
    qCDebug(logModel).nospace().noquote()
        << "request " << id << " to " << origin << ", time limit " << duration.count() << " ms";
    const auto ended = [&](const char* outcome) {
        qCDebug(logModel).nospace().noquote()
            << "request " << id << ": " << outcome << " after " << clock.elapsed() << " ms";
    };

    // Filled by the handlers and by the checks after them. An exception without a handler here,
    // such as a chat's streaming refusal, passes on unchanged and without an outcome in the log.
    std::optional<ModelFailure> failure;
    try {
        // The action gets a reference to `attempt`, which stays valid because it lives in this
        // frame until the await is over.
        auto task = action(attempt);
        co_await std::move(task);
    } catch (const HttpError& error) {
        failure = modelClientFailureOf(error);
    } catch (const ModelFailureError& error) {
        // Already a model failure, from a status check or a parser: logged and passed on as it is.
        ended(qPrintable(modelFailureName(error.failure())));
        throw;
    } catch (const JsonFormatError&) {
        failure = ModelFailure::invalidResponse;
    } catch (const JsonWriteError&) {
        // A request body that cannot be written (a stored parameter that is not a finite number).
        failure = ModelFailure::invalidRequest;
    }
    // Work after the exchange (decoding) still runs in the race against cancellation and the deadline.
    if (!failure && attempt.cancel.isCancelled())
        failure = ModelFailure::cancelled;
    // Cancellation is tested first, so an attempt that was both cancelled and out of time is
    // reported as cancelled.
    if (!failure && attempt.deadline.hasExpired())
        failure = ModelFailure::timeout;
    if (failure) {
        ended(qPrintable(modelFailureName(*failure)));
        modelClientFail(*failure);
    }
    ended("answered");
}

// Turns the writer's exception into an empty result, so it can run on a worker thread without an
// exception having to cross back.
std::optional<QByteArray> ModelClient::compactBody(const JsonValue& body)
{
    try {
        return body.toCompactUtf8();
    } catch (const JsonWriteError&) {
        return std::nullopt;
    }
}

QCoro::Task<QByteArray> ModelClient::writeBody(JsonValue body)
{
    // Caught on the worker: an exception out of QtConcurrent::run would come back as another type.
    QFuture<std::optional<QByteArray>> writing =
        QtConcurrent::run([value = std::move(body)] { return compactBody(value); });
    std::optional<QByteArray> written = co_await writing;
    // No bytes means that a value in the body could not be written, which is the request's fault,
    // not the service's.
    if (!written)
        modelClientFail(ModelFailure::invalidRequest);
    co_return std::move(*written);
}

// Builds the method, address and headers; open() adds the time limits, the size cap and the hooks.
// The presence of a body alone decides between POST and GET.
HttpRequest ModelClient::openRequest(const QString& apiKey, const QString& address,
                                     std::optional<QByteArray> body, const QByteArray& accept)
{
    HttpRequest request;
    request.method = body ? QByteArrayLiteral("POST") : QByteArrayLiteral("GET");
    request.url = QUrl(address, QUrl::StrictMode);
    request.withHeader("accept", accept);
    // Without a key there is no authorization header at all, rather than one with an empty token.
    if (!apiKey.isEmpty())
        request.withHeader("authorization", "Bearer " + apiKey.toUtf8());
    // Anthropic's API wants a version header. It is added just for the model list, the bodiless
    // request to this path on that host.
    if (!body && request.url.host() == model_hosts::anthropic &&
        request.url.path() == QStringLiteral("/v1/models"))
        request.withHeader("anthropic-version", "2026-10-21");
    if (body) {
        request.withHeader("content-type", "application/json; charset=utf-8");
        request.body = std::move(*body);
    }
    return request;
}

QCoro::Task<HttpResponse> ModelClient::open(const Attempt& attempt, QString apiKey, QString address,
                                            std::optional<QByteArray> body, QByteArray accept,
                                            OpenHooks hooks)
{
    HttpRequest request = openRequest(apiKey, address, std::move(body), accept);
    // Connecting may take up to the attempt's full time, but the overall limit is what remains:
    // with 30 s allowed and 2 s spent writing the body, the exchange must end within 28 s.
    request.connectTimeout = attempt.timeout;
    request.overallTimeout = attempt.remaining();
    request.maxBodyBytes = maxBodyBytes;
    if (hooks.onHead) {
        // The callers' hook returns nothing, so it cannot stop a transfer quietly: it either lets
        // the body come or throws, as checkStatus() does.
        request.onHead = [onHead = std::move(hooks.onHead)](const HttpResponseHead& head) {
            onHead(head);
            return HttpFlow::proceed;
        };
    }
    // With a chunk hook the caller collects the body itself, as the chat does. requestAction()
    // sets none and takes the body from the response.
    request.onChunk = std::move(hooks.onChunk);
    auto sending = attempt.http.send(std::move(request), attempt.cancel);
    co_return co_await std::move(sending);
}

// Passes 200 to 299 and throws for everything else. The single codes are tested before the ranges,
// since 401, 403, 404 and 429 would otherwise fall under invalidRequest.
void ModelClient::checkStatus(int status)
{
    if (status >= 200 && status <= 299)
        return;
    if (status == 401)
        modelClientFail(ModelFailure::authentication);
    if (status == 403)
        modelClientFail(ModelFailure::permission);
    if (status == 404)
        modelClientFail(ModelFailure::notFound);
    if (status == 429)
        modelClientFail(ModelFailure::rateLimit);
    // A redirect is reported as a failure of its own instead of being followed.
    if (status >= 300 && status <= 399)
        modelClientFail(ModelFailure::redirect);
    if (status >= 400 && status <= 499)
        modelClientFail(ModelFailure::invalidRequest);
    // What is left: 500 and above, and also anything below 200.
    modelClientFail(ModelFailure::server);
}

QCoro::Task<JsonValue> ModelClient::readJson(QByteArray body)
{
    // A reply may be tens of megabytes: decode and parse it off the UI thread.
    QFuture<std::optional<JsonValue>> decoding = QtConcurrent::run(modelClientDecodeObject, std::move(body));
    std::optional<JsonValue> object = co_await decoding;
    // Bad UTF-8, bad JSON and a top level that is not an object all end up as the same failure.
    if (!object)
        modelClientFail(ModelFailure::invalidResponse);
    co_return std::move(*object);
}

QCoro::Task<JsonValue> ModelClient::request(CustomModel model, QString address,
                                            std::optional<JsonValue> body) const
{
    return requestWith(m_shared, std::move(model), std::move(address), std::move(body));
}

// The action behind a plain JSON exchange: write the body, open, check the status, decode.
// `result` is assigned as the last step, so it stays untouched if an earlier one throws.
QCoro::Task<> ModelClient::requestAction(Attempt& attempt, QString apiKey, QString address,
                                         std::optional<JsonValue> body, std::shared_ptr<JsonValue> result)
{
    std::optional<QByteArray> written;
    // Without a body `written` stays empty, and openRequest() makes the request a GET.
    if (body) {
        auto writing = writeBody(std::move(*body));
        written = co_await std::move(writing);
    }
    OpenHooks hooks;
    // Runs when the head arrives, so an error status fails the exchange without its body being
    // parsed as a reply.
    hooks.onHead = [](const HttpResponseHead& head) { checkStatus(head.status); };
    auto opening = open(attempt, std::move(apiKey), std::move(address), std::move(written),
                        QByteArrayLiteral("application/json"), std::move(hooks));
    HttpResponse response = co_await std::move(opening);
    auto reading = readJson(std::move(response.body));
    *result = co_await std::move(reading);
}

QCoro::Task<JsonValue> ModelClient::requestWith(std::shared_ptr<Shared> shared, CustomModel model,
                                                QString address, std::optional<JsonValue> body)
{
    // An Action returns no value, so the reply travels through this shared object, which the
    // action and this coroutine both hold.
    auto result = std::make_shared<JsonValue>();
    // Captures its own copies of the key, address and body, because `model` and `address` are
    // moved into performWith() below.
    Action action = [apiKey = model.apiKey, address, body, result](Attempt& attempt) {
        return requestAction(attempt, apiKey, address, body, result);
    };
    auto performing =
        performWith(std::move(shared), std::move(model), std::move(address), std::move(action), std::nullopt);
    co_await std::move(performing);
    co_return *result;
}

QCoro::Task<> ModelClient::recordedRequest(CustomModel model, QString address, ModelUsageKind kind,
                                           std::optional<JsonValue> body, Parse parse, UsageCallback onUsage,
                                           bool recordFailures) const
{
    return recordedRequestWith(m_shared, std::move(model), std::move(address), kind, std::move(body),
                               std::move(parse), std::move(onUsage), recordFailures);
}

// Runs a request, lets `parse` judge the reply and files a usage record. The order matters: the
// failure is held back until the record has been published, then rethrown unchanged.
QCoro::Task<> ModelClient::recordedRequestWith(std::shared_ptr<Shared> shared, CustomModel model,
                                               QString address, ModelUsageKind kind,
                                               std::optional<JsonValue> body, Parse parse,
                                               UsageCallback onUsage, bool recordFailures)
{
    const Instant start = shared->clock->now().toLocal();
    QElapsedTimer stopwatch;
    stopwatch.start();
    // Starts as an empty object, so a record can still be made when the request fails before any
    // reply.
    JsonValue response = JsonValue::object();
    ModelUsageStatus status = ModelUsageStatus::completed;
    // C++ allows no co_await inside a catch handler, so the handlers just store the exception and
    // the publishing follows after them.
    std::exception_ptr failure;
    try {
        auto requesting = requestWith(shared, model, address, std::move(body));
        response = co_await std::move(requesting);
        // `parse` signals an unusable reply by throwing. By then `response` is set, so the failed
        // record still carries the usage the service reported.
        parse(response);
    } catch (const ModelFailureError& error) {
        status = error.failure() == ModelFailure::cancelled ? ModelUsageStatus::cancelled
                                                            : ModelUsageStatus::failed;
        failure = std::current_exception();
    } catch (...) {
        // Not a model failure: a programming error. Recorded as failed and passed on unchanged.
        status = ModelUsageStatus::failed;
        failure = std::current_exception();
    }
    // Connection tests pass false for recordFailures: a test that succeeds is recorded, one that
    // fails or is cancelled is not.
    if (recordFailures || status == ModelUsageStatus::completed) {
        const auto elapsed = std::chrono::microseconds(stopwatch.nsecsElapsed() / 1000);
        auto publishing = publishUsageWith(shared, usageRecord(model, kind, start, elapsed, response, status),
                                           std::move(onUsage));
        co_await std::move(publishing);
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Combines what was asked for with what the service says it did. After a failure `response` may be
// an empty object, and the model's configured name is then used.
ModelUsageRecord ModelClient::usageRecord(const CustomModel& model, ModelUsageKind kind, Instant start,
                                          std::chrono::microseconds duration, const JsonValue& response,
                                          ModelUsageStatus status)
{
    const ModelEndpointMatch match =
        ModelEndpointResolver::resolve(model.endpoint, model.customProtocol, model.name);
    // The address that names the service: the resolved image endpoint first, then the resolved
    // chat endpoint, then the address as the user entered it.
    const QString serviceAddress = match.imageEndpoint ? *match.imageEndpoint
                                   : match.endpoint    ? *match.endpoint
                                                       : model.endpoint;
    const JsonValue& usage = response["usage"];
    ModelUsageRecord::Inputs inputs;
    inputs.usage = usage;
    // A service may answer with a different model from the one requested. Its own label is used if
    // reportedLabel() accepts it; the requested name is kept separately below.
    inputs.model = reportedLabel(response["model"], model.apiKey).value_or(model.name);
    inputs.provider = ModelServicePreset::serviceName(serviceAddress, match.provider);
    inputs.requestedModel = model.name;
    inputs.upstreamProvider = reportedLabel(response["provider"], model.apiKey);
    // A cost in the reply is read for OpenRouter alone; for other providers the field is left
    // unset.
    if (match.provider == ModelEndpointProvider::openRouter && usage.isObject())
        inputs.costUsd = ModelUsageRecord::reportedCost(usage["cost"]);
    inputs.kind = kind;
    inputs.time = start;
    inputs.duration = duration;
    inputs.status = status;
    return ModelUsageRecord::fromResponse(inputs);
}

// Accepts a service's text as a label for the record: 1 to 200 code points after trimming, without
// control characters and without the API key.
std::optional<QString> ModelClient::reportedLabel(const JsonValue& value, const QString& apiKey)
{
    const auto text = value.asString();
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    const qsizetype length = codePointCount(trimmed);
    if (length < 1 || length > 200)
        return std::nullopt;
    if (modelClientKeyHasControl(trimmed))
        return std::nullopt;
    if (apiKey.isEmpty())
        return trimmed;
    // A service that echoes the key back must not put it into a record.
    if (trimmed == apiKey)
        return std::nullopt;
    // A key of 8 or more code points may not appear anywhere inside the label. A shorter one is
    // compared as a whole only, so a key "mini" does not rule out the label "large-mini".
    if (codePointCount(apiKey) >= 8 && trimmed.contains(apiKey))
        return std::nullopt;
    return trimmed;
}

QCoro::Task<> ModelClient::publishUsage(ModelUsageRecord record, UsageCallback onUsage) const
{
    return publishUsageWith(m_shared, std::move(record), std::move(onUsage));
}

// With a callback this finishes as soon as the callback has run, without waiting for the store;
// without one it waits until the store is done.
QCoro::Task<> ModelClient::publishUsageWith(std::shared_ptr<Shared> shared, ModelUsageRecord record,
                                            UsageCallback onUsage)
{
    // Started first, so the record is queued before the callback runs.
    auto storing = recordUsageWith(shared, record);
    if (onUsage) {
        // The store goes on by itself; the caller has its record now.
        onUsage(record);
        co_return;
    }
    co_await std::move(storing);
}

QCoro::Task<> ModelClient::recordUsage(ModelUsageRecord record) const
{
    return recordUsageWith(m_shared, std::move(record));
}

// Does not pass on a failure of the store, so a record that cannot be saved does not spoil a reply
// that has already arrived.
QCoro::Task<> ModelClient::recordUsageWith(std::shared_ptr<Shared> shared, ModelUsageRecord record)
{
    bool failed = false;
    try {
        auto appending = shared->usage.append(std::move(record));
        co_await std::move(appending);
    } catch (...) {
        failed = true;
    }
    // The callback may be empty. It runs outside the handler above, so an exception from it is not
    // swallowed there.
    if (failed && shared->onUsageSaveFailed)
        shared->onUsageSaveFailed();
}

QCoro::Task<AssistantReply> ModelClient::chat(CustomModel model, QList<JsonValue> messages, bool stream,
                                              ChatResponse::UpdateCallback onUpdate,
                                              UsageCallback onUsage) const
{
    // run() takes the client by value. The copy shares this client's state, so
    // cancelPendingRequests() here reaches the chat's attempts as well.
    return ModelChatRequest::run(*this, std::move(model), std::move(messages), stream, std::move(onUpdate),
                                 std::move(onUsage));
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

// Asks an image endpoint for one picture and returns the addresses found in the reply. The
// connection test uses it too, with its own usage kind.
QCoro::Task<QStringList> ModelClient::generateImageWith(std::shared_ptr<Shared> shared, CustomModel model,
                                                        QString prompt, UsageCallback onUsage,
                                                        ModelUsageKind usageKind)
{
    const ModelEndpointMatch match =
        ModelEndpointResolver::resolve(model.endpoint, model.customProtocol, model.name);
    // A model without a resolved image endpoint is refused before anything is sent or recorded.
    if (!model.valid() || !match.imageEndpoint)
        modelClientFail(ModelFailure::invalidRequest);
    const QString address = *match.imageEndpoint;
    const bool dashScope = match.usesDashScopeImageApi();
    JsonValue body = JsonValue::object({{"model", model.name}});
    // DashScope wants the prompt as a user message nested under "input" and the count under
    // "parameters"; other services take "prompt" and "n" at the top level.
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
    // Keeps the first six addresses, so a reply with eight loses two. An empty list throws inside
    // the parser, before the record is made, which marks the request as failed.
    Parse parse = [addresses, endpoint = QUrl(address), dashScope](const JsonValue& reply) {
        *addresses = imageAddresses(reply, endpoint, dashScope).mid(0, 6);
        if (addresses->isEmpty())
            modelClientFail(ModelFailure::invalidResponse);
    };
    // `model` and `address` are passed as copies. The last argument turns off failure records for
    // a connection test and keeps them for real generations.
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

// Goes through requestWith() directly, so listing models leaves no usage record, whether it
// succeeds or fails.
QCoro::Task<QStringList> ModelClient::listModelsWith(std::shared_ptr<Shared> shared, CustomModel model)
{
    const auto address = model.modelsEndpoint();
    if (!address)
        modelClientFail(ModelFailure::invalidRequest);
    // No body makes this a GET, which is also what the Anthropic version header depends on.
    auto requesting = requestWith(std::move(shared), model, *address, std::nullopt);
    const JsonValue reply = co_await std::move(requesting);
    std::optional<QStringList> ids = modelListIds(reply);
    if (!ids)
        modelClientFail(ModelFailure::invalidResponse);
    co_return std::move(*ids);
}

QCoro::Task<> ModelClient::test(CustomModel model) const
{
    return testWith(m_shared, std::move(model));
}

// Tries the model with a real, minimal request and returns normally if the answer has the expected
// shape; otherwise it throws.
QCoro::Task<> ModelClient::testWith(std::shared_ptr<Shared> shared, CustomModel model)
{
    if (model.generatesImages()) {
        // An image model is tested by generating an actual picture, whose addresses are then
        // dropped.
        auto generating = generateImageWith(std::move(shared), std::move(model),
                                            QStringLiteral("A blue circle on a white background."), {},
                                            ModelUsageKind::connectionTest);
        co_await std::move(generating);
        co_return;
    }
    if (!model.valid())
        modelClientFail(ModelFailure::invalidRequest);
    // Starts from the same fields as a real chat, so a reasoning effort or custom parameter the
    // service rejects shows up in the test.
    JsonValue body = ModelChatRequest::bodyStart(model);
    body.insert(QStringLiteral("messages"),
                JsonValue::array({JsonValue::object({{"role", "user"}, {"content", "Hi"}})}));
    body.insert(QStringLiteral("stream"), false);
    if (model.outputLimit)
        body.insert(QStringLiteral("max_tokens"), *model.outputLimit);
    // Requires a first choice with a message object; whether that message has any text is not
    // looked at.
    Parse parse = [](const JsonValue& reply) {
        const JsonValue& choices = reply["choices"];
        if (!choices.isArray() || choices.isEmpty() || !choices.at(0).isObject() ||
            !choices.at(0)["message"].isObject())
            modelClientFail(ModelFailure::invalidResponse);
    };
    const QString address = model.completionEndpoint();
    auto requesting = recordedRequestWith(std::move(shared), model, address, ModelUsageKind::connectionTest,
                                          std::move(body), std::move(parse), {}, false);
    co_await std::move(requesting);
}

// Derives the web search address from the chat address, or gives none when the model cannot
// search. searchWebWith() relies on that to refuse such a model before sending.
std::optional<QString> ModelClient::webSearchEndpoint(const CustomModel& model)
{
    if (!model.valid() || model.generatesImages() || model.customProtocol)
        return std::nullopt;
    QUrl url(model.completionEndpoint(), QUrl::StrictMode);
    static const QString ending = QStringLiteral("/chat/completions");
    // Taken in encoded form and put back in strict mode below, so escapes in a path prefix are
    // kept and not encoded twice.
    const QString path = url.path(QUrl::FullyEncoded);
    if (url.scheme() != u"https" || !path.endsWith(ending))
        return std::nullopt;
    const auto provider =
        ModelEndpointResolver::resolve(model.endpoint, model.customProtocol, model.name).provider;
    // DeepSeek's address gets "/responses" as its whole path. For OpenAI and Alibaba just the
    // ending is swapped, so "/v1/chat/completions" becomes "/v1/responses"; other providers get no
    // search address.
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

// Builds a Responses API body. The common part is the model, the input and one search tool; the
// tool's name and the extra options depend on the provider.
JsonValue ModelClient::webSearchBody(const CustomModel& model, const QString& query)
{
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
    // For OpenAI, "required" makes the model call the tool instead of answering from memory,
    // "include" asks for the sources the search consulted, and "store" set to false asks the
    // service not to keep the response.
    if (provider == ModelEndpointProvider::openai) {
        body.insert(QStringLiteral("tool_choice"), QStringLiteral("required"));
        body.insert(QStringLiteral("include"), JsonValue::array({"web_search_call.action.sources"}));
        body.insert(QStringLiteral("store"), false);
    }
    // This API names the limit max_output_tokens, where the chat body uses max_tokens.
    if (model.outputLimit)
        body.insert(QStringLiteral("max_output_tokens"), *model.outputLimit);
    return body;
}

// Judges a reply that already passed the status check: the service can report a failure inside a
// 200 response.
WebSearchResponse ModelClient::readWebSearch(const JsonValue& reply)
{
    const JsonValue* error = reply.find("error");
    // An "error" member that is present but null means no error, so its mere presence is not
    // enough.
    if (reply["status"].asString() == u"failed" || (error && !error->isNull()))
        modelClientFail(ModelFailure::server);
    if (!reply["output"].isArray())
        modelClientFail(ModelFailure::invalidResponse);
    return WebSearchResponse::fromResponsesApi(reply);
}

QCoro::Task<WebSearchResponse> ModelClient::searchWebWith(std::shared_ptr<Shared> shared, CustomModel model,
                                                          QString query, UsageCallback onUsage)
{
    const auto endpoint = webSearchEndpoint(model);
    // A query of nothing but white space is refused here too, before a request is made or
    // recorded.
    if (!endpoint || query.trimmed().isEmpty())
        modelClientFail(ModelFailure::invalidRequest);
    JsonValue body = webSearchBody(model, query);
    auto result = std::make_shared<WebSearchResponse>();
    // readWebSearch() throws from inside the parser, so a search the service reports as failed is
    // also recorded as failed.
    Parse parse = [result](const JsonValue& reply) { *result = readWebSearch(reply); };
    auto requesting = recordedRequestWith(std::move(shared), model, *endpoint, ModelUsageKind::webSearch,
                                          std::move(body), std::move(parse), std::move(onUsage), true);
    co_await std::move(requesting);
    co_return *result;
}

} // namespace velk
