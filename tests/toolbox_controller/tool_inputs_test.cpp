/*
 * Checks the texts and drafts that tool inputs share between views: their starting values, JSON
 * formatting in the background, release on dispose, and the binding of one text model to several
 * Qt editors. Formatting returns a task that answers with a kind and, on success, puts a draft
 * beside the source text; it is dropped when the text or the request has been overtaken meanwhile.
 * The binding tests separate user edits from programmatic ones, because the quick note follows the
 * saved note until the user has typed something.
 */
#include "controller_fixture.h"

#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/application/quick_note_sync.h"
#include "features/toolbox/application/tool_inputs.h"
#include "features/toolbox/presentation/shared/text_model_binding.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

using namespace velk;
using namespace velk::test;

TEST(ToolInputsTest, StartsWithTheGivenTextsAndNoDrafts)
{
    ToolInputs inputs;
    EXPECT_EQ(inputs.calculatorExpression()->text(), QStringLiteral("128 + 64"));
    EXPECT_EQ(inputs.converterValue()->text(), QStringLiteral("5"));
    EXPECT_TRUE(inputs.note()->text().isEmpty());
    ASSERT_NE(inputs.textInput(DashboardTool::text), nullptr);
    ASSERT_NE(inputs.textInput(DashboardTool::randomDraw), nullptr);
    // Not every tool has a plain text input. JSON text lives in its own controller, so asking for
    // it here gives null.
    EXPECT_EQ(inputs.textInput(DashboardTool::json), nullptr);
    EXPECT_FALSE(inputs.textInput(DashboardTool::text)->outcome()->value().has_value());
    EXPECT_FALSE(inputs.qr()->outcome()->value().has_value());
    EXPECT_FALSE(inputs.jsonDraft()->value().has_value());
    EXPECT_FALSE(inputs.trimDraft().has_value());
    EXPECT_EQ(inputs.level().view->value(), LevelView::xy);
    EXPECT_TRUE(inputs.compass().start->text().isEmpty());
    EXPECT_FALSE(inputs.useInAssistant);
    EXPECT_FALSE(inputs.openTool);
}

namespace {

using FormatKind = ToolInputs::JsonFormatAnswer::Kind;

// Runs one formatting to its end. A task without a value is reported as not formatted, so a caller
// expecting success fails cleanly instead of reading an empty optional.
FormatKind formatNow(ToolInputs& inputs, bool compact)
{
    const auto outcome = runTask(inputs.formatJsonDraft(compact));
    EXPECT_TRUE(outcome.done);
    return outcome.value ? outcome.value->kind : FormatKind::notFormatted;
}

} // namespace

TEST(ToolInputsTest, FormatJsonDraftOnlyForValidJson)
{
    ToolInputs inputs;
    // Counts draft changes, to show that refused texts leave the draft untouched, not merely
    // empty.
    QSignalSpy drafts(inputs.jsonDraft(), &ObservableNotifier::changed);
    for (const char* text : {"", "   \n", R"({"a":})"}) {
        inputs.json()->setText(QString::fromUtf8(text));
        EXPECT_EQ(formatNow(inputs, false), FormatKind::notFormatted) << text;
    }
    EXPECT_EQ(drafts.count(), 0);

    inputs.json()->setText(QStringLiteral(R"({"a": 1})"));
    ASSERT_EQ(formatNow(inputs, false), FormatKind::formatted);
    // The draft keeps the text it was made from next to the result, exactly as typed.
    EXPECT_EQ(inputs.jsonDraft()->value()->source, QStringLiteral(R"({"a": 1})"));
    EXPECT_EQ(inputs.jsonDraft()->value()->value, QStringLiteral("{\n  \"a\": 1\n}"));
    ASSERT_EQ(formatNow(inputs, true), FormatKind::formatted);
    EXPECT_EQ(inputs.jsonDraft()->value()->value, QStringLiteral(R"({"a":1})"));
    // One change for each of the two successful formattings; the compact one replaces the indented
    // draft.
    EXPECT_EQ(drafts.count(), 2);

    // An invalid text afterwards keeps the last draft.
    inputs.json()->setText(QStringLiteral("[1,"));
    EXPECT_EQ(formatNow(inputs, true), FormatKind::notFormatted);
    EXPECT_EQ(inputs.jsonDraft()->value()->value, QStringLiteral(R"({"a":1})"));
}

TEST(ToolInputsTest, IndentedFormattingRefusesNestingDeeperThanTheLimit)
{
    // Opens and closes the given number of arrays: depth 2 gives "[[]]".
    const auto nested = [](int depth) {
        return QString(depth, QLatin1Char('[')) + QString(depth, QLatin1Char(']'));
    };
    ToolInputs inputs;
    // The limit itself is still allowed; one level more is refused below.
    inputs.json()->setText(nested(ToolInputs::maxFormatDepth));
    EXPECT_EQ(formatNow(inputs, false), FormatKind::formatted);

    // The deep text pasted into the tool (20,000 levels) made gigabytes of indentation.
    for (int depth : {ToolInputs::maxFormatDepth + 1, 8000}) {
        SCOPED_TRACE(depth);
        // Emptied in each round, since the compact formatting at the end of the round before left
        // a draft.
        inputs.jsonDraft()->setValue(std::nullopt);
        inputs.json()->setText(QStringLiteral(" ") + nested(depth));
        const auto outcome = runTask(inputs.formatJsonDraft(false));
        ASSERT_TRUE(outcome.value.has_value());
        EXPECT_EQ(outcome.value->kind, FormatKind::tooDeep);
        // The leading blank takes offset 0, so bracket number n sits at offset n. The first one
        // too deep is number limit + 1, which is also its offset; without the blank it would be at
        // the limit.
        EXPECT_EQ(outcome.value->offset, 1 + ToolInputs::maxFormatDepth);
        EXPECT_FALSE(inputs.jsonDraft()->value().has_value());
        // Compact has no indentation and keeps working.
        EXPECT_EQ(formatNow(inputs, true), FormatKind::formatted);
        // Compact output drops the leading blank, so it equals the nested text alone.
        EXPECT_EQ(inputs.jsonDraft()->value()->value, nested(depth));
    }
}

// Holds the worker threads' one thread until released, so a formatting stays in flight for as
// long as the test needs.
class HeldWorkers {
public:
    // Remembers the pool's thread count, which is global and has to be restored for later tests.
    HeldWorkers() : m_threads(QThreadPool::globalInstance()->maxThreadCount())
    {
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        // Occupies the single thread by waiting on a semaphore that starts at zero. Work queued on
        // the pool afterwards cannot begin until the gate is released.
        m_blocker = QtConcurrent::run([this] { m_gate.acquire(); });
    }
    // Releases first: the blocking job uses the semaphore through this object and must have ended
    // before the members are destroyed.
    ~HeldWorkers()
    {
        release();
        QThreadPool::globalInstance()->setMaxThreadCount(m_threads);
    }
    // Does its work once, as a test calls it early and the destructor calls it again. It waits for
    // the job to end, so the gate is no longer in use on return.
    void release()
    {
        if (m_released)
            return;
        m_released = true;
        m_gate.release();
        m_blocker.waitForFinished();
    }

private:
    int m_threads;
    QSemaphore m_gate;
    QFuture<void> m_blocker;
    bool m_released = false;
};

TEST(ToolInputsTest, AFormattingIsDroppedWhenTheTextChangesOrAnotherIsAskedMeanwhile)
{
    ToolInputs inputs;
    inputs.json()->setText(QStringLiteral("[1]"));
    {
        // Has to exist before the formatting starts, or the work could finish before the text
        // changes.
        HeldWorkers held;
        auto changed = startTask(inputs.formatJsonDraft(false));
        inputs.json()->setText(QStringLiteral("[2]"));
        held.release();
        ASSERT_TRUE(waitUntil([&] { return changed->done; }));
        EXPECT_EQ(changed->value->kind, FormatKind::notFormatted);
        EXPECT_FALSE(inputs.jsonDraft()->value().has_value());
    }
    {
        HeldWorkers held;
        auto first = startTask(inputs.formatJsonDraft(false));
        // The text is the same for both requests, so the newer request alone makes the first one
        // stale.
        auto second = startTask(inputs.formatJsonDraft(true));
        held.release();
        ASSERT_TRUE(waitUntil([&] { return first->done && second->done; }));
        EXPECT_EQ(first->value->kind, FormatKind::notFormatted);
        EXPECT_EQ(second->value->kind, FormatKind::formatted);
        // The compact result of the second request. The indented form would have line breaks, so a
        // late answer to the first request would show here.
        EXPECT_EQ(inputs.jsonDraft()->value()->value, QStringLiteral("[2]"));
    }
}

TEST(ToolInputsTest, DisposeReleasesEveryInput)
{
    ToolInputs inputs;
    // Guarded pointers turn null when their object is destroyed. They are checked without running
    // events in between, so the dispose must delete the inputs itself and not leave it for later.
    QPointer<TextModel> note = inputs.note();
    QPointer<JsonEditingController> json = inputs.json();
    inputs.dispose();
    EXPECT_TRUE(note.isNull());
    EXPECT_TRUE(json.isNull());
    // Asking after the dispose must still end with an answer, although the JSON controller is
    // gone.
    EXPECT_EQ(formatNow(inputs, false), FormatKind::notFormatted);
}

TEST(TextModelBindingTest, LineEditsShareTheTextAndTellUserEditsFromProgrammaticOnes)
{
    TextModel model(QStringLiteral("5"));
    QLineEdit card;
    QLineEdit page;
    // Binding copies the model's text into the editor at once, so both show "5" before anything
    // changes.
    bindTextModel(&model, &card);
    bindTextModel(&model, &page);
    EXPECT_EQ(card.text(), QStringLiteral("5"));
    QSignalSpy userEdits(&model, &TextModel::userEdited);
    QSignalSpy changes(&model, &TextModel::textChanged);

    model.setText(QStringLiteral("12"));
    EXPECT_EQ(card.text(), QStringLiteral("12"));
    EXPECT_EQ(page.text(), QStringLiteral("12"));
    EXPECT_EQ(userEdits.count(), 0);
    EXPECT_EQ(model.userEditCount(), 0u);

    card.setFocus();
    // The key lands behind "12" and gives "123". The page then follows the model without reporting
    // an edit of its own, so there is one user edit and two changes in total, counting the
    // programmatic set.
    QTest::keyClick(&card, Qt::Key_3);
    EXPECT_EQ(model.text(), QStringLiteral("123"));
    EXPECT_EQ(page.text(), QStringLiteral("123"));
    EXPECT_EQ(userEdits.count(), 1);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(model.userEditCount(), 1u);
}

TEST(TextModelBindingTest, PlainTextEditsDoNotEchoProgrammaticSets)
{
    TextModel model;
    QPlainTextEdit card;
    QPlainTextEdit page;
    bindTextModel(&model, &card);
    bindTextModel(&model, &page);
    QSignalSpy userEdits(&model, &TextModel::userEdited);

    // A plain text edit signals a change for programmatic sets as well as for typing, so the
    // binding has to tell its own updates apart or they would come back as user edits.
    model.setText(QStringLiteral("a\nb"));
    EXPECT_EQ(card.toPlainText(), QStringLiteral("a\nb"));
    EXPECT_EQ(page.toPlainText(), QStringLiteral("a\nb"));
    EXPECT_EQ(userEdits.count(), 0);

    // The cursor is moved to the end so that the typed letter is appended.
    card.moveCursor(QTextCursor::End);
    QTest::keyClicks(&card, QStringLiteral("c"));
    EXPECT_EQ(model.text(), QStringLiteral("a\nbc"));
    EXPECT_EQ(page.toPlainText(), QStringLiteral("a\nbc"));
    EXPECT_EQ(userEdits.count(), 1);
}

TEST_F(ControllerTest, QuickNoteFollowsTheSavedNoteUnlessTheUserEditedIt)
{
    auto& dashboard = createLoaded();
    ToolInputs inputs;
    QuickNoteSync sync(&dashboard, inputs.note());

    EXPECT_TRUE(finish(dashboard.record().saveNote(QStringLiteral("a"))));
    EXPECT_EQ(inputs.note()->text(), QStringLiteral("a"));
    // Following the saved note is not a user edit; if it were counted as one, the next saved note
    // would no longer be taken over.
    EXPECT_EQ(inputs.note()->userEditCount(), 0u);

    EXPECT_TRUE(finish(dashboard.record().saveNote(QStringLiteral("b"))));
    EXPECT_EQ(inputs.note()->text(), QStringLiteral("b"));

    // From here the text differs from the synced note "b" by the user's doing, so a newly saved
    // note must not overwrite it.
    inputs.note()->setTextFromUser(QStringLiteral("b!"));
    EXPECT_TRUE(finish(dashboard.record().saveNote(QStringLiteral("c"), QStringLiteral("b"))));
    EXPECT_EQ(inputs.note()->text(), QStringLiteral("b!"));
    // The synced note still moves on to "c", so the sync knows what is saved even while the field
    // keeps the user's text.
    EXPECT_EQ(sync.syncedNote(), QStringLiteral("c"));
}
