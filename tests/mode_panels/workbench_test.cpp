/*
 * Drives the coding mode's panel through its editor and buttons and checks which actions it
 * offers, what result it shows and which tool use is counted. The text and the last result live in
 * the shared inputs, and the panel is a view over them that can be deleted and built again. An
 * edit drops the stored result. Some effects arrive later than the click, so the tests drain
 * events or wait for a condition before they look.
 */
#include "features/toolbox/application/dashboard_record.h"
#include "mode_panels/mode_panels_fixture.h"

#include "features/toolbox/presentation/modes/mode_programming_content.h"
#include "features/toolbox/presentation/shared/tool_result.h"
#include "features/toolbox/presentation/tools/json_editor.h"
#include "features/toolbox/presentation/tools/tool_text_fields.h"

#include <QPushButton>
#include <QTest>

namespace velk::test {
namespace {

class WorkbenchTest : public ModePanelsTest {
protected:
    void SetUp() override
    {
        // The base class has to run first, because the next line already uses the inputs.
        ModePanelsTest::SetUp();
        // Stands in for the assistant and records each text handed over. With no handler set, a
        // new panel does not offer the translation.
        inputs->useInAssistant = [this](const QString& text) { handedOver.append(text); };
    }

    // The coding mode, where the text tool is among the shown tools.
    void startCoding(bool textVisible = true)
    {
        start();
        // The profile is chosen before the text tool is hidden, so the hiding applies on top of
        // the profile's own choice of tools.
        controller->record().selectProfile(DashboardProfile::softwareDevelopment);
        if (!textVisible)
            controller->record().setVisible(DashboardTool::text, false);
        drainEvents();
        // Confirms the starting state the tests rely on. A failure here ends only this helper, not
        // the calling test.
        ASSERT_EQ(controller->record().visibleTools().contains(DashboardTool::text), textVisible);
    }

    ModeProgrammingContent* bench()
    {
        // Each call builds another panel over the same controller and inputs, so a second panel
        // starts from whatever the first one left there.
        return host(new ModeProgrammingContent(controller.get(), inputs.get()));
    }

    // Lists the offered actions in the fixed order format, compact, trim, translate, wherever the
    // buttons are placed. Disabled buttons are listed too.
    static QStringList shownActions(ModeProgrammingContent* view)
    {
        QStringList names;
        for (QPushButton* button :
             {view->formatButton(), view->compactButton(), view->trimButton(), view->translateButton()})
            if (button->isVisibleTo(view))
                names.append(button->objectName().section(u'.', 1));
        return names;
    }

    // Sends real key presses to the field, so the text changes the way a user's edit does, unlike
    // setText on the inputs.
    static void type(ModeProgrammingContent* view, const QString& text)
    {
        view->editor()->field()->setFocus();
        QTest::keyClicks(view->editor()->field(), text);
        drainEvents();
    }

    // The tests compare this count before and after a click, so earlier uses do not matter.
    qint64 uses(DashboardTool tool) const { return controller->record().usage().value(tool); }

    QStringList handedOver;
};

TEST_F(WorkbenchTest, EmptyEditorOffersDisabledJsonActionsOnly)
{
    startCoding();
    auto* view = bench();
    EXPECT_EQ(view->caption()->text(), QStringLiteral("Paste JSON, logs, or text"));
    EXPECT_EQ(shownActions(view), (QStringList{QStringLiteral("format"), QStringLiteral("compact"),
                                               QStringLiteral("translate")}));
    EXPECT_FALSE(view->formatButton()->isEnabled());
    EXPECT_FALSE(view->compactButton()->isEnabled());
    EXPECT_FALSE(view->translateButton()->isEnabled());
    // The filled style marks the leading action and the outlined style the others. Which button is
    // filled changes with the content.
    EXPECT_EQ(view->formatButton()->property("appButton").toString(), QStringLiteral("filled"));
    EXPECT_EQ(view->compactButton()->property("appButton").toString(), QStringLiteral("outlined"));
    EXPECT_EQ(view->resultBar(), nullptr);
}

TEST_F(WorkbenchTest, ValidJsonFormatsAndCountsOneUse)
{
    startCoding();
    auto* view = bench();
    // The object comes last on purpose: it is the text still in the editor when the format button
    // is clicked below.
    for (const QString& text : {QStringLiteral("[1, 2]"), QStringLiteral("{\"a\": 1}")}) {
        inputs->json()->setText(text);
        drainEvents();
        EXPECT_TRUE(view->formatButton()->isEnabled()) << text.toStdString();
        EXPECT_TRUE(view->compactButton()->isEnabled());
        EXPECT_FALSE(view->trimButton()->isVisibleTo(view));
        EXPECT_TRUE(view->editor()->inspects());
    }
    const int before = uses(DashboardTool::json);
    view->formatButton()->click();
    ASSERT_TRUE(waitUntil([&] { return view->resultBar() != nullptr; }));
    EXPECT_EQ(view->resultBar()->text(), QStringLiteral("{\n  \"a\": 1\n}"));
    // The use is recorded separately from the result, so it may arrive after the bar is shown and
    // needs its own wait.
    ASSERT_TRUE(waitUntil([&] { return uses(DashboardTool::json) == before + 1; }));

    // Compact works on the editor's text and replaces the formatted result. The bar is tested for
    // null inside the wait because it may be missing until the new result is there.
    view->compactButton()->click();
    ASSERT_TRUE(waitUntil(
        [&] { return view->resultBar() && view->resultBar()->text() == QStringLiteral("{\"a\":1}"); }));
}

TEST_F(WorkbenchTest, InvalidJsonKeepsTheFormatActionsDisabled)
{
    startCoding();
    auto* view = bench();
    // The text is broken but still taken for JSON, so the format actions stay visible and are only
    // disabled.
    inputs->json()->setText(QStringLiteral("{\"a\": }"));
    drainEvents();
    EXPECT_TRUE(view->formatButton()->isVisibleTo(view));
    EXPECT_FALSE(view->formatButton()->isEnabled());
    EXPECT_FALSE(view->compactButton()->isEnabled());
}

TEST_F(WorkbenchTest, AnEditHidesTheResultAndUndoingDoesNotBringItBack)
{
    startCoding();
    auto* view = bench();
    inputs->json()->setText(QStringLiteral("{\"a\": 1}"));
    drainEvents();
    view->formatButton()->click();
    ASSERT_TRUE(waitUntil([&] { return view->resultBar() != nullptr; }));

    // One added space leaves the JSON valid, yet the result must go, because it belongs to the
    // earlier text.
    type(view, QStringLiteral(" "));
    EXPECT_EQ(view->resultBar(), nullptr);
    EXPECT_FALSE(inputs->jsonDraft()->value());
    // Backspace restores the very text that was formatted. The result still stays away, since the
    // edit cleared the stored draft.
    QTest::keyClick(view->editor()->field(), Qt::Key_Backspace);
    drainEvents();
    EXPECT_EQ(inputs->json()->text(), QStringLiteral("{\"a\": 1}"));
    EXPECT_EQ(view->resultBar(), nullptr);
}

TEST_F(WorkbenchTest, PlainTextOffersTrimAndTheTranslationHandOver)
{
    startCoding();
    auto* view = bench();
    const QString text = QStringLiteral("  error at line 3  \n\tretrying   ");
    inputs->json()->setText(text);
    drainEvents();
    EXPECT_EQ(shownActions(view), (QStringList{QStringLiteral("trim"), QStringLiteral("translate")}));
    EXPECT_EQ(view->trimButton()->property("appButton").toString(), QStringLiteral("filled"));
    EXPECT_EQ(view->translateButton()->property("appButton").toString(), QStringLiteral("outlined"));
    EXPECT_FALSE(view->editor()->inspects());

    // Trimming counts as a use of the text tool, not of the JSON tool, although both share this
    // editor.
    const int before = uses(DashboardTool::text);
    view->trimButton()->click();
    drainEvents();
    ASSERT_NE(view->resultBar(), nullptr);
    // Each line is trimmed at both ends by itself: the blanks before the line feed and the tab
    // after it go, and the line feed stays.
    EXPECT_EQ(view->resultBar()->text(), QStringLiteral("error at line 3\nretrying"));
    ASSERT_TRUE(waitUntil([&] { return uses(DashboardTool::text) == before + 1; }));

    view->translateButton()->click();
    ASSERT_EQ(handedOver.size(), 1);
    // The original text is handed over with its blanks, not the trimmed result that is on show at
    // this point.
    EXPECT_EQ(handedOver[0],
              QStringLiteral("Translate the following text into English. Keep code, error identifiers, "
                             "and commands as written.\n\n") +
                  text);
}

TEST_F(WorkbenchTest, PlainTextWithoutTheTextToolOffersOnlyTheTranslation)
{
    startCoding(false);
    auto* view = bench();
    inputs->json()->setText(QStringLiteral("some log"));
    drainEvents();
    EXPECT_EQ(shownActions(view), QStringList{QStringLiteral("translate")});
    // With trim gone, translation is the only action left and takes the filled style that trim had
    // above.
    EXPECT_EQ(view->translateButton()->property("appButton").toString(), QStringLiteral("filled"));
    // The handler is cleared before another panel is built, and that new panel then has no action
    // left to offer.
    inputs->useInAssistant = {};
    auto* bare = bench();
    EXPECT_TRUE(shownActions(bare).isEmpty());
}

TEST_F(WorkbenchTest, TrimResultSurvivesTheCardBeingRebuilt)
{
    startCoding();
    auto* view = bench();
    inputs->json()->setText(QStringLiteral(" a \n b "));
    drainEvents();
    view->trimButton()->click();
    drainEvents();
    ASSERT_NE(view->resultBar(), nullptr);
    // Deleting the panel proves that the result is kept in the inputs and not in the widget.
    delete view;

    // Another mode and back: the card is made anew over the same inputs.
    controller->record().selectProfile(DashboardProfile::general);
    controller->record().selectProfile(DashboardProfile::softwareDevelopment);
    auto* again = bench();
    ASSERT_NE(again->resultBar(), nullptr);
    EXPECT_EQ(again->resultBar()->text(), QStringLiteral("a\nb"));

    // The restored result follows the same rule as a fresh one and disappears at the first edit.
    type(again, QStringLiteral("c"));
    EXPECT_EQ(again->resultBar(), nullptr);
}

TEST_F(WorkbenchTest, ResultTextIsShownAsPlainText)
{
    startCoding();
    auto* view = bench();
    // The trailing blank gives trim something to remove, and the tags must come through untouched.
    inputs->json()->setText(QStringLiteral("<b>bold</b> "));
    drainEvents();
    view->trimButton()->click();
    drainEvents();
    ASSERT_NE(view->resultBar(), nullptr);
    auto* output = view->findChild<QLabel*>(QStringLiteral("workbench.output"));
    ASSERT_NE(output, nullptr);
    // A QLabel left to detect the format itself would take this text for rich text and show a bold
    // word without its tags.
    EXPECT_EQ(output->textFormat(), Qt::PlainText);
    EXPECT_EQ(output->text(), QStringLiteral("<b>bold</b>"));
}

} // namespace
} // namespace velk::test
