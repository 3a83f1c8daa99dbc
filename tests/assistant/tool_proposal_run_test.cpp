/*
 * Puts assistant tool proposals through the step where the user confirms them: JSON is parsed into
 * a proposal, a run carries it out against the fixture's dashboard controller, and the outcome is
 * checked on the run and in the controller's record. Labels and result formatting are checked
 * through static functions, with no run involved. The last two tests work on chat messages through
 * the workspace state and assign their callbacks before create(). Time comes from the fixture's
 * clock, which the tests advance by hand.
 */
#include "assistant_fixture.h"

#include "core/json/json_value.h"
#include "features/assistant/application/tool_proposal_run.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/domain/checklist/checklist_reminder.h"

using namespace velk;
using namespace velk::test;

namespace {

// The JSON must hold a complete proposal, because the return dereferences the optional. The checks
// are EXPECT, since ASSERT needs a function that returns void, and they print the JSON to show
// which proposal was refused.
ToolProposal proposalOf(const QString& json)
{
    const auto value = JsonValue::parse(json);
    EXPECT_TRUE(value) << json.toStdString();
    const auto proposal = value ? ToolProposal::parse(*value) : std::nullopt;
    EXPECT_TRUE(proposal) << json.toStdString();
    return *proposal;
}

class ToolProposalRunTest : public AssistantTest {
protected:
    // The run gets the fixture's own clock, so a test can work out the same due time from
    // clock->now(). The controller is passed as a raw pointer and stays owned by the fixture. The
    // 24-hour setting has to match the `true` that the reminder test passes to
    // checklistReminderTime.
    std::unique_ptr<ToolProposalRun> review(const QString& json)
    {
        ToolRunSettings settings;
        settings.clock = clock;
        settings.reminderSound = supportsReminderSound();
        settings.use24HourTime = true;
        return std::make_unique<ToolProposalRun>(proposalOf(json), controller.get(), settings);
    }
    const AppLocalizations texts = englishLocalizations();
};

} // namespace

TEST_F(ToolProposalRunTest, FieldLabelsAndValues)
{
    const ToolProposal hour =
        proposalOf(R"({"tool":"checklist","arguments":{"items":"stretch","delaySeconds":"3600"}})");
    const ToolProposal odd =
        proposalOf(R"({"tool":"checklist","arguments":{"items":"stretch","delaySeconds":"61"}})");
    // 3600 seconds divide evenly into 60 minutes, while 61 do not and stay in seconds.
    EXPECT_EQ(ToolProposalRun::fieldValue(texts, hour, {"delaySeconds", "3600"}), "60 Minutes");
    EXPECT_EQ(ToolProposalRun::fieldValue(texts, odd, {"delaySeconds", "61"}), "61 Seconds");
    EXPECT_EQ(ToolProposalRun::fieldValue(texts, hour, {"items", "stretch"}), "stretch");
    EXPECT_EQ(ToolProposalRun::fieldName(texts, "delaySeconds"), "Scheduled task");
    EXPECT_EQ(ToolProposalRun::fieldName(texts, "distance"), "Distance (km)");
    // A field without a label of its own comes back under its raw argument name.
    EXPECT_EQ(ToolProposalRun::fieldName(texts, "operation"), "operation");
}

TEST_F(ToolProposalRunTest, FormatsResultsByTool)
{
    // The \n reaches the JSON parser as an escape and becomes one character. "a b\nc" is therefore
    // 5 characters counting the space and the line break, 3 words and 2 lines, in the order of "5
    // / 3 / 2". Only the count result is split into labelled lines here; the sorted text passes
    // through unchanged.
    const ToolProposal count =
        proposalOf(R"({"tool":"text","arguments":{"text":"a b\nc","operation":"count"}})");
    EXPECT_EQ(ToolProposalRun::formatResult(texts, count, "5 / 3 / 2"), "Characters  5\nWords  3\nLines  2");
    const ToolProposal sort = proposalOf(R"({"tool":"text","arguments":{"text":"b\na","operation":"sort"}})");
    EXPECT_EQ(ToolProposalRun::formatResult(texts, sort, "a\nb"), "a\nb");
}

TEST_F(ToolProposalRunTest, ChecklistWithADelaySavesAOneShotReminder)
{
    auto run = review(R"({"tool":"checklist","arguments":{"items":"stretch","delaySeconds":"3600"}})");
    ASSERT_TRUE(completes(run->run()));
    // Read after the run has finished, so the comparisons rely on the clock standing still
    // meanwhile. The LL matters: 3600 times 1'000'000 is 3.6 billion, more than a 32-bit int
    // holds.
    const Instant due = clock->now().addMicroseconds(3600LL * 1'000'000);
    ASSERT_TRUE(run->result());
    EXPECT_EQ(*run->result(),
              "Reminder saved\n" + checklistReminderTime(texts.localeTag(), true, due, clock->localZone()));
    EXPECT_FALSE(run->error());
    // Success closes the run, whereas a failed one can be started again, as
    // FailedSaveOffersRunAgain shows.
    EXPECT_FALSE(run->canRun());
    ASSERT_EQ(controller->record().library().checklist.size(), 1);
    const ChecklistItem item = controller->record().library().checklist.first();
    EXPECT_EQ(item.text, "stretch");
    ASSERT_TRUE(item.reminder);
    EXPECT_TRUE(item.reminder->dueAt.isAtSameMomentAs(due));
    // The time of day is kept as minutes: 10 * 60 = 600 stands for 10:00, one hour after the
    // fixture's starting time.
    EXPECT_EQ(item.reminder->minute, 10 * 60);
    // Without weekdays the reminder does not repeat.
    EXPECT_TRUE(item.reminder->weekdays.empty());
    EXPECT_EQ(item.reminder->snooze, 9);
    EXPECT_TRUE(item.reminder->enabled);
    EXPECT_FALSE(item.reminder->sound);
    EXPECT_EQ(controller->record().usage().value(DashboardTool::checklist), 1);
}

TEST_F(ToolProposalRunTest, ChecklistItemsAreAddedAndOneUseRecorded)
{
    // Splitting at line breaks gives "milk", an empty line and " eggs ". The empty line is dropped
    // and the spaces are trimmed, leaving two items but a single recorded use.
    auto run = review(R"({"tool":"checklist","arguments":{"items":"milk\n\n eggs "}})");
    ASSERT_TRUE(completes(run->run()));
    EXPECT_EQ(run->result(), "Added to the checklist");
    // Hides the fixture's localizations of the same name for the rest of this test.
    QStringList texts;
    for (const ChecklistItem& item : controller->record().library().checklist)
        texts.append(item.text);
    EXPECT_EQ(texts, (QStringList{"milk", "eggs"}));
    EXPECT_EQ(controller->record().usage().value(DashboardTool::checklist), 1);
}

TEST_F(ToolProposalRunTest, FailedSaveOffersRunAgain)
{
    auto run = review(R"({"tool":"notes","arguments":{"text":"remember"}})");
    // The failing store does not keep the task from completing; the failure is reported through
    // error(), and result() stays empty.
    preferences->setWritesFail(true);
    ASSERT_TRUE(completes(run->run()));
    EXPECT_EQ(run->error(), "Could not save. Please try again.");
    EXPECT_FALSE(run->result());
    EXPECT_TRUE(run->canRun());

    preferences->setWritesFail(false);
    // The same run object is used again, so a success also has to clear the error left by the
    // first attempt.
    ASSERT_TRUE(completes(run->run()));
    EXPECT_EQ(run->result(), "Saved to Quick note");
    EXPECT_FALSE(run->error());
    EXPECT_EQ(controller->record().note(), "remember");
}

TEST_F(ToolProposalRunTest, RemovedToolIsInvalidAndOtherToolsShowTheirResult)
{
    // Built while the tool is still enabled, so the refusal has to come from a check made when the
    // run starts.
    auto removed = review(R"({"tool":"text","arguments":{"text":"b\na","operation":"sort"}})");
    // Unused for 40 days, then removed in the review.
    clock->advance(40LL * 24 * 3600 * 1000000);
    ASSERT_TRUE(completes(controller->record().reviewTool(DashboardTool::text, true)));
    ASSERT_FALSE(controller->record().isToolEnabled(DashboardTool::text));
    ASSERT_TRUE(completes(removed->run()));
    EXPECT_EQ(removed->error(),
              "The model did not return a supported tool and valid inputs. Add details and try again.");
    EXPECT_TRUE(removed->canRun());

    auto sum = review(R"({"tool":"calculator","arguments":{"expression":"2+3"}})");
    ASSERT_TRUE(completes(sum->run()));
    ASSERT_TRUE(sum->result());
    // The expected text is computed from the proposal itself, which shows that the run hands on
    // the calculator's output without labels.
    EXPECT_EQ(*sum->result(), *sum->proposal().execute());
    EXPECT_EQ(controller->record().usage().value(DashboardTool::calculator), 1);
}

TEST_F(ToolProposalRunTest, ARunWhoseReviewClosedChangesNothing)
{
    auto run = review(R"({"tool":"notes","arguments":{"text":"later"}})");
    // Holding the writes keeps the save pending, so the run can be destroyed in the middle of it.
    preferences->setWritesHeld(true);
    auto running = startTask(run->run());
    EXPECT_TRUE(run->running());
    // The review closes while the save waits at the store. The save reaches the store on this
    // turn or a later one, depending on what the record still had queued, so it is waited for.
    ASSERT_TRUE(waitUntil([&] { return preferences->heldWrites() >= 1; }));
    // Destroys the run while its task is still suspended. Whatever the task does after resuming
    // must not depend on the run object; `running` is a separate handle and remains usable for the
    // checks below.
    run.reset();
    // Holding is switched off before the release, so a write that arrives later is not caught
    // again.
    preferences->setWritesHeld(false);
    preferences->releaseWrites();
    EXPECT_TRUE(waitUntil([&] { return running->done; }));
    EXPECT_FALSE(running->error);
}

TEST_F(ToolProposalRunTest, AReviewedProposalLeavesTheChatForGood)
{
    QList<ToolProposal> reviewed;
    // The callback only notes the proposal and runs nothing, so the message disappears because it
    // was reviewed, whatever the tool did.
    reviewProposal = [&reviewed](ToolProposal proposal) -> QCoro::Task<> {
        reviewed.append(proposal);
        co_return;
    };
    create();
    const ToolProposal proposal = proposalOf(R"({"tool":"notes","arguments":{"text":"x"}})");
    const auto user = std::make_shared<const Message>(Message::user("note x", clock->now()));
    const auto entry = std::make_shared<const Message>(
        Message::assistant(AssistantReply(), std::nullopt, proposal, clock->now()));
    state->currentChat()->messages = {user, entry};
    ASSERT_TRUE(completes(state->reviewTool(entry, proposal)));
    ASSERT_EQ(reviewed.size(), 1);
    EXPECT_EQ(reviewed[0].tool(), DashboardTool::notes);
    EXPECT_EQ(state->currentChat()->messages, QList<MessagePointer>{user});
}

TEST_F(ToolProposalRunTest, RecommendationCardButtons)
{
    QList<DashboardTool> opened;
    openTool = [&opened](DashboardTool tool) { opened.append(tool); };
    create();
    const ChatPointer chat = state->currentChat();
    const auto user = std::make_shared<const Message>(Message::user("open the stopwatch", clock->now()));
    const auto card =
        std::make_shared<const Message>(Message::recommend(DashboardTool::stopwatch, clock->now()));
    chat->messages = {user, card};

    // Open twice quickly: one opening.
    state->openRecommendation(chat, card, DashboardTool::stopwatch);
    // The first call has already taken the card out of the chat, and a card that is no longer
    // there opens nothing.
    state->openRecommendation(chat, card, DashboardTool::stopwatch);
    EXPECT_EQ(opened, QList<DashboardTool>{DashboardTool::stopwatch});
    EXPECT_EQ(chat->messages, QList<MessagePointer>{user});

    // A tool removed meanwhile: the unavailable notice, the card gone all the same.
    chat->messages.append(card);
    clock->advance(40LL * 24 * 3600 * 1000000);
    ASSERT_TRUE(completes(controller->record().reviewTool(DashboardTool::stopwatch, true)));
    ASSERT_FALSE(controller->record().isToolEnabled(DashboardTool::stopwatch));
    state->openRecommendation(chat, card, DashboardTool::stopwatch);
    // The count is still 1 from the first part, so the removed tool was not opened and only the
    // notice was shown.
    EXPECT_EQ(opened.size(), 1);
    ASSERT_FALSE(feedback->shown.isEmpty());
    EXPECT_EQ(feedback->shown.last(), AssistantFeedback::toolUnavailable);
    EXPECT_EQ(chat->messages, QList<MessagePointer>{user});

    // Cancel takes only the card.
    chat->messages.append(card);
    state->dismissRecommendation(chat, card);
    EXPECT_EQ(chat->messages, QList<MessagePointer>{user});
}
