/*
 * Checks what each assistant chat keeps for itself (model choice, draft, attachments, error,
 * title) and what happens to it when the user switches chats, text is handed over from elsewhere
 * or a reply is pending. The plain tests apply the model and title rules to chats built by hand,
 * while the fixture tests drive the whole workspace state. The composer is shared: leaving a chat
 * stores its text there and entering one loads that chat's draft, except for a chat whose request
 * is still under way. Waiting tasks are started first and finished later, so that a test can act
 * in between.
 */
#include "assistant_fixture.h"
#include "features/assistant/application/assistant_composer_inputs.h"

#include <QSignalSpy>

using namespace velk;
using namespace velk::test;

namespace {

// A and B are usable but take no pictures, and C is not usable, so a list of them can show both
// selection and filtering.
const CustomModel modelA = localModel("A", "alpha");
const CustomModel modelB = localModel("B", "beta");
const CustomModel modelC = invalidModel("C");

} // namespace

// A choice that no longer works does not fall back to the default. With A, B, C stored and B as
// default, a chat that chose C or a removed model gets A, the first usable one; B is used only
// when the chat made no choice.
TEST(AssistantModelChoice, ChatChoiceThenDefaultThenFirstUsable)
{
    // B is the default and not the first usable model; C is not usable.
    const ModelSettings settings({modelA, modelB, modelC}, QStringLiteral("B"));
    struct Case {
        const char* what;
        std::optional<QString> chosen;
        QString expected;
    };
    const std::vector<Case> cases{
        {"the chat chose a model that became invalid", QStringLiteral("C"), "A"},
        {"the chat chose a model that was removed", QStringLiteral("gone"), "A"},
        {"no choice: the default", std::nullopt, "B"},
        {"the chat chose the first model", QStringLiteral("A"), "A"},
    };
    for (const Case& c : cases) {
        Chat chat;
        chat.modelId = c.chosen;
        const auto model = AssistantModelChoice::selectedModel(chat, settings);
        ASSERT_TRUE(model) << c.what;
        EXPECT_EQ(model->id, c.expected) << c.what;
    }

    // The default names a model that is not usable: the first usable one.
    EXPECT_EQ(AssistantModelChoice::selectedModel(
                  Chat(), ModelSettings({modelC, modelA, modelB}, QStringLiteral("C")))
                  ->id,
              "A");
    // With no usable model, or no settings at all, there is nothing to select, and callers have to
    // handle the empty result.
    EXPECT_FALSE(AssistantModelChoice::selectedModel(Chat(), ModelSettings({modelC})));
    EXPECT_FALSE(AssistantModelChoice::selectedModel(Chat(), std::nullopt));
}

// Every pending attachment has to suit the model: in the fourth row the text file would be
// accepted, but the picture beside it rules the draft out. The image model refuses even a text
// file, yet accepts a draft with nothing attached.
TEST(AssistantModelChoice, WhichModelsTakeThePendingAttachments)
{
    CustomModel seeing = localModel("V", "vision");
    seeing.images = true;
    struct Case {
        const char* what;
        CustomModel model;
        QList<AssistantAttachment> attachments;
        bool supported;
    };
    const std::vector<Case> cases{
        {"image model, nothing pending", imageModel("I"), {}, true},
        {"image model, a text file", imageModel("I"), {textAttachment("notes.txt", "x")}, false},
        {"text model, a text file", modelA, {textAttachment("notes.txt", "x")}, true},
        {"text model, a picture", modelA, {textAttachment("a.txt", "x"), imageAttachment("a.png")}, false},
        {"vision model, a picture", seeing, {imageAttachment("a.png")}, true},
    };
    for (const Case& c : cases) {
        Chat chat;
        chat.attachments = c.attachments;
        EXPECT_EQ(AssistantModelChoice::supportsDraft(chat, c.model), c.supported) << c.what;
    }
}

TEST_F(AssistantTest, ModelSheetOffersUsableModelsAndKeepsTheChoice)
{
    storeModels({modelA, modelB, modelC}, QStringLiteral("B"));
    create();
    state->currentChat()->attachments = {imageAttachment("a.png")};
    // Started rather than awaited to the end, because the task cannot finish until the chooser
    // below makes its pick.
    auto choosing = startTask(state->models().chooseModel());
    ASSERT_TRUE(waitUntil([&] { return chooser->opened == 1; }));
    // C is left out, and the other two keep their stored order. B is marked because the chat has
    // no choice of its own and falls back to the default.
    ASSERT_EQ(chooser->offered.size(), 2);
    EXPECT_EQ(chooser->offered[0].model.id, "A");
    EXPECT_FALSE(chooser->offered[0].selected);
    EXPECT_TRUE(chooser->offered[1].selected);
    // Neither takes the picture waiting in the chat.
    EXPECT_FALSE(chooser->offered[0].enabled);
    EXPECT_FALSE(chooser->offered[1].enabled);

    // Set while the sheet is open, to show that a successful pick clears the chat's error.
    state->currentChat()->error = ChatError::of(ChatNotice::modelEmpty);
    // A was offered as disabled, yet its id is accepted and stored: the pick itself is not checked
    // against the attachments.
    chooser->pick(QStringLiteral("A"));
    ASSERT_TRUE(waitUntil([&] { return choosing->done; }));
    EXPECT_EQ(state->currentChat()->modelId, "A");
    EXPECT_FALSE(state->currentChat()->error);
}

TEST_F(AssistantTest, ModelSheetNoticesAndALateChoice)
{
    // No usable model.
    storeModels({modelC});
    create();
    ASSERT_TRUE(completes(state->models().chooseModel()));
    EXPECT_EQ(state->currentChat()->error, ChatError({ChatNotice::modelRequired, std::nullopt, true}));
    // The notice takes the place of the sheet, which is not opened at all.
    EXPECT_EQ(chooser->opened, 0);

    // The keyring fails.
    secure->setReadFailure(SecureStoreFailure::unavailable);
    ASSERT_TRUE(completes(state->models().chooseModel()));
    EXPECT_EQ(state->currentChat()->error, ChatError({ChatNotice::modelLoadFailed, std::nullopt, true}));
    // A failed read also leaves no settings behind, so models from an earlier load are not used in
    // their place.
    EXPECT_FALSE(state->models().modelSettings());

    // The user switched chats before picking: the choice is dropped.
    secure->setReadFailure(std::nullopt);
    storeModels({modelA, modelB});
    const ChatPointer first = state->currentChat();
    auto choosing = startTask(state->models().chooseModel());
    ASSERT_TRUE(waitUntil([&] { return chooser->opened == 1; }));
    // Without this text the chat would count as empty, and newChat() would keep it instead of
    // switching.
    state->draft()->setText("something");
    state->newChat();
    chooser->pick(QStringLiteral("B"));
    ASSERT_TRUE(waitUntil([&] { return choosing->done; }));
    // The late pick reaches neither the chat it was meant for nor the one now shown.
    EXPECT_FALSE(first->modelId);
    EXPECT_FALSE(state->currentChat()->modelId);
}

// The sources are tried in order: the first message, with its attachment's name if it has no text,
// then the draft, then a pending attachment. The draft is trimmed before its first line is taken;
// otherwise "  \n Draft one\ntwo" would give a blank title. In the third row "a.txt" wins over the
// pending "b.txt" because it was already sent.
TEST(AssistantChat, Titles)
{
    struct Case {
        const char* what;
        QList<Message> messages;
        QString draft;
        QList<AssistantAttachment> pending;
        QString title;
    };
    const Instant time;
    const std::vector<Case> cases{
        {"the first message's first line",
         {Message::user("Plan\nthe trip", time), Message::user("b", time)},
         "d",
         {},
         "Plan"},
        {"the trimmed draft", {}, "  \n Draft one\ntwo", {}, "Draft one"},
        {"a message of attachments only",
         {Message::user("", time, {textAttachment("a.txt", "x")})},
         "",
         {textAttachment("b.txt", "y")},
         "a.txt"},
        {"only a pending attachment", {}, "", {textAttachment("notes.txt", "x")}, "notes.txt"},
        {"nothing", {}, "   ", {}, ""},
    };
    for (const Case& c : cases) {
        Chat chat;
        for (const Message& message : c.messages)
            chat.messages.append(std::make_shared<const Message>(message));
        chat.draft = c.draft;
        chat.attachments = c.pending;
        EXPECT_EQ(chat.title(), c.title) << c.what;
    }
}

TEST_F(AssistantTest, SwitchingRemembersChatsWithATitleOnly)
{
    create();
    const ChatPointer typed = state->currentChat();
    state->draft()->setText("Typed only\nmore");
    // Leaving writes the composer's text into the old chat before the composer is emptied for the
    // new one.
    state->newChat();
    // Left with a draft: remembered, its draft kept.
    EXPECT_EQ(state->chats(), QList<ChatPointer>{typed});
    EXPECT_EQ(typed->draft, "Typed only\nmore");
    EXPECT_EQ(typed->title(), "Typed only");
    EXPECT_EQ(state->draft()->text(), "");

    const ChatPointer empty = state->currentChat();
    state->switchChat(typed);
    // The empty chat left behind is not remembered; the typed one shows its draft again.
    EXPECT_EQ(state->chats(), QList<ChatPointer>{typed});
    EXPECT_EQ(state->draft()->text(), "Typed only\nmore");
    // The cursor goes to the end with nothing selected: 10 characters, one line break and 4 more
    // make 15.
    EXPECT_EQ(state->draft()->selectionStart(), 15);
    EXPECT_EQ(state->draft()->selectionEnd(), 15);
    Q_UNUSED(empty);

    // Emptying the draft and leaving drops it again.
    state->draft()->setText("");
    state->newChat();
    EXPECT_TRUE(state->chats().isEmpty());
}

TEST_F(AssistantTest, NewChatOnAFreshEmptyChatOnlyFocuses)
{
    create();
    const ChatPointer fresh = state->currentChat();
    QSignalSpy focus(state.get(), &AssistantWorkspaceState::composerFocusRequested);
    // Spaces alone do not count as a draft, so the chat is still regarded as empty.
    state->draft()->setText("   ");
    state->newChat();
    EXPECT_EQ(state->currentChat(), fresh);
    EXPECT_EQ(focus.count(), 1);

    // With a pending attachment it is a chat worth keeping: a new one opens.
    fresh->attachments = {textAttachment("notes.txt", "x")};
    state->newChat();
    EXPECT_NE(state->currentChat(), fresh);
    EXPECT_EQ(state->chats(), QList<ChatPointer>{fresh});
    EXPECT_EQ(focus.count(), 2);
}

TEST_F(AssistantTest, DraftHandOverAlwaysOpensANewChat)
{
    create();
    const ChatPointer before = state->currentChat();
    // An empty value means there is nothing to hand over and must leave the current chat alone.
    draftImport->setValue(std::nullopt);
    EXPECT_EQ(state->currentChat(), before);
    // Unlike newChat(), a hand-over does not reuse an empty chat. The one left behind has no title
    // and is not remembered.
    draftImport->setValue(QStringLiteral("12 × 7 = 84"));
    EXPECT_NE(state->currentChat(), before);
    EXPECT_EQ(state->currentChat()->draft, QStringLiteral("12 × 7 = 84"));
    EXPECT_EQ(state->draft()->text(), QStringLiteral("12 × 7 = 84"));
    EXPECT_EQ(state->draft()->selectionStart(), state->draft()->text().size());
    EXPECT_TRUE(state->chats().isEmpty());
}

// A text handed over from a tool is held to the draft's room like a paste: the rest is cut off
// and the new chat says so, while a text that fits says nothing.
TEST_F(AssistantTest, DraftHandOverPastTheRoomIsCutAndTold)
{
    create();
    const qsizetype room = AssistantComposerInputs::kDraftRoom;
    // Looks up the current chat on each call, because every draft hand-over replaces it.
    const auto notice = [this]() -> std::optional<ChatNotice> {
        const auto& error = state->currentChat()->error;
        return error ? std::optional(error->notice) : std::nullopt;
    };

    // The boundary case: text of exactly the room's length fits whole and raises no notice.
    draftImport->setValue(QString(room, u'w'));
    EXPECT_EQ(state->draft()->text().size(), room);
    EXPECT_EQ(notice(), std::nullopt);

    // A megabyte without a space; the flag after the room stays out whole.
    const QString flag = QString::fromUtf8("🇯🇵");
    draftImport->setValue(QString(room - 1, u'w') + flag + QString(1 << 20, u'x'));
    EXPECT_EQ(state->draft()->text(), QString(room - 1, u'w') + flag);
    EXPECT_EQ(state->draft()->selectionStart(), room - 1 + flag.size());
    EXPECT_EQ(notice(), ChatNotice::draftCut);

    // A website added to a full draft is cut off the same way.
    state->currentChat()->error.reset();
    websiteInsert->setValue(QStringLiteral("https://a.example/"));
    EXPECT_EQ(state->draft()->text(), QString(room - 1, u'w') + flag);
    EXPECT_EQ(notice(), ChatNotice::draftCut);
}

// An address goes on its own line after trailing white space is removed, so "Compare  \n" does not
// end up with a blank line in between. It is not added twice if it already stands as a separate
// word; as part of a longer word it does not count as present.
TEST_F(AssistantTest, WebsiteHandOverIntoTheDraft)
{
    create();
    struct Case {
        const char* what;
        QString draft;
        QString address;
        QString result;
    };
    const std::vector<Case> cases{
        {"empty composer", "", "https://a.example/", "https://a.example/"},
        {"blank composer", " \n ", "https://a.example/", "https://a.example/"},
        {"appended on a line of its own", "Compare  \n", "https://a.example/", "Compare\nhttps://a.example/"},
        {"already a word", "see https://a.example/ now", "https://a.example/", "see https://a.example/ now"},
        {"inside a longer word", "xhttps://a.example/", "https://a.example/",
         "xhttps://a.example/\nhttps://a.example/"},
    };
    for (const Case& c : cases) {
        state->draft()->setText(c.draft);
        // Each row hands over the same address, so the value is emptied first to make the next
        // assignment a real change.
        websiteInsert->setValue(std::nullopt);
        websiteInsert->setValue(c.address);
        EXPECT_EQ(state->draft()->text(), c.result) << c.what;
        // The cursor moves to the end even when the address was already there and the text did not
        // change.
        EXPECT_EQ(state->draft()->selectionStart(), c.result.size()) << c.what;
    }
}

TEST_F(AssistantTest, HandOversWhileAChatAwaitsItsReply)
{
    storeModels({modelA});
    create();
    const ChatPointer waiting = state->currentChat();
    auto outcome = send("What is new?");
    ASSERT_TRUE(lastRequest());
    EXPECT_EQ(state->sendingChat(), waiting);
    // The sent text stays in the chat's draft while the request runs, and the checks below make
    // sure that nothing overwrites it.
    EXPECT_EQ(waiting->draft, "What is new?");

    // A website opens a new chat with the address as its draft; the request goes on.
    websiteInsert->setValue(QStringLiteral("https://a.example/"));
    const ChatPointer second = state->currentChat();
    EXPECT_NE(second, waiting);
    EXPECT_EQ(state->draft()->text(), "https://a.example/");
    EXPECT_EQ(state->sendingChat(), waiting);
    EXPECT_EQ(waiting->draft, "What is new?");

    // Going back to the waiting chat shows an empty composer and keeps its draft.
    state->draft()->setText("typed meanwhile");
    state->switchChat(waiting);
    EXPECT_EQ(state->draft()->text(), "");
    EXPECT_EQ(waiting->draft, "What is new?");
    EXPECT_EQ(second->draft, "typed meanwhile");
    // Text typed while the waiting chat is shown is not saved on leaving. Storing it would replace
    // the question that is still being sent.
    state->draft()->setText("ignored");
    state->switchChat(second);
    EXPECT_EQ(waiting->draft, "What is new?");

    // The reply lands in the chat that sent it.
    lastRequest()->answer(replyOf("Plenty."));
    ASSERT_TRUE(finishes(outcome));
    ASSERT_EQ(waiting->messages.size(), 2);
    EXPECT_EQ(waiting->messages[1]->text, "Plenty.");
    EXPECT_TRUE(second->messages.isEmpty());
    EXPECT_EQ(state->draft()->text(), "typed meanwhile");
    // Once the reply is in, no client is left active.
    EXPECT_FALSE(state->activeClient());
}

TEST_F(AssistantTest, FollowsTheDestination)
{
    storeModels({modelA});
    // Set before create(), so the state starts out inactive and loads no models until the
    // destination is shown.
    active->setValue(false);
    create();
    EXPECT_FALSE(state->models().modelSettings());
    active->setValue(true);
    // Loading is asynchronous, so the settings turn up some time after activation.
    ASSERT_TRUE(waitUntil([&] { return state->models().modelSettings().has_value(); }));
    EXPECT_EQ(state->models().modelSettings()->models().size(), 1);

    state->currentChat()->messages.append(std::make_shared<const Message>(Message::user("a", Instant())));
    state->toggleTimestamp(state->currentChat()->messages[0]);
    EXPECT_EQ(state->expandedTimestamps().size(), 1u);
    active->setValue(false);
    // Expanded timestamps last only while the destination is shown; leaving clears them at once,
    // with no wait needed.
    EXPECT_TRUE(state->expandedTimestamps().empty());
}

// No models are stored here: a message that is only added needs none, and no backend is created
// for it. The text is trimmed, and the chat joins the remembered ones at once, without being left
// first.
TEST_F(AssistantTest, AddMessageAppendsWithoutSending)
{
    create();
    state->draft()->setText("  a note to self  ");
    state->addMessage();
    ASSERT_EQ(state->currentChat()->messages.size(), 1);
    EXPECT_EQ(state->currentChat()->messages[0]->text, "a note to self");
    EXPECT_EQ(state->chats(), QList<ChatPointer>{state->currentChat()});
    EXPECT_EQ(state->draft()->text(), "");
    EXPECT_EQ(backends->made, 0);
}
