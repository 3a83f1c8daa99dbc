#pragma once

#include "core/widgets/growing_text_view.h"
#include "core/widgets/long_text_placement.h"

#include <QBasicTimer>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QVariant>
#include <QWidget>

#include <compare>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class QAbstractScrollArea;
class QMimeData;
class QContextMenuEvent;
class QHelpEvent;
class QMouseEvent;
class QTextDocument;

namespace velk {

class LongTextFormats;
class LongTextView;
class OuterFocusRing;

// One piece of a LongTextView on screen: a GrowingTextView over the piece's document that reports
// taps on anchors (pressed and released on the same anchor without dragging a selection) and Enter
// on a selected anchor.
class LongTextPiece : public GrowingTextView {
    Q_OBJECT
public:
    explicit LongTextPiece(QWidget* parent = nullptr);

signals:
    void anchorActivated(const QString& anchor);

protected:
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // A copied selection is the text as it came: folds are joined again.
    QMimeData* createMimeDataFromSelection() const override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The view this piece belongs to, when it takes the selection over its pieces.
    LongTextView* selectingOwner() const;
    // Reports a release that ends a tap on the anchor it was pressed on.
    void emitTap(const QMouseEvent* release);

    QString m_pressedAnchor;
    QPoint m_pressedAt;
};

// A long read-only text (a model's answer, a streamed reply, an article) as a column of bounded
// pieces, each its own small document. The column is as tall as the text, in a page that scrolls;
// only the pieces in or near the part of the page on screen are laid out and have a view, the
// others keep a height (measured when they were last shown at this width, else estimated from
// their text and scaled from the last width they were measured at). So showing, streaming into and
// resizing a long text costs what is on screen, not what is stored.
//
// The text has one selection over all its pieces: a drag extends it from piece to piece (scrolling
// the page past its edge), Shift+click and Shift with the arrow keys extend it, Ctrl+A selects the
// whole text, and Copy (the keys or the menu) copies the selected text of every piece in order,
// taken from the pieces' texts without laying out the ones far from the screen.
//
// The view is one keyboard stop when its text has links: Tab onto it marks the first link (Shift+Tab
// the last), Tab and Shift+Tab walk the links from piece to piece, Enter or Space follows the marked
// one as a tap does, and past the last link Tab goes on to the next widget. The marked link's text
// is the view's accessible name while it is marked.
//
// A reader's main text is a keyboard stop even without links (setKeyboardStop): Tab onto it rings
// it, Ctrl+A and Copy work from there, and the arrows and page keys scroll the page it is in.
class LongTextView : public QWidget {
    Q_OBJECT
public:
    // A piece takes about this many characters, or paragraphs (table cells count), before the next
    // one starts (at a block's end).
    static constexpr int kPieceCharacters = 4000;
    static constexpr int kPieceBlocks = 120;

    explicit LongTextView(QWidget* parent = nullptr);
    ~LongTextView() override;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Drops every piece.
    void clear();
    int pieceCount() const { return int(m_pieces.size()); }
    // A piece's document. Pieces far from the screen keep their text and formats without a
    // document; asked for, one is written again, and dropped again by the next placing that finds
    // it still far.
    QTextDocument* piece(int index) const;
    // How many pieces hold a document now (for tests).
    int documentCount() const;
    // How many formats the pieces without a document keep between them (for tests).
    int keptFormatCount() const;
    // Starts a new, empty piece after the others and returns it for writing.
    QTextDocument* startPiece();
    // Whether the last piece holds as much as a piece should.
    bool lastPieceFull() const;
    // The last piece (started when there is none).
    QTextDocument* lastPiece();
    // Tells the view that pieces from `from` on were written to: their heights are taken again.
    void piecesChanged(int from);
    // Runs for every new piece before anything is written into it (resources, defaults).
    void setPieceSetup(std::function<void(QTextDocument&)> setup) { m_setup = std::move(setup); }
    // Runs `restyle` (new colours, say) on every piece written so far: on those on the screen now (as
    // much as a turn lays out, the rest on the next turns), on each other one once it comes near,
    // before it is shown. So a theme change costs what is on screen. A later call takes over what is
    // still owed; pieces started after it owe nothing.
    void restylePieces(std::function<void(QTextDocument&)> restyle);
    // How many pieces still owe the last restyle (for tests).
    int piecesOwingRestyle() const;

    // Appends streamed plain text: line ends end paragraphs, long lines are folded, and a piece
    // that is full continues in a new one.
    void appendPlainText(QStringView text, const QTextCharFormat& format = {});
    // Replaces the text with `blocks`, one paragraph each: every block but the last gets `format`.
    void setBlocks(const QStringList& blocks, const QTextBlockFormat& format = {},
                   const QTextBlockFormat& lastFormat = {});
    // Appends `blocks` after the text, one paragraph each, as setBlocks does: a long text can be set
    // over several turns.
    void appendBlocks(const QStringList& blocks, const QTextBlockFormat& format = {},
                      const QTextBlockFormat& lastFormat = {});
    // The whole text, pieces joined by a paragraph end, folds joined again: the text as it was
    // appended or set.
    QString toPlainText() const;
    int characterCount() const;

    void setTextInteractionFlags(Qt::TextInteractionFlags flags);
    Qt::TextInteractionFlags textInteractionFlags() const { return m_flags; }
    // Whether the text is a Tab stop of its own while it can be selected, links or not.
    void setKeyboardStop(bool stop);
    bool keyboardStop() const { return m_keyboardStop; }

    // The piece views in being, top to bottom (pieces far from the screen have none), and the one of
    // a piece.
    QList<LongTextPiece*> pieceViews() const;
    LongTextPiece* pieceView(int index) const;
    // Lays out the pieces near the screen now, as a scroll or resize does on its own.
    void placePieces();

    // A place in the text: a piece and a position in its document.
    struct Spot {
        int piece = 0;
        int position = 0;
        friend auto operator<=>(const Spot&, const Spot&) = default;
    };
    // The first character of the line at the top of the page's view and, in `onScreen`, how far
    // that line's top is below the view's top (at most 0); none when no piece with a view is there.
    std::optional<Spot> spotAtPageTop(int* onScreen = nullptr) const;
    // How far below the top of the page's view the line holding `spot` starts; none when its piece
    // has no view.
    std::optional<int> lineOnScreen(Spot spot) const;
    // Scrolls the page so that the line holding `spot` starts `onScreen` below the view's top, and
    // keeps it there while the heights around it settle, as a resize keeps the reader's place.
    void showSpotAt(Spot spot, int onScreen);
    // Up to `length` characters of the text from `from`, folds joined again.
    QString textFrom(Spot from, int length) const;
    // Where `needle` occurs nearest to `near`, searching piece by piece outwards from it, where it
    // starts. The characters in `ignored` are passed over on both sides and any run of white space
    // (line and paragraph ends too) matches any other. The text is read from what the pieces keep,
    // so far pieces are not written again.
    std::optional<Spot> find(QStringView needle, Spot near, QStringView ignored = {}) const;

    // The selection, from where it started (anchor) to where it was extended to (head).
    Spot selectionAnchor() const { return m_selectionAnchor; }
    Spot selectionHead() const { return m_selectionHead; }
    bool hasSelectedText() const { return m_selectionAnchor != m_selectionHead; }
    // The selected text, pieces joined by a paragraph end as in toPlainText.
    QString selectedText() const;
    void setSelection(Spot anchor, Spot head);
    void selectAll();
    void clearSelection();
    // Puts the selected text on the clipboard, as clipboardText gives it.
    void copy() const;
    // Whether a drag past the page's edge is scrolling it.
    bool autoScrolling() const { return m_autoScroll.isActive(); }

    // While the owner writes the text in slices over several turns: a page at the text's growing
    // end shows none of it until the writing ends (it would run through every slice on the way),
    // and then shows the end at once.
    void setWriting(bool writing);
    bool writing() const { return m_writing; }

    // The words shown for an anchor (where a link leads, say) in a tip while the pointer rests on
    // it and while the keyboard marks it, and as the view's accessible description then; empty for
    // none.
    void setAnchorHint(std::function<QString(const QString& anchor)> hint) { m_anchorHint = std::move(hint); }
    // Whether the text holds a link (an anchor) the keyboard can reach.
    bool hasLinks() const;
    // The text of the link the keyboard marks, empty when none is.
    QString focusedLinkText() const;
    // How many blocks the keyboard's way through the links has read so far (for tests).
    int linkBlocksRead() const { return m_linkBlocksRead; }
    // How many piece views the view has made so far (for tests).
    int newViewCount() const { return m_newViews; }
    // How many pieces placings have looked at so far (for tests): a placing looks at the pieces near
    // the screen and those with views, whatever the length of the text.
    int piecesLookedAt() const { return m_looked; }
    // How many pieces' heights were estimated again after a new width or font (for tests): a share
    // of the pieces in each placing of its own, never all of them in one turn.
    qint64 piecesSummed() const { return m_placement.reestimated(); }
    // Where a piece starts and how high it is, as last placed (for tests).
    int pieceTop(int index) const { return m_placement.top(index); }
    int pieceHeight(int index) const { return m_placement.height(index); }
    // Where the keyboard's ring is drawn around the text (outside its letters), in the view's
    // coordinates; empty while it shows none.
    QRect focusRingArea() const;

signals:
    void anchorActivated(const QString& anchor);

protected:
    // What a selection puts on a clipboard for other programs: a view that writes marks of its own
    // into the text (direction isolates) takes them out here.
    virtual QString clipboardText(QString selected) const { return selected; }
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    friend class LongTextPiece;
    struct Piece;
    // A link: a run of anchor text in one piece.
    struct Link {
        int piece = -1;
        int start = 0;
        int end = 0;
        QString href;
    };

    Piece& addPiece();
    // Gives the piece views on screen the theme in force, and a few of the others (the rest on the
    // next turns).
    void restyleViews();
    // Whether a piece still owes the last restyle; gives a piece coming near the restyle it owes.
    bool owesRestyle(const Piece& piece) const;
    void restyleIfOwed(Piece& piece);
    // Writes `text` after the last piece's end, folding long paragraphs, and goes on in a new piece
    // (at a line end when one is near, else as a fold) whenever the last one is full.
    void appendFolded(QStringView text, const QTextCharFormat& format);
    // Starts a new piece that goes on with the last one's paragraph (a fold) or after a line end.
    void continueInNewPiece(bool fold);
    void dropView(int index);
    // Gives a piece near the screen a view laid out at `width`.
    void makeView(int index, int width);
    // Puts the views where their pieces now are.
    void moveViews(int width);
    // The piece's document, written again from what it kept when it had none.
    QTextDocument& documentOf(Piece& piece) const;
    // Keeps only what writes the piece again, when it has no view.
    void dropDocument(Piece& piece);
    // Drops the documents of pieces without a view outside `from`..`to` (the last piece, which
    // the text goes on in, keeps its own).
    void dropFarDocuments(int from, int to);
    // A piece's length, paragraphs, plain text and whether it goes on with the paragraph before,
    // read from its document or from what it kept.
    int pieceLength(int index) const;
    int pieceBlocks(int index) const;
    int pieceBlockAt(int index, int position) const;
    QString pieceText(int index, int from = 0, int to = -1) const;
    bool pieceContinues(int index) const;
    // How much laying out the piece's text weighs (see layoutWeight).
    qsizetype pieceWeight(Piece& piece) const;
    // The paragraph lengths and margins a piece's estimate comes from, and its links.
    void countPiece(Piece& piece);
    // Calls `visit` with each piece that overlaps `from`..`to` (as last placed), top to bottom, while
    // it returns true.
    template <typename Visit> void forPiecesIn(int from, int to, Visit visit) const;
    int gapAfter(int index) const;
    // The part of the view the page shows, in the view's coordinates (empty when none).
    QRect shownArea() const;
    void followScrollArea();
    void schedulePlacing();
    void setUpDocument(QTextDocument& text) const;
    // How many runs of anchor text a piece holds.
    int anchorsIn(int index) const;

    // The links and the keyboard's way through them (long_text_links.cpp).
    // The links of one block (by number) of a piece, read as the piece is kept (long_text_pieces.cpp).
    std::vector<Link> linksIn(int piece, int block) const;
    // The first link starting at or after `position` in `piece` or a later piece (next), or the
    // last one ending at or before it in `piece` or an earlier one.
    std::optional<Link> adjacentLink(int piece, int position, bool next) const;
    void markLink(std::optional<Link> link);
    // The anchor's hint as a tip over `area` (in `over`'s coordinates) at `at` (global); false when
    // the anchor has none (long_text_links.cpp).
    bool showAnchorHint(const QString& anchor, QWidget* over, QPoint at, const QRect& area) const;
    // A tip for the anchor under a piece view's pointer; true when the view need not show its own.
    bool anchorToolTip(LongTextPiece* view, QHelpEvent* event) const;
    void showMark(LongTextPiece* view, int piece) const;
    // Where the marked link is shown, in the view's coordinates (empty when it has no view).
    QRect linkArea() const;
    // Scrolls the page so that `area` (in the view's coordinates) is on screen.
    void reveal(const QRect& area);
    void updateFocusPolicy();
    // Shows the ring while the text itself holds the keyboard's focus, hides it otherwise.
    void showRing();

    // Takes the reader's place from where the page shows the view now.
    void takePlace(bool shown);
    // Where the reader's place is in the view now.
    int placeTop();
    // Where the line holding `position` starts in its piece as laid out now, and its first character.
    static std::optional<int> lineTop(const Piece& piece, int position, int* lineStart = nullptr);
    void keepPlace();
    // The part of the view to lay out: where the page will show it once the reader's place is
    // kept, else `shown`; `total` is the view's height as placed now.
    QRect keptArea(const QRect& shown, int total);

    // The reader's place (see placePieces).
    LongTextPlacement::Place& readerPlace() { return m_placement.place(); }
    // Where a piece lies in the view now (its estimate where it has no view).
    QRect pieceArea(int index) const;

    // The selection over the pieces (long_text_selection.cpp).
    // The spot under `point` (in the view's coordinates); far pieces without a view give their
    // start or end.
    Spot spotAt(QPoint point) const;
    Spot textEnd() const;
    // Shows the part of the selection in `piece` in its view.
    void showSelection(LongTextPiece* view, int piece) const;
    void showSelectionInViews() const;
    // Keeps the selection inside the text after pieces from `from` on were rewritten.
    void clampSelection(int from);
    // Mouse and keys of a piece view; true when the selection took them.
    bool selectionMouseEvent(LongTextPiece* view, QMouseEvent* event);
    bool selectionKeyEvent(QKeyEvent* event);
    void selectionContextMenu(LongTextPiece* view, QContextMenuEvent* event);
    void dragSelectionTo(QPoint global);
    void stopDragging();
    // Moves the selection's head as a key says (extending it with Shift); false for other keys.
    bool moveHead(QKeyEvent* event);
    // Scrolls the page as a plain arrow or page key says, while the view itself holds the keyboard.
    // The page keys of a reader's main text scroll the page it is in (the arrows too unless
    // `arrows` is false: a piece the reader clicked into moves its caret by them).
    bool scrollPage(const QKeyEvent* event, bool arrows = true);
    void revealHead();

    std::vector<std::unique_ptr<Piece>> m_pieces;
    // Where the pieces stand, the reader's place and what a turn may still lay out. Brought up to
    // date by a placing, and by a height asked at any width.
    mutable LongTextPlacement m_placement;
    // The pieces with a view, and those holding a document.
    std::set<int> m_viewed;
    mutable std::set<int> m_written;
    // How many pieces hold a link.
    mutable int m_linkedPieces = 0;
    mutable int m_looked = 0;
    // The formats the pieces without a document keep, each once for all of them.
    std::shared_ptr<LongTextFormats> m_keptFormats;
    std::function<void(QTextDocument&)> m_setup;
    std::function<void(QTextDocument&)> m_restyle;
    // Counts restyles: a piece whose own count is lower owes the last one.
    int m_style = 0;
    // Counts theme changes, and the last one every view has taken.
    int m_viewStyle = 0;
    int m_viewsStyled = 0;
    QBasicTimer m_viewRestyle;
    Qt::TextInteractionFlags m_flags = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;
    QPointer<QAbstractScrollArea> m_scrollArea;
    QPointer<QWidget> m_viewport;
    std::optional<Link> m_link;
    bool m_keyboardStop = false;
    // The view took the focus by a key (Tab), so it shows its ring.
    bool m_keyboardFocus = false;
    QPointer<OuterFocusRing> m_ring;
    mutable int m_linkBlocksRead = 0;
    QString m_ownAccessibleName;
    QString m_ownAccessibleDescription;
    std::function<QString(const QString&)> m_anchorHint;
    // The page's scroll value last seen, to tell a clamp of its range from a scroll.
    int m_scrollValue = 0;
    bool m_keepingPlace = false;
    bool m_resizing = false;
    bool m_placing = false;
    bool m_placeQueued = false;
    bool m_writing = false;
    Spot m_selectionAnchor;
    Spot m_selectionHead;
    bool m_dragging = false;
    // The piece view a drag started in: it holds the mouse until the drag ends.
    QPointer<LongTextPiece> m_dragView;
    QPoint m_dragGlobal;
    QBasicTimer m_autoScroll;
    // Places the pieces again for the views ahead of the screen a placing left for later.
    QBasicTimer m_aheadPlacing;
    bool m_aheadTurn = false;
    int m_newViews = 0;
    // The height last reported, to tell the page only of a change.
    mutable int m_reportedWidth = -1;
    mutable int m_reportedHeight = 0;
};

} // namespace velk
