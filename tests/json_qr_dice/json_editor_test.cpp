/*
 * Checks JSON editing at two levels: the controller that holds text, selection, inspection result
 * and undo snapshot, and the widget that shows them as a field, a status line and correction
 * buttons. The plain tests drive a controller alone, while the fixture tests build an editor on
 * the fixture's controller and compare what both sides report after typing, pasting, clicking or
 * setting text from code. The difference between a user's edit and text set from code runs through
 * many of them: an edit drops the undo snapshot, a correction keeps it. The paste tests use the
 * system clipboard and clear it at their end.
 */
#include "core/localization/localization.h"
#include "features/toolbox/application/json_editing_controller.h"
#include "features/toolbox/presentation/tools/json_editor.h"
#include "features/toolbox/presentation/tools/tool_text_fields.h"
#include "support/test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <memory>

namespace velk::test {
namespace {

// The controller is a member of its own, so a test can hand it text before or after the editor
// exists and read the result without going through the widget.
class JsonEditorTest : public ::testing::Test {
protected:
    // Builds a new editor on each call and destroys the one before it. The returned pointer stays
    // owned by the fixture.
    JsonEditor* show(bool inspect = true)
    {
        editor = std::make_unique<JsonEditor>(&controller, inspect);
        editor->resize(480, 320);
        editor->show();
        return editor.get();
    }
    // textCursor() hands out a copy, so moving it does nothing until setTextCursor() puts it back.
    // The position counts UTF-16 units of the field's document, where a line break is one unit.
    void cursorAt(int position)
    {
        QTextCursor cursor = editor->field()->textCursor();
        cursor.setPosition(position);
        editor->field()->setTextCursor(cursor);
    }
    int cursor() const { return editor->field()->textCursor().position(); }
    // Asks whether the widget would show inside the editor, so the answer depends on the editor's
    // own hiding and not on the state of the window.
    bool shown(QWidget* widget) const { return widget->isVisibleTo(editor.get()); }

    // Declared before the editor, which holds a pointer to it: members are destroyed in reverse
    // order, so the editor goes first.
    JsonEditingController controller;
    std::unique_ptr<JsonEditor> editor;
};

TEST(JsonEditingController, InspectsOncePerTextAndKnowsStructuredText)
{
    JsonEditingController controller;
    controller.setText(QStringLiteral("[1 2]"));
    // The address is compared, not the content: a second call without a change of text has to hand
    // back the same stored object.
    const JsonInspection* first = &controller.inspection();
    EXPECT_EQ(first->issues.size(), 1);
    EXPECT_EQ(&controller.inspection(), first);
    controller.setText(QStringLiteral("[1, 2]"));
    EXPECT_TRUE(controller.inspection().valid());

    // Only the first character after leading space decides, not whether the text parses: "[1" is
    // unfinished and still counts. The bytes E2 80 83 are the em space U+2003, which is skipped
    // here although JSON does not treat it as white space.
    const struct {
        const char* text;
        bool structured;
    } cases[] = {
        {"  {", true}, {"\xEF\xBB\xBF\n [1", true}, {"\xE2\x80\x83{}", true}, {"x{", false}, {"", false},
        {"  ", false}};
    for (const auto& c : cases) {
        controller.setText(QString::fromUtf8(c.text));
        EXPECT_EQ(controller.looksStructured(), c.structured) << c.text;
    }
}

TEST(JsonEditingController, CorrectionsKeepOneSnapshotUntilTheTextIsEdited)
{
    // The text has 10 characters, so the cursor starts at its end. The first correction leaves 9
    // and pulls the cursor back to 9; the second makes it 11 long, and the cursor stays at 9
    // because that position still exists.
    JsonEditingController controller;
    controller.setText(QStringLiteral("{name: 1,}"));
    controller.setSelection({10, 10});
    controller.applyCorrection(QStringLiteral("{name: 1}"));
    EXPECT_EQ(controller.selection(), (JsonSelection{9, 9}));
    controller.applyCorrection(QStringLiteral("{\"name\": 1}"));
    EXPECT_EQ(controller.selection(), (JsonSelection{9, 9}));
    ASSERT_TRUE(controller.canUndoCorrection());
    // Moving the cursor keeps the snapshot.
    controller.setSelection({2, 4});
    // One undo goes back over both corrections to the text before the first. The selection comes
    // from the snapshot too: {10, 10}, not the {2, 4} set just before.
    controller.undoCorrection();
    EXPECT_EQ(controller.text(), QStringLiteral("{name: 1,}"));
    EXPECT_EQ(controller.selection(), (JsonSelection{10, 10}));
    EXPECT_FALSE(controller.canUndoCorrection());

    // An invalid selection puts the cursor at the end; an edit drops the snapshot.
    controller.setSelection({-1, -1});
    // With no valid position to keep, the cursor lands behind the two characters of the new text.
    controller.applyCorrection(QStringLiteral("{}"));
    EXPECT_EQ(controller.selection(), (JsonSelection{2, 2}));
    controller.setTextFromUser(QStringLiteral("{} "));
    EXPECT_FALSE(controller.canUndoCorrection());
    // Without a snapshot, undo is a no-op, so the typed space survives.
    controller.undoCorrection();
    EXPECT_EQ(controller.text(), QStringLiteral("{} "));
}

TEST_F(JsonEditorTest, OffersTheRepairsThatDiffer)
{
    // Remove is offered when taking something out helps, repair when it gives another text than
    // remove. In "[true,]" both would give "[true]", so only remove shows; "{name: 1}" only needs
    // quotes; "{name: 1,}" gives {"name": 1} or {name: 1}, so both show. Nothing can be derived
    // from "yes", and a valid text needs neither.
    const struct {
        const char* text;
        bool repair;
        bool remove;
    } cases[] = {{"[true,]", false, true},
                 {"{name: 1}", true, false},
                 {"{name: 1,}", true, true},
                 {"{\"a\": yes}", false, false},
                 {"[1]", false, false}};
    show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        controller.setText(QString::fromUtf8(c.text));
        EXPECT_EQ(shown(editor->repairButton()), c.repair);
        EXPECT_EQ(shown(editor->removeButton()), c.remove);
        EXPECT_FALSE(shown(editor->undoButton()));
    }
}

// Runs the corrections by mouse, each on the result of the one before, and checks that field,
// controller, status and change signal stay in step.
TEST_F(JsonEditorTest, RemoveThenRepairThenUndo)
{
    show();
    QSignalSpy changed(editor.get(), &JsonEditor::changed);
    QTest::keyClicks(editor->field(), QStringLiteral("{name: 1,}"));
    ASSERT_EQ(cursor(), 10);
    // Typing may emit the signal any number of times, so the count is taken here and only the two
    // corrections are measured against it.
    const int typed = changed.count();
    QTest::mouseClick(editor->removeButton(), Qt::LeftButton);
    EXPECT_EQ(controller.text(), QStringLiteral("{name: 1}"));
    QTest::mouseClick(editor->repairButton(), Qt::LeftButton);
    EXPECT_EQ(controller.text(), QStringLiteral("{\"name\": 1}"));
    EXPECT_EQ(editor->field()->toPlainText(), controller.text());
    // The cursor was at 10, was pulled back to 9 by the shorter text and keeps that place in the
    // repaired one.
    EXPECT_EQ(cursor(), 9);
    EXPECT_EQ(changed.count(), typed + 2);
    EXPECT_EQ(editor->statusText()->text(), l10n().jsonValid());
    ASSERT_TRUE(shown(editor->undoButton()));

    // Moving the cursor keeps Undo; Undo restores text and cursor.
    cursorAt(3);
    EXPECT_TRUE(shown(editor->undoButton()));
    // The cursor returns to 10, where it stood before the first correction, and not to the 3 set
    // above.
    QTest::mouseClick(editor->undoButton(), Qt::LeftButton);
    EXPECT_EQ(controller.text(), QStringLiteral("{name: 1,}"));
    EXPECT_EQ(cursor(), 10);
    EXPECT_FALSE(shown(editor->undoButton()));

    // Typing after a repair hides Undo.
    QTest::mouseClick(editor->repairButton(), Qt::LeftButton);
    ASSERT_TRUE(shown(editor->undoButton()));
    QTest::keyClicks(editor->field(), QStringLiteral(" "));
    EXPECT_FALSE(shown(editor->undoButton()));
}

TEST_F(JsonEditorTest, StatusNamesLineColumnAndWhatToDo)
{
    show();
    const struct {
        QString text;
        QString status;
    } cases[] = {
        {QStringLiteral("{\n  \"\U0001F600\": yes\n}"), l10n().jsonIssueAt(2, 8, l10n().jsonValueIssue())},
        {QStringLiteral("{\"a\" 1}"), l10n().jsonIssueAt(1, 6, l10n().jsonExpected(QStringLiteral(":")))},
        {QStringLiteral("[1,\r\n2,\r\nx]"), l10n().jsonIssueAt(3, 1, l10n().jsonValueIssue())},
        {QStringLiteral("{'a': tru}"), l10n().jsonIssueAt(1, 2, l10n().jsonStringIssue())},
        {QStringLiteral("[1] 2"), l10n().jsonIssueAt(1, 5, l10n().jsonExtraIssue())},
        {QStringLiteral("{1: 2}"), l10n().jsonIssueAt(1, 2, l10n().jsonKeyIssue())},
    };
    for (const auto& c : cases) {
        controller.setText(c.text);
        EXPECT_TRUE(shown(editor->statusLine()));
        EXPECT_EQ(editor->statusText()->text(), c.status);
    }
    // The table builds its expectations from the localization functions; this literal pins the
    // wording they produce, so a change of the phrase itself is noticed.
    EXPECT_EQ(QStringLiteral("Line 1, column 6 \u00b7 Add or correct :"), cases[1].status);

    // Blank: no status, no buttons.
    controller.setText(QStringLiteral(" \n "));
    EXPECT_FALSE(shown(editor->statusLine()));
    EXPECT_FALSE(shown(editor->repairButton()));

    // The line keeps its room meanwhile: the first status moves nothing below the editor.
    drainEvents();
    // Pending layout work has to run before each measurement, or the two heights could come from
    // different stages of the layout.
    const int blank = editor->sizeHint().height();
    controller.setText(QStringLiteral("[1]"));
    drainEvents();
    EXPECT_TRUE(shown(editor->statusLine()));
    EXPECT_EQ(editor->sizeHint().height(), blank);
}

TEST_F(JsonEditorTest, MarksFragmentsButNotPositions)
{
    show();
    // Looks in the block's layout formats, where a syntax highlighter puts its marks without
    // changing the document. The first range that covers the position decides; a position outside
    // the ranges is unmarked. Ranges are half open, so start + length is already outside.
    const auto errorAt = [&](int block, int position) {
        const QTextBlock text = editor->field()->document()->findBlockByNumber(block);
        for (const QTextLayout::FormatRange& range : text.layout()->formats()) {
            if (position >= range.start && position < range.start + range.length)
                return range.format.fontUnderline();
        }
        return false;
    };
    // The issues cover offsets 1 to 3 ('a') and 6 to 8 (tru). The checks sit on both sides of each
    // edge, so a range shifted by one fails.
    controller.setText(QStringLiteral("{'a': tru}"));
    EXPECT_FALSE(errorAt(0, 0));
    EXPECT_TRUE(errorAt(0, 1));
    EXPECT_TRUE(errorAt(0, 3));
    EXPECT_FALSE(errorAt(0, 4));
    EXPECT_TRUE(errorAt(0, 6));
    EXPECT_TRUE(errorAt(0, 8));
    EXPECT_FALSE(errorAt(0, 9));

    // A missing colon marks nothing; neither does an editor with inspection off.
    controller.setText(QStringLiteral("{\"a\" 1}"));
    // The issue lies at 5..5, an empty range between characters, so none of the 7 characters may
    // be underlined.
    for (int i = 0; i < 7; ++i)
        EXPECT_FALSE(errorAt(0, i)) << i;
    controller.setText(QStringLiteral("{'a': tru}"));
    // The faulty text is marked first, so switching inspection off has to clear marks that exist
    // and not just skip new ones.
    editor->setInspect(false);
    EXPECT_FALSE(errorAt(0, 1));
    EXPECT_FALSE(shown(editor->statusLine()));
    EXPECT_FALSE(shown(editor->repairButton()));
}

TEST_F(JsonEditorTest, APasteIntoTheMiddleAtTheLimitKeepsTheText)
{
    show();
    const QString start(15995, u'a');
    controller.setText(start);
    cursorAt(100);
    editor->field()->insertPlainText(QStringLiteral("0123456789"));
    EXPECT_EQ(controller.text().size(), 16000);
    // 15,995 characters leave room for 5 of the 10 inserted. The insertion is what gets shortened;
    // cutting the end of the whole text instead would lose characters that were there before.
    EXPECT_EQ(controller.text(), start.left(100) + QStringLiteral("01234") + start.mid(100));
}

// A paste far past the field's room keeps what fits and says so under the field, next to the
// verdict on the value; the next edit takes the note away.
TEST_F(JsonEditorTest, APasteCutAtTheLimitIsToldUnderTheField)
{
    show();
    EXPECT_FALSE(shown(editor->cutLine()));
    QApplication::clipboard()->setText(QString(1 << 20, u'7'));
    editor->field()->setFocus();
    QTest::keySequence(editor->field(), QKeySequence::Paste);
    EXPECT_EQ(controller.text().size(), 16000);
    ASSERT_TRUE(shown(editor->cutLine()));
    EXPECT_EQ(editor->cutLine()->text(), QStringLiteral("The text was cut to its first 16,000 characters."));
    EXPECT_GT(editor->cutLine()->y(), editor->field()->geometry().bottom());
    // Any edit will do; this one also brings the text below the limit.
    QTest::keyClick(editor->field(), Qt::Key_Backspace);
    EXPECT_FALSE(shown(editor->cutLine()));
    QApplication::clipboard()->clear();
}

// A long list of records pasted past the field's room ends wherever the cut fell: inside a
// string, after a comma, in a literal or just inside a nested list. "Repair JSON" closes what the
// cut left open, also where that takes the text past the field's room.
TEST_F(JsonEditorTest, RepairClosesWhatACutPasteLeftOpen)
{
    show();
    // The list is left without its closing bracket, as the cut falls long before the end. arg()
    // replaces both %1 marks of a record with the same number.
    QString records = QStringLiteral("[");
    for (int i = 0; records.size() < (1 << 20); ++i)
        records +=
            QStringLiteral("{\"id\": %1, \"name\": \"item %1\", \"ok\": true, \"tags\": [\"a\", null]},\n")
                .arg(i);
    // Each indent puts the cut at another spot of a record. With 9 spaces, 15,991 characters of
    // the list fit: the bracket and records 0 to 99 take 6,381 (1 + 10 * 62 + 90 * 64), the next
    // 145 take 66 each, or 9,570, and the 40 left reach "ok": tr in record 245. A change to the
    // record's wording moves all these cuts.
    const struct {
        int indent; // spaces before the list, which move the cut
        const char* end;
    } cases[] = {
        {9, "\"ok\": tr"}, {18, "\"item 245\","}, {22, "\"name\": \"item 2"}, {41, "{\"id\": 2"},
        {50, "null]},"},   {56, "[\"a\", n"},     {62, "\"tags\": ["},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.end);
        // Emptied first, so that the paste fills the whole room and does not land in the text
        // repaired in the round before.
        controller.setText(QString());
        QApplication::clipboard()->setText(QString(c.indent, u' ') + records);
        editor->field()->setFocus();
        QTest::keySequence(editor->field(), QKeySequence::Paste);
        ASSERT_EQ(controller.text().size(), 16000);
        // Checks the setup: if the cut fell elsewhere, the repair below would test another case
        // than the one named.
        ASSERT_TRUE(controller.text().endsWith(QString::fromUtf8(c.end)))
            << controller.text().right(20).toStdString();
        ASSERT_TRUE(shown(editor->repairButton()));
        QTest::mouseClick(editor->repairButton(), Qt::LeftButton);
        EXPECT_TRUE(controller.inspection().valid()) << controller.text().right(20).toStdString();
        EXPECT_EQ(editor->statusText()->text(), l10n().jsonValid());
    }
    QApplication::clipboard()->clear();
}

// The workbench hands text in as it came (CRLF line ends from a file or another program); binding
// and highlighting must not rewrite it, and a repair keeps its undo snapshot.
TEST_F(JsonEditorTest, TextHandedInKeepsItsLineEndsUntilTheUserEdits)
{
    // Set before the editor exists, so the text arrives when the editor is built and not as a
    // later change.
    const QString crlf = QStringLiteral("{\r\n  name: 1,\r\n}");
    controller.setText(crlf);
    show();
    QCoreApplication::processEvents();
    // The field's own text has plain \n line ends. Had the editor written it back, the \r
    // characters would be gone.
    EXPECT_EQ(controller.text(), crlf);

    const QString repaired = QStringLiteral("{\r\n  \"name\": 1\r\n}");
    controller.applyCorrection(repaired);
    QCoreApplication::processEvents();
    EXPECT_EQ(controller.text(), repaired);
    // If the field's update counted as a user edit, the snapshot would have been dropped here.
    EXPECT_TRUE(controller.canUndoCorrection());
    controller.undoCorrection();
    EXPECT_EQ(controller.text(), crlf);

    // A real edit counts, with the line ends the field shows.
    cursorAt(int(editor->field()->toPlainText().size()));
    // The controller holds 16 characters, the field 14, as each CRLF is one break there. The end
    // therefore has to be taken from the field's text.
    QTest::keyClicks(editor->field(), QStringLiteral(" "));
    EXPECT_EQ(controller.text(), QStringLiteral("{\n  name: 1,\n} "));
}

} // namespace
} // namespace velk::test
