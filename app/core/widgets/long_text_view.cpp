#include "core/widgets/long_text_view.h"

#include <QAbstractScrollArea>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <utility>

namespace velk {

namespace long_text_view_style {
// Pieces this far above and below the part on screen (at least) are laid out ahead of it.
constexpr int kMinAhead = 300;
// How far back a full piece looks for a line end, then for a space, to end at.
constexpr qsizetype kLineEndSlack = 1000;
constexpr qsizetype kSpaceSlack = 80;
// Rounds of measuring before the heights are taken as they are.
constexpr int kPlacingRounds = 4;
} // namespace long_text_view_style

struct LongTextView::Piece {
    std::unique_ptr<QTextDocument> text;
    QPointer<LongTextPiece> view;
    // The height at measuredWidth (-1 while it is an estimate) and where the piece starts.
    int height = 0;
    int measuredWidth = -1;
    int top = 0;
    // What the estimate is made of: each paragraph's length and the margins around them.
    std::vector<int> blockLengths;
    int margins = 0;
    // The last measure, to scale the estimate at other widths.
    int lastWidth = -1;
    int lastHeight = 0;
};

LongTextPiece::LongTextPiece(QWidget* parent) : GrowingTextView(parent) {}

bool LongTextPiece::viewportEvent(QEvent* event)
{
    // A tap: pressed and released on the same anchor, without dragging a selection on the way.
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        m_pressedAnchor =
            press->button() == Qt::LeftButton ? anchorAt(press->position().toPoint()) : QString();
        m_pressedAt = press->position().toPoint();
        if (!m_pressedAnchor.isEmpty()) {
            // Kept even where the text takes no selection, so the release comes back here.
            GrowingTextView::viewportEvent(event);
            event->accept();
            return true;
        }
    }
    if (event->type() != QEvent::MouseButtonRelease)
        return GrowingTextView::viewportEvent(event);
    const auto* release = static_cast<QMouseEvent*>(event);
    const QString pressed = std::exchange(m_pressedAnchor, QString());
    const QPoint at = release->position().toPoint();
    const bool tapped = release->button() == Qt::LeftButton && !pressed.isEmpty() &&
                        anchorAt(at) == pressed &&
                        (at - m_pressedAt).manhattanLength() < QApplication::startDragDistance();
    const bool handled = GrowingTextView::viewportEvent(event);
    if (tapped)
        emit anchorActivated(pressed);
    return handled;
}

void LongTextPiece::keyPressEvent(QKeyEvent* event)
{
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
    m_averageCharWidth = std::max(1, metrics.averageCharWidth());
    m_lineSpacing = std::max(1, metrics.lineSpacing());
}

LongTextView::~LongTextView()
{
    // The views go first: each shows a document of ours.
    for (const std::unique_ptr<Piece>& piece : m_pieces)
        delete piece->view.data();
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
    setUpDocument(*piece->text);
    m_pieces.push_back(std::move(piece));
    return *m_pieces.back();
}

QTextDocument* LongTextView::startPiece()
{
    return addPiece().text.get();
}

bool LongTextView::lastPieceFull() const
{
    if (m_pieces.empty())
        return false;
    const QTextDocument& last = *m_pieces.back()->text;
    return last.characterCount() > kPieceCharacters || last.blockCount() > kPieceBlocks;
}

QTextDocument* LongTextView::lastPiece()
{
    if (m_pieces.empty())
        addPiece();
    return m_pieces.back()->text.get();
}

QTextDocument* LongTextView::piece(int index) const
{
    return index >= 0 && index < pieceCount() ? m_pieces[std::size_t(index)]->text.get() : nullptr;
}

void LongTextView::clear()
{
    for (const std::unique_ptr<Piece>& piece : m_pieces)
        dropView(*piece);
    m_pieces.clear();
    updateGeometry();
    update();
}

void LongTextView::dropView(Piece& piece)
{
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

void LongTextView::countPiece(Piece& piece) const
{
    piece.blockLengths.clear();
    piece.margins = 0;
    for (QTextBlock block = piece.text->begin(); block.isValid(); block = block.next()) {
        piece.blockLengths.push_back(block.length());
        const QTextBlockFormat format = block.blockFormat();
        piece.margins += int(format.topMargin() + format.bottomMargin());
    }
}

double LongTextView::guess(const Piece& piece, int width) const
{
    const QFontMetrics metrics(font());
    const double perLine =
        std::max(1.0, double(std::max(1, width)) / std::max(1, metrics.averageCharWidth()));
    qint64 lines = 0;
    for (const int length : piece.blockLengths)
        lines += std::max<qint64>(1, qint64(std::ceil(length / perLine)));
    return double(lines * metrics.lineSpacing() + piece.margins);
}

int LongTextView::estimate(const Piece& piece, int width) const
{
    const double here = guess(piece, width);
    if (piece.lastWidth <= 0)
        return int(std::lround(here * m_scale));
    // The measure at another width, scaled as the guess scales: what the guess leaves out (frames,
    // tables, other fonts) scales with it.
    const double there = guess(piece, piece.lastWidth);
    return there > 0 ? int(std::lround(piece.lastHeight * here / there)) : piece.lastHeight;
}

void LongTextView::rescale()
{
    double measured = 0;
    double guessed = 0;
    for (const std::unique_ptr<Piece>& piece : m_pieces) {
        if (piece->lastWidth > 0) {
            measured += piece->lastHeight;
            guessed += guess(*piece, piece->lastWidth);
        }
    }
    m_scale = guessed > 0 ? std::clamp(measured / guessed, 0.25, 4.0) : 1.0;
}

int LongTextView::heightAt(const Piece& piece, int width) const
{
    return piece.measuredWidth == width ? piece.height : estimate(piece, width);
}

int LongTextView::heightForWidth(int width) const
{
    int total = 0;
    for (const std::unique_ptr<Piece>& piece : m_pieces)
        total += heightAt(*piece, width);
    return total;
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
        countPiece(piece);
        piece.measuredWidth = -1;
        piece.lastWidth = -1;
    }
    placePieces();
    updateGeometry();
}

void LongTextView::appendPlainText(QStringView text, const QTextCharFormat& format)
{
    using namespace long_text_view_style;
    if (text.isEmpty())
        return;
    const int first = std::max(0, pieceCount() - 1);
    while (!text.isEmpty()) {
        QTextDocument* last = lastPiece();
        const qsizetype room = kPieceCharacters - (last->characterCount() - 1);
        if (room <= 0 || last->blockCount() > kPieceBlocks) {
            startPiece();
            continue;
        }
        qsizetype take = text.size();
        qsizetype skip = 0;
        if (take > room) {
            // A full piece ends at a line end near its bound, else after a space, else right there.
            take = room;
            const qsizetype lineEnd = text.first(room).lastIndexOf(u'\n');
            if (lineEnd >= 0 && room - lineEnd <= kLineEndSlack) {
                take = lineEnd;
                skip = 1;
            } else {
                for (qsizetype at = room; at > 0 && room - at < kSpaceSlack; --at) {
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
            startPiece();
    }
    piecesChanged(first);
}

void LongTextView::setBlocks(const QStringList& blocks, const QTextBlockFormat& format,
                             const QTextBlockFormat& lastFormat)
{
    clear();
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
        end.insertText(blocks[index]);
    }
    piecesChanged(0);
}

QString LongTextView::toPlainText() const
{
    QStringList texts;
    texts.reserve(pieceCount());
    for (const std::unique_ptr<Piece>& piece : m_pieces)
        texts.append(piece->text->toPlainText());
    return texts.join(u'\n');
}

int LongTextView::characterCount() const
{
    int count = 0;
    for (const std::unique_ptr<Piece>& piece : m_pieces)
        count += piece->text->characterCount() - 1;
    return count;
}

void LongTextView::setTextInteractionFlags(Qt::TextInteractionFlags flags)
{
    m_flags = flags;
    for (LongTextPiece* view : pieceViews()) {
        view->setTextInteractionFlags(flags);
        view->setFocusPolicy(pieceFocus(flags));
    }
}

QList<LongTextPiece*> LongTextView::pieceViews() const
{
    QList<LongTextPiece*> views;
    for (const std::unique_ptr<Piece>& piece : m_pieces) {
        if (piece->view)
            views.append(piece->view);
    }
    return views;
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
    for (int round = 0; round < kPlacingRounds; ++round) {
        int top = 0;
        for (const std::unique_ptr<Piece>& piece : m_pieces) {
            piece->top = top;
            top += heightAt(*piece, width);
        }
        if (!shown)
            break;
        const QRect area = shownArea();
        const int ahead = std::max(kMinAhead, area.height());
        const int from = area.isEmpty() ? 0 : area.top() - ahead;
        const int to = area.isEmpty() ? -1 : area.bottom() + ahead;
        bool changed = false;
        for (const std::unique_ptr<Piece>& owned : m_pieces) {
            Piece& piece = *owned;
            const int height = heightAt(piece, width);
            const bool near = piece.top <= to && piece.top + std::max(1, height) > from;
            if (!near) {
                // The piece holding the focus stays, wherever it is.
                if (piece.view && !(focused && (piece.view == focused || piece.view->isAncestorOf(focused))))
                    dropView(piece);
                continue;
            }
            if (!piece.view) {
                auto* view = new LongTextPiece(this);
                view->adoptDocument(piece.text.get());
                view->setTextInteractionFlags(m_flags);
                view->setFocusPolicy(pieceFocus(m_flags));
                connect(view, &LongTextPiece::anchorActivated, this, &LongTextView::anchorActivated);
                piece.view = view;
                view->setGeometry(0, piece.top, width, std::max(1, height));
                view->show();
            }
            if (piece.measuredWidth != width) {
                const int measured = piece.view->heightForWidth(width);
                changed = changed || measured != height;
                piece.height = measured;
                piece.measuredWidth = width;
                piece.lastWidth = width;
                piece.lastHeight = measured;
            }
        }
        if (!changed)
            break;
    }
    // The pieces never measured follow the measured ones only now: within the rounds above they
    // would move the pieces near the screen on every measure.
    rescale();
    int total = 0;
    for (const std::unique_ptr<Piece>& piece : m_pieces) {
        const int height = heightAt(*piece, width);
        piece->top = total;
        if (piece->view) {
            const QRect place(0, total, width, height);
            if (piece->view->geometry() != place)
                piece->view->setGeometry(place);
        }
        total += height;
    }
    m_placing = false;
    if (total != height() && shown)
        updateGeometry();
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
    connect(found->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placePieces(); });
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
        for (const std::unique_ptr<Piece>& piece : m_pieces) {
            if (piece->view)
                piece->measuredWidth = -1;
        }
        placePieces();
        return true;
    }
    if (event->type() == QEvent::ParentChange)
        followScrollArea();
    return QWidget::event(event);
}

void LongTextView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placePieces();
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
    for (const std::unique_ptr<Piece>& piece : m_pieces) {
        if (piece->view || piece->top > exposed.bottom())
            continue;
        if (piece->top + heightAt(*piece, width()) > exposed.top()) {
            schedulePlacing();
            return;
        }
    }
}

void LongTextView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Other text metrics: every height is taken again.
        const QFontMetrics metrics(font());
        m_averageCharWidth = std::max(1, metrics.averageCharWidth());
        m_lineSpacing = std::max(1, metrics.lineSpacing());
        for (const std::unique_ptr<Piece>& piece : m_pieces) {
            piece->text->setDefaultFont(font());
            piece->measuredWidth = -1;
            piece->lastWidth = -1;
        }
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

} // namespace velk
