/*
 * Sends one chat message from the draft to a streamed HTTP answer and checks it at each stage.
 * Releasing server events alternates with waiting for their effect, so each partial state is seen
 * before the next event can change it. The finished turns, the request body and the stored usage
 * record are checked only after the send task reports that it is done.
 */
#include "assistant_fixture.h"

#include "features/ai/data/model_usage_store.h"

#include "support/scripted_http_server.h"

using namespace velk;
using namespace velk::test;

// The workspace over the real model client, against a scripted service on 127.0.0.1 that sends
// one event per release.
TEST_F(AssistantTest, StreamsAReplyThroughTheModelClient)
{
    ScriptedHttpServer server;
    server.setScript(
        "/v1/chat/completions",
        HttpScript::eventStream({R"({"choices":[{"delta":{"content":"Hel"}}]})",
                                 R"({"choices":[{"delta":{"content":"lo","reasoning_content":"r"}}]})",
                                 R"({"choices":[{"delta":{"content":" world"},"finish_reason":"stop"}],)"
                                 R"("usage":{"prompt_tokens":5,"completion_tokens":3}})",
                                 "[DONE]"},
                                true));
    CustomModel model = localModel("L", "local-llama");
    model.endpoint = server.url("/v1/chat/completions").toString();
    storeModels({model});
    create();
    // The real backend in place of the scripted one.
    AssistantWorkspaceServices services;
    services.controller = controller.get();
    services.history = history.get();
    services.backends = modelClientAssistantBackends(HttpClient(), preferences);
    services.settings = std::make_shared<ModelSettingsStore>(secure);
    services.clock = clock;
    services.timers = timers;
    services.labels = [](DashboardTool tool) { return toolName(tool); };
    // This replaces the state that create() built, while the controller, history, clock and timers
    // stay those of the fixture.
    state = std::make_unique<AssistantWorkspaceState>(std::move(services));

    const ChatPointer chat = state->currentChat();
    state->draft()->setText("Say hello");
    auto outcome = startTask(state->sendFlow().sendMessage());
    // The first event comes without a release. The pending reply may not exist yet, so it is
    // tested for null before its text is read.
    ASSERT_TRUE(
        waitUntil([&] { return state->pendingReply() && state->pendingReply()->content() == "Hel"; }));
    server.release();
    ASSERT_TRUE(waitUntil([&] { return state->pendingReply()->content() == "Hello"; }));
    EXPECT_EQ(state->pendingReply()->reasoning(), "r");
    // The turns join the chat only when the send ends; until then the text lives in the pending
    // reply.
    EXPECT_TRUE(chat->messages.isEmpty());
    // Two releases cover the last text event, which also carries the usage, and the [DONE] event.
    server.release(2);
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    ASSERT_FALSE(outcome->error);

    ASSERT_EQ(chat->messages.size(), 2);
    EXPECT_EQ(chat->messages[0]->text, "Say hello");
    EXPECT_EQ(chat->messages[1]->text, "Hello world");
    EXPECT_EQ(chat->messages[1]->reply->reasoning, "r");
    ASSERT_EQ(chat->usageRecords.size(), 1);
    EXPECT_EQ(chat->usageRecords[0].input, 5);
    EXPECT_EQ(state->usageRevision()->value(), 1);
    EXPECT_FALSE(state->activeClient());
    EXPECT_EQ(state->draft()->text(), "");

    // The request: the tool-planning prompt first, then the question, streamed.
    ASSERT_EQ(server.requests().size(), 1);
    const auto body = JsonValue::parseUtf8(server.requests()[0].body);
    ASSERT_TRUE(body);
    EXPECT_EQ((*body)["stream"].asBool(), true);
    ASSERT_EQ((*body)["messages"].size(), 2);
    EXPECT_EQ((*body)["messages"].at(0)["role"].asString(), "system");
    EXPECT_EQ((*body)["messages"].at(1).toCompactString(), R"({"role":"user","content":"Say hello"})");

    // The record is in the usage store as well.
    QList<ModelUsageRecord> stored;
    // The record may reach the store after the send has ended, so the store is loaded again until
    // it shows up. A failed load counts as an empty list and is simply retried.
    ASSERT_TRUE(waitUntil([&] {
        auto loaded = runTask(ModelUsageStore(preferences).load());
        stored = loaded.value.value_or(QList<ModelUsageRecord>());
        return stored.size() == 1;
    }));
    EXPECT_EQ(stored[0].model, "local-llama");
}
