/*
 * Drives the model client against a scripted server on this machine and checks what it sends, how
 * it turns a bad status, body, head, certificate or delay into a ModelFailure, and what usage
 * record it leaves. Most tests build a ClientRig, script the reply for the chat path, run a
 * request to its end and read the outcome together with the server's log of requests. Plain
 * requests go through ClientRig::request(), while recordedChat() takes the path that also writes a
 * usage record to the in-memory store. Tests of cancelling and held writes start a task without
 * running it to its end, and then wait on the event loop for a visible state before the next step.
 */
#include "features/ai/data/model_client.h"
#include "platform/in_memory_preferences_store.h"

#include "support/run_task.h"
#include "support/scripted_http_server.h"
#include "support/stalled_listeners.h"
#include "support/test_certificates.h"

#include <gtest/gtest.h>

using namespace velk;
using namespace velk::test;

namespace {

// The client's shared steps, opened up for the tests.
class StepsClient : public ModelClient {
public:
    using ModelClient::Attempt;
    using ModelClient::checkStatus;
    using ModelClient::ModelClient;
    using ModelClient::perform;
    using ModelClient::recordedRequest;
    using ModelClient::reportedLabel;
    using ModelClient::request;
    using ModelClient::usageRecord;
};

// Turns the error of a finished task into a value that can be compared. Both no error and an error
// of another type give an empty result, so a test that expects a certain failure fails in either
// case. Tests that expect success look at the error itself instead.
std::optional<ModelFailure> failureOf(const std::exception_ptr& error)
{
    if (!error)
        return std::nullopt;
    try {
        // Rethrowing is the standard way to reach the object behind an exception_ptr and to sort
        // it by type.
        std::rethrow_exception(error);
    } catch (const ModelFailureError& failure) {
        return failure.failure();
    } catch (...) {
        return std::nullopt;
    }
}

const QByteArray kChatPath = "/v1/chat/completions";

// A client on an in-memory usage store, and a scripted server its model points at.
struct ClientRig {
    // Members are built in this order and destroyed in reverse. The client comes last because its
    // initializer copies the store and clock pointers and its callback writes to saveFailures. It
    // is therefore also gone before any of them.
    ScriptedHttpServer server;
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    // A test clock at a set instant, so that the time in a record can be compared for equality
    // with clock->now().
    std::shared_ptr<FakeClock> clock =
        std::make_shared<FakeClock>(Instant::fromMillisecondsSinceEpoch(1'700'000'000'000));
    // Raised by the client's third argument, which runs when a usage record could not be saved.
    int saveFailures = 0;
    StepsClient client{HttpClient(), ModelUsageStore(preferences), [this] { ++saveFailures; }, clock};

    // Builds a new, valid model on each call, so a test can spoil one field without touching the
    // next request. The endpoint is read from the running server, as its port is part of the
    // address.
    CustomModel model() const
    {
        CustomModel model;
        model.id = QStringLiteral("m1");
        model.endpoint = server.url(QString::fromLatin1(kChatPath)).toString();
        model.apiKey = QStringLiteral("sk-0123456789abcdef");
        model.name = QStringLiteral("llama-3");
        return model;
    }
    QString address() const { return server.url(QString::fromLatin1(kChatPath)).toString(); }

    // Runs one unrecorded request to its end. Without a body it goes out as GET, with one as POST.
    TaskOutcome<JsonValue> request(const CustomModel& model, std::optional<JsonValue> body = std::nullopt)
    {
        return runTask(client.request(model, model.endpoint, std::move(body)));
    }
    // Reads the records as the saved JSON strings. A key that was never written counts as an empty
    // list.
    QStringList stored() const
    {
        return preferences->stringList(ModelUsageStore::key).value_or(QStringList());
    }
};

// Sends a chat request that leaves a usage record. This is a coroutine, so the model and callback
// are taken by value and live in its frame while it is suspended. The client is a reference and
// must outlive the task.
QCoro::Task<> recordedChat(StepsClient& client, CustomModel model, ModelClient::UsageCallback onUsage,
                           bool recordFailures = true, std::shared_ptr<JsonValue> parsed = nullptr)
{
    // Copied out first, because the model is moved from in the call below and its endpoint could
    // be gone by the time the address argument is read.
    const QString address = model.endpoint;
    auto task = client.recordedRequest(
        std::move(model), address, ModelUsageKind::chat, JsonValue::object({{"model", "llama-3"}}),
        [parsed](const JsonValue& reply) {
            // Stands in for the check a real operation makes on its reply. Throwing here makes the
            // request fail after a good status, which is how the tests reach a failed record that
            // still has usage in it.
            if (!reply["choices"].isArray())
                throw ModelFailureError(ModelFailure::invalidResponse);
            if (parsed)
                *parsed = reply;
        },
        std::move(onUsage), recordFailures);
    co_await std::move(task);
}

// Builds a JSON object of exactly the given size. The opening takes 6 bytes and the closing 2, so
// for 10 bytes the text value is 2 long. The size must be at least 8, the length of the frame
// alone.
QByteArray jsonBodyOfSize(qint64 bytes)
{
    QByteArray body = "{\"p\":\"";
    body.append(QByteArray(bytes - body.size() - 2, 'x'));
    body.append("\"}");
    return body;
}

} // namespace

TEST(ModelClient, RefusesUnusableModelsBeforeOpeningAnything)
{
    ClientRig rig;
    struct Case {
        const char* what;
        // Spoils one thing in a model that is otherwise valid, so the refusal can come from
        // nothing else.
        std::function<void(CustomModel&)> change;
    };
    const std::vector<Case> cases{
        {"timeout 0", [](CustomModel& m) { m.timeoutSeconds = 0; }},
        {"timeout 301", [](CustomModel& m) { m.timeoutSeconds = 301; }},
        {"a key with a line feed", [](CustomModel& m) { m.apiKey = "sk-\nx"; }},
        {"a key with DEL", [](CustomModel& m) { m.apiKey = QString("sk-") + QChar(0x7F); }},
        {"a key with NUL", [](CustomModel& m) { m.apiKey = QString("sk-") + QChar(0); }},
        {"plain HTTP to a public host",
         [](CustomModel& m) { m.endpoint = "http://llm.example.org/v1/chat/completions"; }},
        {"a query", [&](CustomModel& m) { m.endpoint = rig.address() + "?debug=1"; }},
    };
    for (const Case& c : cases) {
        CustomModel model = rig.model();
        c.change(model);
        EXPECT_EQ(failureOf(rig.request(model).error), ModelFailure::invalidRequest) << c.what;
    }
    // Counts connections, not requests: a refused model must not even open a socket to the server.
    EXPECT_EQ(rig.server.connectionCount(), 0);

    // setScript() keeps answering the path, which suits the two requests below. Scripts given to
    // queueScript() are used up one per request.
    rig.server.setScript(kChatPath, HttpScript::response(200, "{}"));
    // Both ends of the accepted range, next to the refused 0 and 301 above.
    for (int seconds : {1, 300}) {
        CustomModel model = rig.model();
        model.timeoutSeconds = seconds;
        const auto outcome = rig.request(model);
        EXPECT_FALSE(outcome.error) << seconds << ": " << errorMessage(outcome.error);
    }
}

TEST(ModelClient, SendsTheBearerKeyOnlyWhenThereIsOne)
{
    ClientRig rig;
    rig.server.setScript(kChatPath, HttpScript::response(200, R"({"ok":true})"));
    const auto posted = rig.request(rig.model(), JsonValue::object({{"model", "llama-3"}, {"n", 1}}));
    ASSERT_FALSE(posted.error) << errorMessage(posted.error);
    EXPECT_EQ(*posted.value, JsonValue::object({{"ok", true}}));

    CustomModel keyless = rig.model();
    // An empty key has to drop the header altogether. Sending "Bearer " with nothing after it
    // would be a different request.
    keyless.apiKey.clear();
    ASSERT_FALSE(rig.request(keyless).error);

    const QList<RecordedHttpRequest> requests = rig.server.requests();
    // Asserted rather than expected, since the lines below index into the list.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].header("accept"), "application/json");
    EXPECT_EQ(requests[0].header("authorization"), "Bearer sk-0123456789abcdef");
    EXPECT_EQ(requests[0].header("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(requests[0].body, R"({"model":"llama-3","n":1})");
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_FALSE(requests[1].header("authorization").has_value());
    EXPECT_FALSE(requests[1].header("content-type").has_value());
}

TEST(ModelClient, MapsStatusesToFailuresWithoutFollowingRedirects)
{
    // The edges of the ranges matter most: 199 and 200, 299 and 301, 499 and 500. Codes from 400
    // to 499 without a meaning of their own, such as 402 and 451, fall back to invalidRequest.
    const std::vector<std::pair<int, std::optional<ModelFailure>>> table{
        {100, ModelFailure::server},
        {199, ModelFailure::server},
        {200, std::nullopt},
        {299, std::nullopt},
        {301, ModelFailure::redirect},
        {399, ModelFailure::redirect},
        {400, ModelFailure::invalidRequest},
        {401, ModelFailure::authentication},
        {402, ModelFailure::invalidRequest},
        {403, ModelFailure::permission},
        {404, ModelFailure::notFound},
        {429, ModelFailure::rateLimit},
        {451, ModelFailure::invalidRequest},
        {499, ModelFailure::invalidRequest},
        {500, ModelFailure::server},
        {600, ModelFailure::server},
    };
    for (const auto& [status, failure] : table) {
        std::optional<ModelFailure> raisedFailure;
        try {
            // Called directly because some of these codes cannot be tested as a final answer over
            // a connection: an informational head such as 102 is skipped there.
            StepsClient::checkStatus(status);
        } catch (const ModelFailureError& error) {
            raisedFailure = error.failure();
        }
        EXPECT_EQ(raisedFailure, failure) << status;
    }

    ClientRig rig;
    // The same mapping through a whole request. 204 shows the difference: its status passes
    // checkStatus(), but its empty body is no JSON object, so the failure is invalidResponse.
    const std::vector<std::pair<int, ModelFailure>> served{
        {302, ModelFailure::redirect},       {307, ModelFailure::redirect},
        {308, ModelFailure::redirect},       {400, ModelFailure::invalidRequest},
        {405, ModelFailure::invalidRequest}, {409, ModelFailure::invalidRequest},
        {422, ModelFailure::invalidRequest}, {401, ModelFailure::authentication},
        {429, ModelFailure::rateLimit},      {502, ModelFailure::server},
        {503, ModelFailure::server},         {204, ModelFailure::invalidResponse},
    };
    for (const auto& [status, failure] : served) {
        const int before = int(rig.server.requests().size());
        if (status >= 300 && status <= 399)
            rig.server.queueScript(kChatPath, HttpScript::redirect(status, "/v1/elsewhere"));
        else
            rig.server.queueScript(kChatPath, HttpScript::response(status, status == 204 ? "" : "{}"));
        EXPECT_EQ(failureOf(rig.request(rig.model()).error), failure) << status;
        // Exactly one more request for each status: a redirect is not followed to its target, and
        // 429 or 503 is not tried again.
        EXPECT_EQ(rig.server.requests().size(), before + 1) << status;
    }
    // An attempt that ends in a failure has to leave the in-flight count as well, or it would stay
    // up after this loop.
    EXPECT_EQ(rig.client.inFlightCount(), 0);
}

TEST(ModelClient, TakesOnlyStrictUtf8JsonObjects)
{
    ClientRig rig;
    // A byte order mark before the object is accepted. The refused bodies fail for different
    // reasons: an array is valid JSON but no object, C3 starts a two-byte character that is never
    // finished, ED A0 80 encodes a lone surrogate, which UTF-8 forbids, and "{} {}" has text after
    // the first value.
    const std::vector<std::pair<QByteArray, bool>> bodies{
        {R"({"text":"été"})", true},
        {"\xEF\xBB\xBF{}", true},
        {"[1,2]", false},
        {"{\"text\":\"\xC3\"}", false},
        {"{\"text\":\"\xED\xA0\x80\"}", false},
        {"{\"a\":1", false},
        {"{} {}", false},
        {"", false},
    };
    for (const auto& [body, accepted] : bodies) {
        rig.server.queueScript(kChatPath, HttpScript::response(200, body));
        const auto outcome = rig.request(rig.model());
        if (accepted)
            EXPECT_FALSE(outcome.error) << body.toStdString();
        else
            EXPECT_EQ(failureOf(outcome.error), ModelFailure::invalidResponse) << body.toStdString();
    }
}

TEST(ModelClient, ABodyCutShortAfterASuccessIsAnIncompleteReply)
{
    ClientRig rig;
    // The status is a success, so the missing rest of the body decides the result. It is kept
    // apart from invalidResponse, which is for a body that arrived whole but cannot be used.
    rig.server.queueScript(kChatPath, HttpScript::closeMidBody(200, 100, "{\"choices\":["));
    EXPECT_EQ(failureOf(rig.request(rig.model()).error), ModelFailure::incomplete);
    // An error status is what the service meant, however its body ends.
    rig.server.queueScript(kChatPath, HttpScript::closeMidBody(503, 100, "{"));
    EXPECT_EQ(failureOf(rig.request(rig.model()).error), ModelFailure::server);
}

// A head that breaks HTTP or passes the HTTP layer's bounds is a protocol failure, reported as one
// of the connection; an informational head before the answer changes nothing.
TEST(ModelClient, AMalformedHeadIsANetworkFailureAndAnInformationalOneIsSkipped)
{
    ClientRig rig;
    // Apart from the one header of 1 MiB this is a valid answer with a two-byte body, so the size
    // of the head is what makes it fail.
    rig.server.queueScript(kChatPath,
                           HttpScript().write("HTTP/1.1 200 OK\r\nX-Big: " + QByteArray(1024 * 1024, 'b') +
                                              "\r\nContent-Length: 2\r\n\r\n{}"));
    EXPECT_EQ(failureOf(rig.request(rig.model()).error), ModelFailure::network);
    rig.server.queueScript(kChatPath,
                           HttpScript().head(102, {}).then(HttpScript::response(200, "{\"a\":1}")));
    const auto answered = rig.request(rig.model());
    ASSERT_FALSE(answered.error) << errorMessage(answered.error);
    EXPECT_EQ((*answered.value)["a"].asInteger(), 1);
}

TEST(ModelClient, ReadsARepliesUpToTheCapAndNotOneByteMore)
{
    ClientRig rig;
    // A body of exactly the cap must still be read whole and parsed.
    rig.server.queueScript(kChatPath, HttpScript::response(200, jsonBodyOfSize(ModelClient::maxBodyBytes)));
    const auto exact = rig.request(rig.model());
    ASSERT_FALSE(exact.error) << errorMessage(exact.error);
    // The JSON frame around the text takes 8 bytes, 6 before it and 2 after.
    EXPECT_EQ((*exact.value)["p"].asString()->size(), ModelClient::maxBodyBytes - 8);

    // One byte over the cap. The body is still well-formed JSON, so it is the size that gets it
    // refused.
    rig.server.queueScript(kChatPath,
                           HttpScript::response(200, jsonBodyOfSize(ModelClient::maxBodyBytes + 1)));
    EXPECT_EQ(failureOf(rig.request(rig.model()).error), ModelFailure::invalidResponse);
}

TEST(ModelClient, AnUntrustedCertificateIsACertificateFailure)
{
    const TestCertificates certificates;
    ScriptedHttpsServer server(certificates);
    server.setScript(kChatPath, HttpScript::response(200, "{}"));
    ClientRig rig;
    CustomModel model = rig.model();
    // Makes sure the address is https. If url() already gives that scheme, the replacement finds
    // nothing to change.
    model.endpoint = server.url(QString::fromLatin1(kChatPath)).toString().replace("http://", "https://");
    // The rig's client is built with default options, which do not include the authority made for
    // this test.
    EXPECT_EQ(failureOf(rig.request(model).error), ModelFailure::certificate);
    // The handshake fails before any HTTP is sent, so the key in the Authorization header does not
    // reach this server.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(ModelClient, ATrustedServerAnswersOverTls)
{
    const TestCertificates certificates;
    ScriptedHttpsServer server(certificates);
    server.setScript(kChatPath, HttpScript::response(200, R"({"ok":1})"));
    auto preferences = std::make_shared<InMemoryPreferencesStore>();
    // Same kind of server as in the test before, but this client gets the authority's certificate
    // as an extra option. That is the one difference that turns the failure into an answer.
    StepsClient client(HttpClient(HttpClient::Options{{certificates.authority().toPem()}}),
                       ModelUsageStore(preferences));
    // Lends only its model here. The request runs on the client above.
    ClientRig rig;
    CustomModel model = rig.model();
    model.endpoint = server.url(QString::fromLatin1(kChatPath)).toString().replace("http://", "https://");
    const auto outcome = runTask(client.request(model, model.endpoint));
    ASSERT_FALSE(outcome.error) << errorMessage(outcome.error);
    EXPECT_EQ(*outcome.value, JsonValue::object({{"ok", 1}}));
}

TEST(ModelClient, AnAttemptWithNoTimeLeftTimesOutBeforeConnecting)
{
    ClientRig rig;
    rig.server.setScript(kChatPath, HttpScript::response(200, "{}"));
    bool acted = false;
    // perform() takes the work to do as a function and the time left as its last argument. With
    // zero left it has to give up before calling that function, which the flag and the connection
    // count confirm.
    const auto outcome = runTask(rig.client.perform(
        rig.model(), rig.address(),
        [&acted](StepsClient::Attempt&) -> QCoro::Task<> {
            acted = true;
            co_return;
        },
        std::chrono::milliseconds(0)));
    EXPECT_EQ(failureOf(outcome.error), ModelFailure::timeout);
    EXPECT_FALSE(acted);
    EXPECT_EQ(rig.server.connectionCount(), 0);
    EXPECT_EQ(rig.client.inFlightCount(), 0);
}

TEST(ModelClient, ASilentServerTimesOutRatherThanCancels)
{
    SilentTcpServer silent;
    ClientRig rig;
    CustomModel model = rig.model();
    // The shortest timeout the client accepts, to keep the wait small.
    model.timeoutSeconds = 1;
    model.endpoint = silent.url(QStringLiteral("http"), QString::fromLatin1(kChatPath)).toString();
    // A timeout and a cancel both stop a running attempt, so the client must remember which one it
    // was.
    EXPECT_EQ(failureOf(rig.request(model).error), ModelFailure::timeout);
    EXPECT_EQ(rig.client.inFlightCount(), 0);

    // The same through a recorded request: a failed record, not a cancelled one.
    const auto outcome = runTask(recordedChat(rig.client, model, {}));
    EXPECT_EQ(failureOf(outcome.error), ModelFailure::timeout);
    // Can be read at once: without a usage callback the request ends only after its record is
    // stored.
    ASSERT_EQ(rig.stored().size(), 1);
    EXPECT_TRUE(rig.stored().first().contains(R"("status":"failed")"));
}

TEST(ModelClient, AcceptsOnlyLabelsThatDoNotGiveAwayTheKey)
{
    const QString key = QStringLiteral("sk-0123456789abcdef");
    // The longest label accepted. One more character gives the refused row further down.
    const QString longest(200, u'a');
    // Each row is the reported value, the key and the accepted label. Spaces are trimmed before
    // the comparison, so a padded key is still recognised. A long key is refused anywhere inside a
    // label, but a short one such as "abc" only when it is the whole label, as short text turns up
    // in ordinary names by chance. An empty key rules out nothing. The DEL row is 199 + 1 = 200
    // characters, so the control character is the reason, not the length. 200 emoji take 400
    // UTF-16 units.
    const std::vector<std::tuple<JsonValue, QString, std::optional<QString>>> cases{
        {JsonValue(" llama-3 "), key, QStringLiteral("llama-3")},
        {JsonValue(" sk-0123456789abcdef "), key, std::nullopt},
        {JsonValue("proxy/sk-0123456789abcdef"), key, std::nullopt},
        {JsonValue("abcd"), QStringLiteral("abc"), QStringLiteral("abcd")},
        {JsonValue("abc"), QStringLiteral("abc"), std::nullopt},
        {JsonValue("abc"), QString(), QStringLiteral("abc")},
        {JsonValue(longest), key, longest},
        {JsonValue(longest + "b"), key, std::nullopt},
        {JsonValue(QString(199, u'a') + QChar(0x7F)), key, std::nullopt},
        {JsonValue("a\tb"), key, std::nullopt},
        {JsonValue("   "), key, std::nullopt},
        {JsonValue(7), key, std::nullopt},
        {JsonValue(), key, std::nullopt},
        // Characters, not UTF-16 units: 200 emoji are accepted.
        {JsonValue(QString("😀").repeated(200)), key, QString("😀").repeated(200)},
    };
    for (const auto& [value, apiKey, label] : cases)
        EXPECT_EQ(StepsClient::reportedLabel(value, apiKey), label)
            << value.toCompactString().left(40).toStdString();
}

TEST(ModelClient, RecordsWhatTheServiceReportedAndWhatWasAskedFor)
{
    ClientRig rig;
    // The total of 11 is not the sum of 7 and 3, which shows that the reported total is kept and
    // not worked out again. The model name has spaces around it to check that the label is
    // trimmed.
    rig.server.queueScript(
        kChatPath,
        HttpScript::response(
            200, R"({"model":" llama-3-q4 ","provider":"Upstream","choices":[],)"
                 R"("usage":{"prompt_tokens":7,"completion_tokens":3,"total_tokens":11,"cost":1}})"));
    std::optional<ModelUsageRecord> handed;
    const auto ok =
        runTask(recordedChat(rig.client, rig.model(), [&](const ModelUsageRecord& r) { handed = r; }));
    ASSERT_FALSE(ok.error) << errorMessage(ok.error);
    ASSERT_TRUE(handed);
    EXPECT_EQ(handed->model, "llama-3-q4");
    // The name asked for is kept beside the one the service reported, since the two can differ.
    EXPECT_EQ(handed->requestedModel, "llama-3");
    EXPECT_EQ(handed->upstreamProvider, "Upstream");
    EXPECT_EQ(handed->provider, QStringLiteral("127.0.0.1:%1").arg(rig.server.port()));
    EXPECT_EQ(handed->kind, ModelUsageKind::chat);
    EXPECT_EQ(handed->status, ModelUsageStatus::completed);
    EXPECT_EQ(handed->time, rig.clock->now());
    EXPECT_TRUE(handed->duration.has_value());
    EXPECT_EQ(handed->input, 7);
    EXPECT_EQ(handed->total, 11);
    // A cost is read from OpenRouter only.
    EXPECT_FALSE(handed->costUsd.has_value());
    // With a callback the request may end before the record is written, so the store has to be
    // waited for.
    EXPECT_TRUE(waitUntil([&] { return rig.stored().size() == 1; }));

    // A reply the operation cannot use: failed, with the usage it carried.
    rig.server.queueScript(
        kChatPath,
        HttpScript::response(200, R"({"model":"sk-0123456789abcdef","usage":{"total_tokens":5}})"));
    // The reply has no "choices", so the check in recordedChat() throws, yet the record keeps the
    // total of 5.
    const auto unusable =
        runTask(recordedChat(rig.client, rig.model(), [&](const ModelUsageRecord& r) { handed = r; }));
    EXPECT_EQ(failureOf(unusable.error), ModelFailure::invalidResponse);
    EXPECT_EQ(handed->status, ModelUsageStatus::failed);
    EXPECT_EQ(handed->total, 5);
    // The reported model is the key itself. reportedLabel() refuses it, and the requested name
    // takes its place so that the key does not get into the store.
    EXPECT_EQ(handed->model, "llama-3");

    // A failed status: an empty response, and no record when failures are not recorded.
    rig.server.queueScript(kChatPath, HttpScript::response(500, R"({"usage":{"total_tokens":5}})"));
    const auto failed =
        runTask(recordedChat(rig.client, rig.model(), [&](const ModelUsageRecord& r) { handed = r; }));
    EXPECT_EQ(failureOf(failed.error), ModelFailure::server);
    EXPECT_EQ(handed->status, ModelUsageStatus::failed);
    // The body did carry a total, but with a failed status it is not used.
    EXPECT_FALSE(handed->total.has_value());
    // Cleared so that the record of the previous request cannot be taken for a new one.
    handed.reset();
    rig.server.queueScript(kChatPath, HttpScript::response(500, "{}"));
    EXPECT_EQ(
        failureOf(runTask(recordedChat(
                              rig.client, rig.model(), [&](const ModelUsageRecord& r) { handed = r; }, false))
                      .error),
        ModelFailure::server);
    EXPECT_FALSE(handed.has_value());
    // Four requests were sent, and the last one asked for no record of its failure.
    EXPECT_TRUE(waitUntil([&] { return rig.stored().size() == 3; }));
}

TEST(ModelClient, ReadsTheCostOfOpenRouterReplies)
{
    CustomModel model;
    model.endpoint = QStringLiteral("https://openrouter.ai/api/v1");
    model.name = QStringLiteral("openrouter/auto");
    const JsonValue reply = JsonValue::parseOrThrow(uR"({"usage":{"total_tokens":3,"cost":0.0021}})");
    // The duration is given in microseconds and written in whole milliseconds, cut off rather than
    // rounded: 1900 becomes 1.
    const auto record =
        StepsClient::usageRecord(model, ModelUsageKind::webSearch, Instant(), std::chrono::microseconds(1900),
                                 reply, ModelUsageStatus::completed);
    EXPECT_EQ(record.costUsd, 0.0021);
    EXPECT_EQ(record.provider, "OpenRouter");
    EXPECT_EQ(record.toJson()["durationMs"], JsonValue(1));
    // The reply is the same, so the changed host alone decides that the cost is dropped.
    model.endpoint = QStringLiteral("https://api.openai.com/v1");
    EXPECT_FALSE(StepsClient::usageRecord(model, ModelUsageKind::chat, Instant(), {}, reply,
                                          ModelUsageStatus::completed)
                     .costUsd.has_value());
}

TEST(ModelClient, CancellingEndsEveryAttemptInFlightAndNothingLater)
{
    ClientRig rig;
    // Announces 40 bytes, sends 12 and then stays open, so an attempt is held in the middle of its
    // body for as long as the test needs.
    const HttpScript slow = HttpScript()
                                .head(200, {{"content-type", "application/json"}, {"content-length", "40"}})
                                .write(R"({"choices":[)")
                                .hang();
    rig.server.queueScript(kChatPath, slow);
    rig.server.queueScript(kChatPath, slow);
    std::optional<ModelUsageRecord> handed;
    auto first =
        startTask(recordedChat(rig.client, rig.model(), [&](const ModelUsageRecord& r) { handed = r; }));
    auto second = startTask(rig.client.request(rig.model(), rig.address()));
    // Both requests must have reached the server first. Cancelling earlier would not show that a
    // reply already under way is ended.
    ASSERT_TRUE(waitUntil([&] { return rig.server.requests().size() == 2; }));
    EXPECT_EQ(rig.client.inFlightCount(), 2);

    rig.client.cancelPendingRequests();
    // The tasks finish through the event loop, so their results are waited for after the call
    // returns.
    ASSERT_TRUE(waitUntil([&] { return first->done && second->done; }));
    EXPECT_EQ(failureOf(first->error), ModelFailure::cancelled);
    EXPECT_EQ(failureOf(second->error), ModelFailure::cancelled);
    ASSERT_TRUE(handed);
    EXPECT_EQ(handed->status, ModelUsageStatus::cancelled);
    EXPECT_EQ(rig.client.inFlightCount(), 0);
    // Cancelling also has to close the connections, not just end the tasks that were waiting on
    // them.
    EXPECT_TRUE(waitUntil([&] { return rig.server.openConnectionCount() == 0; }));

    // The same client is used again: a cancel covers the attempts in flight at that moment and
    // leaves no mark on later ones.
    rig.server.queueScript(kChatPath, HttpScript::response(200, R"({"choices":[]})"));
    const auto later = runTask(recordedChat(rig.client, rig.model(), {}));
    EXPECT_FALSE(later.error) << errorMessage(later.error);
}

TEST(ModelClient, HandsTheRecordOverWithoutWaitingForTheStore)
{
    ClientRig rig;
    rig.server.setScript(kChatPath, HttpScript::response(200, R"({"choices":[]})"));
    // Writes now stay pending until released, which makes it visible whether a request waits for
    // the store.
    rig.preferences->setWritesHeld(true);
    int handed = 0;
    auto withCallback =
        startTask(recordedChat(rig.client, rig.model(), [&](const ModelUsageRecord&) { ++handed; }));
    ASSERT_TRUE(waitUntil([&] { return withCallback->done; }));
    EXPECT_FALSE(withCallback->error);
    EXPECT_EQ(handed, 1);
    // The write was started but has not gone through, so the store is still empty although the
    // request has ended.
    EXPECT_TRUE(waitUntil([&] { return rig.preferences->heldWrites() == 1; }));
    EXPECT_TRUE(rig.stored().isEmpty());

    // Without a callback the request ends once the record is stored.
    auto withoutCallback = startTask(recordedChat(rig.client, rig.model(), {}));
    ASSERT_TRUE(waitUntil([&] { return rig.server.requests().size() == 2; }));
    // Gives the second request the chance to finish. Without this, the check that it is not done
    // could pass merely because its reply had not been handled yet.
    drainEvents();
    EXPECT_FALSE(withoutCallback->done);
    // Holding is switched off before the release, so that a write which starts only after it is
    // not held in turn.
    rig.preferences->setWritesHeld(false);
    rig.preferences->releaseWrites();
    ASSERT_TRUE(waitUntil([&] { return withoutCallback->done; }));
    EXPECT_FALSE(withoutCallback->error);
    // Both records are there, so the second write did not replace the one that was held before it.
    EXPECT_EQ(rig.stored().size(), 2);
    EXPECT_EQ(rig.saveFailures, 0);
}

TEST(ModelClient, AFailedRecordIsReportedAndTheRequestStillSucceeds)
{
    ClientRig rig;
    rig.server.setScript(kChatPath, HttpScript::response(200, R"({"choices":[]})"));
    // The service answers normally and only the store fails, so any error seen below would come
    // from the saving.
    rig.preferences->setWritesFail(true);
    int handed = 0;
    const auto withCallback =
        runTask(recordedChat(rig.client, rig.model(), [&](const ModelUsageRecord&) { ++handed; }));
    EXPECT_FALSE(withCallback.error);
    EXPECT_EQ(handed, 1);
    // With a callback the failed save comes to light on its own time, possibly after the request
    // has ended.
    EXPECT_TRUE(waitUntil([&] { return rig.saveFailures == 1; }));
    const auto withoutCallback = runTask(recordedChat(rig.client, rig.model(), {}));
    EXPECT_FALSE(withoutCallback.error);
    // No waiting here: without a callback the save is part of the request, so its failure is
    // already counted when the request ends.
    EXPECT_EQ(rig.saveFailures, 2);
    EXPECT_TRUE(rig.stored().isEmpty());
}
