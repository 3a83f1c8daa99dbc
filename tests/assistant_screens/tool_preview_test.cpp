/*
 * These tests open the page that shows a proposed tool call, press its run button and check what
 * the page and the stored record then hold. A JSON proposal is parsed and handed to a new page
 * along with the workspace's controller and fixed settings; run() clicks and waits for the run to
 * end. Checklist and note runs end in a saved line, other tools in a result bar, and failures in
 * an error line with the button still usable. Later pages in one test share the same controller,
 * so what was saved carries over.
 */
#include "features/toolbox/application/dashboard_record.h"
#include "workspace_rig.h"

#include "core/json/json_value.h"
#include "core/widgets/app_heading.h"
#include "features/assistant/presentation/assistant_tool_preview.h"
#include "features/toolbox/domain/checklist/checklist_reminder.h"
#include "features/toolbox/presentation/shared/tool_result.h"

#include <QLabel>
#include <QPushButton>

using namespace velk;
using namespace velk::test;

namespace {

// The text must parse both as JSON and as a proposal. Failing either step gives the same nullopt,
// and the expectation then prints the text.
ToolProposal previewProposal(const QString& json)
{
    const auto value = JsonValue::parse(json);
    const auto proposal = value ? ToolProposal::parse(*value) : std::nullopt;
    EXPECT_TRUE(proposal) << json.toStdString();
    return *proposal;
}

// Keeps the order of the labels, so the comparisons below check the order on the page as well as
// the wording.
QStringList texts(const QList<QLabel*>& labels)
{
    QStringList list;
    for (const QLabel* label : labels)
        list.append(label->text());
    return list;
}

// The page member is the one opened last, and run() acts on it. Each open() pops the former page
// first, so a reference from an earlier call should not be used after the next.
class ToolPreviewTest : public WorkspaceRig {
protected:
    // The review page pushed over an empty root, as the workspace pushes it.
    AssistantToolPreview& open(const QString& json)
    {
        // The workspace is built once per test; a second open() reuses it along with its saved
        // records.
        if (!window)
            create();
        navigator->popToRoot();
        ToolRunSettings settings = AssistantToolPreview::currentSettings();
        // The fixture's clock and a fixed 24-hour format replace the current settings, so reminder
        // times can be predicted.
        settings.clock = clock;
        settings.use24HourTime = true;
        page = new AssistantToolPreview(previewProposal(json), controller.get(), settings);
        navigator->push(QStringLiteral("/assistant/tool"), page);
        drainEvents();
        return *page;
    }
    void run()
    {
        QTest::mouseClick(page->runButton(), Qt::LeftButton);
        // The click only starts the run. It is polled until it stops, and the drain afterwards
        // lets the page show the outcome.
        waitUntil([this] { return !page->run()->running(); });
        drainEvents();
    }
    AssistantToolPreview* page = nullptr;
};

} // namespace

TEST_F(ToolPreviewTest, ShowsTheToolAndItsInputsAsGiven)
{
    // The delay is shown in minutes only when it divides evenly: 3600 seconds becomes 60 Minutes,
    // while 61 stays 61 Seconds.
    const struct {
        const char* what;
        const char* json;
        QString heading;
        QStringList labels;
        QStringList values;
        QStringList supporting;
    } cases[] = {
        {"a reminder an hour away",
         R"({"tool":"checklist","arguments":{"items":"stretch","delaySeconds":"3600"}})",
         "Checklist",
         {"Checklist", "Scheduled task"},
         {"stretch", "60 Minutes"},
         {"Add the previewed items to your checklist?",
          "Velk shows reminders in the foreground. Missed reminders appear when you return."}},
        {"a delay that is not whole minutes",
         R"({"tool":"checklist","arguments":{"items":"a","delaySeconds":"61"}})",
         "Checklist",
         {"Checklist", "Scheduled task"},
         {"a", "61 Seconds"},
         {"Add the previewed items to your checklist?",
          "Velk shows reminders in the foreground. Missed reminders appear when you return."}},
        {"a note, its markup kept as text",
         R"({"tool":"notes","arguments":{"text":"<b>bold</b> & more"}})",
         "Quick note",
         {"Input text"},
         {"<b>bold</b> & more"},
         {"Replace the current Quick note with the previewed text?"}},
        {"a tool whose result is not saved",
         R"({"tool":"text","arguments":{"text":"b\na","operation":"sort"}})",
         "Text tools",
         {"Input text", "operation"},
         {"b\na", "sort"},
         {}},
    };
    for (const auto& c : cases) {
        AssistantToolPreview& preview = open(QString::fromUtf8(c.json));
        EXPECT_EQ(preview.title(), "Review tool and inputs") << c.what;
        EXPECT_EQ(preview.toolHeading()->text(), c.heading) << c.what;
        EXPECT_EQ(texts(preview.fieldLabels()), c.labels) << c.what;
        EXPECT_EQ(texts(preview.fieldValues()), c.values) << c.what;
        // The text alone would compare equal even if the label rendered the bold tags, so the
        // format is checked too.
        for (const QLabel* value : preview.fieldValues())
            EXPECT_EQ(value->textFormat(), Qt::PlainText) << c.what;
        EXPECT_EQ(texts(preview.supportingLines()), c.supporting) << c.what;
        EXPECT_TRUE(preview.runButton()->isVisible() && preview.runButton()->isEnabled()) << c.what;
        EXPECT_EQ(preview.runButton()->text(), "Run locally") << c.what;
    }
}

TEST_F(ToolPreviewTest, AFailedSaveOffersRunAgain)
{
    open(R"({"tool":"notes","arguments":{"text":"remember"}})");
    // Switched on once the page is open, so the failure meets the save and not the setup.
    preferences->setWritesFail(true);
    run();
    EXPECT_TRUE(page->errorLine()->isVisible());
    EXPECT_EQ(page->errorLine()->text(), "Could not save. Please try again.");
    EXPECT_TRUE(page->runButton()->isVisible());
    EXPECT_TRUE(page->runButton()->isEnabled());
    // The saved line does not exist until a save succeeds, hence the null check; the error line
    // exists and is shown or hidden.
    EXPECT_EQ(page->savedLine(), nullptr);

    preferences->setWritesFail(false);
    // The same page is run again without being reopened, so its proposal must outlast the failed
    // attempt.
    run();
    ASSERT_NE(page->savedLine(), nullptr);
    EXPECT_EQ(page->savedLine()->text(), "Saved to Quick note");
    EXPECT_FALSE(page->errorLine()->isVisible());
    EXPECT_FALSE(page->runButton()->isVisible());
    EXPECT_EQ(controller->record().note(), "remember");
}

TEST_F(ToolPreviewTest, ChecklistRunsEndInTheirSavedLine)
{
    open(R"({"tool":"checklist","arguments":{"items":"milk\n\n eggs "}})");
    run();
    ASSERT_NE(page->savedLine(), nullptr);
    EXPECT_EQ(page->savedLine()->text(), "Added to the checklist");
    // The input splits into three lines, and the blank one in the middle makes no item, which
    // leaves two.
    EXPECT_EQ(controller->record().library().checklist.size(), 2);
    // Usage counts runs and not items: one run added two entries.
    EXPECT_EQ(controller->record().usage().value(DashboardTool::checklist), 1);

    open(R"({"tool":"checklist","arguments":{"items":"stretch","delaySeconds":"120"}})");
    run();
    ASSERT_NE(page->savedLine(), nullptr);
    // The delay is 120 seconds, or 120,000,000 microseconds. Working out the due time after the
    // run relies on the clock having stood still meanwhile.
    const Instant due = clock->now().addMicroseconds(120LL * 1'000'000);
    EXPECT_EQ(page->savedLine()->text(),
              "Reminder saved\n" +
                  checklistReminderTime(QStringLiteral("en"), true, due, clock->localZone()));
    // Two items came from the first page and one from this one; the new item is at the end.
    ASSERT_EQ(controller->record().library().checklist.size(), 3);
    const ChecklistItem reminded = controller->record().library().checklist.last();
    EXPECT_EQ(reminded.text, "stretch");
    ASSERT_TRUE(reminded.reminder);
    EXPECT_FALSE(reminded.reminder->sound);
}

TEST_F(ToolPreviewTest, OtherToolsShowTheirResultInTheResultBar)
{
    open(R"({"tool":"text","arguments":{"text":"b\na","operation":"sort"}})");
    run();
    ASSERT_NE(page->resultBar(), nullptr);
    // The expected text comes from executing the same proposal, so this checks that the bar shows
    // the result, not that the sort is right.
    EXPECT_EQ(page->resultBar()->text(), *page->run()->proposal().execute());
    EXPECT_FALSE(page->runButton()->isVisible());
    EXPECT_EQ(page->savedLine(), nullptr);
}

TEST_F(ToolPreviewTest, AToolRemovedSinceTheProposalIsInvalid)
{
    open(R"({"tool":"text","arguments":{"text":"b\na","operation":"sort"}})");
    // Forty days are 3,456,000,000,000 microseconds, too many for a 32-bit int; the LL suffix
    // makes the whole product 64-bit.
    clock->advance(40LL * 24 * 3600 * 1000000);
    // The tool goes away after the page was opened with a valid proposal, so the run itself has to
    // check again.
    ASSERT_TRUE(completes(controller->record().reviewTool(DashboardTool::text, true)));
    run();
    EXPECT_EQ(page->errorLine()->text(),
              "The model did not return a supported tool and valid inputs. Add details and try again.");
    EXPECT_TRUE(page->runButton()->isEnabled());
    EXPECT_EQ(page->resultBar(), nullptr);
}
