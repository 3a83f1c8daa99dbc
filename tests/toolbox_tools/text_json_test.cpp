/*
 * These tests drive the text and JSON tools as a user would, with key presses, clicks and pastes,
 * and read back the result bar, the message lines and the recorded uses. Views made for the same
 * tool share one input, so text typed in a card reaches the page and an edit in one view clears
 * the result in the other. Each widget test calls load() first, then builds its views from the
 * fixture's controller and inputs. Formatting, compacting and recording a use can finish after the
 * click, so those outcomes are waited for. The last tests measure how long unbroken lines wrap in
 * a narrow card.
 */
#include "features/toolbox/application/dashboard_record.h"
#include "tools_fixture.h"

#include "core/localization/localization.h"
#include "core/widgets/growing_text_view.h"
#include "features/toolbox/presentation/shared/tool_result.h"
#include "features/toolbox/presentation/tools/json_editor.h"
#include "features/toolbox/presentation/tools/json_tool.h"
#include "features/toolbox/presentation/tools/text_tool.h"
#include "features/toolbox/presentation/tools/tool_text_fields.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTextOption>
#include <QtMath>

namespace velk::test {
namespace {

class TextToolTest : public ToolsTest {
protected:
    // The input is looked up by tool, so two calls with the same tool give two views of one text,
    // which the card and page tests rely on.
    TextTool* make(DashboardTool tool, bool expanded = false)
    {
        return show(new TextTool(tool, controller.get(), inputs->textInput(tool), expanded, {}));
    }
    // A tool that has not been used has no entry in the record, which counts as 0.
    qsizetype uses(DashboardTool tool) const
    {
        const auto it = controller->record().usage().find(tool);
        return it == controller->record().usage().end() ? 0 : it.value();
    }
};

// "a b", Return and "c" make 5 characters, because the space and the line break both count, in 3
// words on 2 lines.
TEST_F(TextToolTest, CountShowsReadoutsAndResultText)
{
    load();
    TextTool* card = make(DashboardTool::text);
    QTest::keyClicks(card->field(), QStringLiteral("a b"));
    QTest::keyClick(card->field(), Qt::Key_Return);
    QTest::keyClicks(card->field(), QStringLiteral("c"));
    // This confirms that the keys reached the shared model before the counts are judged, so a
    // typing problem is not mistaken for a counting one.
    ASSERT_EQ(inputs->textInput(DashboardTool::text)->controller()->text(), QStringLiteral("a b\nc"));
    QTest::mouseClick(card->buttons().at(3), Qt::LeftButton);
    EXPECT_EQ(card->shownCounts(), (QStringList{"5", "3", "2"}));
    ASSERT_NE(card->resultBar(), nullptr);
    EXPECT_EQ(card->resultBar()->text(), QStringLiteral("Characters  5\nWords  3\nLines  2"));

    // The full page opened afterwards shows the same counts.
    TextTool* page = make(DashboardTool::text, true);
    // Nothing is pressed on the page. It shows the counts because the result is kept with the
    // shared input and not in the card that computed it.
    EXPECT_EQ(page->shownCounts(), (QStringList{"5", "3", "2"}));

    // One typed character removes the result on both.
    QTest::keyClicks(page->field(), QStringLiteral("x"));
    EXPECT_EQ(card->resultBar(), nullptr);
    EXPECT_EQ(page->resultBar(), nullptr);
}

TEST_F(TextToolTest, LineOperationsRecordAUseEach)
{
    load();
    TextTool* tool = make(DashboardTool::text, true);
    // Button 0 trims each line, keeps the inner blank one, drops blank lines at the end, and
    // accepts \r\n and a lone \r as line breaks. Button 1 removes repeats, keeps the first of each
    // in place and treats "a" and "A" as different. Button 2 sorts by character code, so "B" (66)
    // comes before "a" (97) and "b" (98).
    const struct {
        int button;
        const char* input;
        const char* output;
    } cases[] = {
        {0, "  a \r\n\r\nb\r", "a\n\nb"},
        {1, "b\na\nb\nA", "b\na\nA"},
        {2, "b\nB\na", "B\na\nb"},
    };
    qsizetype expectedUses = uses(DashboardTool::text);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        inputs->textInput(DashboardTool::text)->controller()->setText(QString::fromUtf8(c.input));
        QTest::mouseClick(tool->buttons().at(c.button), Qt::LeftButton);
        ASSERT_NE(tool->resultBar(), nullptr);
        EXPECT_EQ(tool->resultBar()->text(), QString::fromUtf8(c.output));
        ++expectedUses;
        // The use may be recorded after the click returns, so the count is polled. Each case
        // raises the expected total by one from the starting value.
        EXPECT_TRUE(waitUntil([&] { return uses(DashboardTool::text) == expectedUses; }));
    }
}

TEST_F(TextToolTest, BlankAndTooFewChoicesShowTheInvalidLineAndRecordNothing)
{
    load();
    TextTool* draw = make(DashboardTool::randomDraw);
    const qsizetype before = uses(DashboardTool::randomDraw);
    // The three inputs are no text, only whitespace, and a single choice "A" followed by blank
    // lines. One usable line is still too few to draw from.
    for (const char* text : {"", "  \n ", "A\n\n"}) {
        SCOPED_TRACE(text);
        inputs->textInput(DashboardTool::randomDraw)->controller()->setText(QString::fromUtf8(text));
        QTest::mouseClick(draw->buttons().at(0), Qt::LeftButton);
        EXPECT_FALSE(draw->errorLine()->isHidden());
        EXPECT_EQ(draw->errorLine()->text(), QStringLiteral("Check the input and try again."));
        EXPECT_EQ(draw->resultBar(), nullptr);
    }
    // Pending work runs before the count is compared; otherwise a use recorded late would slip
    // past this check.
    drainEvents();
    EXPECT_EQ(uses(DashboardTool::randomDraw), before);
    // Typing removes the error line.
    QTest::keyClicks(draw->field(), QStringLiteral("B"));
    EXPECT_TRUE(draw->errorLine()->isHidden());

    inputs->textInput(DashboardTool::randomDraw)->controller()->setText(QStringLiteral("\n  A \n\nB\n"));
    QTest::mouseClick(draw->buttons().at(0), Qt::LeftButton);
    ASSERT_NE(draw->resultBar(), nullptr);
    // Two choices remain after trimming and the draw is random, so either is accepted, but neither
    // may carry its spaces.
    EXPECT_TRUE(draw->resultBar()->text() == QStringLiteral("A") ||
                draw->resultBar()->text() == QStringLiteral("B"));
}

// The picker is passed in, which makes the draw predictable. The text leaves two choices, A and B,
// so the picker gets a bound of 2: returning 0 gives A and returning bound - 1 = 1 gives B. With a
// single choice there is no result at all.
TEST(DrawLine, PicksAmongTrimmedNonBlankLines)
{
    EXPECT_EQ(drawLine(QStringLiteral("\n  A \n\nB\n"), [](quint32) { return 0u; }), QStringLiteral("A"));
    EXPECT_EQ(drawLine(QStringLiteral("\n  A \n\nB\n"), [](quint32 bound) { return bound - 1; }),
              QStringLiteral("B"));
    EXPECT_FALSE(drawLine(QStringLiteral("A\n\n")));
}

TEST_F(TextToolTest, TextLimitShortensOnlyTheInsertedPiece)
{
    load();
    TextTool* tool = make(DashboardTool::text);
    TextModel* model = inputs->textInput(DashboardTool::text)->controller();
    // 15,998 characters plus the 3 inserted make 16,001, one over the limit of 16,000. The "z" is
    // dropped from the end of the inserted piece, and the text already there stays whole, which
    // the "aaxy" ending shows.
    model->setText(QString(15998, QLatin1Char('a')));
    tool->field()->moveCursor(QTextCursor::End);
    tool->field()->insertPlainText(QStringLiteral("xyz"));
    EXPECT_EQ(model->text().size(), 16000);
    EXPECT_TRUE(model->text().endsWith(QStringLiteral("aaxy")));
}

// A paste far over the limit keeps what fits and says so under the field, on that view only; the
// next edit that fits takes the note away.
TEST_F(TextToolTest, APasteCutAtTheLimitIsToldUnderTheField)
{
    load();
    TextTool* card = make(DashboardTool::text);
    TextTool* page = make(DashboardTool::text, true);
    TextModel* model = inputs->textInput(DashboardTool::text)->controller();
    EXPECT_TRUE(page->cutLine()->isHidden());

    // 914 * 1024 is 935,936 characters, far more than the 16,000 that can stay.
    QApplication::clipboard()->setText(QString(914 * 1024, QLatin1Char('w')));
    page->field()->setFocus();
    page->field()->paste();
    EXPECT_EQ(model->text().size(), 16000);
    EXPECT_FALSE(page->cutLine()->isHidden());
    EXPECT_EQ(page->cutLine()->text(), QStringLiteral("The text was cut to its first 16,000 characters."));
    // The card shows the same shortened text but no note, because the note belongs to the view
    // where the paste was made.
    EXPECT_TRUE(card->cutLine()->isHidden());
    // Under the field, before the buttons.
    EXPECT_GT(page->cutLine()->y(), page->field()->geometry().bottom());
    // The button may sit inside a nested container, so its top is mapped to the page before it is
    // compared with the note's bottom edge.
    EXPECT_LT(page->cutLine()->geometry().bottom(), page->buttons().at(0)->mapTo(page, QPoint(0, 0)).y());

    // Typing at the limit is refused and says so again; an edit that fits clears it.
    page->field()->moveCursor(QTextCursor::End);
    QTest::keyClicks(page->field(), QStringLiteral("x"));
    EXPECT_EQ(model->text().size(), 16000);
    EXPECT_FALSE(page->cutLine()->isHidden());
    // Removing one character is an edit that fits, so the note goes away and there is room for
    // exactly one more.
    QTest::keyClick(page->field(), Qt::Key_Backspace);
    EXPECT_EQ(model->text().size(), 15999);
    EXPECT_TRUE(page->cutLine()->isHidden());

    // A paste that fits says nothing.
    QApplication::clipboard()->setText(QStringLiteral("z"));
    page->field()->paste();
    // 15,999 plus 1 lands exactly on the limit. Reaching 16,000 is not a cut; only going past it
    // is.
    EXPECT_EQ(model->text().size(), 16000);
    EXPECT_TRUE(page->cutLine()->isHidden());
}

// A run without a space has no words to keep whole, and looking for a word boundary in thousands
// of letters takes Qt a long while: every view of the text wraps it anywhere while it is there.
TEST_F(TextToolTest, ALongRunWrapsAnywhereInEveryView)
{
    load();
    TextTool* card = make(DashboardTool::text);
    TextTool* page = make(DashboardTool::text, true);
    TextModel* model = inputs->textInput(DashboardTool::text)->controller();
    // The starting mode is pinned first, so the change after the paste is known to come from the
    // text.
    EXPECT_EQ(page->field()->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);

    // 1 << 20 is 1,048,576 letters. What is left after the cut to 16,000 is still one run without
    // a space.
    QApplication::clipboard()->setText(QString(1 << 20, QLatin1Char('w')));
    page->field()->setFocus();
    page->field()->paste();
    EXPECT_EQ(model->text().size(), 16000);
    EXPECT_EQ(page->field()->wordWrapMode(), QTextOption::WrapAnywhere);
    // The paste went into the page only; the card has to switch as well because the wrap mode
    // follows the shared text.
    EXPECT_EQ(card->field()->wordWrapMode(), QTextOption::WrapAnywhere);

    // Words again: wrapped at their boundaries.
    page->field()->selectAll();
    QTest::keyClicks(page->field(), QStringLiteral("two words"));
    EXPECT_EQ(model->text(), QStringLiteral("two words"));
    EXPECT_EQ(page->field()->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    EXPECT_EQ(card->field()->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
}

// Deriving from TextToolTest gives the JSON tests its uses() helper under a suite name of their
// own.
class JsonToolTest : public TextToolTest {};

TEST_F(JsonToolTest, FormatCompactAndEdits)
{
    load();
    JsonTool* tool = show(new JsonTool(controller.get(), inputs.get(), true));
    // An empty draft cannot be formatted, so the button starts disabled.
    EXPECT_FALSE(tool->formatButton()->isEnabled());
    QTest::keyClicks(tool->editor(), QStringLiteral("{\"a\":"));
    EXPECT_FALSE(tool->formatButton()->isEnabled());
    EXPECT_EQ(tool->jsonEditor()->statusText()->text(), l10n().jsonIssueAt(1, 6, l10n().jsonValueIssue()));
    QTest::keyClicks(tool->editor(), QStringLiteral("1}"));
    EXPECT_TRUE(tool->formatButton()->isEnabled());
    EXPECT_EQ(tool->jsonEditor()->statusText()->text(), l10n().jsonValid());
    EXPECT_TRUE(tool->issueLine()->isHidden());

    // Formatting runs off the UI thread; the result shows when it comes back.
    QTest::mouseClick(tool->formatButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return tool->resultBar() != nullptr; }));
    EXPECT_EQ(tool->resultBar()->text(), QStringLiteral("{\n  \"a\": 1\n}"));
    QTest::mouseClick(tool->compactButton(), Qt::LeftButton);
    // The bar from the formatting step may still be showing, so waiting for any bar would succeed
    // too early. The wait is for the compact text, with a null check in case the bar is gone for a
    // moment.
    ASSERT_TRUE(waitUntil(
        [&] { return tool->resultBar() && tool->resultBar()->text() == QStringLiteral("{\"a\":1}"); }));

    // A card opened now shows the same draft; an edit on it hides the result everywhere.
    JsonTool* card = show(new JsonTool(controller.get(), inputs.get(), false));
    ASSERT_NE(card->resultBar(), nullptr);
    // A space changes nothing in the JSON's meaning, yet it is an edit, and any edit drops the
    // result.
    QTest::keyClicks(card->editor(), QStringLiteral(" "));
    EXPECT_EQ(tool->resultBar(), nullptr);
    EXPECT_EQ(card->resultBar(), nullptr);
    // Both bars are gone because the shared draft itself holds no value any more.
    EXPECT_FALSE(inputs->jsonDraft()->value());
}

TEST_F(JsonToolTest, APasteIsCutToTheLimitAndFormatRefusesDeepNestingWithAMessage)
{
    load();
    JsonTool* tool = show(new JsonTool(controller.get(), inputs.get(), true));
    // 20,000 levels pasted: the field keeps 16,000 characters, as the text tool does.
    tool->editor()->insertPlainText(QString(20000, QLatin1Char('[')) + QString(20000, QLatin1Char(']')));
    EXPECT_EQ(inputs->json()->text().size(), 16000);

    tool->editor()->selectAll();
    const QString deep = QString(100, QLatin1Char('[')) + QString(100, QLatin1Char(']'));
    tool->editor()->insertPlainText(QStringLiteral("\n") + deep);
    // 100 balanced levels are valid JSON, so the button is enabled and no issue shows yet. The
    // depth is refused only when formatting is asked for.
    ASSERT_TRUE(tool->formatButton()->isEnabled());
    EXPECT_TRUE(tool->issueLine()->isHidden());
    QTest::mouseClick(tool->formatButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !tool->issueLine()->isHidden(); }));
    EXPECT_EQ(
        tool->issueLine()->text(),
        l10n().jsonIssueAt(
            2, 65,
            QStringLiteral("Nested deeper than 64 levels: too deep to indent; Compact JSON still works")));
    EXPECT_EQ(tool->resultBar(), nullptr);
    // A refused format does not count as a use; the total becomes 1 only after Compact succeeds
    // below.
    EXPECT_EQ(uses(DashboardTool::json), 0);

    // Compact still works and clears the message; so does any edit.
    QTest::mouseClick(tool->compactButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return tool->resultBar() != nullptr; }));
    // Compacting drops the leading line break, so the result is the bare brackets.
    EXPECT_EQ(tool->resultBar()->text(), deep);
    EXPECT_TRUE(tool->issueLine()->isHidden());
    EXPECT_TRUE(waitUntil([&] { return uses(DashboardTool::json) == 1; }));
    // Compact has cleared the message, so formatting is refused once more to bring it back and
    // show that a plain edit clears it too.
    QTest::mouseClick(tool->formatButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !tool->issueLine()->isHidden(); }));
    QTest::keyClicks(tool->editor(), QStringLiteral(" "));
    EXPECT_TRUE(tool->issueLine()->isHidden());
}

} // namespace
} // namespace velk::test

namespace velk::test {
namespace {

TEST_F(TextToolTest, ALongUnbrokenDrawnLineWrapsInsideTheCard)
{
    load();
    // Both choices are the same word, which meets the minimum of two lines and makes the outcome
    // of the random draw known in advance.
    const QString longWord = QString(120, QLatin1Char('W'));
    inputs->textInput(DashboardTool::randomDraw)
        ->controller()
        ->setText(longWord + QStringLiteral("\n") + longWord);
    TextTool* card = make(DashboardTool::randomDraw);
    card->apply(std::nullopt);
    drainEvents();
    auto* drawn = card->findChild<QWidget*>(QStringLiteral("textTool.drawn"));
    ASSERT_NE(drawn, nullptr);
    // heightForWidth gives -1 for a widget whose height does not depend on its width; in that case
    // the size hint supplies the height.
    card->resize(card->width(), card->heightForWidth(card->width()) > 0 ? card->heightForWidth(card->width())
                                                                        : card->sizeHint().height());
    ASSERT_TRUE(waitUntil([&] { return drawn->isVisible() && drawn->width() > 0; }));
    // Nothing runs past the card's right edge, and the word takes several lines instead.
    EXPECT_LE(drawn->mapTo(card, QPoint(drawn->width(), 0)).x(), card->width());
    // A height above two line spacings shows that the 120 letters were wrapped and not cut off on
    // a single line.
    EXPECT_GT(drawn->height(), 2 * drawn->fontMetrics().lineSpacing());
}

} // namespace
} // namespace velk::test

namespace velk::test {
namespace {

// A line without a space (a hash, an address) wraps anywhere in the result card, on a card and on
// the full page in a 400 wide window: the card stays inside its column and is tall enough for every
// line. (A label wraps only between words and cut the line at the card's edge.)
TEST_F(TextToolTest, TheResultCardWrapsALongUnbrokenLine)
{
    load();
    const QString line(500, QLatin1Char('x'));
    inputs->textInput(DashboardTool::text)->controller()->setText(line);
    for (const bool expanded : {false, true}) {
        SCOPED_TRACE(expanded ? "page" : "card");
        // The scroll area is local to each pass and takes ownership of the tool given to
        // setWidget, so the tool is deleted with it. Being resizable, it keeps the tool at the
        // width of its viewport, as a real column would.
        QScrollArea page;
        page.setWidgetResizable(true);
        page.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* tool = new TextTool(DashboardTool::text, controller.get(),
                                  inputs->textInput(DashboardTool::text), expanded, {});
        page.setWidget(tool);
        page.resize(400, 900);
        page.show();
        // The line has no outer spaces, so trimming returns it unchanged and the output can be
        // compared with the input directly.
        tool->apply(TextOperation::trim);
        drainEvents();
        ASSERT_NE(tool->resultBar(), nullptr);
        auto* output =
            tool->resultBar()->findChild<GrowingTextView*>(QStringLiteral("toolbox.result.outputText"));
        ASSERT_NE(output, nullptr);
        EXPECT_EQ(output->toPlainText(), line);
        ASSERT_TRUE(waitUntil([&] { return output->isVisible() && output->width() > 0; }));
        QWidget* card = output->parentWidget();
        EXPECT_LE(card->mapTo(tool, QPoint(card->width(), 0)).x(), tool->width());
        EXPECT_LE(output->mapTo(card, QPoint(output->width(), 0)).x(), card->width());
        const int needed = output->heightForWidth(output->width());
        // idealWidth is a fractional value, so one pixel of slack is allowed; any more would mean
        // that a line runs past the visible area.
        EXPECT_LE(output->document()->idealWidth(), output->viewport()->width() + 1);
        // Needing more than five lines shows that the text really wrapped. Without this, the
        // height check that follows could pass with a single cut line.
        EXPECT_GT(needed, 5 * output->fontMetrics().lineSpacing());
        EXPECT_GE(output->height(), needed);
        // The card's bottom edge is mapped into the tool, which must have grown enough to hold the
        // whole card.
        EXPECT_LE(card->mapTo(tool, QPoint(0, card->height())).y(), tool->height());
    }
}

} // namespace
} // namespace velk::test
