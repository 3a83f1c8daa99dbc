#include "design_test_support.h"

#include "core/widgets/folded_plain_text_edit.h"
#include "core/widgets/growing_text_view.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

using namespace velk;

namespace {

// Letters in turn with no space, so every character is told apart and folds fall between them.
QString letters(int count, int shift = 0)
{
    QString text;
    text.reserve(count);
    for (int i = 0; i < count; ++i)
        text.append(QChar(u'a' + (i + shift) % 26));
    return text;
}

std::unique_ptr<FoldedPlainTextEdit> shownField()
{
    auto field = std::make_unique<FoldedPlainTextEdit>();
    field->resize(320, 200);
    field->show();
    field->setFocus();
    return field;
}

// The document position where the first fold's paragraph starts.
int firstFold(const FoldedPlainTextEdit& field)
{
    for (QTextBlock block = field.document()->begin(); block.isValid(); block = block.next()) {
        if (continuesParagraph(block))
            return block.position();
    }
    return -1;
}

} // namespace

// A long paste goes in as paragraphs of bounded length, while everything read from the field is the
// text as it came: the text, the caret, a copy of the whole, and undo takes it back in one step.
TEST(FoldedPlainTextEdit, ALongPasteIsHeldInFoldsAndReadBackAsItCame)
{
    auto field = shownField();
    const QString family = QStringLiteral("👨‍👩‍👧‍👦");
    // Carriage returns are line ends as the document would make them, also in the middle of a fold.
    const QString pasted = QStringLiteral("first line\r\n") + letters(2500) + QStringLiteral("\r") +
                           letters(1500) + family.repeated(300) +
                           QStringLiteral(" and words ").repeated(200) + QStringLiteral("\nlast");
    field->setText(QStringLiteral("typed "));
    field->moveCursor(QTextCursor::End);
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keyClick(field.get(), Qt::Key_V, Qt::ControlModifier);

    const QString whole =
        QStringLiteral("typed ") +
        QString(pasted).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    EXPECT_EQ(field->text(), whole);
    EXPECT_GT(field->foldCount(), 5);
    EXPECT_NE(field->toPlainText(), whole);
    for (QTextBlock block = field->document()->begin(); block.isValid(); block = block.next()) {
        EXPECT_LE(block.length() - 1, kFoldedParagraph) << block.blockNumber();
        // Emoji joined into one character stay whole in one paragraph.
        const QString text = block.text();
        EXPECT_EQ(text.count(family), text.count(QStringLiteral("👨"))) << block.blockNumber();
    }
    EXPECT_EQ(field->textPosition(), whole.size());
    EXPECT_EQ(field->textAnchor(), whole.size());
    EXPECT_EQ(field->textOffset(field->documentPosition(1234)), 1234);

    field->selectAll();
    field->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), whole);

    field->undo();
    EXPECT_EQ(field->text(), QStringLiteral("typed "));
    EXPECT_EQ(field->foldCount(), 0);
    field->redo();
    EXPECT_EQ(field->text(), whole);
    QGuiApplication::clipboard()->clear();
}

// At a fold the keys act as on the unfolded text: one arrow press per character, Backspace and Delete
// take a character, a selection over the fold copies just what it covers, Enter ends the line there.
TEST(FoldedPlainTextEdit, KeysAtAFoldActAsOnTheUnfoldedText)
{
    const QString text = letters(2500);
    const struct {
        const char* what;
        // Where the caret starts: the end of the paragraph before the fold or the start of the fold.
        bool atFoldStart;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // The caret's move in the text, and what the text is after, from the fold's offset `seam`.
        int moved;
        std::function<QString(int seam)> after;
    } cases[] = {
        {"Right from the paragraph's end", false, Qt::Key_Right, Qt::NoModifier, 1, nullptr},
        {"Left from the fold's start", true, Qt::Key_Left, Qt::NoModifier, -1, nullptr},
        {"Backspace at the fold's start", true, Qt::Key_Backspace, Qt::NoModifier, -1,
         [text](int seam) { return QString(text).remove(seam - 1, 1); }},
        {"Delete at the paragraph's end", false, Qt::Key_Delete, Qt::NoModifier, 0,
         [text](int seam) { return QString(text).remove(seam, 1); }},
        {"Enter at the fold's start", true, Qt::Key_Enter, Qt::KeypadModifier, 1,
         [text](int seam) { return QString(text).insert(seam, u'\n'); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto field = shownField();
        field->setText(text);
        const int fold = firstFold(*field);
        ASSERT_GT(fold, 0);
        const qsizetype seam = field->textOffset(fold);
        QTextCursor cursor = field->textCursor();
        cursor.setPosition(c.atFoldStart ? fold : fold - 1);
        field->setTextCursor(cursor);
        ASSERT_EQ(field->textPosition(), seam);
        QTest::keyClick(field.get(), c.key, c.modifiers);
        EXPECT_EQ(field->textPosition(), seam + c.moved);
        EXPECT_EQ(field->text(), c.after ? c.after(int(seam)) : text);
    }

    // Enter inside a fold ends the line there; the rest of the paragraph still folds on from it.
    auto field = shownField();
    field->setText(text);
    field->setTextSelection(1500, 1500);
    QTest::keyClick(field.get(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(field->text(), QString(text).insert(1500, u'\n'));
    EXPECT_EQ(field->textPosition(), 1501);

    // Shift+arrows select across the fold one character at a time, and a copy holds those two.
    field->setText(text);
    const qsizetype seam = field->textOffset(firstFold(*field));
    field->setTextSelection(seam - 1, seam - 1);
    QTest::keyClick(field.get(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(field.get(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(field->textAnchor(), seam - 1);
    EXPECT_EQ(field->textPosition(), seam + 1);
    field->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text.mid(seam - 1, 2));
    QGuiApplication::clipboard()->clear();
}

// What a limited field has room for is counted in the text, not in its folds.
TEST(FoldedPlainTextEdit, ALimitedFieldCountsTheTextWithoutItsFolds)
{
    auto field = shownField();
    field->setPasteLimit(3000);
    field->setText(letters(2990));
    ASSERT_GT(field->foldCount(), 1);
    field->moveCursor(QTextCursor::End);
    QGuiApplication::clipboard()->setText(letters(20, 5));
    field->paste();
    EXPECT_EQ(field->text(), letters(2990) + letters(10, 5));
    QGuiApplication::clipboard()->clear();
}
