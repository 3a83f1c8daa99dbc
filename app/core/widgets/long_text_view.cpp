#include "core/widgets/long_text_view.h"

#include "core/design/theme_context.h"
#include "core/design/theme_roots.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/long_text_view_piece.h"
#include "core/widgets/scroll_into_view.h"

#include <QAbstractScrollArea>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QSizeF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace velk {

namespace long_text_view_style {
// The corners of the ring around the text while it holds the keyboard.
constexpr qreal kFocusRingRadius = 8;
// Pieces this far above and below the part on screen (at least) are laid out ahead of it.
constexpr int kMinAhead = 300;
// How far back a full piece looks for a line end, then for a space, to end at.
constexpr qsizetype kLineEndSlack = 1000;
constexpr qsizetype kSpaceSlack = 80;
// Rounds of measuring before the heights are taken as they are.
constexpr int kPlacingRounds = 4;
// Pieces without a view keep their documents this many screens above and below the part on screen
// (a text not on screen keeps its start, where it shows first); farther ones keep only their text.
constexpr int kKeptScreens = 3;
constexpr int kKeptUnshown = 3000;
// New views a placing of its own gives pieces near the screen but not on it: a view's first layout and paint
// cost a table or a long paragraph tens of ms, so the ones ahead come a turn each.
constexpr int kAheadViewsPerPlacing = 1;
// What the pieces laid out between two turns of their own may weigh (see layoutWeight), the first
// piece always going: the rest of a screen of emoji, whose shaping costs far more than letters,
// is laid out on the next turns, the pieces waiting drawn as they were until then.
constexpr qsizetype kLaidOutPerTurn = 2 * LongTextView::kPieceCharacters;
// Views out of sight that take a new theme's colours in a turn (a sheet costs each view a polish).
constexpr int kViewsRestyledAside = 16;
} // namespace long_text_view_style

LongTextPiece::LongTextPiece(QWidget* parent) : GrowingTextView(parent, ThemeFollowing::byOwner)
{
    // Its own sheet outranks the theme's rules and is set again by its text at a theme change:
    // styled by the theme first, a screen of short pieces cost twice what their new colours do.
    markThemeInert(this);
}

LongTextView* LongTextPiece::selectingOwner() const
{
    return qobject_cast<LongTextView*>(parentWidget());
}

bool LongTextPiece::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        if (LongTextView* owner = selectingOwner();
            owner && owner->anchorToolTip(this, static_cast<QHelpEvent*>(event)))
            return true;
    }
    // A tap: pressed and released on the same anchor, without dragging a selection on the way.
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        m_pressedAnchor =
            press->button() == Qt::LeftButton ? anchorAt(press->position().toPoint()) : QString();
        m_pressedAt = press->position().toPoint();
    }
    const auto type = event->type();
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
                       type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick;
    LongTextView* owner = mouse ? selectingOwner() : nullptr;
    // The view over all pieces keeps the selection; the piece only shows its part of it.
    if (owner && owner->selectionMouseEvent(this, static_cast<QMouseEvent*>(event))) {
        if (type == QEvent::MouseButtonRelease)
            emitTap(static_cast<QMouseEvent*>(event));
        event->accept();
        return true;
    }
    if (type == QEvent::MouseButtonPress && !m_pressedAnchor.isEmpty()) {
        // Kept even where the text takes no selection, so the release comes back here.
        GrowingTextView::viewportEvent(event);
        event->accept();
        return true;
    }
    if (type != QEvent::MouseButtonRelease)
        return GrowingTextView::viewportEvent(event);
    const bool handled = GrowingTextView::viewportEvent(event);
    emitTap(static_cast<QMouseEvent*>(event));
    return handled;
}

void LongTextPiece::emitTap(const QMouseEvent* release)
{
    const QString pressed = std::exchange(m_pressedAnchor, QString());
    const QPoint at = release->position().toPoint();
    const bool tapped = release->button() == Qt::LeftButton && !pressed.isEmpty() &&
                        anchorAt(at) == pressed &&
                        (at - m_pressedAt).manhattanLength() < QApplication::startDragDistance();
    if (tapped)
        emit anchorActivated(pressed);
}

void LongTextPiece::keyPressEvent(QKeyEvent* event)
{
    if (LongTextView* owner = selectingOwner();
        owner && (owner->scrollPage(event, false) || owner->selectionKeyEvent(event)))
        return;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && textCursor().hasSelection()) {
        const QString anchor = textCursor().charFormat().anchorHref();
        if (!anchor.isEmpty()) {
            emit anchorActivated(anchor);
            event->accept();
            return;
        }
    }
    GrowingTextView::keyPressEvent(event);
}

QMimeData* LongTextPiece::createMimeDataFromSelection() const
{
    // The text edit's own data fills in its text only when asked, from the selection as it is: a
    // plain copy takes its markup and sets the text as it came.
    const std::unique_ptr<QMimeData> own(GrowingTextView::createMimeDataFromSelection());
    auto* data = new QMimeData;
    if (own && own->hasHtml())
        data->setHtml(own->html());
    const QTextCursor selection = textCursor();
    if (selection.hasSelection() && !selection.hasComplexSelection())
        data->setText(unfoldedText(*document(), selection.selectionStart(), selection.selectionEnd()));
    else if (own)
        data->setText(own->text());
    return data;
}

void LongTextPiece::contextMenuEvent(QContextMenuEvent* event)
{
    if (LongTextView* owner = selectingOwner()) {
        owner->selectionContextMenu(this, event);
        return;
    }
    GrowingTextView::contextMenuEvent(event);
}

namespace {

// A piece takes the focus from a click only: pieces come and go as the page scrolls, so they stay
// out of the Tab chain, which the page orders once for its widgets.
Qt::FocusPolicy pieceFocus(Qt::TextInteractionFlags flags)
{
    return flags == Qt::NoTextInteraction ? Qt::NoFocus : Qt::ClickFocus;
}

} // namespace

LongTextView::LongTextView(QWidget* parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    const QFontMetrics metrics(font());
    m_placement.setFontMeasures(metrics.averageCharWidth(), metrics.lineSpacing());
    onThemeChanged(this, [this] {
        ++m_viewStyle;
        restyleViews();
    });
}

LongTextView::~LongTextView()
{
    // The views go first: each shows a document of ours.
    for (const int index : m_viewed)
        delete m_pieces[std::size_t(index)]->view.data();
    // It lives on an ancestor, which may outlive the view.
    delete m_ring.data();
}

void LongTextView::setUpDocument(QTextDocument& text) const
{
    text.setUndoRedoEnabled(false);
    text.setDocumentMargin(0);
    text.setDefaultFont(font());
    QTextOption option = text.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Each paragraph runs in the direction of its own text.
    option.setTextDirection(Qt::LayoutDirectionAuto);
    text.setDefaultTextOption(option);
    if (m_setup)
        m_setup(text);
}

LongTextView::Piece& LongTextView::addPiece()
{
    auto piece = std::make_unique<Piece>();
    piece->text = std::make_unique<QTextDocument>();
    piece->style = m_style;
    piece->index = pieceCount();
    setUpDocument(*piece->text);
    m_written.insert(piece->index);
    m_pieces.push_back(std::move(piece));
    m_placement.append();
    return *m_pieces.back();
}

void LongTextView::restylePieces(std::function<void(QTextDocument&)> restyle)
{
    m_restyle = std::move(restyle);
    ++m_style;
    // The pieces with views take it as a placing reaches them: those on screen first, as much as a
    // turn lays out (a restyle lays a piece out again), the rest on the next turns.
    placePieces();
}

void LongTextView::restyleViews()
{
    using namespace long_text_view_style;
    if (m_viewsStyled == m_viewStyle)
        return;
    // The views on screen take the theme's colours now, those kept around it a few a turn.
    int aside = kViewsRestyledAside;
    bool owed = false;
    for (const int index : m_viewed) {
        Piece& piece = *m_pieces[std::size_t(index)];
        if (!piece.view || piece.viewStyle == m_viewStyle)
            continue;
        if (piece.view->visibleRegion().isEmpty() && aside-- <= 0) {
            owed = true;
            continue;
        }
        piece.view->restyle();
        piece.viewStyle = m_viewStyle;
    }
    if (owed) {
        m_viewRestyle.start(0, this);
    } else {
        m_viewsStyled = m_viewStyle;
        m_viewRestyle.stop();
    }
}

bool LongTextView::owesRestyle(const Piece& piece) const
{
    return m_restyle && piece.style != m_style;
}

void LongTextView::restyleIfOwed(Piece& piece)
{
    if (piece.style == m_style || !m_restyle)
        return;
    piece.style = m_style;
    m_restyle(documentOf(piece));
}

QTextDocument* LongTextView::startPiece()
{
    return addPiece().text.get();
}

bool LongTextView::lastPieceFull() const
{
    if (m_pieces.empty())
        return false;
    const QTextDocument& last = documentOf(*m_pieces.back());
    return pieceWeight(*m_pieces.back()) + 1 > kPieceCharacters || last.blockCount() > kPieceBlocks;
}

qsizetype LongTextView::pieceWeight(Piece& piece) const
{
    const QTextDocument& text = documentOf(piece);
    const int length = text.characterCount() - 1;
    if (length < piece.weighedTo) {
        // Written again: weighed again.
        piece.wideWeight = 0;
        piece.weighedTo = 0;
    }
    if (length > piece.weighedTo) {
        QTextCursor added(const_cast<QTextDocument*>(&text));
        added.setPosition(piece.weighedTo);
        added.setPosition(length, QTextCursor::KeepAnchor);
        const QString tail = added.selectedText();
        piece.wideWeight += layoutWeight(tail) - tail.size();
        piece.weighedTo = length;
    }
    return length + piece.wideWeight;
}

QTextDocument* LongTextView::lastPiece()
{
    if (m_pieces.empty())
        addPiece();
    return &documentOf(*m_pieces.back());
}

QTextDocument* LongTextView::piece(int index) const
{
    return index >= 0 && index < pieceCount() ? &documentOf(*m_pieces[std::size_t(index)]) : nullptr;
}

void LongTextView::clear()
{
    for (const int index : std::set<int>(m_viewed))
        dropView(index);
    m_pieces.clear();
    m_viewed.clear();
    m_written.clear();
    m_placement.clear();
    m_linkedPieces = 0;
    m_keptFormats.reset();
    m_selectionAnchor = m_selectionHead = {};
    stopDragging();
    markLink(std::nullopt);
    updateFocusPolicy();
    updateGeometry();
    update();
}

void LongTextView::dropView(int index)
{
    Piece& piece = *m_pieces[std::size_t(index)];
    m_viewed.erase(index);
    // Far from the screen its height stands as an estimate: a new width costs it nothing now.
    m_placement.letGo(index);
    LongTextPiece* view = piece.view.data();
    piece.view = nullptr;
    if (!view)
        return;
    // Hiding the focus would hand it to the next widget, which may scroll the page there.
    if (view->hasFocus())
        setFocus(Qt::OtherFocusReason);
    view->hide();
    // Later: the view may be dropped from inside one of its own events. It lets go of our
    // document now, which then frees its layout.
    view->adoptDocument(nullptr);
    view->deleteLater();
    piece.text->setDocumentLayout(nullptr);
}

void LongTextView::countPiece(Piece& piece)
{
    m_linkedPieces -= piece.anchors > 0 ? 1 : 0;
    std::vector<int> lengths;
    int margins = 0;
    piece.anchors = 0;
    for (QTextBlock block = piece.text->begin(); block.isValid(); block = block.next()) {
        lengths.push_back(block.length());
        const QTextBlockFormat format = block.blockFormat();
        margins += int(format.topMargin() + format.bottomMargin());
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            if (fragment.fragment().charFormat().isAnchor())
                ++piece.anchors;
        }
    }
    m_linkedPieces += piece.anchors > 0 ? 1 : 0;
    m_placement.setShape(piece.index, std::move(lengths), margins);
}

template <typename Visit> void LongTextView::forPiecesIn(int from, int to, Visit visit) const
{
    // The pieces before the one starting at or above `from` end above it (a piece of no height
    // at `from` counts as overlapping it).
    const int count = m_placement.size();
    for (int index = std::max(0, m_placement.firstStartingBelow(from - 1) - 1);
         index < count && m_placement.top(index) <= to; ++index) {
        ++m_looked;
        if (!visit(index))
            return;
    }
}

int LongTextView::gapAfter(int index) const
{
    // A document's height leaves its last paragraph's bottom margin out: between pieces that is the
    // gap before the next paragraph, unless the next piece goes on with the same one.
    if (index < 0 || index + 1 >= pieceCount() || pieceContinues(index + 1))
        return 0;
    const Piece& piece = *m_pieces[std::size_t(index)];
    return piece.text ? int(std::lround(piece.text->lastBlock().blockFormat().bottomMargin())) : 0;
}

int LongTextView::heightForWidth(int width) const
{
    // At another width than placed (a page trying its widths) the sums scale as the text's guess.
    return m_placement.totalAt(width);
}

QSize LongTextView::sizeHint() const
{
    const int width = testAttribute(Qt::WA_Resized) ? this->width() : 400;
    return {width, heightForWidth(width)};
}

QSize LongTextView::minimumSizeHint() const
{
    // Its height comes from heightForWidth.
    return {0, 0};
}

void LongTextView::piecesChanged(int from)
{
    for (int index = std::max(0, from); index < pieceCount(); ++index) {
        Piece& piece = *m_pieces[std::size_t(index)];
        // A piece without its document was not written to: its measures stand.
        if (piece.text)
            countPiece(piece);
        m_placement.forgetMeasure(index);
    }
    clampSelection(from);
    // A rewritten piece may no longer hold the marked link.
    if (m_link && m_link->piece >= from)
        markLink(std::nullopt);
    updateFocusPolicy();
    placePieces();
    updateGeometry();
}

void LongTextView::appendPlainText(QStringView text, const QTextCharFormat& format)
{
    if (text.isEmpty())
        return;
    const int first = std::max(0, pieceCount() - 1);
    appendFolded(text, format);
    piecesChanged(first);
}

void LongTextView::appendFolded(QStringView text, const QTextCharFormat& format)
{
    using namespace long_text_view_style;
    while (!text.isEmpty()) {
        QTextDocument* last = lastPiece();
        Piece& piece = *m_pieces.back();
        const qsizetype room = kPieceCharacters - pieceWeight(piece);
        if (room <= 0 || last->blockCount() > kPieceBlocks) {
            // The paragraph goes on in the next piece.
            continueInNewPiece(true);
            continue;
        }
        qsizetype take = text.size();
        qsizetype skip = 0;
        // What a piece holds is bounded by what it costs to lay out, emoji weighing more than letters.
        const qsizetype fits = unitsWithinWeight(text, room);
        if (fits < take) {
            // A full piece ends at a line end near its bound, else after a space, else right there
            // (never between the halves of one character).
            take = fits;
            const qsizetype lineEnd = text.first(fits).lastIndexOf(u'\n');
            if (lineEnd >= 0 && fits - lineEnd <= kLineEndSlack) {
                take = lineEnd;
                skip = 1;
            } else {
                for (qsizetype at = fits; at > 0 && fits - at < kSpaceSlack; --at) {
                    if (text[at - 1].isSpace()) {
                        take = at;
                        break;
                    }
                }
            }
        }
        QTextCursor end(last);
        end.movePosition(QTextCursor::End);
        // One edit: a piece on screen lays out what came in one pass.
        end.beginEditBlock();
        insertFoldedText(end, text.first(take), format);
        end.endEditBlock();
        text = text.sliced(take + skip);
        if (!text.isEmpty())
            continueInNewPiece(skip == 0);
    }
}

void LongTextView::continueInNewPiece(bool fold)
{
    QTextCursor end(lastPiece());
    end.movePosition(QTextCursor::End);
    const QTextBlockFormat next = continuedParagraph(end, fold);
    const QTextCharFormat chars = end.charFormat();
    QTextCursor start(startPiece());
    start.setBlockFormat(next);
    start.setBlockCharFormat(chars);
}

void LongTextView::setBlocks(const QStringList& blocks, const QTextBlockFormat& format,
                             const QTextBlockFormat& lastFormat)
{
    clear();
    appendBlocks(blocks, format, lastFormat);
}

void LongTextView::appendBlocks(const QStringList& blocks, const QTextBlockFormat& format,
                                const QTextBlockFormat& lastFormat)
{
    if (blocks.isEmpty())
        return;
    const int first = std::max(0, pieceCount() - 1);
    for (qsizetype index = 0; index < blocks.size(); ++index) {
        QTextDocument* last = lastPiece();
        const bool fresh = last->characterCount() <= 1 && last->blockCount() == 1;
        if (!fresh && lastPieceFull())
            last = startPiece();
        const QTextBlockFormat& shape = index + 1 == blocks.size() ? lastFormat : format;
        QTextCursor end(last);
        end.movePosition(QTextCursor::End);
        if (last->characterCount() <= 1 && last->blockCount() == 1)
            end.setBlockFormat(shape);
        else
            end.insertBlock(shape);
        // A paragraph stays in one piece; a long one (or one of many emoji) is folded, and goes on
        // in the next piece once this one is full.
        const qsizetype weight = layoutWeight(blocks[index]);
        if (weight <= kFoldedParagraph) {
            insertFoldedText(end, blocks[index], {});
        } else
            appendFolded(blocks[index], {});
    }
    piecesChanged(first);
}

QString LongTextView::toPlainText() const
{
    QString text;
    for (int index = 0; index < pieceCount(); ++index) {
        // A piece that goes on with the paragraph before joins it without a line end.
        if (index > 0 && !pieceContinues(index))
            text += u'\n';
        text += pieceText(index);
    }
    return text;
}

int LongTextView::characterCount() const
{
    int count = 0;
    for (int index = 0; index < pieceCount(); ++index)
        count += pieceLength(index) - 1;
    return count;
}

void LongTextView::setTextInteractionFlags(Qt::TextInteractionFlags flags)
{
    m_flags = flags;
    for (LongTextPiece* view : pieceViews()) {
        view->setTextInteractionFlags(flags);
        view->setFocusPolicy(pieceFocus(flags));
    }
    updateFocusPolicy();
}

QList<LongTextPiece*> LongTextView::pieceViews() const
{
    QList<LongTextPiece*> views;
    for (const int index : m_viewed)
        views.append(m_pieces[std::size_t(index)]->view);
    return views;
}

void LongTextView::setWriting(bool writing)
{
    if (m_writing == writing)
        return;
    m_writing = writing;
    // On a later turn: the page takes the text's last height first, and the end is shown there.
    if (!writing)
        schedulePlacing();
}

QRect LongTextView::pieceArea(int index) const
{
    if (index < 0 || index >= pieceCount())
        return {};
    return {0, m_placement.top(index), width(), m_placement.height(index)};
}

LongTextPiece* LongTextView::pieceView(int index) const
{
    return index >= 0 && index < pieceCount() ? m_pieces[std::size_t(index)]->view.data() : nullptr;
}

QRect LongTextView::shownArea() const
{
    QWidget* clip = m_viewport ? m_viewport.data() : window();
    if (!clip || !clip->isAncestorOf(this))
        return {};
    return QRect(mapFrom(clip, QPoint(0, 0)), clip->size()).intersected(rect());
}

void LongTextView::placePieces()
{
    using namespace long_text_view_style;
    if (m_placing)
        return;
    m_placing = true;
    const int width = this->width();
    const bool shown = isVisible() && width > 0;
    QWidget* focused = QApplication::focusWidget();
    // The reader's place: the piece at the top of the page's view and where its top is on screen.
    // Pieces above it that get measured or scaled move it within the view; once the page has
    // taken the new height, it scrolls by what the place moved on screen (nothing where the page
    // keeps its place itself), so the first line shown stays. The place holds until the reader (or
    // the page) scrolls: taken again at each new width, it would drift to the start of the line
    // each width puts at the top, a line further at each resize.
    // A view not shown keeps no place: the page's scroll is no longer about it. Nor does one wholly
    // above the page's view for longer than a placing: what follows it is the page's to keep.
    if (readerPlace().piece < 0 || !shown || (!readerPlace().owed && readerPlace().piece >= readerPlace().of))
        takePlace(shown);
    // Where pieces keep their documents.
    int keepFrom = 0;
    int keepTo = kKeptUnshown;
    // Only a placing of its own gives the pieces ahead views: a turn may place several times.
    const bool aheadTurn = std::exchange(m_aheadTurn, false);
    if (aheadTurn)
        m_placement.newTurn();
    // A text showing nothing yet shows its first piece at once; the rest of the screen follows.
    m_placement.setTurnRoom(m_viewed.empty() ? 0 : kLaidOutPerTurn);
    const bool newWidth = m_placement.width() != std::max(1, width);
    // A new width estimates the pieces again from here outwards, a turn's share at a time.
    const int near = readerPlace().piece >= 0
                         ? readerPlace().piece
                         : std::max(0, m_placement.firstStartingBelow(shownArea().top()) - 1);
    int madeOnScreen = 0;
    int aheadViews = 0;
    bool aheadOwed = false;
    for (int round = 0; round < kPlacingRounds; ++round) {
        m_placement.placeAt(width, near);
        const int top = m_placement.total();
        if (!shown)
            break;
        const QRect area = keptArea(shownArea(), top);
        const int ahead = std::max(kMinAhead, area.height());
        const int from = area.isEmpty() ? 0 : area.top() - ahead;
        const int to = area.isEmpty() ? -1 : area.bottom() + ahead;
        if (!area.isEmpty()) {
            keepFrom = area.top() - kKeptScreens * ahead;
            keepTo = area.bottom() + kKeptScreens * ahead;
        }
        bool changed = false;
        // Pieces on screen (now, or once the place is kept) get their views now; those ahead only
        // in a placing that made none there.
        const QRect shownNow = shownArea();
        const auto overlaps = [&](int pieceTop, int height, const QRect& part) {
            return !part.isEmpty() && pieceTop <= part.bottom() &&
                   pieceTop + std::max(1, height) > part.top();
        };
        const auto onScreen = [&](int index) {
            const int pieceTop = m_placement.top(index);
            const int height = m_placement.height(index);
            return overlaps(pieceTop, height, area) || overlaps(pieceTop, height, shownNow);
        };
        bool screenWanting = false;
        for (const QRect& part : {area, shownNow}) {
            if (part.isEmpty())
                continue;
            forPiecesIn(part.top(), part.bottom(), [&](int index) {
                const Piece& piece = *m_pieces[std::size_t(index)];
                const bool owed = !piece.view || !m_placement.measuredAt(index, width) || owesRestyle(piece);
                screenWanting = screenWanting || (owed && onScreen(index));
                return !screenWanting;
            });
        }
        // While the text is being written, a page that shows where its end is (or was when last
        // placed: the page may not have followed the new end yet) waits for the writing to end.
        // A page scrolled to its end follows the text's end, a placing or more behind it, so it
        // would show passages on the way: it waits too.
        const QScrollBar* pageBar = m_scrollArea ? m_scrollArea->verticalScrollBar() : nullptr;
        const bool pageAtEnd = pageBar && pageBar->maximum() > 0 && pageBar->value() >= pageBar->maximum();
        const bool holdEnd =
            m_writing && !m_pieces.empty() &&
            (pageAtEnd || to >= std::min(m_placement.top(pieceCount() - 1), m_placement.placedHeight()));
        const auto near = [&](int index) {
            const int pieceTop = m_placement.top(index);
            return !holdEnd && pieceTop <= to && pieceTop + std::max(1, m_placement.height(index)) > from;
        };
        // Views far from the screen go; the one holding the focus stays, wherever it is, and the one
        // holding a drag.
        for (const int index : std::set<int>(m_viewed)) {
            ++m_looked;
            const Piece& piece = *m_pieces[std::size_t(index)];
            if (!near(index) && !(focused && (piece.view == focused || piece.view->isAncestorOf(focused))) &&
                piece.view != m_dragView.data())
                dropView(index);
        }
        if (holdEnd)
            continue;
        forPiecesIn(from, to, [&](int index) {
            Piece& piece = *m_pieces[std::size_t(index)];
            if (!near(index))
                return true;
            const int height = m_placement.height(index);
            const bool focusHere =
                focused && piece.view && (piece.view == focused || piece.view->isAncestorOf(focused));
            const int lastWidth = m_placement.lastMeasuredWidth(index);
            if (piece.view && lastWidth > 0 && lastWidth != width && !onScreen(index) && !focusHere &&
                piece.view != m_dragView.data()) {
                // A view ahead laid out at another width goes, and comes back a turn at a time as the
                // ones ahead do: a resize lays out what is on screen, not the screens around it.
                dropView(index);
                aheadOwed = true;
                return true;
            }
            // What laying the piece out weighs, taken before a new view lays it out.
            std::optional<qsizetype> weight;
            const auto cost = [&] {
                if (!weight)
                    weight = piece.view && piece.view->laidOutAt(width) ? 0 : pieceWeight(piece);
                return *weight;
            };
            // Past what a turn lays out, a piece waits for the next (a view keeps its width); the
            // first always goes.
            const auto waits = [&](qsizetype needed) {
                if (!m_placement.waits(needed))
                    return false;
                aheadOwed = true;
                return true;
            };
            if (!piece.view) {
                const bool shownPiece = onScreen(index);
                if (!shownPiece &&
                    (!aheadTurn || screenWanting || madeOnScreen || aheadViews >= kAheadViewsPerPlacing)) {
                    aheadOwed = true;
                    return true;
                }
                if (waits(cost()))
                    return true;
                ++(shownPiece ? madeOnScreen : aheadViews);
                makeView(index, width);
            }
            if (owesRestyle(piece)) {
                // Laid out again in its new style: it weighs as a new layout does. One ahead of the
                // screen takes it in a placing of its own, once the screen owes nothing.
                if (!onScreen(index) && (!aheadTurn || screenWanting)) {
                    aheadOwed = true;
                    return true;
                }
                if (waits(pieceWeight(piece)))
                    return true;
                m_placement.spend(pieceWeight(piece));
                restyleIfOwed(piece);
            }
            if (!m_placement.measuredAt(index, width)) {
                if (waits(cost()))
                    return true;
                m_placement.spend(cost());
                const int measured = piece.view->heightForWidth(width) + gapAfter(index);
                changed = changed || measured != height;
                m_placement.setMeasure(index, width, measured);
            }
            return true;
        });
        if (!changed)
            break;
    }
    // The pieces never measured follow the measured ones only now: within the rounds above they
    // would move the pieces near the screen on every measure.
    m_placement.rescale();
    m_placement.placeAt(width, near);
    // The pieces a new width left owed are estimated again a share a turn, near ones first: one
    // share with the new width, the next ones in placings of their own.
    if (shown && (newWidth || aheadTurn))
        m_placement.reestimate();
    const int total = m_placement.total();
    moveViews(width);
    // A view kept out of sight since a theme change shows in the new colours.
    restyleViews();
    // Far pieces keep only their text and formats: memory follows what is near the screen.
    dropFarDocuments(keepFrom, keepTo);
    m_placing = false;
    // Input and paint come between the views ahead.
    if (aheadOwed)
        m_aheadPlacing.start(0, this);
    else
        m_placement.newTurn();
    if (shown && m_placement.reestimateOwed())
        m_aheadPlacing.start(0, this);
    const int placedBefore = m_placement.placedHeight();
    m_placement.setPlaced();
    if (readerPlace().piece >= 0) {
        if (const int now = placeTop();
            now != readerPlace().top || (readerPlace().atEnd && total != placedBefore)) {
            readerPlace().top = now;
            readerPlace().owed = true;
        }
    }
    // A page whose layout gives the view other than the height asked for (a heading above it that
    // wraps at the new width, say) has answered once the height asked is the same again: the place
    // is kept in the height the view has, or it would wait for a height that never comes.
    if (total != height() && shown && total != placedBefore)
        updateGeometry();
    else if (readerPlace().owed && !m_resizing)
        keepPlace();
}

void LongTextView::makeView(int index, int width)
{
    Piece& piece = *m_pieces[std::size_t(index)];
    ++m_newViews;
    QTextDocument& text = documentOf(piece);
    restyleIfOwed(piece);
    // Laid out once, at the width it is shown at: placed and shown before it takes the document (a
    // view not yet shown lays a document out at its default width), and the document without a page
    // size until then (its new layout would lay it out at the width it had, or unbounded, before the
    // view sets its own). A table laid out at another width first cost as much again as at its own.
    auto* view = new LongTextPiece(this);
    view->setGeometry(0, m_placement.top(index), width, std::max(1, m_placement.height(index)));
    view->show();
    text.setPageSize(QSizeF(0, 0));
    view->adoptDocument(&text);
    view->setTextInteractionFlags(m_flags);
    view->setFocusPolicy(pieceFocus(m_flags));
    connect(view, &LongTextPiece::anchorActivated, this, &LongTextView::anchorActivated);
    piece.view = view;
    piece.viewStyle = m_viewStyle;
    m_viewed.insert(index);
    showMark(view, index);
    showSelection(view, index);
}

void LongTextView::moveViews(int width)
{
    for (const int index : m_viewed) {
        LongTextPiece* view = m_pieces[std::size_t(index)]->view.data();
        // One still laid out at another width keeps it until its turn: a new width lays it out.
        const int viewWidth =
            m_placement.measuredAt(index, width) || view->width() <= 0 ? width : view->width();
        const QRect place(0, m_placement.top(index), viewWidth, m_placement.height(index));
        if (view->geometry() != place)
            view->setGeometry(place);
    }
}

void LongTextView::takePlace(bool shown)
{
    readerPlace() = {};
    const int y = m_viewport ? mapFrom(m_viewport.data(), QPoint(0, 0)).y() : 0;
    if (!shown || !m_scrollArea || y <= 0)
        return;
    // The character at the start of the line at the top (a new width wraps it elsewhere), found
    // as the piece is shown; in a piece not laid out, one as far into its text as the place is
    // into its height, made exact once the piece is laid out.
    const int kept = m_placement.placedPieceAt(y);
    m_placement.takePlace(y, pieceLength(kept));
    LongTextPlacement::Place& place = readerPlace();
    if (place.piece < 0)
        return;
    if (kept < place.of && m_pieces[std::size_t(kept)]->view) {
        const Piece& piece = *m_pieces[std::size_t(kept)];
        const int pieceTop = m_placement.top(kept);
        const int into = y - pieceTop;
        // As shown: a height asked at another width may have left the text laid out there.
        piece.view->layOutForWidth(piece.view->width());
        place.position = piece.view->cursorForPosition(QPoint(0, into)).position();
        place.rough = false;
        place.top = pieceTop + into;
        if (const std::optional<int> line = lineTop(piece, place.position))
            place.top = pieceTop + *line;
        place.offset = place.top - pieceTop;
        place.onScreen = place.top - y;
    }
    // A reader at the very end of the page stays at its end, however the heights settle.
    const QScrollBar* bar = m_scrollArea->verticalScrollBar();
    place.atEnd = bar->maximum() > 0 && bar->value() >= bar->maximum();
}

std::optional<int> LongTextView::lineTop(const Piece& piece, int position, int* lineStart)
{
    const QTextBlock block = piece.text->findBlock(position);
    if (!block.isValid() || !block.layout())
        return std::nullopt;
    const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
    if (!line.isValid())
        return std::nullopt;
    if (lineStart)
        *lineStart = block.position() + line.textStart();
    return int(piece.text->documentLayout()->blockBoundingRect(block).top() + line.y());
}

int LongTextView::placeTop()
{
    LongTextPlacement::Place& place = readerPlace();
    if (place.piece >= std::min(place.of, pieceCount()))
        return m_placement.placedHeight();
    const Piece& piece = *m_pieces[std::size_t(place.piece)];
    const int characters = pieceLength(place.piece);
    if (place.position < 0 || place.position >= characters || !piece.view)
        return m_placement.placeTop(characters);
    piece.view->layOutForWidth(width());
    int start = place.position;
    if (const std::optional<int> line = lineTop(piece, place.position, &start)) {
        place.offset = *line;
        // A place found by its share of the text is the start of its line from now on.
        if (std::exchange(place.rough, false))
            place.position = start;
    }
    return m_placement.top(place.piece) + place.offset;
}

void LongTextView::keepPlace()
{
    // A scroll made here places the pieces, which may owe a new scroll: this call goes on with it.
    if (m_keepingPlace)
        return;
    for (int round = 0; round < long_text_view_style::kPlacingRounds; ++round) {
        if (!std::exchange(readerPlace().owed, false) || readerPlace().piece < 0 || !m_scrollArea ||
            !m_viewport || !isVisible())
            return;
        QScrollBar* bar = m_scrollArea->verticalScrollBar();
        const int moved = placeTop() + mapTo(m_viewport.data(), QPoint(0, 0)).y() - readerPlace().onScreen;
        const int value = readerPlace().atEnd ? bar->maximum() : bar->value() + moved;
        readerPlace().top = placeTop();
        if (value == bar->value())
            return;
        // The page has yet to take a height that reaches the place (one that places its content by
        // hand resizes it later): kept once its range follows.
        if (value > bar->maximum() && !readerPlace().atEnd) {
            readerPlace().owed = true;
            return;
        }
        m_keepingPlace = true;
        bar->setValue(value);
        m_keepingPlace = false;
        // Pieces measured there changed the height: the rest is kept once the page has taken it.
        if (height() != m_placement.placedHeight())
            return;
    }
}

QRect LongTextView::keptArea(const QRect& shown, int total)
{
    if (readerPlace().piece < 0 || !m_viewport || !isVisible())
        return shown;
    // Where the page will show the view once it has scrolled to keep the reader's place: the
    // pieces there are the ones to measure first. The page may show none of the view now (its
    // range has yet to follow a shorter view).
    const int room = m_viewport->height();
    const int top = readerPlace().atEnd ? total - room : placeTop() - readerPlace().onScreen;
    const QRect kept = QRect(0, top, width(), room).intersected(QRect(0, 0, width(), total));
    return kept.isEmpty() ? shown : kept;
}

std::optional<LongTextView::Spot> LongTextView::spotAtPageTop(int* onScreen) const
{
    if (!m_viewport || !m_viewport->isAncestorOf(this))
        return std::nullopt;
    const int place = mapFrom(m_viewport.data(), QPoint(0, 0)).y();
    for (const int index : m_viewed) {
        const Piece& piece = *m_pieces[std::size_t(index)];
        const int pieceTop = m_placement.top(index);
        if (place < pieceTop || place >= pieceTop + piece.view->height())
            continue;
        piece.view->layOutForWidth(piece.view->width());
        const int position = piece.view->cursorForPosition(QPoint(0, place - pieceTop)).position();
        int start = position;
        const std::optional<int> line = lineTop(piece, position, &start);
        if (onScreen)
            *onScreen = line ? pieceTop + *line - place : 0;
        return Spot{index, line ? start : position};
    }
    return std::nullopt;
}

void LongTextView::showSpotAt(Spot spot, int onScreen)
{
    if (spot.piece < 0 || spot.piece >= pieceCount())
        return;
    // The reader's place, as a resize keeps it: laid out where the page will show it, then scrolled
    // to, and kept while the pieces around it are measured.
    readerPlace() = {};
    readerPlace().piece = spot.piece;
    readerPlace().of = pieceCount();
    readerPlace().position = std::clamp(spot.position, 0, std::max(0, pieceLength(spot.piece) - 1));
    readerPlace().onScreen = onScreen;
    readerPlace().top = placeTop();
    readerPlace().owed = true;
    placePieces();
}

QString LongTextView::textFrom(Spot from, int length) const
{
    if (from.piece < 0 || from.piece >= pieceCount())
        return {};
    const int end = pieceLength(from.piece) - 1;
    const int start = std::clamp(from.position, 0, end);
    return pieceText(from.piece, start, std::min(end, start + std::max(0, length)));
}

std::optional<int> LongTextView::lineOnScreen(Spot spot) const
{
    if (!m_viewport || spot.piece < 0 || spot.piece >= pieceCount())
        return std::nullopt;
    const Piece& piece = *m_pieces[std::size_t(spot.piece)];
    if (!piece.view)
        return std::nullopt;
    piece.view->layOutForWidth(piece.view->width());
    const std::optional<int> line = lineTop(piece, spot.position);
    if (!line)
        return std::nullopt;
    return m_placement.top(spot.piece) + *line - mapFrom(m_viewport.data(), QPoint(0, 0)).y();
}

namespace {

// `text` without the characters in `ignored`, every run of white space as one blank, and for each
// character left the position it came from.
QString withoutIgnored(QStringView text, QStringView ignored, std::vector<int>* from = nullptr)
{
    QString plain;
    plain.reserve(text.size());
    if (from) {
        from->clear();
        from->reserve(std::size_t(text.size()));
    }
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar character = text[at];
        if (ignored.contains(character))
            continue;
        const bool blank = character.isSpace();
        if (blank && (plain.isEmpty() || plain.back() == u' '))
            continue;
        plain += blank ? QChar(u' ') : character;
        if (from)
            from->push_back(int(at));
    }
    return plain;
}

} // namespace

std::optional<LongTextView::Spot> LongTextView::find(QStringView needle, Spot near, QStringView ignored) const
{
    const QString sought = withoutIgnored(needle, ignored).trimmed();
    if (sought.isEmpty() || m_pieces.empty())
        return std::nullopt;
    const int count = pieceCount();
    const int middle = std::clamp(near.piece, 0, count - 1);
    std::vector<int> from;
    for (int step = 0; step < 2 * count; ++step) {
        const int index = middle + (step % 2 ? -(step + 1) / 2 : step / 2);
        if (index < 0 || index >= count)
            continue;
        // Positions as the documents number them: the raw text, paragraph ends and all.
        const Piece& piece = *m_pieces[std::size_t(index)];
        const QString raw =
            piece.text ? piece.text->toRawText() : piece.kept->text(0, piece.kept->characterCount() - 1);
        const QString plain = withoutIgnored(raw, ignored, &from);
        qsizetype best = -1;
        for (qsizetype at = plain.indexOf(sought); at >= 0; at = plain.indexOf(sought, at + 1)) {
            // In the piece asked about, the occurrence nearest the position; elsewhere the one
            // nearest that piece.
            const int position = from[std::size_t(at)];
            if (index == middle
                    ? best < 0 || std::abs(position - near.position) < std::abs(best - near.position)
                    : index < middle || best < 0)
                best = position;
            if (index > middle)
                break;
        }
        if (best >= 0)
            return Spot{index, int(best)};
    }
    return std::nullopt;
}

void LongTextView::followScrollArea()
{
    QAbstractScrollArea* found = nullptr;
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(up);
            area && area->viewport()->isAncestorOf(this)) {
            found = area;
            break;
        }
    }
    if (found == m_scrollArea)
        return;
    if (m_scrollArea)
        disconnect(m_scrollArea->verticalScrollBar(), nullptr, this, nullptr);
    if (m_viewport)
        m_viewport->removeEventFilter(this);
    m_scrollArea = found;
    m_viewport = found ? found->viewport() : nullptr;
    if (!found)
        return;
    m_scrollValue = found->verticalScrollBar()->value();
    connect(found->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        const int before = std::exchange(m_scrollValue, value);
        // Scrolled by someone else (the reader, or a page keeping its own place): the place owed
        // is no longer the reader's. A page that keeps what it shows in its own terms, or whose range
        // shrank under the reader, moved on its own: the place in the text is kept.
        if (!m_keepingPlace && !m_placing) {
            const QScrollBar* bar = m_scrollArea ? m_scrollArea->verticalScrollBar() : nullptr;
            if (bar && (before > bar->maximum() || scrollKeepsPlace(bar)) && readerPlace().piece >= 0 &&
                readerPlace().piece < readerPlace().of && isVisible())
                readerPlace().owed = true;
            else
                readerPlace() = {};
        }
        placePieces();
    });
    // The page took the view's new height: the scroll owed fits in its range now (a page that keeps
    // its place itself has done so by then, and nothing is left to scroll).
    connect(found->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        if (readerPlace().owed && height() == m_placement.placedHeight())
            keepPlace();
    });
    found->viewport()->installEventFilter(this);
}

void LongTextView::schedulePlacing()
{
    if (m_placeQueued)
        return;
    m_placeQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_placeQueued = false;
            placePieces();
        },
        Qt::QueuedConnection);
}

bool LongTextView::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest) {
        // A piece on screen changed its height: the views in being are measured again (each
        // keeps its measures while its text stays as it is).
        for (const int index : m_viewed) {
            m_placement.measureAgain(index);
        }
        placePieces();
        return true;
    }
    if (event->type() == QEvent::ParentChange)
        followScrollArea();
    if (event->type() == QEvent::ShortcutOverride) {
        // Copy and Select All reach the view before any shortcut of the window.
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((m_flags & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard)) &&
            (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll))) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void LongTextView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A page that resizes its content resizes it before it takes the new scroll range: the place
    // owed is kept once the range has followed.
    m_resizing = true;
    placePieces();
    m_resizing = false;
    // A page that placed its content before this view took its height has its range already: the
    // place is kept on the next turn unless the range follows before.
    if (readerPlace().owed)
        schedulePlacing();
}

void LongTextView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    followScrollArea();
    placePieces();
}

void LongTextView::paintEvent(QPaintEvent* event)
{
    // The page moved this view without a scroll (a row above it grew): pieces that came into
    // sight without a view get one on the next turn.
    const QRect exposed = event->rect();
    forPiecesIn(exposed.top(), exposed.bottom(), [&](int index) {
        if (m_pieces[std::size_t(index)]->view || m_placement.height(index) <= 0 ||
            m_placement.top(index) + m_placement.height(index) <= exposed.top())
            return true;
        schedulePlacing();
        return false;
    });
}

void LongTextView::showRing()
{
    // Reached by Tab, the text itself holds the keyboard (a marked link shows its own mark). The
    // letters run to the view's edges, so the ring is drawn outside them.
    const bool shown = m_keyboardFocus && !m_link && hasFocus();
    if (shown && !m_ring)
        m_ring = new OuterFocusRing(this, long_text_view_style::kFocusRingRadius);
    if (m_ring)
        m_ring->setShown(shown);
}

QRect LongTextView::focusRingArea() const
{
    return m_ring ? m_ring->ringArea() : QRect();
}

void LongTextView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Other text metrics: every height is taken again, a turn's share at a time.
        const QFontMetrics metrics(font());
        m_placement.setFontMeasures(metrics.averageCharWidth(), metrics.lineSpacing());
        // A piece without its document takes the font when it is written again.
        for (const int index : m_written)
            m_pieces[std::size_t(index)]->text->setDefaultFont(font());
        placePieces();
        updateGeometry();
    }
}

bool LongTextView::eventFilter(QObject* watched, QEvent* event)
{
    if (m_viewport && watched == m_viewport && event->type() == QEvent::Resize)
        schedulePlacing();
    return QWidget::eventFilter(watched, event);
}

int LongTextView::anchorsIn(int index) const
{
    return index >= 0 && index < pieceCount() ? m_pieces[std::size_t(index)]->anchors : 0;
}

} // namespace velk
