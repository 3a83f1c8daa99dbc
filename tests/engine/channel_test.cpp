/*
 * Checks method calls from the application side of a MessengerHub to handlers on its platform
 * side. A call is queued and runs in the event loop, and the handler's MethodResult brings a
 * success, an error or "not implemented" back to the reply callback. The two ends meet by using
 * the same channel name. The callbacks write into locals of the test, so each test waits for its
 * replies before it returns.
 */
#include "engine/method_channel.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <optional>

using namespace velk::engine;

TEST(MethodChannel, DeliversCallsAcrossTheHubWithTheThreeKindsOfReply)
{
    MessengerHub hub;
    MethodChannel platform(hub.platform(), "com.example.test");
    MethodChannel application(hub.application(), "com.example.test");

    std::vector<QString> seen;
    platform.setMethodCallHandler([&](const MethodCall& call, std::unique_ptr<MethodResult> result) {
        seen.push_back(call.method);
        if (call.method == "echo")
            result->success(call.arguments);
        else if (call.method == "fail")
            result->error("bad", "It failed.", EncodableValue(std::int32_t(4)));
        else
            result->notImplemented();
    });

    // Replies are stored as they arrive, so the indexes used below also require them to come in
    // the order of the calls.
    std::vector<MethodReply> replies;
    application.invokeMethod("echo", EncodableValue("hi"),
                             [&](const MethodReply& r) { replies.push_back(r); });
    application.invokeMethod("fail", {}, [&](const MethodReply& r) { replies.push_back(r); });
    application.invokeMethod("other", {}, [&](const MethodReply& r) { replies.push_back(r); });
    // Nothing is delivered synchronously: calls go through the event loop.
    EXPECT_TRUE(seen.empty());

    // An assertion rather than an expectation, because with fewer than three replies the indexing
    // below would run past the end.
    ASSERT_TRUE(velk::test::waitUntil([&] { return replies.size() == 3; }));
    EXPECT_EQ(seen, (std::vector<QString>{"echo", "fail", "other"}));
    EXPECT_EQ(replies[0].kind, MethodReply::Kind::Success);
    EXPECT_EQ(replies[0].value, EncodableValue("hi"));
    EXPECT_EQ(replies[1].kind, MethodReply::Kind::Error);
    EXPECT_EQ(replies[1].errorCode, "bad");
    EXPECT_EQ(replies[1].errorMessage, "It failed.");
    EXPECT_EQ(replies[1].errorDetails, EncodableValue(std::int32_t(4)));
    EXPECT_EQ(replies[2].kind, MethodReply::Kind::NotImplemented);
}

TEST(MethodChannel, UnhandledChannelsAndDroppedResultsAnswerNotImplemented)
{
    MessengerHub hub;
    MethodChannel application(hub.application(), "nobody.listens");
    std::optional<MethodReply> reply;
    application.invokeMethod("anything", {}, [&](const MethodReply& r) { reply = r; });
    ASSERT_TRUE(velk::test::waitUntil([&] { return reply.has_value(); }));
    EXPECT_EQ(reply->kind, MethodReply::Kind::NotImplemented);

    MethodChannel platform(hub.platform(), "drops");
    // The handler lets its result go unanswered. The unique_ptr destroys it on return, and the
    // caller must still get a reply instead of waiting forever.
    platform.setMethodCallHandler([](const MethodCall&, std::unique_ptr<MethodResult>) {});
    MethodChannel caller(hub.application(), "drops");
    std::optional<MethodReply> dropped;
    caller.invokeMethod("x", {}, [&](const MethodReply& r) { dropped = r; });
    ASSERT_TRUE(velk::test::waitUntil([&] { return dropped.has_value(); }));
    EXPECT_EQ(dropped->kind, MethodReply::Kind::NotImplemented);
}

TEST(MethodChannel, MalformedMessagesAreRefusedWithAnError)
{
    MessengerHub hub;
    MethodChannel platform(hub.platform(), "raw");
    bool handled = false;
    platform.setMethodCallHandler([&](const MethodCall&, std::unique_ptr<MethodResult> r) {
        handled = true;
        r->success();
    });
    std::optional<QByteArray> answer;
    // Sends raw bytes past the encoding that invokeMethod would do. The text announces nine bytes
    // and only three follow. The literal is split because a, b and c are hex digits and would
    // otherwise be read as part of the escape before them.
    hub.application()->send("raw",
                            QByteArray("\x07\x09"
                                       "abc",
                                       5),
                            [&](const QByteArray& a) { answer = a; });
    ASSERT_TRUE(velk::test::waitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(handled);
    // A raw send hands back the reply as bytes, so the envelope has to be decoded here.
    const auto reply = StandardCodec::decodeEnvelope(*answer);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->kind, MethodReply::Kind::Error);
    EXPECT_EQ(reply->errorCode, "malformed_call");
}

TEST(MethodChannel, RemovedHandlerStopsDelivery)
{
    MessengerHub hub;
    MethodChannel platform(hub.platform(), "c");
    int calls = 0;
    platform.setMethodCallHandler([&](const MethodCall&, std::unique_ptr<MethodResult> r) {
        ++calls;
        r->success();
    });
    // An empty handler unregisters the first one, and the channel then answers as if it had never
    // had any.
    platform.setMethodCallHandler({});
    MethodChannel application(hub.application(), "c");
    std::optional<MethodReply> reply;
    application.invokeMethod("m", {}, [&](const MethodReply& r) { reply = r; });
    ASSERT_TRUE(velk::test::waitUntil([&] { return reply.has_value(); }));
    // Checked after the reply has come, so a count of 0 means the handler was passed over and not
    // merely that the call was still queued.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(reply->kind, MethodReply::Kind::NotImplemented);
}
