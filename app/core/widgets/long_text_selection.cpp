// The one selection of a LongTextView over all its pieces: kept as two spots (piece and position),
// shown by each piece view in being as its own selection, and read from the pieces' texts.

#include "core/widgets/long_text_view.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimerEvent>

#include <algorithm>
#include <array>
#include <utility>

namespace velk {

namespace long_text_selection_style {
// How often a drag held past the page's edge scrolls it, and the most it scrolls a step.
constexpr int kAutoScrollMs = 30;
// With a step each 30 ms, this holds the scroll to about 2,700 pixels a second however far out the
// mouse is.
constexpr int kAutoScrollMaxStep = 80;
} // namespace long_text_selection_style

namespace {

bool selectsText(Qt::TextInteractionFlags flags)
{
    return flags & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

} // namespace

// The last caret position of the last piece. pieceLength counts one more than that position, so a
// piece of length 6 has positions 0 to 5. Without pieces it is the default spot.
LongTextView::Spot LongTextView::textEnd() const
{
    if (m_pieces.empty())
        return {};
    const int last = pieceCount() - 1;
    return {last, pieceLength(last) - 1};
}

// Anchor and head may stand in either order, so they are sorted first, and the end is held to the
// text's end. From (2, 5) to (4, 3) this takes piece 2 from position 5 on, piece 3 whole and piece
// 4 up to position 3, with a line end before pieces 3 and 4 unless they go on with a paragraph.
QString LongTextView::selectedText() const
{
    const Spot from = std::min(m_selectionAnchor, m_selectionHead);
    const Spot to = std::min(std::max(m_selectionAnchor, m_selectionHead), textEnd());
    if (from >= to)
        return {};
    QString text;
    // Read from what each piece keeps: pieces far from the screen are not written again for it.
    for (int index = std::max(0, from.piece); index <= to.piece && index < pieceCount(); ++index) {
        // A piece that goes on with the paragraph before joins it without a line end, and folds
        // inside a piece are joined again: the copy is the text as it came.
        if (index > from.piece && !pieceContinues(index))
            text += u'\n';
        // A piece wholly inside is taken as it is; only the ends are cut.
        const int start = index == from.piece ? from.position : 0;
        // An end of -1 asks for the piece up to its own end.
        const int end = index == to.piece ? to.position : -1;
        text += pieceText(index, start, end);
    }
    return text;
}

void LongTextView::setSelection(Spot anchor, Spot head)
{
    const auto inside = [this](Spot spot) {
        if (m_pieces.empty())
            return Spot{};
        // The piece is held in range before the position, whose range depends on it. pieceLength
        // has to be at least 1 here, since std::clamp needs an upper bound no lower than the lower
        // one.
        spot.piece = std::clamp(spot.piece, 0, pieceCount() - 1);
        spot.position = std::clamp(spot.position, 0, pieceLength(spot.piece) - 1);
        return spot;
    };
    anchor = inside(anchor);
    head = inside(head);
    if (anchor == m_selectionAnchor && head == m_selectionHead)
        return;
    // Both spots are stored before the views are told, because showSelection reads them from the
    // members.
    m_selectionAnchor = anchor;
    m_selectionHead = head;
    showSelectionInViews();
}

void LongTextView::selectAll()
{
    setSelection({}, textEnd());
}

// Collapses onto the head, so the caret stays where the reader left it and the next key moves on
// from there.
void LongTextView::clearSelection()
{
    setSelection(m_selectionHead, m_selectionHead);
}

void LongTextView::copy() const
{
    // With nothing selected the clipboard keeps what it held.
    const QString text = clipboardText(selectedText());
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

// Cuts the text's selection down to one piece. With the anchor at (3, 10) and the head at (1, 4),
// piece 3 is selected from 10 back to 0, piece 2 from its end to 0, and piece 1 from its end back
// to 4.
void LongTextView::showSelection(LongTextPiece* view, int piece) const
{
    const Spot from = std::min(m_selectionAnchor, m_selectionHead);
    const Spot to = std::max(m_selectionAnchor, m_selectionHead);
    const QTextCursor now = view->textCursor();
    QTextCursor shown = now;
    // characterCount includes the closing paragraph separator, so the last valid position is one
    // less. The clamps below keep spots within the document the view holds now.
    const int end = view->document()->characterCount() - 1;
    if (from != to && piece >= from.piece && piece <= to.piece) {
        const int start = piece == from.piece ? from.position : 0;
        const int stop = piece == to.piece ? to.position : end;
        // The caret stays on the head's side, where the selection grows.
        const bool backwards = m_selectionHead < m_selectionAnchor;
        // The first call sets the anchor and the second, with KeepAnchor, the caret; swapping them
        // would turn the selection round.
        shown.setPosition(std::clamp(backwards ? stop : start, 0, end));
        shown.setPosition(std::clamp(backwards ? start : stop, 0, end), QTextCursor::KeepAnchor);
    } else if (piece == m_selectionHead.piece) {
        // Reached just when nothing is selected, since a selection's range includes the head's
        // piece: this piece shows the bare caret.
        shown.setPosition(std::clamp(m_selectionHead.position, 0, end));
    } else {
        shown.clearSelection();
    }
    if (shown.anchor() != now.anchor() || shown.position() != now.position())
        view->setTextCursor(shown);
}

void LongTextView::showSelectionInViews() const
{
    // An index in m_viewed must have a view, as showSelection uses the pointer without a check.
    for (const int index : m_viewed)
        showSelection(pieceView(index), index);
}

// Fits the selection to the pieces again after a change from piece `from` on. A selection that
// ends before that piece is left alone.
void LongTextView::clampSelection(int from)
{
    if (std::max(m_selectionAnchor, m_selectionHead).piece < from)
        return;
    const Spot anchor = m_selectionAnchor;
    const Spot head = m_selectionHead;
    // Moved off so that setSelection shows the kept spots again.
    m_selectionAnchor = m_selectionHead = Spot{-1, -1};
    // With pieces in the text, clamped spots are never negative, so they differ from the -1 set
    // above and setSelection does not return early, even where the spots come out as they were.
    setSelection(anchor, head);
}

// The point is in this widget's coordinates. Above the text gives its start, below it its end.
// With pieces starting at 0, 100 and 250 and a text 400 high, y = 120 finds piece 2 as the first
// starting below and so lands in piece 1, while y = 450 finds 4 and gives index 3, past the last
// piece.
LongTextView::Spot LongTextView::spotAt(QPoint point) const
{
    if (m_pieces.empty() || point.y() < 0)
        return {};
    // The first piece that ends below the point.
    const int index = m_placement.firstStartingBelow(point.y()) - 1;
    if (index < 0 || index >= std::min(pieceCount(), m_placement.size()))
        return textEnd();
    const QRect area = pieceArea(index);
    if (LongTextPiece* view = pieceView(index))
        return {index, view->cursorForPosition(view->viewport()->mapFrom(this, point)).position()};
    // Without a view no line can be hit, so the nearer end of the piece stands in: its start for
    // the upper half, its last position for the lower.
    return {index, point.y() < area.center().y() ? 0 : pieceLength(index) - 1};
}

// True means the event was used for the text's selection; false leaves it to the caller. Positions
// go through global coordinates, because a drag begun in one piece view runs on over others and
// past the page.
bool LongTextView::selectionMouseEvent(LongTextPiece* view, QMouseEvent* event)
{
    if (!(m_flags & Qt::TextSelectableByMouse) || m_pieces.empty())
        return false;
    const QPoint global = view->viewport()->mapToGlobal(event->position().toPoint());
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        if (event->button() != Qt::LeftButton)
            return false;
        const Spot at = spotAt(mapFromGlobal(global));
        // With Shift the anchor stays and the selection stretches to the click; otherwise both
        // ends start there.
        if (event->modifiers() & Qt::ShiftModifier)
            setSelection(m_selectionAnchor, at);
        else
            setSelection(at, at);
        m_dragging = true;
        m_dragView = view;
        m_dragGlobal = global;
        return true;
    }
    case QEvent::MouseButtonDblClick: {
        if (event->button() != Qt::LeftButton)
            return false;
        const Spot at = spotAt(mapFromGlobal(global));
        QTextCursor word(piece(at.piece));
        word.setPosition(at.position);
        word.select(QTextCursor::WordUnderCursor);
        // Selecting a word leaves the cursor's anchor at its start and its position at its end, so
        // the head comes to stand after the word.
        setSelection({at.piece, word.anchor()}, {at.piece, word.position()});
        return true;
    }
    case QEvent::MouseMove:
        // The button can be released where this view gets no release event; a move without it held
        // ends the drag.
        if (m_dragging && !(event->buttons() & Qt::LeftButton))
            stopDragging();
        if (!m_dragging)
            return false;
        dragSelectionTo(global);
        return true;
    case QEvent::MouseButtonRelease: {
        if (event->button() != Qt::LeftButton || !m_dragging)
            return false;
        stopDragging();
        QClipboard* clipboard = QGuiApplication::clipboard();
        // Just platforms with a separate mouse selection, such as X11, take the text here; the
        // ordinary clipboard is left as it was.
        if (hasSelectedText() && clipboard->supportsSelection())
            clipboard->setText(clipboardText(selectedText()), QClipboard::Selection);
        return true;
    }
    default:
        return false;
    }
}

void LongTextView::dragSelectionTo(QPoint global)
{
    using namespace long_text_selection_style;
    // Remembered for the timer, which repeats the drag at this place while the mouse is still.
    m_dragGlobal = global;
    setSelection(m_selectionAnchor, spotAt(mapFromGlobal(global)));
    if (!m_viewport)
        return;
    // Held past the page's edge, the drag scrolls the page on until it comes back or ends.
    const QRect shown(m_viewport->mapToGlobal(QPoint(0, 0)), m_viewport->size());
    if (global.y() < shown.top() || global.y() > shown.bottom()) {
        // Starting a running timer would begin its interval anew, so steady mouse moves would keep
        // putting off the scroll.
        if (!m_autoScroll.isActive())
            m_autoScroll.start(kAutoScrollMs, this);
    } else {
        m_autoScroll.stop();
    }
}

void LongTextView::stopDragging()
{
    m_dragging = false;
    m_dragView = nullptr;
    m_autoScroll.stop();
}

void LongTextView::timerEvent(QTimerEvent* event)
{
    using namespace long_text_selection_style;
    if (event->timerId() == m_viewRestyle.timerId()) {
        restyleViews();
        return;
    }
    if (event->timerId() == m_aheadPlacing.timerId()) {
        // Stopped before the work, so it fires once for each start.
        m_aheadPlacing.stop();
        // Set just around this call, so that placePieces can tell this turn from the others.
        m_aheadTurn = true;
        placePieces();
        m_aheadTurn = false;
        return;
    }
    if (event->timerId() != m_autoScroll.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    // A drag that has lost its view or its page ends here rather than ticking on.
    if (!m_dragging || !m_dragView || !m_scrollArea || !m_viewport) {
        stopDragging();
        return;
    }
    const QRect shown(m_viewport->mapToGlobal(QPoint(0, 0)), m_viewport->size());
    // Negative above the page, positive below it, 0 within. With the page shown from 100 to 699, a
    // mouse at 60 scrolls by -40, and one at 900 is 201 past and scrolls by the capped 80.
    const int past = m_dragGlobal.y() < shown.top() ? m_dragGlobal.y() - shown.top()
                                                    : std::max(0, m_dragGlobal.y() - shown.bottom());
    QScrollBar* bar = m_scrollArea->verticalScrollBar();
    bar->setValue(bar->value() + std::clamp(past, -kAutoScrollMaxStep, kAutoScrollMaxStep));
    // The scroll placed the pieces: the spot under the mouse is further on now.
    dragSelectionTo(m_dragGlobal);
}

// Select All and Copy work with either selection flag; moving the caret needs the keyboard one.
bool LongTextView::selectionKeyEvent(QKeyEvent* event)
{
    if (!selectsText(m_flags) || m_pieces.empty())
        return false;
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        event->accept();
        return true;
    }
    if (event->matches(QKeySequence::Copy)) {
        copy();
        event->accept();
        return true;
    }
    if (!(m_flags & Qt::TextSelectableByKeyboard))
        return false;
    return moveHead(event);
}

// Moves the head by one key and brings it into view. The move is tried inside the head's piece
// first and passes to a neighbour when the cursor cannot go further there.
bool LongTextView::moveHead(QKeyEvent* event)
{
    struct Move {
        QKeySequence::StandardKey extend;
        QKeySequence::StandardKey move;
        QTextCursor::MoveOperation operation;
    };
    static constexpr std::array moves{
        Move{QKeySequence::SelectNextChar, QKeySequence::MoveToNextChar, QTextCursor::Right},
        Move{QKeySequence::SelectPreviousChar, QKeySequence::MoveToPreviousChar, QTextCursor::Left},
        Move{QKeySequence::SelectNextWord, QKeySequence::MoveToNextWord, QTextCursor::WordRight},
        Move{QKeySequence::SelectPreviousWord, QKeySequence::MoveToPreviousWord, QTextCursor::WordLeft},
        Move{QKeySequence::SelectNextLine, QKeySequence::MoveToNextLine, QTextCursor::Down},
        Move{QKeySequence::SelectPreviousLine, QKeySequence::MoveToPreviousLine, QTextCursor::Up},
        Move{QKeySequence::SelectStartOfLine, QKeySequence::MoveToStartOfLine, QTextCursor::StartOfLine},
        Move{QKeySequence::SelectEndOfLine, QKeySequence::MoveToEndOfLine, QTextCursor::EndOfLine},
        Move{QKeySequence::SelectStartOfBlock, QKeySequence::MoveToStartOfBlock, QTextCursor::StartOfBlock},
        Move{QKeySequence::SelectEndOfBlock, QKeySequence::MoveToEndOfBlock, QTextCursor::EndOfBlock},
        Move{QKeySequence::SelectStartOfDocument, QKeySequence::MoveToStartOfDocument, QTextCursor::Start},
        Move{QKeySequence::SelectEndOfDocument, QKeySequence::MoveToEndOfDocument, QTextCursor::End},
    };
    const auto found = std::find_if(moves.begin(), moves.end(), [event](const Move& move) {
        return event->matches(move.extend) || event->matches(move.move);
    });
    if (found == moves.end())
        return false;
    const bool extend = event->matches(found->extend);
    const QTextCursor::MoveOperation operation = found->operation;
    Spot head = m_selectionHead;
    // Start and End mean the whole text here, while a cursor would stop at the ends of its piece.
    if (operation == QTextCursor::Start) {
        head = {};
    } else if (operation == QTextCursor::End) {
        head = textEnd();
    } else {
        LongTextPiece* view = pieceView(head.piece);
        // The view's document is preferred, so that line moves follow the lines on the screen.
        QTextCursor cursor(view ? view->document() : piece(head.piece));
        cursor.setPosition(head.position);
        const int x = view ? view->cursorRect(cursor).center().x() : 0;
        const bool moved = cursor.movePosition(operation) && cursor.position() != head.position;
        // Just these steps cross into another piece; a move to the end of a line or paragraph that
        // is already there leaves the head in place.
        const bool forward = operation == QTextCursor::Right || operation == QTextCursor::WordRight ||
                             operation == QTextCursor::Down;
        const bool backward = operation == QTextCursor::Left || operation == QTextCursor::WordLeft ||
                              operation == QTextCursor::Up;
        if (moved) {
            head.position = cursor.position();
        } else if (forward && head.piece + 1 < pieceCount()) {
            // On into the next piece: its first line, under the same place when it is laid out.
            ++head.piece;
            LongTextPiece* next = pieceView(head.piece);
            head.position =
                operation == QTextCursor::Down && next ? next->cursorForPosition(QPoint(x, 0)).position() : 0;
        } else if (backward && head.piece > 0) {
            --head.piece;
            LongTextPiece* previous = pieceView(head.piece);
            // Up lands on the bottom row of the previous view at the same x. Left, or Up without a
            // view, takes the last position: 11 in a piece of length 12.
            head.position =
                operation == QTextCursor::Up && previous
                    ? previous->cursorForPosition(QPoint(x, previous->viewport()->height() - 1)).position()
                    : pieceLength(head.piece) - 1;
        }
    }
    // Without extending, the anchor follows the head and the selection collapses to a caret.
    setSelection(extend ? m_selectionAnchor : head, head);
    revealHead();
    // Accepted even when the head is already at the text's end, so the key does not go on to a
    // parent widget.
    event->accept();
    return true;
}

void LongTextView::revealHead()
{
    const auto headArea = [this]() -> QRect {
        LongTextPiece* view = pieceView(m_selectionHead.piece);
        if (!view)
            return {};
        // A cursor of its own, so that measuring the place leaves the view's caret alone.
        QTextCursor at(view->document());
        at.setPosition(m_selectionHead.position);
        return view->cursorRect(at).translated(view->viewport()->mapTo(this, QPoint(0, 0)));
    };
    if (!pieceView(m_selectionHead.piece)) {
        // A far piece gets its view once the page has scrolled to it.
        reveal(pieceArea(m_selectionHead.piece));
        placePieces();
    }
    // Asked for again after the placing, which may have given the piece a view or moved it. While
    // it has none the area is empty and the scroll to the whole piece stands.
    if (const QRect area = headArea(); !area.isEmpty())
        reveal(area);
    // The keys go on from the piece that holds the head, which shows the caret.
    LongTextPiece* view = pieceView(m_selectionHead.piece);
    QWidget* focused = QApplication::focusWidget();
    // Focus moves just when it is already within this text, so a change of selection takes it from
    // no other widget.
    if (view && focused && focused != view && (focused == this || isAncestorOf(focused)))
        view->setFocus(Qt::OtherFocusReason);
}

void LongTextView::selectionContextMenu(LongTextPiece* view, QContextMenuEvent* event)
{
    // The platform's own menu, its Copy and Select All acting on the whole text.
    QMenu* menu = view->createStandardContextMenu(event->pos());
    if (!menu)
        return;
    // The menu's actions act on the piece's text control; only that tie is cut (the menu keeps its own).
    QObject* control = nullptr;
    // The control's class is private to Qt, so it is looked up by name among the view's children.
    for (QObject* child : view->children()) {
        if (child->inherits("QWidgetTextControl"))
            control = child;
    }
    for (QAction* action : menu->actions()) {
        if (action->objectName() == QLatin1String("edit-copy")) {
            if (control)
                disconnect(action, &QAction::triggered, control, nullptr);
            // Qt set this from the one piece's selection; a selection elsewhere in the text must
            // enable Copy too.
            action->setEnabled(hasSelectedText());
            connect(action, &QAction::triggered, this, [this] { copy(); });
        } else if (action->objectName() == QLatin1String("select-all")) {
            if (control)
                disconnect(action, &QAction::triggered, control, nullptr);
            action->setEnabled(!m_pieces.empty());
            connect(action, &QAction::triggered, this, [this] { selectAll(); });
        }
    }
    // popup returns while the menu is still open, so the menu has to delete itself once closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

} // namespace velk
