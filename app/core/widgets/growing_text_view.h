#pragma once

#include "core/widgets/guarded_text_edit.h"

#include <QStringView>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QVarLengthArray>

namespace velk {

// A read-only text as tall as its text at its width, for texts that run longer than a label
// should hold (an article, a model's answer, a finding). One document, laid out in place at the
// width the view gets: no copy is measured. The page around it scrolls, so wheel turns go there.
// Selectable by mouse and keyboard, with the standard selection menu; links in the document lead
// nowhere. Each paragraph runs in its own direction. Shown as text, not as a field: no frame,
// padding or fill, the theme's text and selection colours.
class GrowingTextView : public GuardedTextEdit {
    Q_OBJECT
public:
    explicit GrowingTextView(QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    // Lays the text out at `width` unless it is laid out there already.
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    static constexpr qsizetype kMeasuredWidths = 4;
    struct Measured {
        int textWidth;
        int height;
    };

    void restyle();
    // The text's width inside a view `width` wide.
    int textWidthFor(int width) const;
    // Lays the text out at `textWidth` unless it is laid out there already.
    void layOutAt(int textWidth) const;
    // Before the text is painted or used: a layout may have measured it at another width since.
    void layOutAtOwnWidth();

    // The heights of the text at the last few widths asked, for the text as it is.
    mutable QVarLengthArray<Measured, kMeasuredWidths> m_measured;
};

// The longest run of text one paragraph of a document holds: laying out a paragraph costs more
// than its length (far more without a space to break at), and a changed paragraph is laid out whole.
inline constexpr int kFoldedParagraph = 1000;

// Inserts `text` at the cursor in `format`, its line ends as paragraph ends, and folds a paragraph
// that would run past `fold` characters into the next one (after a space near the end when there is
// one), so that text streamed or pasted from outside never makes one paragraph too long to lay out.
// Folded paragraphs keep the format of the paragraph they continue.
void insertFoldedText(QTextCursor& cursor, QStringView text, const QTextCharFormat& format,
                      int fold = kFoldedParagraph);

} // namespace velk
