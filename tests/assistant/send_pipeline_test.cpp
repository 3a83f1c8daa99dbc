/*
 * Drives the assistant's send flow against scripted backends, so that each test decides when and
 * how the model answers. A send records its request, the test inspects it and then answers,
 * updates, fails or cancels it, and once the task has finished the chat's turns, error, usage and
 * draft are checked. Recorded requests and counters grow over a whole test, so loops compare them
 * with a value taken before the send. Repaint timing depends on timers that the test advances by
 * hand.
 */
#include "assistant_fixture.h"

#include <QSignalSpy>

using namespace velk;
using namespace velk::test;

namespace {

// The user and assistant turns of a request, without the system turn, as "role:content".
QStringList conversation(const ScriptedRequest& request)
{
    QStringList turns;
    for (const JsonValue& message : request.messages) {
        const QString role = message["role"].asString().value_or(QString());
        if (role != u"system")
            turns.append(role + u':' + message["content"].asString().value_or(QStringLiteral("<parts>")));
    }
    return turns;
}

// Looks at the first message only, since that is where the system turn belongs, and tests for an
// empty list before indexing.
bool hasSystemTurn(const ScriptedRequest& request)
{
    return !request.messages.isEmpty() && request.messages[0]["role"].asString() == u"system";
}

} // namespace

TEST_F(AssistantTest, LocalRecommendationNeedsNoModel)
{
    storeModels({localModel("A", "alpha")});
    create();
    struct Case {
        const char* text;
        bool withAttachment;
        std::optional<DashboardTool> recommended;
    };
    // The same text, "open the stopwatch", appears with and without an attachment: the attachment
    // alone is enough to send it to the model. The recommended cases stand first because the usage
    // revision checked below belongs to the whole state, not to one chat, and may no longer be 0
    // once a model has answered.
    const std::vector<Case> cases{
        {"open the stopwatch", false, DashboardTool::stopwatch},
        {"open something to roll", false, DashboardTool::dice},
        {"open the stopwatch", true, std::nullopt},
        {"how do I roll for initiative", false, std::nullopt},
        {"Translate this text into French", false, std::nullopt},
    };
    for (const Case& c : cases) {
        state->newChat();
        if (c.withAttachment)
            state->currentChat()->attachments = {textAttachment("notes.txt", "x")};
        const int requestsBefore = backends->requests.size();
        const int madeBefore = backends->made;
        auto outcome = send(QString::fromUtf8(c.text));
        const ChatPointer chat = state->currentChat();
        if (c.recommended) {
            ASSERT_TRUE(finishes(outcome)) << c.text;
            ASSERT_EQ(chat->messages.size(), 2) << c.text;
            EXPECT_EQ(chat->messages[0]->text, c.text);
            EXPECT_EQ(chat->messages[1]->recommendedTool, c.recommended) << c.text;
            EXPECT_EQ(chat->messages[1]->text, "");
            // An unchanged count shows that no backend was even created, which is stricter than
            // finding no request.
            EXPECT_EQ(backends->made, madeBefore) << c.text;
            EXPECT_EQ(state->usageRevision()->value(), 0);
            EXPECT_TRUE(chat->usageRecords.isEmpty());
            EXPECT_TRUE(state->chats().contains(chat));
            EXPECT_EQ(state->draft()->text(), "");
        } else {
            // The request is already recorded when send() returns, so it can be answered at once.
            // The task finishes only after that answer.
            ASSERT_EQ(backends->requests.size(), requestsBefore + 1) << c.text;
            lastRequest()->answer(replyOf("answer"));
            ASSERT_TRUE(finishes(outcome)) << c.text;
            EXPECT_EQ(chat->messages.size(), 2) << c.text;
            EXPECT_FALSE(chat->messages[1]->recommendedTool) << c.text;
        }
    }
}

TEST_F(AssistantTest, ContextIsKeptPerRoute)
{
    // The two models share id and model name. The third argument appears as the port in the route
    // checked below, so only the endpoint differs, and that is enough to make another route.
    const CustomModel r1 = localModel("m", "llama", 1);
    const CustomModel r2 = localModel("m", "llama", 2);
    storeModels({r1});
    create();
    QList<QStringList> sent;

    exchange("u1", "a1");
    sent.append(conversation(*lastRequest()));
    exchange("u2", "a2");
    sent.append(conversation(*lastRequest()));
    storeModels({r2});
    exchange("u3", "a3");
    sent.append(conversation(*lastRequest()));
    // Back on the first route: the older context does not come back.
    storeModels({r1});
    exchange("u4", "a4");
    sent.append(conversation(*lastRequest()));

    // The second request carries the first exchange. The third starts empty because the route
    // changed, and so does the fourth, because the chat holds one context for its current route
    // and not one for each route it has used.
    EXPECT_EQ(sent, (QList<QStringList>{
                        {"user:u1"}, {"user:u1", "assistant:a1", "user:u2"}, {"user:u3"}, {"user:u4"}}));
    const ChatPointer chat = state->currentChat();
    EXPECT_EQ(chat->route, (ModelRoute{"m", "http://127.0.0.1:1/v1/chat/completions", "llama"}));
    // Four exchanges of two turns each: changing the route drops the context sent to the model,
    // not the messages in the chat.
    EXPECT_EQ(chat->messages.size(), 8);
}

TEST_F(AssistantTest, ToolPlansAndWebSearchesAndTheContext)
{
    const CustomModel model = searchModel("s");
    storeModels({model});
    create();
    exchange("u1", "a1");
    ASSERT_TRUE(hasSystemTurn(*lastRequest()));
    EXPECT_TRUE(lastRequest()->stream);
    // A copy taken before the plan, to compare with the context afterwards.
    const QList<JsonValue> kept = state->currentChat()->contextTurns;

    // A tool plan: the system turn and the new user turn only, not streamed, context untouched.
    auto plan = send("add milk and eggs to my list", true);
    ASSERT_TRUE(lastRequest());
    EXPECT_EQ(lastRequest()->messages.size(), 2);
    EXPECT_TRUE(hasSystemTurn(*lastRequest()));
    EXPECT_TRUE(
        lastRequest()->messages[0]["content"].asString()->contains("Respond with one JSON object only"));
    EXPECT_EQ(conversation(*lastRequest()), QStringList{"user:add milk and eggs to my list"});
    EXPECT_FALSE(lastRequest()->stream);
    EXPECT_FALSE(lastRequest()->onUpdate);
    // A plan is answered with the bare JSON object, without the <velk-tool> tags that a chat reply
    // uses.
    lastRequest()->answer(replyOf(R"({"tool":"checklist","arguments":{"items":"milk\neggs"}})"));
    ASSERT_TRUE(finishes(plan));
    const ChatPointer chat = state->currentChat();
    // Two turns from the first exchange and two from the plan, so index 3 is the proposal. Its
    // text is empty because the proposal takes its place.
    ASSERT_EQ(chat->messages.size(), 4);
    ASSERT_TRUE(chat->messages[3]->proposal);
    EXPECT_EQ(chat->messages[3]->proposal->tool(), DashboardTool::checklist);
    EXPECT_EQ(chat->messages[3]->text, "");
    EXPECT_EQ(chat->contextTurns, kept);

    // A web search sends no context, but its pair joins the route's context.
    auto search = send("weather in Oslo", false, true);
    ASSERT_EQ(lastRequest()->kind, ScriptedRequest::Kind::webSearch);
    EXPECT_EQ(lastRequest()->prompt, "weather in Oslo");
    WebSearchResponse response;
    response.text = "Rain.";
    response.sources = {WebsiteSource::restore(QStringLiteral("https://weather.example/oslo")).value()};
    lastRequest()->answerSearch(response);
    ASSERT_TRUE(finishes(search));
    EXPECT_FALSE(chat->error);
    EXPECT_EQ(chat->messages.last()->text, "Rain.");
    EXPECT_EQ(chat->messages.last()->reply->sources.size(), 1);
    EXPECT_EQ(chat->messages.last()->reply->usage.model, "scripted");

    exchange("u3", "a3");
    // The plan's turns are in the chat but not in this request, while the search pair stands
    // between the first exchange and the new question.
    EXPECT_EQ(conversation(*lastRequest()),
              (QStringList{"user:u1", "assistant:a1", "user:weather in Oslo", "assistant:Rain.", "user:u3"}));
}

TEST_F(AssistantTest, StreamingHoldsBackTheToolTagAndRepaintsEvery32ms)
{
    storeModels({localModel("A", "alpha")});
    create();
    auto outcome = send("remind me to stretch");
    ASSERT_TRUE(lastRequest());
    PendingReply* pending = state->pendingReply();
    ASSERT_TRUE(pending);
    // Counts the repaints asked for, which are fewer than the updates received.
    QSignalSpy repaints(pending, &PendingReply::changed);

    // White space and the start of a tag are both held back, as the reply could still become a
    // proposal. The first update also starts the 32 ms repaint timer.
    lastRequest()->update(" \n<ve", "thinking");
    EXPECT_EQ(timers->nextDue(), std::chrono::milliseconds(32));
    // The pieces now join to " \n<velk-tool>{", a complete tag after white space, so the reply
    // counts as routed and its text stays hidden.
    lastRequest()->update("lk-tool>{", " more");
    EXPECT_EQ(pending->content(), "");
    EXPECT_TRUE(pending->routed());
    // Hiding the content does not stop the reasoning, which keeps growing with each update.
    lastRequest()->update("\"tool\":", " still");
    EXPECT_EQ(pending->content(), "");
    EXPECT_EQ(pending->reasoning(), "thinking more still");

    // No time passed during the three updates, so the timer set by the first is due after 31 + 1
    // ms, and the three share one repaint.
    timers->advance(std::chrono::milliseconds(31));
    EXPECT_EQ(repaints.count(), 0);
    timers->advance(std::chrono::milliseconds(1));
    EXPECT_EQ(repaints.count(), 1);
    // Quiet: no timer left.
    EXPECT_EQ(timers->activeCount(), 0);
    // The timer ended after the repaint, so these updates start a new one and again share a single
    // repaint: the count goes from 1 to 2.
    lastRequest()->update("", "a");
    lastRequest()->update("", "b");
    timers->advance(std::chrono::milliseconds(32));
    EXPECT_EQ(repaints.count(), 2);

    // Only one request can run at a time, so the first send has to end before the second can
    // start.
    state->sendFlow().cancelMessage();
    ASSERT_TRUE(finishes(outcome));

    // The start of the tag, then other text: the held characters show.
    auto second = send("tell me about velk");
    // The pending reply belongs to the send in progress, so the pointer from the cancelled send
    // must not be used any more.
    pending = state->pendingReply();
    lastRequest()->update("<velk", "");
    EXPECT_EQ(pending->content(), "");
    lastRequest()->update(" is", "");
    EXPECT_EQ(pending->content(), "<velk is");
    EXPECT_FALSE(pending->routed());
    // The stored message takes its text from the final answer, which here is longer than what was
    // streamed.
    lastRequest()->answer(replyOf("<velk is a toolbox"));
    ASSERT_TRUE(finishes(second));
    EXPECT_EQ(state->currentChat()->messages.last()->text, "<velk is a toolbox");
}

TEST_F(AssistantTest, CancelGivesTheTextBackAndKeepsLateUsage)
{
    storeModels({localModel("A", "alpha")});
    create();
    const ChatPointer chat = state->currentChat();
    chat->attachments = {textAttachment("notes.txt", "x")};
    // The spaces around the text matter: the draft must come back exactly as typed, not trimmed.
    auto outcome = send("  summarise this  ");
    ASSERT_TRUE(lastRequest());
    lastRequest()->update("Partial", "");
    EXPECT_EQ(state->usageRevision()->value(), 0);

    state->sendFlow().cancelMessage();
    // These checks run before the task is waited for, so cancelMessage() itself must release the
    // client and restore the draft rather than leave that to the end of the task.
    EXPECT_EQ(backends->cancels, 1);
    EXPECT_FALSE(state->activeClient());
    EXPECT_FALSE(state->sendingChat());
    EXPECT_EQ(state->draft()->text(), "  summarise this  ");
    ASSERT_TRUE(finishes(outcome));
    // The partial reply is dropped and no user turn is left behind. The attachment stays with the
    // chat, so the same message can be sent again, and a cancel is not shown as an error.
    EXPECT_TRUE(chat->messages.isEmpty());
    EXPECT_EQ(chat->attachments.size(), 1);
    EXPECT_FALSE(chat->error);
    // The cancelled request's record still arrives.
    EXPECT_EQ(chat->usageRecords.size(), 1);
    EXPECT_EQ(state->usageRevision()->value(), 1);
    // Checked a second time because the end of the task must not overwrite the draft that the
    // cancel restored.
    EXPECT_EQ(state->draft()->text(), "  summarise this  ");
}

TEST_F(AssistantTest, NoticesEndTheSendAndRestoreTheDraft)
{
    CustomModel vision = searchModel("V");
    vision.images = true;
    struct Case {
        const char* what;
        QList<CustomModel> models;
        bool storeFails;
        QList<AssistantAttachment> attachments;
        bool planTool;
        bool webSearch;
        ChatError notice;
    };
    // In each case the send ends before a request is made. The text must not match a local tool,
    // or the send would end in a recommendation instead of the notice.
    const std::vector<Case> cases{
        {"unreadable settings",
         {},
         true,
         {},
         false,
         false,
         {ChatNotice::modelLoadFailed, std::nullopt, true}},
        {"no usable model",
         {invalidModel("C")},
         false,
         {},
         false,
         false,
         {ChatNotice::modelRequired, std::nullopt, true}},
        {"image model with an attachment",
         {imageModel("I")},
         false,
         {textAttachment("notes.txt", "x")},
         false,
         false,
         {ChatNotice::attachmentModelRequired, std::nullopt, true}},
        {"text model with a picture",
         {localModel("A", "alpha")},
         false,
         {imageAttachment("a.png")},
         false,
         false,
         {ChatNotice::attachmentModelRequired, std::nullopt, true}},
        {"image model asked for a tool plan",
         {imageModel("I")},
         false,
         {},
         true,
         false,
         {ChatNotice::imagePromptRequired, std::nullopt, false}},
        {"no web search",
         {localModel("A", "alpha")},
         false,
         {},
         false,
         true,
         {ChatNotice::webSearchUnavailable, std::nullopt, true}},
    };
    create();
    for (const Case& c : cases) {
        storeModels(c.models);
        // Set on every pass, because nullopt has to lift the failure that the first case leaves
        // behind.
        secure->setReadFailure(c.storeFails ? std::optional(SecureStoreFailure::other) : std::nullopt);
        // A new chat for each case keeps the notice of the case before from being taken for this
        // one's.
        state->newChat();
        state->currentChat()->attachments = c.attachments;
        const int before = backends->requests.size();
        auto outcome = send("draw a cat", c.planTool, c.webSearch);
        ASSERT_TRUE(finishes(outcome)) << c.what;
        EXPECT_EQ(backends->requests.size(), before) << c.what;
        EXPECT_EQ(state->currentChat()->error, c.notice) << c.what;
        EXPECT_EQ(state->draft()->text(), "draw a cat") << c.what;
        // Text and attachments both survive and no user turn is added, so a retry does not show
        // the question twice.
        EXPECT_TRUE(state->currentChat()->messages.isEmpty()) << c.what;
        EXPECT_EQ(state->currentChat()->attachments, c.attachments) << c.what;
        EXPECT_FALSE(state->activeClient()) << c.what;
    }
}

TEST_F(AssistantTest, KeptPicturesNeedAModelThatSeesThem)
{
    CustomModel vision = searchModel("V");
    vision.images = true;
    storeModels({vision});
    create();
    const ChatPointer chat = state->currentChat();
    chat->attachments = {imageAttachment("cat.png")};
    exchange("what is this", "A cat.");
    // The send clears the chat's attachments, but the picture lives on in the context turns. This
    // flag is what remembers it for later sends.
    EXPECT_TRUE(chat->contextHasFiles);
    EXPECT_TRUE(chat->attachments.isEmpty());
    EXPECT_TRUE(lastRequest()->messages.last()["content"].isArray());

    // Only the picture support changes. Id, endpoint and model name stay the same, so the route
    // and its context are kept; on a new route the context would be dropped and the next send
    // would have no picture to refuse.
    vision.images = false;
    storeModels({vision});
    const int before = backends->requests.size();
    // This message has no attachment of its own. It is refused because the earlier picture would
    // be sent along with the context.
    auto refused = send("and its colour?");
    ASSERT_TRUE(finishes(refused));
    EXPECT_EQ(backends->requests.size(), before);
    EXPECT_EQ(chat->error, ChatError({ChatNotice::attachmentModelRequired, std::nullopt, true}));

    // A web search sends no context, so it goes through.
    auto search = send("cat breeds", false, true);
    // One more than before both sends, which also confirms that the refused one made no request.
    ASSERT_EQ(backends->requests.size(), before + 1);
    EXPECT_EQ(lastRequest()->kind, ScriptedRequest::Kind::webSearch);
    lastRequest()->answerSearch(WebSearchResponse{"Many.", {}});
    ASSERT_TRUE(finishes(search));
    EXPECT_EQ(chat->messages.last()->text, "Many.");
    // No sources: the answer stays with a notice under it.
    EXPECT_EQ(chat->error, ChatError({ChatNotice::webSearchNoSources, std::nullopt, false}));
    // The search does not clear the flag, so a normal send to this model would still be refused.
    EXPECT_TRUE(chat->contextHasFiles);
}

TEST_F(AssistantTest, RepliesProposalsAndFailures)
{
    storeModels({localModel("A", "alpha")});
    create();
    const QString call = R"({"tool":"calculator","arguments":{"expression":"2+3"}})";
    struct Case {
        const char* what;
        QString reply;
        std::optional<ModelFailure> failure;
        std::optional<ChatError> notice;
        bool proposal;
    };
    // What decides is how the reply starts. With the tag first, it must be a valid proposal for an
    // offered tool or the send ends in toolInvalid; with other text first, the whole reply is
    // shown, tag included. The stopwatch is not offered because it has no required arguments. A
    // reply of two spaces counts as empty.
    const std::vector<Case> cases{
        {"a tagged proposal", "<velk-tool>" + call + "</velk-tool>", std::nullopt, std::nullopt, true},
        {"text before the tag is a plain reply", "Sure! <velk-tool>" + call + "</velk-tool>", std::nullopt,
         std::nullopt, false},
        {"text after the close tag", "<velk-tool>" + call + "</velk-tool> Done.", std::nullopt,
         ChatError{ChatNotice::toolInvalid, std::nullopt, false}, false},
        {"a tool that is not offered", R"(<velk-tool>{"tool":"stopwatch","arguments":{"x":"1"}}</velk-tool>)",
         std::nullopt, ChatError{ChatNotice::toolInvalid, std::nullopt, false}, false},
        {"nothing but reasoning", "  ", std::nullopt, ChatError{ChatNotice::modelEmpty, std::nullopt, true},
         false},
        {"a model failure", "", ModelFailure::rateLimit,
         ChatError{ChatNotice::modelFailure, ModelFailure::rateLimit, true}, false},
    };
    for (const Case& c : cases) {
        state->newChat();
        const ChatPointer chat = state->currentChat();
        auto outcome = send("work it out");
        ASSERT_TRUE(lastRequest()) << c.what;
        if (c.failure)
            lastRequest()->fail(*c.failure);
        else
            lastRequest()->answer(replyOf(c.reply));
        ASSERT_TRUE(finishes(outcome)) << c.what;
        EXPECT_EQ(chat->error, c.notice) << c.what;
        // Each request leaves one usage record, whether it was answered, rejected or failed.
        EXPECT_EQ(chat->usageRecords.size(), 1) << c.what;
        // A notice means that the exchange is undone: no turns, nothing added to the context, and
        // the text back in the draft.
        if (c.notice) {
            EXPECT_TRUE(chat->messages.isEmpty()) << c.what;
            EXPECT_EQ(state->draft()->text(), "work it out") << c.what;
            EXPECT_TRUE(chat->contextTurns.isEmpty()) << c.what;
            continue;
        }
        ASSERT_EQ(chat->messages.size(), 2) << c.what;
        EXPECT_EQ(chat->messages[1]->proposal.has_value(), c.proposal) << c.what;
        // A proposal shows no text of its own, while a plain reply is stored unchanged.
        EXPECT_EQ(chat->messages[1]->text, c.proposal ? QString() : c.reply) << c.what;
        EXPECT_EQ(chat->messages[1]->endpoint, QUrl("http://127.0.0.1:1/v1/chat/completions")) << c.what;
        // The proposal stays in the context as the model wrote it.
        EXPECT_EQ(chat->contextTurns.last()["content"].asString(), c.reply) << c.what;
        EXPECT_EQ(state->draft()->text(), "") << c.what;
    }
}

TEST_F(AssistantTest, ImagesAndCitedSources)
{
    storeModels({imageModel("I")});
    ASSERT_TRUE(completes(history->setAutomatic(true)));
    create();
    const ChatPointer chat = state->currentChat();
    // With an image model a plain message becomes an image request, without a separate switch in
    // the send.
    auto drawing = send("a red fox");
    ASSERT_EQ(lastRequest()->kind, ScriptedRequest::Kind::image);
    EXPECT_TRUE(state->pendingReply()->generatingImage());
    lastRequest()->answerImages({"http://127.0.0.1:1/files/fox.png"});
    ASSERT_TRUE(finishes(drawing));
    ASSERT_EQ(chat->messages.size(), 2);
    ASSERT_EQ(chat->messages[1]->reply->artifacts.size(), 1);
    EXPECT_EQ(chat->messages[1]->endpoint, QUrl("http://127.0.0.1:1/v1/images/generations"));
    // Image generation keeps no context.
    EXPECT_FALSE(chat->route);
    EXPECT_TRUE(chat->contextTurns.isEmpty());

    // Sources of a reply are recorded without waiting; the user's own save says so.
    storeModels({localModel("A", "alpha")});
    auto asking = send("sources please");
    AssistantReply reply = replyOf("See these.");
    reply.sources = {WebsiteSource::restore(QStringLiteral("https://a.example/x")).value()};
    lastRequest()->answer(reply);
    ASSERT_TRUE(finishes(asking));
    // Recording the sources is not part of the send task, so it may still be running when that
    // task has finished.
    ASSERT_TRUE(waitUntil([&] { return history->sources().size() == 1; }));
    // Recording in the background gives no message, unlike the explicit save that follows. That
    // save is therefore the first entry in the list.
    EXPECT_TRUE(feedback->shown.isEmpty());
    ASSERT_TRUE(completes(state->saveSources(reply.sources, false)));
    EXPECT_EQ(feedback->shown, QList<AssistantFeedback>{AssistantFeedback::sourcesSaved});
    // From here on writes fail, so the save of a second source has to report saveFailed instead of
    // sourcesSaved.
    preferences->setWritesFail(true);
    ASSERT_TRUE(completes(
        state->saveSources({WebsiteSource::restore(QStringLiteral("https://b.example/")).value()}, false)));
    EXPECT_EQ(feedback->shown.last(), AssistantFeedback::saveFailed);
    preferences->setWritesFail(false);

    // Every send first hides the message shown; a failed usage save is reported.
    EXPECT_GE(feedback->hides, 2);
    // This callback was handed to the backends by the workspace. Calling it by hand plays a failed
    // usage save without needing a real one.
    ASSERT_TRUE(backends->lastUsageSaveFailed);
    backends->lastUsageSaveFailed();
    EXPECT_EQ(feedback->shown.last(), AssistantFeedback::usageSaveFailed);
}

TEST_F(AssistantTest, OneRequestAtATimeAndClosingCancels)
{
    storeModels({localModel("A", "alpha")});
    create();
    auto first = send("first");
    ASSERT_EQ(backends->requests.size(), 1);
    // Another chat cannot send while the request runs.
    state->newChat();
    auto second = send("second");
    // The second send ends by itself while the first is still open, without a request and with its
    // text left in the draft.
    ASSERT_TRUE(finishes(second));
    EXPECT_EQ(backends->requests.size(), 1);
    EXPECT_EQ(state->draft()->text(), "second");

    lastRequest()->update("Partial", "");
    // Destroying the state during a streamed reply must cancel the request once, and the waiting
    // task must still come to an end instead of hanging.
    state.reset();
    EXPECT_EQ(backends->cancels, 1);
    ASSERT_TRUE(finishes(first));
}
