#pragma once

#include "core/json/json_value.h"
#include "core/time/clock.h"
#include "features/ai/data/model_usage_store.h"
#include "features/ai/domain/chat_response.h"
#include "features/ai/domain/custom_model.h"
#include "features/ai/domain/model_failure.h"
#include "features/ai/domain/model_usage_record.h"
#include "features/ai/domain/web_search_response.h"
#include "platform/http/http_client.h"

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QHash>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velk {

// The one way Velk talks to the model services a user configured. Every operation runs its
// request attempts through one guarded path: the model is checked before anything is opened,
// every attempt has its own connection, deadline and cancellation, redirects are never followed,
// replies are capped at 32 MiB and decoded as strict UTF-8, every failure comes out as a
// ModelFailureError, and each request leaves a usage record.
//
// Cheap to make: screens and controllers make one each and never close it. Copies share the
// in-flight table, so cancelPendingRequests on any copy ends the requests of all of them. A
// request keeps what it needs alive, so a client may be destroyed while its requests run.
//
// Nothing here logs: not a key, a header, a body or an address.
//
// Operations are members built on the protected steps below:
//   - a plain JSON request without a record (the model list): request();
//   - a JSON request with a usage record (images, web search, the connection test):
//     recordedRequest() with a Parse that keeps the result and throws ModelFailureError when the
//     reply will not do;
//   - a streamed reply (chat, ModelChatRequest): perform() with an action that calls open() with
//     its own onHead (its status test) and an onChunk that feeds EventStreamLineSplitter, passing
//     what is left of its budget as the attempt's time-out; the record goes through publishUsage().
class ModelClient {
public:
    using UsageCallback = std::function<void(const ModelUsageRecord&)>;

    // Bytes of reply accepted; a reply of exactly this size passes.
    static constexpr qint64 maxBodyBytes = 33'554'432;

    // `onUsageSaveFailed` runs when a usage record could not be stored; that never fails the
    // request itself. `clock` gives the start times of usage records (the system clock if none).
    ModelClient(HttpClient http, ModelUsageStore usageStore, std::function<void()> onUsageSaveFailed = {},
                std::shared_ptr<const Clock> clock = {});

    // Ends every attempt now in flight with ModelFailure::cancelled; their operations record the
    // cancellation. Requests started afterwards are not affected.
    void cancelPendingRequests();
    // Attempts now in flight (zero between requests).
    int inFlightCount() const;

    // One conversation to the model's chat endpoint. Streams (server-sent events) when `stream` is
    // set and the model speaks the common protocol, and falls back to a stream without usage, then
    // to no stream, when the service refuses; at most three attempts, all within the model's
    // time-out. `onUpdate` gets each piece as it is read. Leaves a usage record unless the model
    // is refused up front. Throws ModelFailureError.
    QCoro::Task<AssistantReply> chat(CustomModel model, QList<JsonValue> messages, bool stream,
                                     ChatResponse::UpdateCallback onUpdate = {},
                                     UsageCallback onUsage = {}) const;
    // One to six image addresses (HTTPS, the image service's own local host, or PNG, JPEG or WEBP
    // data addresses) for the prompt. A connection test records successes only.
    QCoro::Task<QStringList> generateImage(CustomModel model, QString prompt, UsageCallback onUsage = {},
                                           ModelUsageKind usageKind = ModelUsageKind::image) const;
    // The model ids the service lists, trimmed, distinct and sorted. No usage record.
    QCoro::Task<QStringList> listModels(CustomModel model) const;
    // Completes when the service answers as a chat or image model should; records successes only.
    QCoro::Task<> test(CustomModel model) const;
    // Asks the service's Responses API to search the web for the query. Throws invalidRequest,
    // leaving no record, when the model cannot search or the query is blank.
    QCoro::Task<WebSearchResponse> searchWeb(CustomModel model, QString query,
                                             UsageCallback onUsage = {}) const;
    // The Responses-API address a model searches the web through; none when it cannot.
    static std::optional<QString> webSearchEndpoint(const CustomModel& model);
    // The Responses-API request a web search sends for `query`.
    static JsonValue webSearchBody(const CustomModel& model, const QString& query);
    // A web search's reply: throws ModelFailure::server for a failed status or an error, and
    // ModelFailure::invalidResponse without an output list.
    static WebSearchResponse readWebSearch(const JsonValue& reply);
    // The request open() sends, before its deadlines, cap and hooks: method, address, headers in
    // their order and body.
    static HttpRequest openRequest(const QString& apiKey, const QString& address,
                                   std::optional<QByteArray> body, const QByteArray& accept);

    // The image addresses of an image reply (compatible "data" list or DashScope "output"),
    // before the cut to six.
    static QStringList imageAddresses(const JsonValue& reply, const QUrl& imageEndpoint, bool dashScope);

protected:
    // What an operation's action gets for its one attempt: the HTTP client, the attempt's own
    // cancellation and its deadline. An action sends one request with open().
    struct Attempt {
        HttpClient http;
        HttpCancelToken cancel;
        std::chrono::milliseconds timeout;
        QDeadlineTimer deadline;

        // Time left before the attempt's deadline (at least 1 ms while it has not passed).
        std::chrono::milliseconds remaining() const;
    };
    using Action = std::function<QCoro::Task<>(Attempt& attempt)>;

    // Hooks of a request: onHead sees the head before any body byte and may throw (a failed
    // status); onChunk, when set, gets the body as it arrives instead of the response keeping it
    // (streamed replies), and may stop the exchange.
    struct OpenHooks {
        std::function<void(const HttpResponseHead&)> onHead;
        std::function<HttpFlow(const QByteArray&)> onChunk;
    };
    // Gives a reply's JSON object to the operation; throws ModelFailureError when the reply is
    // not what the operation expects.
    using Parse = std::function<void(const JsonValue& reply)>;

    // One attempt under the guard: throws ModelFailure::invalidRequest, opening nothing, for an
    // address that is not a valid endpoint, a key with a control character or a time-out outside
    // 1..300 s. The attempt runs for `timeout` when given (what is left of a chat's budget; none
    // left is a time-out), else the model's time-out, and ends with cancellation or its deadline,
    // whichever comes first. Failures are mapped to ModelFailure.
    QCoro::Task<> perform(CustomModel model, QString address, Action action,
                          std::optional<std::chrono::milliseconds> timeout = std::nullopt) const;

    // A request body as compact UTF-8 JSON, written off the UI thread. Throws
    // ModelFailure::invalidRequest for one that cannot be written (a stored parameter that is not
    // a finite number).
    static QCoro::Task<QByteArray> writeBody(JsonValue body);
    // The same on the calling thread; none for a body that cannot be written.
    static std::optional<QByteArray> compactBody(const JsonValue& body);
    // Sends one request of the attempt and completes with its response: GET without a body, POST
    // with the written body; a bearer token only for a non-empty key. The reply is capped at
    // maxBodyBytes, as a whole or as streamed chunks.
    static QCoro::Task<HttpResponse> open(const Attempt& attempt, QString apiKey, QString address,
                                          std::optional<QByteArray> body,
                                          QByteArray accept = QByteArrayLiteral("application/json"),
                                          OpenHooks hooks = {});

    // Throws the failure of a status outside 200..299.
    static void checkStatus(int status);
    // The body, decoded as strict UTF-8, as a JSON object (off the UI thread); throws
    // ModelFailure::invalidResponse otherwise.
    static QCoro::Task<JsonValue> readJson(QByteArray body);

    // A plain JSON request: one attempt with the model's time-out, the status checked before the
    // body is read, the reply as a JSON object. No usage record.
    QCoro::Task<JsonValue> request(CustomModel model, QString address,
                                   std::optional<JsonValue> body = std::nullopt) const;

    // request(), then parse of the reply, and a usage record of `kind`: for failures too unless
    // recordFailures is false. Throws what the request or parse threw.
    QCoro::Task<> recordedRequest(CustomModel model, QString address, ModelUsageKind kind,
                                  std::optional<JsonValue> body, Parse parse, UsageCallback onUsage = {},
                                  bool recordFailures = true) const;

    // The record of one request, from the reply as far as it arrived (an empty object when none did).
    static ModelUsageRecord usageRecord(const CustomModel& model, ModelUsageKind kind, Instant start,
                                        std::chrono::microseconds duration, const JsonValue& response,
                                        ModelUsageStatus status);
    // A label the service reported ("model", "provider"), trimmed; none unless it is text of 1
    // to 200 characters without control characters that does not give away the API key.
    static std::optional<QString> reportedLabel(const JsonValue& value, const QString& apiKey);

    // Starts storing the record; with a callback, hands it over at once without waiting for the
    // store, otherwise waits until it is stored. A failed store runs onUsageSaveFailed and goes
    // no further.
    QCoro::Task<> publishUsage(ModelUsageRecord record, UsageCallback onUsage) const;
    // Stores the record, reporting a failure to onUsageSaveFailed; never throws.
    QCoro::Task<> recordUsage(ModelUsageRecord record) const;

private:
    // The chat's own exchange, built on the steps above.
    friend class ModelChatRequest;

    struct Shared;
    struct InFlightEntry;
    static QCoro::Task<> performWith(std::shared_ptr<Shared> shared, CustomModel model, QString address,
                                     Action action, std::optional<std::chrono::milliseconds> timeout);
    static QCoro::Task<JsonValue> requestWith(std::shared_ptr<Shared> shared, CustomModel model,
                                              QString address, std::optional<JsonValue> body);
    static QCoro::Task<> recordedRequestWith(std::shared_ptr<Shared> shared, CustomModel model,
                                             QString address, ModelUsageKind kind,
                                             std::optional<JsonValue> body, Parse parse,
                                             UsageCallback onUsage, bool recordFailures);
    static QCoro::Task<> publishUsageWith(std::shared_ptr<Shared> shared, ModelUsageRecord record,
                                          UsageCallback onUsage);
    static QCoro::Task<> recordUsageWith(std::shared_ptr<Shared> shared, ModelUsageRecord record);
    static QCoro::Task<QStringList> generateImageWith(std::shared_ptr<Shared> shared, CustomModel model,
                                                      QString prompt, UsageCallback onUsage,
                                                      ModelUsageKind usageKind);
    static QCoro::Task<QStringList> listModelsWith(std::shared_ptr<Shared> shared, CustomModel model);
    static QCoro::Task<> testWith(std::shared_ptr<Shared> shared, CustomModel model);
    static QCoro::Task<WebSearchResponse> searchWebWith(std::shared_ptr<Shared> shared, CustomModel model,
                                                        QString query, UsageCallback onUsage);
    static QCoro::Task<> requestAction(Attempt& attempt, QString apiKey, QString address,
                                       std::optional<JsonValue> body, std::shared_ptr<JsonValue> result);

    std::shared_ptr<Shared> m_shared;
};

} // namespace velk
