/*
 * Runs chats, model listings, connection tests and image requests against a scripted local HTTP
 * server, and feeds the event reader raw bytes without HTTP. A ChatRig joins the server, an
 * in-memory preferences store and the client: a script is set first, the request runs, its
 * callbacks append to the rig's updates and records, and the test then compares the outcome, those
 * lists and the requests the server received. The reader tests call push for the bytes and then
 * finish, where a stream that broke off is reported. PoolGate blocks the pool that writes long
 * bodies, so a test can look at a request, or cancel it, before it is sent.
 */
#include "features/ai/data/model_chat_request.h"
#include "features/ai/data/model_client.h"
#include "features/ai/domain/chat_response.h"
#include "features/ai/domain/model_service_hosts.h"
#include "platform/in_memory_preferences_store.h"

#include "support/peak_memory.h"
#include "support/qt_message_capture.h"
#include "support/run_task.h"
#include "support/scripted_http_server.h"
#include "support/stalled_listeners.h"
#include "support/test_support.h"

#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace velk;
using namespace velk::test;

namespace {

// Serves both as the key for scripts and as the path of the rig's default endpoint, so the two
// cannot drift apart.
const QByteArray kChatRequestPath = "/v1/chat/completions";

// Gives nullopt both for no error and for an exception of another type. A test that must tell
// these apart also checks the outcome's error itself, and failure messages print errorMessage to
// show which it was.
std::optional<ModelFailure> chatFailureOf(const std::exception_ptr& error)
{
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const ModelFailureError& failure) {
        return failure.failure();
    } catch (...) {
        return std::nullopt;
    }
}

// Each list element is sent as a chunk of its own, so a test decides where the bytes are cut, even
// in the middle of a line ending or an event. The content type is what marks the answer as an
// event stream; jsonScript answers the same requests with a whole body.
HttpScript sseScript(const QList<QByteArray>& pieces)
{
    return HttpScript::chunked(200, pieces, 0, {{"content-type", "text/event-stream; charset=utf-8"}});
}

HttpScript jsonScript(int status, const QByteArray& body)
{
    return HttpScript::response(status, body, {{"content-type", "application/json"}});
}

// One server, one client and everything a chat reports back. The callbacks given to the client
// capture this object, so a rig has to stay in place until its tasks have ended. The lists are not
// cleared between chats: a test that counts records or updates uses a fresh rig for each case.
struct ChatRig {
    ScriptedHttpServer server;
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    // Built from the preferences member, which therefore has to be declared above it. Sharing the
    // store lets a test read back what the client saved.
    ModelClient client{HttpClient(), ModelUsageStore(preferences)};
    QList<ModelUsageRecord> records;
    QList<std::pair<QString, QString>> updates;

    CustomModel model() const
    {
        CustomModel model;
        model.id = QStringLiteral("m1");
        model.endpoint = server.url(QString::fromLatin1(kChatRequestPath)).toString();
        model.name = QStringLiteral("llama-3");
        return model;
    }
    // Blocks until the chat has ended, so updates and records can be read as soon as it returns.
    // Tests that need to act while a chat is under way use startTask on the client instead.
    TaskOutcome<AssistantReply> chat(const CustomModel& model, bool stream = true)
    {
        const QList<JsonValue> messages{JsonValue::object({{"role", "user"}, {"content", "Q"}})};
        return runTask(client.chat(
            model, messages, stream,
            [this](const QString& content, const QString& reasoning) {
                updates.append({content, reasoning});
            },
            [this](const ModelUsageRecord& record) { records.append(record); }));
    }
    QList<JsonValue> bodies() const
    {
        // A body that does not parse is kept as a default value, so the list stays as long as the
        // server's request list and the indexes of both match.
        QList<JsonValue> out;
        for (const auto& request : server.requests())
            out.append(JsonValue::parseUtf8(request.body).value_or(JsonValue()));
        return out;
    }
};

} // namespace

TEST(ChatRequest, ReadsAnEventStreamLineByLine)
{
    ChatRig rig;
    // The cuts are chosen to hurt: the second piece ends in a carriage return whose line feed
    // opens the third, which must count as one line ending. The next event is split into two data
    // lines that only form JSON once joined. The usage event has no choices and must not produce
    // an update, and the text after [DONE] must not fail the reply although it is not JSON.
    rig.server.setScript(
        kChatRequestPath,
        sseScript({": keep-alive\r\nevent: message\r\n",
                   "data:{\"choices\":[{\"delta\":{\"content\":\"Hel\"}}]}\r",
                   "\n\r\ndata: {\"choices\":[{\"delta\":\n",
                   "data: {\"content\":\"lo \\u00e9\",\"reasoning_content\":\"r\"}}]}\n\n",
                   "data: {\"choices\":[],\"usage\":{\"prompt_tokens\":2,\"completion_tokens\":1}}\n\n",
                   "data: [DONE]\n\ndata: not json\n\n"}));
    const auto outcome = rig.chat(rig.model());
    ASSERT_FALSE(outcome.error) << errorMessage(outcome.error);
    EXPECT_EQ(outcome.value->content, QString::fromUtf8("Hello \xc3\xa9"));
    EXPECT_EQ(outcome.value->reasoning, "r");
    EXPECT_EQ(rig.updates,
              (QList<std::pair<QString, QString>>{{"Hel", ""}, {QString::fromUtf8("lo \xc3\xa9"), "r"}}));
    ASSERT_EQ(rig.records.size(), 1);
    EXPECT_EQ(rig.records[0].input, 2);
    EXPECT_EQ(rig.records[0].output, 1);
    // No total was sent: it is the sum of the two counts, 2 + 1.
    EXPECT_EQ(rig.records[0].total, 3);
    EXPECT_EQ(rig.records[0].status, ModelUsageStatus::completed);

    const auto bodies = rig.bodies();
    ASSERT_EQ(bodies.size(), 1);
    // Compared as text, so the order of the members is checked too, not only their values.
    EXPECT_EQ(
        bodies[0].toCompactString(),
        R"({"model":"llama-3","messages":[{"role":"user","content":"Q"}],"stream":true,"stream_options":{"include_usage":true}})");
    // Both types are accepted because a service may answer a streamed request with one whole JSON
    // body.
    EXPECT_EQ(rig.server.requests()[0].header("accept"), "text/event-stream, application/json");
}

TEST(ChatRequest, EndsOfStreamsAndErrorsInside)
{
    // An empty failure means the reply has to complete.
    struct Case {
        const char* what;
        QList<QByteArray> pieces;
        std::optional<ModelFailure> failure;
    };
    // A stream completes when it brought a finish reason or [DONE]; content alone is not enough.
    // The end of the body also closes an event that lacks its blank line, so a last event with
    // finish reason "stop" or a bare "data: [DONE]" still counts, while half an object or half a
    // character is an invalid response. An error sent inside a stream with status 200 is reported
    // as a server failure.
    const std::vector<Case> cases{
        {"finish reason then end of body",
         {"data: {\"choices\":[{\"delta\":{\"content\":\"a\"},\"finish_reason\":\"stop\"}]}\n\n"},
         std::nullopt},
        {"broken off after content",
         {"data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}],\"usage\":{\"prompt_tokens\":4}}\n\n"},
         ModelFailure::invalidResponse},
        {"broken off inside an event",
         {"data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\n\n", "data: {\"choices\":[{\"del"},
         ModelFailure::invalidResponse},
        {"broken off inside a character",
         {"data: {\"choices\":[{\"delta\":{\"content\":\"\xc3"},
         ModelFailure::invalidResponse},
        {"no event at all", {": keep-alive\n\n"}, ModelFailure::invalidResponse},
        {"a last event that is whole but not ended by a blank line",
         {"data: {\"choices\":[{\"delta\":{\"content\":\"a\"},\"finish_reason\":\"stop\"}]}"},
         std::nullopt},
        {"an error member", {"data: {\"error\":{\"message\":\"x\"}}\n\n"}, ModelFailure::server},
        {"a choice finishing with error",
         {"data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"error\"}]}\n\n"},
         ModelFailure::server},
        {"no choices", {"data: {\"id\":1}\n\n"}, ModelFailure::invalidResponse},
        {"not an object", {"data: [1]\n\n"}, ModelFailure::invalidResponse},
        {"bad UTF-8",
         {"data: {\"choices\":[{\"delta\":{\"content\":\"\xff\"}}]}\n\n"},
         ModelFailure::invalidResponse},
        {"done without a blank line at the end", {"data: {\"choices\":[]}\n\ndata: [DONE]"}, std::nullopt},
    };
    for (const Case& c : cases) {
        ChatRig rig;
        rig.server.setScript(kChatRequestPath, sseScript(c.pieces));
        const auto outcome = rig.chat(rig.model());
        EXPECT_EQ(chatFailureOf(outcome.error), c.failure) << c.what << ": " << errorMessage(outcome.error);
        // A chat leaves exactly one record whether it fails or not, and its status has to agree
        // with the outcome.
        ASSERT_EQ(rig.records.size(), 1) << c.what;
        EXPECT_EQ(rig.records[0].status, c.failure ? ModelUsageStatus::failed : ModelUsageStatus::completed)
            << c.what;
        // The usage came with the content, before the break, and has to survive the failure.
        if (std::string(c.what) == "broken off after content") {
            EXPECT_EQ(rig.records[0].input, 4);
        }
    }
}

// The service closes the connection while the reply is being written: the failure says so, the
// pieces already shown stay with the caller, and the request is recorded as failed with the usage
// seen so far.
TEST(ChatRequest, AConnectionClosedMidReplyIsAnIncompleteReply)
{
    // Carries content and usage in one event, so that one piece shows both what the caller keeps
    // and what the record keeps.
    const QByteArray first = "data: {\"choices\":[{\"delta\":{\"content\":\"Hel\"}}],"
                             "\"usage\":{\"prompt_tokens\":4}}\n\n";
    // Two ways in which the transport itself can tell that bytes are missing: the closing chunk
    // never comes, or the body stops 100 bytes short of its declared length. In the first case the
    // half event after the whole one must not reach the updates.
    const std::vector<std::pair<const char*, HttpScript>> cases{
        {"chunked, closed without the last chunk",
         HttpScript()
             .head(200, {{"content-type", "text/event-stream"}, {"transfer-encoding", "chunked"}})
             .chunk(first)
             .chunk("data: {\"choices\":[{\"delta\":{\"content\":\"lo")},
        {"declared length, closed early",
         HttpScript()
             .head(200, {{"content-type", "text/event-stream"},
                         {"content-length", QByteArray::number(first.size() + 100)}})
             .write(first)},
    };
    for (const auto& [what, script] : cases) {
        ChatRig rig;
        rig.server.setScript(kChatRequestPath, script);
        const auto outcome = rig.chat(rig.model());
        EXPECT_EQ(chatFailureOf(outcome.error), ModelFailure::incomplete)
            << what << ": " << errorMessage(outcome.error);
        EXPECT_EQ(rig.updates, (QList<std::pair<QString, QString>>{{"Hel", ""}})) << what;
        ASSERT_EQ(rig.records.size(), 1) << what;
        EXPECT_EQ(rig.records[0].status, ModelUsageStatus::failed) << what;
        EXPECT_EQ(rig.records[0].input, 4) << what;
    }
    // A body that ends with the connection (no length declared) ended as far as the transport can
    // tell: a stream without its end is a malformed answer, not a cut-off one.
    ChatRig unmarked;
    // Sends the same bytes as the second case above but without a length, which moves the failure
    // from incomplete to invalidResponse.
    unmarked.server.setScript(kChatRequestPath,
                              HttpScript()
                                  .head(200, {{"content-type", "text/event-stream"}, {"connection", "close"}})
                                  .write(first));
    EXPECT_EQ(chatFailureOf(unmarked.chat(unmarked.model()).error), ModelFailure::invalidResponse);
    // Cut off before any reply began: the service could not be reached, as before.
    ChatRig refused;
    refused.server.setScript(kChatRequestPath, HttpScript().write("not a status line\r\n\r\n"));
    EXPECT_EQ(chatFailureOf(refused.chat(refused.model()).error), ModelFailure::network);
}

TEST(ChatRequest, ReadsAWholeJsonAnswerToAStreamedRequest)
{
    ChatRig rig;
    // The request asks for a stream, but the content type says JSON, so the body is read as one
    // message. Its content is a list of parts: the text part becomes the content, the image part
    // becomes an artifact named after the last segment of its address.
    rig.server.setScript(
        kChatRequestPath,
        jsonScript(
            200, R"({"model":"m-2","choices":[{"index":0,"message":{"content":[{"type":"text","text":"Hi"},)"
                 R"({"type":"image_url","image_url":{"url":"https://h.example/a.png"}}]}}]})"));
    const auto outcome = rig.chat(rig.model());
    ASSERT_FALSE(outcome.error) << errorMessage(outcome.error);
    EXPECT_EQ(outcome.value->content, "Hi");
    ASSERT_EQ(outcome.value->artifacts.size(), 1);
    EXPECT_EQ(outcome.value->artifacts[0].fileName, "a.png");
    // The model named in the answer wins over the "llama-3" that was asked for.
    EXPECT_EQ(outcome.value->usage.model, "m-2");
    // A whole answer still reaches the update callback, once, so a caller that shows text from
    // updates needs no second path.
    EXPECT_EQ(rig.updates.size(), 1);
}

TEST(ChatRequest, WholeAnswersThatDoNotHold)
{
    // The last member is the expected hasResult and matters only where a reply is returned.
    // Reasoning alone is a valid reply without a result, while a refusal counts as one. A choice
    // with index 1 does not stand in for the missing first choice, even though it has content.
    const std::vector<std::tuple<const char*, QByteArray, std::optional<ModelFailure>, bool>> table{
        {"reasoning alone", R"({"choices":[{"message":{"reasoning_content":"think"}}]})", std::nullopt,
         false},
        {"a refusal", R"({"choices":[{"message":{"content":null,"refusal":"No."}}]})", std::nullopt, true},
        {"only choice with index 1", R"({"choices":[{"index":1,"message":{"content":"x"}}]})",
         ModelFailure::invalidResponse, false},
        {"message not an object", R"({"choices":[{"message":"x"}]})", ModelFailure::invalidResponse, false},
    };
    for (const auto& [what, body, failure, hasResult] : table) {
        ChatRig rig;
        rig.server.setScript(kChatRequestPath, jsonScript(200, body));
        const auto outcome = rig.chat(rig.model(), false);
        EXPECT_EQ(chatFailureOf(outcome.error), failure) << what;
        if (outcome.value) {
            EXPECT_EQ(outcome.value->hasResult(), hasResult) << what;
        }
    }
}

TEST(ChatRequest, FallsBackFromStreamOptionsThenFromStreaming)
{
    ChatRig rig;
    // Queued scripts are used up in order, one for each request. The first refusal names
    // include_usage, so the retry drops stream_options but keeps streaming; the second names
    // stream, so the last attempt asks for a whole answer.
    rig.server.queueScript(kChatRequestPath, jsonScript(400, R"({"error":"include_usage is unknown"})"));
    rig.server.queueScript(kChatRequestPath, jsonScript(400, R"({"error":"stream must be false"})"));
    rig.server.queueScript(kChatRequestPath,
                           jsonScript(200, R"({"choices":[{"message":{"content":"ok"}}]})"));
    const auto outcome = rig.chat(rig.model());
    ASSERT_FALSE(outcome.error) << errorMessage(outcome.error);
    EXPECT_EQ(outcome.value->content, "ok");
    const auto bodies = rig.bodies();
    ASSERT_EQ(bodies.size(), 3);
    EXPECT_TRUE(bodies[0].contains("stream_options"));
    EXPECT_EQ(bodies[1]["stream"], JsonValue(true));
    EXPECT_FALSE(bodies[1].contains("stream_options"));
    EXPECT_EQ(bodies[2]["stream"], JsonValue(false));
    EXPECT_EQ(rig.server.requests()[2].header("accept"), "application/json");
    // Three requests went out, but for the caller they were one chat, so the usage is recorded
    // once.
    EXPECT_EQ(rig.records.size(), 1);

    // A 400 that mentions neither streaming nor its options is no reason to retry: one request
    // goes out and the failure is final.
    ChatRig plain;
    plain.server.setScript(kChatRequestPath, jsonScript(400, R"({"error":"bad temperature"})"));
    EXPECT_EQ(chatFailureOf(plain.chat(plain.model()).error), ModelFailure::invalidRequest);
    EXPECT_EQ(plain.server.requests().size(), 1);
    ASSERT_EQ(plain.records.size(), 1);
    EXPECT_EQ(plain.records[0].status, ModelUsageStatus::failed);
}

TEST(ChatRequest, ACustomProtocolModelNeverStreamsAndSendsItsParametersFirst)
{
    ChatRig rig;
    rig.server.setScript(kChatRequestPath, jsonScript(200, R"({"choices":[{"message":{"content":"ok"}}]})"));
    CustomModel model = rig.model();
    // The chat helper still asks for streaming by default; this flag has to override it.
    model.customProtocol = true;
    model.reasoning = true;
    model.requestParameters = JsonValue::object({{"temperature", 0.2}, {"reasoning_effort", "high"}});
    ASSERT_FALSE(rig.chat(model).error);
    const QByteArray body = rig.server.requests()[0].body;
    // The parameters stand before the model member, and reasoning_effort comes before temperature
    // although they were given the other way round. Comparing the start of the raw body pins that
    // order, which a parsed comparison could miss.
    EXPECT_TRUE(body.startsWith(R"({"reasoning_effort":"high","temperature":0.2,"model":)"))
        << body.constData();
    EXPECT_TRUE(body.contains(R"("stream":false)"));
    EXPECT_FALSE(body.contains("stream_options"));
}

TEST(ChatRequest, RefusesImageModelsWithoutARecord)
{
    ChatRig rig;
    CustomModel model = rig.model();
    // The address alone marks the model as one for images. The chat is refused before a connection
    // is opened, and unlike other failures it leaves no record.
    model.endpoint = rig.server.url("/v1/images/generations").toString();
    EXPECT_EQ(chatFailureOf(rig.chat(model).error), ModelFailure::invalidRequest);
    EXPECT_EQ(rig.server.connectionCount(), 0);
    EXPECT_TRUE(rig.records.isEmpty());
}

TEST(ModelRequests, ImageAddressesKeepOnlyUsableOnes)
{
    const QUrl endpoint("https://img.example/v1/images/generations");
    // Eight signature bytes and two more. The type in the resulting data address has to come from
    // these bytes, since the reply does not state one.
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\nxx", 10).toBase64();
    const QByteArray gif = QByteArray("GIF89a").toBase64();
    // Ten bytes, two short of the twelve that a WebP header needs: a check of the format must not
    // read past the end.
    const QByteArray shortRiff = QByteArray("RIFF0000WE").toBase64();
    // Five entries, of which one survives: the plain http address, the GIF, the cut-off RIFF and
    // the text that is not base64 are dropped without failing the others.
    const JsonValue reply = *JsonValue::parseUtf8(
        "{\"data\":[{\"url\":\"http://public.example/a.png\"},{\"b64_json\":\"" + gif +
        "\"},{\"b64_json\":\"" + shortRiff + "\"},{\"b64_json\":\"" + png + "\"},{\"b64_json\":\"!!\"}]}");
    EXPECT_EQ(ModelClient::imageAddresses(reply, endpoint, false),
              QStringList{"data:image/png;base64," + png});

    // The last argument selects the other reply shape, with images as parts of a message under
    // output. The https address is kept and the plain http loopback address is dropped.
    const JsonValue dash = *JsonValue::parseUtf8(
        R"({"output":{"choices":[{"message":{"content":[{"image":"https://oss.example/1.png"},)"
        R"({"image":"http://127.0.0.1:9/x.png"}]}}]}})");
    EXPECT_EQ(ModelClient::imageAddresses(dash, endpoint, true), QStringList{"https://oss.example/1.png"});
}

TEST(ModelRequests, ListsModelsAndTestsConnections)
{
    ChatRig rig;
    // Ids are trimmed, and the number, the empty id and the second "gpt-4o" are left out. The rest
    // is sorted with case counting, which puts "Zeta" before "alpha".
    rig.server.setScript(
        "/v1/models", jsonScript(200, R"({"data":[{"id":" Zeta "},{"id":"gpt-4o"},{"id":"gpt-4o"},{"id":7},)"
                                      R"({"id":""},{"id":"alpha"}]})"));
    const auto listed = runTask(rig.client.listModels(rig.model()));
    ASSERT_FALSE(listed.error) << errorMessage(listed.error);
    EXPECT_EQ(*listed.value, (QStringList{"Zeta", "alpha", "gpt-4o"}));
    EXPECT_EQ(rig.server.requests()[0].method, "GET");

    rig.server.queueScript(kChatRequestPath,
                           jsonScript(200, R"({"choices":[{"message":{"content":"hello"}}]})"));
    rig.server.queueScript(kChatRequestPath, jsonScript(500, "{}"));
    const auto tested = runTask(rig.client.test(rig.model()));
    ASSERT_FALSE(tested.error) << errorMessage(tested.error);
    const auto failed = runTask(rig.client.test(rig.model()));
    EXPECT_EQ(chatFailureOf(failed.error), ModelFailure::server);
    // Index 0 is the model list from above, so the first connection test is at index 1.
    const auto requests = rig.server.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[1].body,
              R"({"model":"llama-3","messages":[{"role":"user","content":"Hi"}],"stream":false})");
    // Read from the preferences directly, as these calls have no record callback. After one test
    // that succeeded and one that got a 500, the list holds a single entry.
    const QStringList stored = rig.preferences->stringList(ModelUsageStore::key).value_or(QStringList());
    ASSERT_EQ(stored.size(), 1);
    EXPECT_TRUE(stored[0].contains("connectionTest"));
}

TEST(ModelRequests, HeadersFollowTheMethodTheKeyAndTheHost)
{
    // The model list on the anthropic host needs its version header; nothing else carries it.
    const QString anthropicModels =
        QStringLiteral("https://") + model_hosts::anthropic + QStringLiteral("/v1/models");
    // No body means GET and a body means POST, which also adds the content type. An empty key must
    // leave out the authorization header, not send it empty.
    struct Case {
        QString address;
        QString key;
        std::optional<QByteArray> body;
        QByteArray method;
        HttpHeaderList headers;
    };
    // The version header depends on the exact address and on the method: one trailing slash, or a
    // POST to the same address, and it is gone. The header lists are compared whole, so a header
    // too many fails as well.
    const Case cases[] = {
        {anthropicModels,
         QStringLiteral("k1"),
         std::nullopt,
         "GET",
         {{"accept", "application/json"},
          {"authorization", "Bearer k1"},
          {"anthropic-version", "2026-10-21"}}},
        {anthropicModels,
         QString(),
         std::nullopt,
         "GET",
         {{"accept", "application/json"}, {"anthropic-version", "2026-10-21"}}},
        {anthropicModels + QStringLiteral("/"),
         QString(),
         std::nullopt,
         "GET",
         {{"accept", "application/json"}}},
        {QStringLiteral("https://models.example/v1/models"),
         QString(),
         std::nullopt,
         "GET",
         {{"accept", "application/json"}}},
        {anthropicModels,
         QStringLiteral("k1"),
         QByteArray("{}"),
         "POST",
         {{"accept", "application/json"},
          {"authorization", "Bearer k1"},
          {"content-type", "application/json; charset=utf-8"}}},
    };
    for (const Case& c : cases) {
        const HttpRequest request = ModelClient::openRequest(c.key, c.address, c.body, "application/json");
        EXPECT_EQ(request.method, c.method) << c.address.toStdString();
        EXPECT_EQ(request.headers, c.headers) << c.address.toStdString() << " key " << c.key.toStdString();
        EXPECT_EQ(request.body, c.body.value_or(QByteArray()));
    }
}

TEST(ModelRequests, GeneratesImagesUpToSix)
{
    ChatRig rig;
    QByteArray data = "{\"data\":[";
    // Seven addresses, numbered 0 to 6, are one more than the limit of six: the surplus is cut off
    // and is not an error.
    for (int i = 0; i < 7; ++i)
        data +=
            (i ? "," : "") + QByteArray("{\"url\":\"https://h.example/") + QByteArray::number(i) + ".png\"}";
    data += "]}";
    rig.server.queueScript("/v1/images/generations", jsonScript(200, data));
    rig.server.queueScript("/v1/images/generations",
                           jsonScript(200, R"({"data":[{"url":"http://h.example/a.png"}]})"));
    CustomModel model = rig.model();
    model.endpoint = rig.server.url("/v1/images/generations").toString();
    const auto six = runTask(rig.client.generateImage(model, "cat"));
    ASSERT_FALSE(six.error) << errorMessage(six.error);
    EXPECT_EQ(six.value->size(), 6);
    EXPECT_EQ(rig.server.requests()[0].body, R"({"model":"llama-3","prompt":"cat","n":1})");
    // The second script offers only a plain http address. Nothing usable is left, and that is a
    // failure, not an empty list.
    EXPECT_EQ(chatFailureOf(runTask(rig.client.generateImage(model, "cat")).error),
              ModelFailure::invalidResponse);
}

TEST(ChatEventReader, OneByteOrderMarkAtTheStartIsSkipped)
{
    // Two events after a mark; whatever way the bytes are cut, both arrive. A second mark is text
    // of the first line, which then is no data line.
    const QByteArray events =
        "data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\n\n"
        "data: {\"choices\":[{\"delta\":{\"content\":\"b\"},\"finish_reason\":\"stop\"}]}\n\n";
    const QByteArray mark = "\xEF\xBB\xBF";
    const struct {
        const char* what;
        QByteArray bytes;
        QString content;
    } cases[] = {
        {"no mark", events, QStringLiteral("ab")},
        {"one mark", mark + events, QStringLiteral("ab")},
        {"two marks", mark + mark + events, QStringLiteral("b")},
    };
    for (const auto& c : cases) {
        // The mark is three bytes long: steps of 1 and 2 cut through it, 4 brings it together with
        // the first byte of the line, and the full size brings everything at once.
        for (const qsizetype step : {qsizetype(1), qsizetype(2), qsizetype(4), c.bytes.size()}) {
            SCOPED_TRACE(std::string(c.what) + ", chunks of " + std::to_string(step));
            ChatResponse response;
            ChatEventReader reader(response);
            for (qsizetype at = 0; at < c.bytes.size(); at += step)
                reader.push(QByteArrayView(c.bytes).sliced(at, std::min(step, c.bytes.size() - at)));
            EXPECT_NO_THROW(reader.finish());
            // With two marks the second one stays glued to the first "data:", so that line is
            // ignored and "a" is lost; the next event is untouched and gives "b".
            EXPECT_EQ(response.content(), c.content);
        }
    }
    // A stream that stops inside what could be a mark is read as it is: no event, so it broke off.
    for (const QByteArray& bytes : {QByteArray("\xEF"), QByteArray("\xEF\xBB"), QByteArray()}) {
        ChatResponse response;
        ChatEventReader reader(response);
        // These bytes could still become a mark, so push cannot decide yet. Only finish knows that
        // nothing more will come.
        reader.push(bytes);
        EXPECT_THROW(reader.finish(), ModelFailureError);
    }
}

namespace {

// Feeds the bytes in chunks of the HTTP layer's size, then ends the stream; the failure, if any.
std::optional<ModelFailure> readEvents(ChatEventReader& reader, const QByteArray& bytes)
{
    try {
        for (qsizetype at = 0; at < bytes.size(); at += HttpClient::chunkBytes) {
            // A false return means the reader wants no more bytes. That alone is not a failure, so
            // finish still runs below and decides.
            if (!reader.push(
                    QByteArrayView(bytes).sliced(at, std::min(HttpClient::chunkBytes, bytes.size() - at))))
                break;
        }
        // Kept inside the try block because a stream that stopped too early is reported here and
        // not by push.
        reader.finish();
    } catch (const ModelFailureError& error) {
        return error.failure();
    }
    return std::nullopt;
}

} // namespace

// However an event is cut into data lines, it is the same event: a million lines of one JSON
// object read as that object, and the bytes it is held in are the event's own.
TEST(ChatEventReader, AnEventOfAMillionDataLinesIsReadAsOne)
{
    const int lines = 1'000'000;
    // The cut falls after a comma, between two members, where JSON allows any number of line
    // feeds.
    QByteArray bytes = "data: {\"choices\":[{\"delta\":{\"content\":\"x\"},\n";
    // Each empty line, "data:" and its line feed, takes 6 bytes, and the 64 leave room for the
    // closing line.
    bytes.reserve(bytes.size() + lines * 6 + 64);
    for (int i = 0; i < lines; ++i)
        bytes += "data:\n";
    bytes += "data: \"finish_reason\":\"stop\"}]}\n\n";
    ChatResponse response;
    ChatEventReader reader(response);
    std::optional<ModelFailure> failure;
    // The input is built beforehand, so the growth covers the reading alone. Where the peak cannot
    // be measured the result is empty and the bound below is skipped.
    const std::optional<qint64> growth = peakMemoryGrowth([&] { failure = readEvents(reader, bytes); });
    EXPECT_EQ(failure, std::nullopt);
    EXPECT_EQ(response.content(), "x");
    EXPECT_TRUE(response.done());
    // A million empty lines are a million line feeds, not a million held texts.
    if (growth) {
        // 16 bytes for each line, 16,000,000 in all. One QByteArray for each line would already
        // break this, as the object alone takes 24 bytes on 64-bit Qt 6.
        EXPECT_LT(*growth, 16 * lines);
    }

    // The same event of empty lines alone is no JSON object.
    QByteArray empty;
    for (int i = 0; i < lines; ++i)
        empty += "data:\n";
    empty += "\n";
    ChatResponse none;
    ChatEventReader emptyReader(none);
    EXPECT_EQ(readEvents(emptyReader, empty), ModelFailure::invalidResponse);
}

// An event's data counts against the cap as it arrives, however it is cut into lines: a byte
// past it fails the reply, exactly the cap passes.
TEST(ChatEventReader, AnEventPastTheCapFailsHoweverItIsCut)
{
    const QByteArray object = "{\"choices\":[{\"delta\":{\"content\":\"ab\"},\"finish_reason\":\"stop\"}]}";
    // The object's own size, 63 bytes, so a single added byte is enough to cross the cap.
    const qsizetype cap = object.size();
    // Writes the data as lines of at most the given length and closes the event with a blank line.
    // The "data: " prefix is not part of the data and does not count against the cap.
    const auto cut = [](const QByteArray& data, qsizetype every) {
        QByteArray bytes;
        for (qsizetype at = 0; at < data.size(); at += every)
            bytes += "data: " + data.mid(at, every) + "\n";
        return bytes + "\n";
    };
    const struct {
        const char* what;
        QByteArray bytes;
        std::optional<ModelFailure> failure;
    } cases[] = {
        {"exactly the cap on one line", cut(object, object.size()), std::nullopt},
        {"one byte more on one line", cut(object + " ", object.size() + 1), ModelFailure::invalidResponse},
        // Lines join with line feeds, which count too.
        {"the cap's bytes over many lines", cut(object, 20), ModelFailure::invalidResponse},
        {"one byte more over many lines", cut(object + " ", 1), ModelFailure::invalidResponse},
        {"many empty lines past the cap", QByteArray("data:\n").repeated(int(cap) + 2) + "\n",
         ModelFailure::invalidResponse},
    };
    for (const auto& c : cases) {
        ChatResponse response;
        ChatEventReader reader(response, cap);
        EXPECT_EQ(readEvents(reader, c.bytes), c.failure) << c.what;
    }
}

// A million one-character deltas (62 MB): every piece arrives while the reply is under the cap,
// and the body past it fails the reply, the pieces already shown staying with the caller.
TEST(ChatRequest, AMillionDeltasAreReadUpToTheCap)
{
    // 47 bytes with the blank line. 10,000 in a batch and 100 batches make 47,000,000 bytes of
    // body, well past the cap.
    const QByteArray delta = "data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\n\n";
    const QByteArray batch = delta.repeated(10'000);
    QList<QByteArray> pieces;
    for (int i = 0; i < 100; ++i)
        pieces.append(batch);
    ChatRig rig;
    rig.server.setScript(kChatRequestPath, sseScript(pieces));
    // The longest time a model may be given: reading 32 MiB delta by delta outlasted the default 90 s
    // under the sanitizers on a busy machine, and the reply then ended by its deadline, not the cap.
    CustomModel model = rig.model();
    model.timeoutSeconds = 300;
    const auto outcome = rig.chat(model);
    EXPECT_EQ(chatFailureOf(outcome.error), ModelFailure::invalidResponse) << errorMessage(outcome.error);
    // What arrived before the cap was read, delta by delta: the cap ended the reply, not a parse.
    const qsizetype read = rig.updates.size();
    // The upper bound is the number of whole deltas that fit under the cap. The lower bound allows
    // for one chunk less, since the chunk that crosses the cap may be refused as a whole.
    EXPECT_LE(read, ModelClient::maxBodyBytes / delta.size());
    EXPECT_GE(read, (ModelClient::maxBodyBytes - HttpClient::chunkBytes) / delta.size());
    ASSERT_EQ(rig.records.size(), 1);
    EXPECT_EQ(rig.records[0].status, ModelUsageStatus::failed);
}

// Every answer of 500 and every time-out printed Qt's warning that a reply failed twice.
TEST(ChatRequest, FailuresAndTimeOutsLeaveStderrEmpty)
{
    ChatRig rig;
    SilentTcpServer silent;
    rig.server.setScript("/error/v1/chat/completions",
                         jsonScript(500, R"({"error":{"message":"overloaded"}})"));
    rig.server.setScript("/refused/v1/chat/completions",
                         jsonScript(400, R"({"error":{"message":"bad request"}})"));
    // Sends a head and one delta and then nothing more, so the time-out strikes in the middle of a
    // reply. With the silent server it strikes before any reply has begun.
    rig.server.setScript(
        "/stalled/v1/chat/completions",
        HttpScript()
            .head(200, {{"content-type", "text/event-stream"}, {"transfer-encoding", "chunked"}})
            .chunk("data: {\"choices\":[{\"delta\":{\"content\":\"Hi\"}}]}\n\n")
            .hang());
    struct Case {
        const char* name;
        QString endpoint;
        bool stream;
        ModelFailure failure;
    };
    const Case cases[] = {
        {"500, streamed", rig.server.url("/error/v1/chat/completions").toString(), true,
         ModelFailure::server},
        {"500, whole", rig.server.url("/error/v1/chat/completions").toString(), false, ModelFailure::server},
        {"400, whole", rig.server.url("/refused/v1/chat/completions").toString(), false,
         ModelFailure::invalidRequest},
        {"silent server",
         silent.url(QStringLiteral("http"), QStringLiteral("/v1/chat/completions")).toString(), true,
         ModelFailure::timeout},
        {"stalled stream", rig.server.url("/stalled/v1/chat/completions").toString(), true,
         ModelFailure::timeout},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so a message is blamed on the case that caused it.
        const QtMessageCapture capture;
        CustomModel model = rig.model();
        model.endpoint = c.endpoint;
        // Two of the cases end only by their deadline, so it is kept short.
        model.timeoutSeconds = 1;
        const auto outcome = rig.chat(model, c.stream);
        EXPECT_EQ(chatFailureOf(outcome.error), c.failure);
        // A warning may come from events still queued when the chat ends. They are run before the
        // messages are read, or a late one would be missed.
        drainEvents(20);
        EXPECT_EQ(capture.taken(), QStringList());
    }
}

namespace {

// Holds every thread of the pool until released, so work queued behind it waits.
class PoolGate {
public:
    // Starts one job for each thread of the pool and returns only once all of them are running.
    // With four threads, four jobs each release m_started once and then block on m_gate. The pool
    // has to be idle beforehand and keep its thread count until the release, which counts on the
    // same number.
    explicit PoolGate(QThreadPool* pool) : m_pool(pool)
    {
        for (int i = 0; i < pool->maxThreadCount(); ++i)
            pool->start([this] {
                m_started.release();
                m_gate.acquire();
            });
        m_started.acquire(pool->maxThreadCount());
    }
    // The jobs use this object's semaphores, so they have to end before it goes, even when a
    // failed assertion leaves the test early.
    ~PoolGate() { release(); }
    // May be called more than once: the first call opens the gate, later ones, such as the
    // destructor's, return at once. It blocks until the pool is empty, so the work that was queued
    // behind the gate has run too when it returns.
    void release()
    {
        if (std::exchange(m_open, true))
            return;
        m_gate.release(m_pool->maxThreadCount());
        m_pool->waitForDone();
    }

private:
    // Not owned; it has to outlive the gate.
    QThreadPool* m_pool;
    QSemaphore m_started;
    QSemaphore m_gate;
    bool m_open = false;
};

// Roles alternate, starting with the user, and every text carries its index, so a message in the
// wrong place cannot pass for its neighbour.
QList<JsonValue> longConversation(int count)
{
    QList<JsonValue> messages;
    for (int i = 0; i < count; ++i)
        messages.append(JsonValue::object(
            {{"role", i % 2 ? "assistant" : "user"}, {"content", QStringLiteral("message %1").arg(i)}}));
    return messages;
}

} // namespace

// A long conversation's body is built and written on the body pool: the send is back on the event
// loop and nothing has gone out while the pool is busy, and the messages arrive in their order.
TEST(ChatRequest, ALongConversationIsWrittenOffTheUiThreadInItsOrder)
{
    ChatRig rig;
    rig.server.setScript(kChatRequestPath, jsonScript(200, R"({"choices":[{"message":{"content":"ok"}}]})"));
    const QList<JsonValue> messages = longConversation(300);
    // Has to close before the chat starts, or the body could be written before the checks below.
    // Declared after the rig, it also opens before the client is destroyed if an assertion ends
    // the test early.
    PoolGate gate(ModelChatRequest::bodyPool());
    auto outcome = startTask(rig.client.chat(rig.model(), messages, false));
    EXPECT_FALSE(outcome->done);
    // The chat counts as in flight from the start, while its body is still waiting, so that a
    // cancel can reach it.
    EXPECT_EQ(rig.client.inFlightCount(), 1);
    // Runs the event loop for 300 ms in the hope of a connection; that none comes is what is being
    // checked.
    EXPECT_FALSE(waitUntil([&rig] { return rig.server.connectionCount() > 0; }, 300));
    gate.release();
    ASSERT_TRUE(waitUntil([&outcome] { return outcome->done; }));
    ASSERT_FALSE(outcome->error) << errorMessage(outcome->error);
    EXPECT_EQ(outcome->value->content, "ok");
    const auto bodies = rig.bodies();
    ASSERT_EQ(bodies.size(), 1);
    ASSERT_EQ(bodies[0]["messages"].size(), 300);
    for (qsizetype i = 0; i < 300; ++i)
        EXPECT_EQ(bodies[0]["messages"].at(i), messages[i]) << i;
}

// Cancelled while its body waits for the pool, a chat sends nothing and records the cancellation.
TEST(ChatRequest, ACancelWhileTheBodyIsWrittenSendsNothing)
{
    ChatRig rig;
    rig.server.setScript(kChatRequestPath, jsonScript(200, R"({"choices":[{"message":{"content":"ok"}}]})"));
    PoolGate gate(ModelChatRequest::bodyPool());
    auto outcome =
        startTask(rig.client.chat(rig.model(), longConversation(300), true, {},
                                  [&rig](const ModelUsageRecord& record) { rig.records.append(record); }));
    // Comes before the gate opens: the body is then written for a chat that is already cancelled,
    // and the connection count shows that it went no further.
    rig.client.cancelPendingRequests();
    gate.release();
    ASSERT_TRUE(waitUntil([&outcome] { return outcome->done; }));
    EXPECT_EQ(chatFailureOf(outcome->error), ModelFailure::cancelled);
    EXPECT_EQ(rig.server.connectionCount(), 0);
    // A cancelled chat is still recorded, once, although no byte was sent.
    ASSERT_EQ(rig.records.size(), 1);
    EXPECT_EQ(rig.records[0].status, ModelUsageStatus::cancelled);
    EXPECT_EQ(rig.client.inFlightCount(), 0);
}

// A stored parameter that cannot be written as JSON (a number beyond a double) fails the request
// as invalid before anything opens, in the chat and in the connection test alike.
TEST(ChatRequest, AParameterThatCannotBeWrittenIsAnInvalidRequest)
{
    ChatRig rig;
    rig.server.setScript(kChatRequestPath, jsonScript(200, R"({"choices":[{"message":{"content":"ok"}}]})"));
    CustomModel model = rig.model();
    model.customProtocol = true;
    // The largest double is about 1.8e308. The parser still accepts this number, as the next line
    // asserts, so the trouble shows only when the body is written.
    const auto parameters = JsonValue::parse(u"{\"temperature\":1e999}");
    ASSERT_TRUE(parameters);
    model.requestParameters = *parameters;
    EXPECT_EQ(chatFailureOf(rig.chat(model).error), ModelFailure::invalidRequest);
    // Nothing was sent here either, but unlike the refused image model this chat is recorded, as
    // failed.
    ASSERT_EQ(rig.records.size(), 1);
    EXPECT_EQ(rig.records[0].status, ModelUsageStatus::failed);
    EXPECT_EQ(chatFailureOf(runTask(rig.client.test(model)).error), ModelFailure::invalidRequest);
    // Covers both calls above: neither the chat nor the connection test got as far as opening a
    // connection.
    EXPECT_EQ(rig.server.connectionCount(), 0);
}
