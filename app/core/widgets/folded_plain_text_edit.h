#pragma once

#include "core/widgets/guarded_text_edit.h"

#include <QString>
#include <QStringView>

#include <utility>

class QKeyEvent;
class QMimeData;

namespace velk {

// A plain text field that holds a long line as folds: what goes in by paste, drop or setText is put
// in as paragraphs of at most kFoldedParagraph units (as insertFoldedText does for the long text
// views), so the field lays out only the folds on screen and a changed fold alone, never a whole line
// of a hundred thousand characters in one turn. The folds are for the layout only: text() and
// everything copied or dragged out of the field join them again, the caret and selection are read
// and set in offsets of that text, the arrow keys step over a fold as over nothing, Backspace and
// Delete at one take the character beyond it, and undo takes a paste back whole, folds and all.
//
// Read and write the field through text(), setText() and the offsets, not through toPlainText(),
// setPlainText() or document positions, which count each fold as a line end.
class FoldedPlainTextEdit : public GuardedPlainTextEdit {
    Q_OBJECT
public:
    explicit FoldedPlainTextEdit(QWidget* parent = nullptr);

    // The text as typed and pasted: the folds joined.
    QString text() const;
    // Replaces the text, folded, with the caret at its start and no undo history (as setPlainText).
    void setText(const QString& text);
    // Puts `text` in at the cursor over the selection, folded; one undo step.
    void insertText(QStringView text);

    // The offset in text() of document position `position`, and back. An offset at a fold is the
    // position after it.
    qsizetype textOffset(int position) const;
    int documentPosition(qsizetype offset) const;
    // The cursor's anchor and position as offsets in text().
    qsizetype textAnchor() const;
    qsizetype textPosition() const;
    // Selects from `anchor` to `position` (offsets in text()); the same offset twice places the caret.
    void setTextSelection(qsizetype anchor, qsizetype position);
    // How many folds the text is laid out in beyond its own line ends.
    int foldCount() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
    QString editedText() const override { return text(); }
    std::pair<qsizetype, qsizetype> editedSelection() const override;
    void insertPastedText(const QString& text) override { insertText(text); }

private:
    // Moves the cursor over the folds next to it, backward or forward, when it has no selection.
    void stepOverFolds(bool forward);
};

} // namespace velk
