#include "features/ai/data/model_client.h"
#include "features/ai/data/model_client_shared.h"

#include "core/text/text_measures.h"
#include "features/ai/domain/model_endpoint_resolver.h"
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

bool modelClientKeyHasControl(const QString& key)
{
    for (QChar c : key) {
        if (c.unicode() <= 0x1F || c.unicode() == 0x7F)
            return true;
    }
    return false;
}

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
        return ModelFailure::network;
    case HttpErrorKind::tooLarge:
        return ModelFailure::invalidResponse;
    case HttpErrorKind::invalidAddress:
    case HttpErrorKind::invalidHeader:
        return ModelFailure::invalidRequest;
    }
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
    if (!value || !value->isObject())
        return std::nullopt;
    return value;
}

} // namespace

// Leaves the in-flight table however the attempt ends. A member type, not a file-local one: it
// lives in a coroutine frame.
struct ModelClient::InFlightEntry {
    QHash<quint64, HttpCancelToken>* table;
    quint64 id;
    ~InFlightEntry() { table->remove(id); }
};

std::chrono::milliseconds ModelClient::Attempt::remaining() const
{
    return std::max(std::chrono::milliseconds(1), std::chrono::milliseconds(deadline.remainingTime()));
}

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
    for (const HttpCancelToken& token : tokens)
        token.cancel();
}

int ModelClient::inFlightCount() const
{
    return int(m_shared->inFlight.size());
}

QCoro::Task<> ModelClient::perform(CustomModel model, QString address, Action action,
                                   std::optional<std::chrono::milliseconds> timeout) const
{
    return performWith(m_shared, std::move(model), std::move(address), std::move(action), timeout);
}

QCoro::Task<> ModelClient::performWith(std::shared_ptr<Shared> shared, CustomModel model, QString address,
                                       Action action, std::optional<std::chrono::milliseconds> timeout)
{
    if (!CustomModel::validEndpoint(address) || modelClientKeyHasControl(model.apiKey) ||
        model.timeoutSeconds < 1 || model.timeoutSeconds > 300)
        modelClientFail(ModelFailure::invalidRequest);
    const std::chrono::milliseconds duration =
        timeout ? *timeout : std::chrono::milliseconds(model.timeoutSeconds * 1000);
    if (duration <= std::chrono::milliseconds(0))
        modelClientFail(ModelFailure::timeout);

    Attempt attempt{shared->http, HttpCancelToken(), duration,
                    QDeadlineTimer(duration.count(), Qt::PreciseTimer)};
    const quint64 id = ++shared->nextAttempt;
    shared->inFlight.insert(id, attempt.cancel);
    const InFlightEntry entry{&shared->inFlight, id};

    std::optional<ModelFailure> failure;
    try {
        auto task = action(attempt);
        co_await std::move(task);
    } catch (const HttpError& error) {
        failure = modelClientFailureOf(error);
    } catch (const JsonFormatError&) {
        failure = ModelFailure::invalidResponse;
    } catch (const JsonWriteError&) {
        // A request body that cannot be written (a stored parameter that is not a finite number).
        failure = ModelFailure::invalidRequest;
    }
    if (failure)
        modelClientFail(*failure);
    // Work after the exchange (decoding) still runs in the race against cancellation and the deadline.
    if (attempt.cancel.isCancelled())
        modelClientFail(ModelFailure::cancelled);
    if (attempt.deadline.hasExpired())
        modelClientFail(ModelFailure::timeout);
}

QCoro::Task<HttpResponse> ModelClient::open(const Attempt& attempt, QString apiKey, QString address,
                                            std::optional<JsonValue> body, QByteArray accept, OpenHooks hooks)
{
    HttpRequest request;
    request.method = body ? QByteArrayLiteral("POST") : QByteArrayLiteral("GET");
    request.url = QUrl(address, QUrl::StrictMode);
    request.withHeader("accept", accept);
    if (!apiKey.isEmpty())
        request.withHeader("authorization", "Bearer " + apiKey.toUtf8());
    if (!body && request.url.host() == model_hosts::anthropic &&
        request.url.path() == QStringLiteral("/v1/models"))
        request.withHeader("anthropic-version", "2026-10-21");
    if (body) {
        request.withHeader("content-type", "application/json; charset=utf-8");
        // A chat's body carries its whole kept context and any attachments: written off the UI thread.
        QFuture<QByteArray> writing =
            QtConcurrent::run([value = std::move(*body)] { return value.toCompactUtf8(); });
        request.body = co_await writing;
        body.reset();
    }
    request.connectTimeout = attempt.timeout;
    request.overallTimeout = attempt.remaining();
    request.maxBodyBytes = maxBodyBytes;
    if (hooks.onHead) {
        request.onHead = [onHead = std::move(hooks.onHead)](const HttpResponseHead& head) {
            onHead(head);
            return HttpFlow::proceed;
        };
    }
    request.onChunk = std::move(hooks.onChunk);
    auto sending = attempt.http.send(std::move(request), attempt.cancel);
    co_return co_await std::move(sending);
}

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
    if (status >= 300 && status <= 399)
        modelClientFail(ModelFailure::redirect);
    if (status >= 400 && status <= 499)
        modelClientFail(ModelFailure::invalidRequest);
    modelClientFail(ModelFailure::server);
}

QCoro::Task<JsonValue> ModelClient::readJson(QByteArray body)
{
    // A reply may be tens of megabytes: decode and parse it off the UI thread.
    QFuture<std::optional<JsonValue>> decoding = QtConcurrent::run(modelClientDecodeObject, std::move(body));
    std::optional<JsonValue> object = co_await decoding;
    if (!object)
        modelClientFail(ModelFailure::invalidResponse);
    co_return std::move(*object);
}

QCoro::Task<JsonValue> ModelClient::request(CustomModel model, QString address,
                                            std::optional<JsonValue> body) const
{
    return requestWith(m_shared, std::move(model), std::move(address), std::move(body));
}

QCoro::Task<> ModelClient::requestAction(Attempt& attempt, QString apiKey, QString address,
                                         std::optional<JsonValue> body, std::shared_ptr<JsonValue> result)
{
    OpenHooks hooks;
    hooks.onHead = [](const HttpResponseHead& head) { checkStatus(head.status); };
    auto opening = open(attempt, std::move(apiKey), std::move(address), std::move(body),
                        QByteArrayLiteral("application/json"), std::move(hooks));
    HttpResponse response = co_await std::move(opening);
    auto reading = readJson(std::move(response.body));
    *result = co_await std::move(reading);
}

QCoro::Task<JsonValue> ModelClient::requestWith(std::shared_ptr<Shared> shared, CustomModel model,
                                                QString address, std::optional<JsonValue> body)
{
    auto result = std::make_shared<JsonValue>();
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

QCoro::Task<> ModelClient::recordedRequestWith(std::shared_ptr<Shared> shared, CustomModel model,
                                               QString address, ModelUsageKind kind,
                                               std::optional<JsonValue> body, Parse parse,
                                               UsageCallback onUsage, bool recordFailures)
{
    const Instant start = shared->clock->now().toLocal();
    QElapsedTimer stopwatch;
    stopwatch.start();
    JsonValue response = JsonValue::object();
    ModelUsageStatus status = ModelUsageStatus::completed;
    std::exception_ptr failure;
    try {
        auto requesting = requestWith(shared, model, address, std::move(body));
        response = co_await std::move(requesting);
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
    if (recordFailures || status == ModelUsageStatus::completed) {
        const auto elapsed = std::chrono::microseconds(stopwatch.nsecsElapsed() / 1000);
        auto publishing = publishUsageWith(shared, usageRecord(model, kind, start, elapsed, response, status),
                                           std::move(onUsage));
        co_await std::move(publishing);
    }
    if (failure)
        std::rethrow_exception(failure);
}

ModelUsageRecord ModelClient::usageRecord(const CustomModel& model, ModelUsageKind kind, Instant start,
                                          std::chrono::microseconds duration, const JsonValue& response,
                                          ModelUsageStatus status)
{
    const ModelEndpointMatch match =
        ModelEndpointResolver::resolve(model.endpoint, model.customProtocol, model.name);
    const QString serviceAddress = match.imageEndpoint ? *match.imageEndpoint
                                   : match.endpoint    ? *match.endpoint
                                                       : model.endpoint;
    const JsonValue& usage = response["usage"];
    ModelUsageRecord::Inputs inputs;
    inputs.usage = usage;
    inputs.model = reportedLabel(response["model"], model.apiKey).value_or(model.name);
    inputs.provider = ModelServicePreset::serviceName(serviceAddress, match.provider);
    inputs.requestedModel = model.name;
    inputs.upstreamProvider = reportedLabel(response["provider"], model.apiKey);
    if (match.provider == ModelEndpointProvider::openRouter && usage.isObject())
        inputs.costUsd = ModelUsageRecord::reportedCost(usage["cost"]);
    inputs.kind = kind;
    inputs.time = start;
    inputs.duration = duration;
    inputs.status = status;
    return ModelUsageRecord::fromResponse(inputs);
}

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
    if (codePointCount(apiKey) >= 8 && trimmed.contains(apiKey))
        return std::nullopt;
    return trimmed;
}

QCoro::Task<> ModelClient::publishUsage(ModelUsageRecord record, UsageCallback onUsage) const
{
    return publishUsageWith(m_shared, std::move(record), std::move(onUsage));
}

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

QCoro::Task<> ModelClient::recordUsageWith(std::shared_ptr<Shared> shared, ModelUsageRecord record)
{
    bool failed = false;
    try {
        auto appending = shared->usage.append(std::move(record));
        co_await std::move(appending);
    } catch (...) {
        failed = true;
    }
    if (failed && shared->onUsageSaveFailed)
        shared->onUsageSaveFailed();
}

} // namespace velk
