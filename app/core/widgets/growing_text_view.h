#pragma once

#include "core/widgets/guarded_text_edit.h"

#include <QStringList>
#include <QStringView>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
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

    // Takes the theme's text and selection colours now (a view follows theme changes on its own
    // unless its owner restyles it).
    void restyle();

    // Shows `text` (owned elsewhere; it must outlive the view or be handed back first) instead of
    // the view's own document, with its layout, defaults and text as they are.
    void adoptDocument(QTextDocument* text);

    bool hasHeightForWidth() const override { return true; }
    // Lays the text out at `width` unless it is laid out there already.
    int heightForWidth(int width) const override;
    // Lays the text out at `width` unless it is laid out there already: heights may have been taken
    // at other widths since, each leaving its layout behind.
    void layOutForWidth(int width) const { layOutAt(textWidthFor(width)); }
    // Whether the text is laid out at `width` now (a height kept from an earlier layout there is not
    // enough: the text is laid out again before it is painted).
    bool laidOutAt(int width) const { return qRound(document()->textWidth()) == textWidthFor(width); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Replaces the text with `blocks`, one paragraph each in plain text: every block but the last
    // gets `format`, the last `lastFormat`. About a screenful goes in at once; the rest follows on
    // later event-loop turns a few milliseconds at a time, each block laid out as it goes in, so a
    // long text never holds the UI thread for the layout of all of it. Setting other text (or
    // changing the document) meanwhile drops what has not gone in yet.
    void setBlocksInSlices(const QStringList& blocks, const QTextBlockFormat& format = {},
                           const QTextBlockFormat& lastFormat = {});
    // Whether blocks of the last setBlocksInSlices are still waiting to go in.
    bool isFilling() const { return m_nextBlock < m_blocks.size(); }
    // Puts every waiting block in now.
    void finishFilling();
    // The characters that go in at once before the rest is left to later turns: a screen of text
    // at the widest a reading column gets, with room to spare.
    static constexpr qsizetype kFirstSliceCharacters = 6000;
    // The time one later turn spends putting blocks in.
    static constexpr int kSliceMilliseconds = 8;

signals:
    // The last block of setBlocksInSlices went in.
    void filled();

protected:
    // How a view takes a new theme: on its own, or when its owner calls restyle() (one of many
    // views over a long text, whose owner restyles those on screen first).
    enum class ThemeFollowing { itself, byOwner };
    GrowingTextView(QWidget* parent, ThemeFollowing following);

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

    // Follows the document shown for changes of its text and height.
    void watchDocument();
    // Puts the next block in; false once none is left or the document changed under the fill.
    bool appendNextBlock();
    void fillSlice();
    // The text's width inside a view `width` wide.
    int textWidthFor(int width) const;
    // Lays the text out at `textWidth` unless it is laid out there already.
    void layOutAt(int textWidth) const;
    // Before the text is painted or used: a layout may have measured it at another width since.
    void layOutAtOwnWidth();

    // The heights of the text at the last few widths asked, for the text as it is.
    mutable QVarLengthArray<Measured, kMeasuredWidths> m_measured;

    // The blocks of a fill in progress and the next one to go in.
    QStringList m_blocks;
    qsizetype m_nextBlock = 0;
    QTextBlockFormat m_blockFormat;
    QTextBlockFormat m_lastBlockFormat;
    // The document's length after the fill's last block: another length means someone else set text.
    int m_filledLength = 0;
    QTimer m_fillTimer;
};

// The longest run of text one paragraph of a document holds: laying out a paragraph costs more
// than its length (far more without a space to break at), and a changed paragraph is laid out whole.
inline constexpr int kFoldedParagraph = 1000;
// The longest character (grapheme cluster, in UTF-16 units) one paragraph holds whole: a letter
// under thousands of marks, or emoji joined by thousands of joiners, is one unit the layout measures
// again and again, so the rest of a longer one goes on in the next paragraph.
inline constexpr qsizetype kFoldedCluster = 64;
// What a character outside the basic plane weighs against a piece's bound, in UTF-16 units: mostly
// emoji, whose colour pictures the shaping of Qt 6.4 decodes again for their advances at every
// layout (a restyle too), so one costs about what two or three hundred letters do. Weighed at half
// that, a turn's share of emoji lays out in under 20 ms and a screen of them fills in a few turns.
inline constexpr qsizetype kWideCharacterWeight = 128;
// How much laying out `text` weighs: its UTF-16 units, a character outside the basic plane as
// kWideCharacterWeight.
qsizetype layoutWeight(QStringView text);
// How many UTF-16 units from the start of `text` weigh at most `room` (never half a character).
qsizetype unitsWithinWeight(QStringView text, qsizetype room);
// Set on a paragraph that goes on from the one before it (a fold, not a line end of the text).
inline constexpr int kFoldedParagraphProperty = QTextFormat::UserProperty + 0x0f01;

// Whether `block` is a fold of the paragraph before it.
bool continuesParagraph(const QTextBlock& block);
// Whether `block` starts a table cell that has another cell before it in its row.
bool startsCellInRow(const QTextBlock& block);

// Inserts `text` at the cursor in `format`, its line ends as paragraph ends, and folds a paragraph
// that would run past `fold` UTF-16 units into the next one, after a space near the end when there
// is one, else between two characters (grapheme clusters); a character longer than kFoldedCluster
// is cut into parts that each end a paragraph. So text streamed or pasted from outside never makes
// one paragraph, or one unit the layout keeps whole, too long to lay out. Folded paragraphs
// keep the format of the paragraph they continue and are marked as folds; the gap below the
// paragraph moves to its last part.
void insertFoldedText(QTextCursor& cursor, QStringView text, const QTextCharFormat& format,
                      int fold = kFoldedParagraph);

// Starts the next paragraph after the cursor's, in its format without its gap above: a fold of it
// (marked so, and taking over its gap below) or a paragraph after a line end.
QTextBlockFormat continuedParagraph(QTextCursor& cursor, bool fold);

// The plain text of `text` from `from` to `to` (document positions), as toPlainText gives it but with
// the folds joined again (the text as it was inserted) and the cells of a table row apart by tabs.
QString unfoldedText(const QTextDocument& text, int from = 0, int to = -1);

} // namespace velk
