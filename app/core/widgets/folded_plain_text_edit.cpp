#include "core/widgets/folded_plain_text_edit.h"

#include "core/widgets/growing_text_view.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace velk {

namespace {

// Keys that move the caret by characters or words: one that only crossed a fold crossed no text.
bool movesAlongText(QKeyEvent* event)
{
    static const QKeySequence::StandardKey moves[] = {
        QKeySequence::MoveToNextChar,     QKeySequence::MoveToPreviousChar, QKeySequence::SelectNextChar,
        QKeySequence::SelectPreviousChar, QKeySequence::MoveToNextWord,     QKeySequence::MoveToPreviousWord,
        QKeySequence::SelectNextWord,     QKeySequence::SelectPreviousWord};
    return std::any_of(std::begin(moves), std::end(moves),
                       [event](QKeySequence::StandardKey move) { return event->matches(move); });
}

bool deletesBackward(QKeyEvent* event)
{
    return (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier)) ||
           event->matches(QKeySequence::DeleteStartOfWord);
}

bool deletesForward(QKeyEvent* event)
{
    return event->matches(QKeySequence::Delete) || event->matches(QKeySequence::DeleteEndOfWord);
}

// A key that ends the paragraph with a new one (Shift+Enter breaks the line within it instead).
bool endsParagraph(QKeyEvent* event)
{
    return event->matches(QKeySequence::InsertParagraphSeparator);
}

// The text with the line ends the document would make of it as '\n': the document takes a carriage
// return (alone or before a line feed) and the frame marks as line ends too, but made in a fold they
// would carry its mark and vanish from text().
QString withPlainLineEnds(QStringView text)
{
    QString plain;
    plain.reserve(text.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text[at];
        if (c == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n')
            continue;
        plain.append(c == u'\r' || c == QChar(0xfdd0) || c == QChar(0xfdd1) ? QChar(u'\n') : c);
    }
    return plain;
}

} // namespace

FoldedPlainTextEdit::FoldedPlainTextEdit(QWidget* parent) : GuardedPlainTextEdit(parent) {}

QString FoldedPlainTextEdit::text() const
{
    return unfoldedText(*document());
}

void FoldedPlainTextEdit::setText(const QString& text)
{
    setPlainText(QString());
    if (text.isEmpty())
        return;
    QTextDocument* folded = document();
    const bool undo = folded->isUndoRedoEnabled();
    folded->setUndoRedoEnabled(false);
    QTextCursor cursor(folded);
    cursor.beginEditBlock();
    insertFoldedText(cursor, withPlainLineEnds(text), cursor.charFormat());
    cursor.endEditBlock();
    folded->setUndoRedoEnabled(undo);
    folded->setModified(false);
    moveCursor(QTextCursor::Start);
}

void FoldedPlainTextEdit::insertText(QStringView text)
{
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    insertFoldedText(cursor, withPlainLineEnds(text), cursor.charFormat());
    cursor.endEditBlock();
    setTextCursor(cursor);
}

qsizetype FoldedPlainTextEdit::textOffset(int position) const
{
    qsizetype folds = 0;
    for (QTextBlock block = document()->begin().next(); block.isValid() && block.position() <= position;
         block = block.next()) {
        if (continuesParagraph(block))
            ++folds;
    }
    return position - folds;
}

int FoldedPlainTextEdit::documentPosition(qsizetype offset) const
{
    qsizetype folds = 0;
    for (QTextBlock block = document()->begin().next(); block.isValid(); block = block.next()) {
        // The offset in the text of the block's first character, were this block a fold.
        if (block.position() - 1 - folds > offset)
            break;
        if (continuesParagraph(block))
            ++folds;
    }
    return int(std::clamp<qsizetype>(offset + folds, 0, document()->characterCount() - 1));
}

qsizetype FoldedPlainTextEdit::textAnchor() const
{
    return textOffset(textCursor().anchor());
}

qsizetype FoldedPlainTextEdit::textPosition() const
{
    return textOffset(textCursor().position());
}

void FoldedPlainTextEdit::setTextSelection(qsizetype anchor, qsizetype position)
{
    QTextCursor cursor = textCursor();
    cursor.setPosition(documentPosition(anchor));
    cursor.setPosition(documentPosition(position), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

int FoldedPlainTextEdit::foldCount() const
{
    int folds = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (continuesParagraph(block))
            ++folds;
    }
    return folds;
}

std::pair<qsizetype, qsizetype> FoldedPlainTextEdit::editedSelection() const
{
    const QTextCursor cursor = textCursor();
    return {textOffset(cursor.selectionStart()), textOffset(cursor.selectionEnd())};
}

QMimeData* FoldedPlainTextEdit::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    auto* data = new QMimeData;
    data->setText(unfoldedText(*document(), cursor.selectionStart(), cursor.selectionEnd()));
    return data;
}

void FoldedPlainTextEdit::stepOverFolds(bool forward)
{
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection())
        return;
    int position = cursor.position();
    QTextBlock block = cursor.block();
    if (forward) {
        // From a paragraph's end over the folds after it (and the empty ones among them).
        while (position == block.position() + block.length() - 1 && continuesParagraph(block.next())) {
            block = block.next();
            position = block.position();
        }
    } else {
        while (position == block.position() && continuesParagraph(block) && block.previous().isValid()) {
            block = block.previous();
            position = block.position() + block.length() - 1;
        }
    }
    if (position != cursor.position()) {
        cursor.setPosition(position);
        setTextCursor(cursor);
    }
}

void FoldedPlainTextEdit::keyPressEvent(QKeyEvent* event)
{
    if (!isReadOnly()) {
        // Backspace or Delete at a fold takes the character beyond it, never the fold alone.
        if (deletesBackward(event))
            stepOverFolds(false);
        else if (deletesForward(event))
            stepOverFolds(true);
        else if (endsParagraph(event)) {
            // The field would give the new paragraph its own one's format, marking a line end a fold.
            QTextCursor cursor = textCursor();
            if (continuesParagraph(document()->findBlock(cursor.selectionStart()))) {
                cursor.beginEditBlock();
                cursor.removeSelectedText();
                QTextBlockFormat format = cursor.blockFormat();
                format.clearProperty(kFoldedParagraphProperty);
                cursor.insertBlock(format);
                cursor.endEditBlock();
                setTextCursor(cursor);
                event->accept();
                return;
            }
        }
    }
    if (!movesAlongText(event)) {
        GuardedPlainTextEdit::keyPressEvent(event);
        return;
    }
    const int before = textCursor().position();
    const qsizetype offset = textOffset(before);
    GuardedPlainTextEdit::keyPressEvent(event);
    // A step that crossed only a fold is taken again, on to the next character.
    const int after = textCursor().position();
    if (after != before && textOffset(after) == offset)
        GuardedPlainTextEdit::keyPressEvent(event);
}

} // namespace velk
