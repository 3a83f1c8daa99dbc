#include "controller_fixture.h"

#include "features/toolbox/application/quick_note_sync.h"
#include "features/toolbox/application/tool_inputs.h"
#include "features/toolbox/application/widgets/text_model_binding.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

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

TEST(ToolInputsTest, FormatJsonDraftOnlyForValidJson)
{
    ToolInputs inputs;
    QSignalSpy drafts(inputs.jsonDraft(), &ObservableNotifier::changed);
    for (const char* text : {"", "   \n", R"({"a":})"}) {
        inputs.json()->setText(QString::fromUtf8(text));
        EXPECT_FALSE(inputs.formatJsonDraft(false)) << text;
    }
    EXPECT_EQ(drafts.count(), 0);

    inputs.json()->setText(QStringLiteral(R"({"a": 1})"));
    ASSERT_TRUE(inputs.formatJsonDraft(false));
    EXPECT_EQ(inputs.jsonDraft()->value()->source, QStringLiteral(R"({"a": 1})"));
    EXPECT_EQ(inputs.jsonDraft()->value()->value, QStringLiteral("{\n  \"a\": 1\n}"));
    ASSERT_TRUE(inputs.formatJsonDraft(true));
    EXPECT_EQ(inputs.jsonDraft()->value()->value, QStringLiteral(R"({"a":1})"));
    EXPECT_EQ(drafts.count(), 2);

    // An invalid text afterwards keeps the last draft.
    inputs.json()->setText(QStringLiteral("[1,"));
    EXPECT_FALSE(inputs.formatJsonDraft(true));
    EXPECT_EQ(inputs.jsonDraft()->value()->value, QStringLiteral(R"({"a":1})"));
}

TEST(ToolInputsTest, DisposeReleasesEveryInput)
{
    ToolInputs inputs;
    QPointer<TextModel> note = inputs.note();
    QPointer<JsonEditingController> json = inputs.json();
    inputs.dispose();
    EXPECT_TRUE(note.isNull());
    EXPECT_TRUE(json.isNull());
    EXPECT_FALSE(inputs.formatJsonDraft(false));
}

TEST(TextModelBindingTest, LineEditsShareTheTextAndTellUserEditsFromProgrammaticOnes)
{
    TextModel model(QStringLiteral("5"));
    QLineEdit card;
    QLineEdit page;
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

    model.setText(QStringLiteral("a\nb"));
    EXPECT_EQ(card.toPlainText(), QStringLiteral("a\nb"));
    EXPECT_EQ(page.toPlainText(), QStringLiteral("a\nb"));
    EXPECT_EQ(userEdits.count(), 0);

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

    EXPECT_TRUE(finish(dashboard.saveNote(QStringLiteral("a"))));
    EXPECT_EQ(inputs.note()->text(), QStringLiteral("a"));
    EXPECT_EQ(inputs.note()->userEditCount(), 0u);

    EXPECT_TRUE(finish(dashboard.saveNote(QStringLiteral("b"))));
    EXPECT_EQ(inputs.note()->text(), QStringLiteral("b"));

    inputs.note()->setTextFromUser(QStringLiteral("b!"));
    EXPECT_TRUE(finish(dashboard.saveNote(QStringLiteral("c"), QStringLiteral("b"))));
    EXPECT_EQ(inputs.note()->text(), QStringLiteral("b!"));
    EXPECT_EQ(sync.syncedNote(), QStringLiteral("c"));
}
