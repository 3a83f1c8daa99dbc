// The keyboard's way through the links of a LongTextView: a run of anchor text is a link, Tab and
// Shift+Tab mark one after another across the pieces (scrolling a far one into view), Enter or Space
// follows the marked one, and the page scrolls to it as it does to a focused field.

#include "core/widgets/long_text_view.h"

#include "core/widgets/keyboard_navigation.h"
#include "core/widgets/scroll_into_view.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPalette>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFormat>
#include <QToolTip>

#include <algorithm>
#include <limits>
#include <utility>

namespace velk {

namespace long_text_links_style {
// Room kept around a link the keyboard moves to, and how strong its mark is.
constexpr int kRevealMargin = 24;
constexpr qreal kMarkAlpha = 0.35;
// A hint (a long address) is shown whole in lines this long, up to a bound that keeps its tip
// on a screen.
constexpr qsizetype kHintLine = 72;
constexpr qsizetype kHintMost = 2048;

// The hint as the tip shows it: plain text in lines of kHintLine characters (never between the
// halves of one), cut with "…" past kHintMost.
QString hintTipText(const QString& hint)
{
    const bool cut = hint.size() > kHintMost;
    const QStringView shown = QStringView(hint).first(std::min(hint.size(), kHintMost));
    QString lines;
    for (qsizetype at = 0; at < shown.size();) {
        qsizetype take = std::min(kHintLine, shown.size() - at);
        if (at + take < shown.size() && shown[at + take - 1].isHighSurrogate())
            --take;
        if (at > 0)
            lines += u'\n';
        lines += shown.sliced(at, take);
        at += take;
    }
    if (cut)
        lines += u'…';
    return Qt::convertFromPlainText(lines, Qt::WhiteSpaceNoWrap);
}
} // namespace long_text_links_style

bool LongTextView::hasLinks() const
{
    if (!(m_flags & (Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard)))
        return false;
    return m_linkedPieces > 0;
}

void LongTextView::updateFocusPolicy()
{
    // Only a text with links, or one made a stop of its own, is a stop on the way through the page.
    const bool readable = m_keyboardStop && m_flags != Qt::NoTextInteraction && !m_pieces.empty();
    setFocusPolicy(hasLinks() || readable ? Qt::TabFocus : Qt::NoFocus);
    if (!hasLinks() && m_link)
        markLink(std::nullopt);
}

// A link never spans a paragraph end, so the walk reads the blocks from `position` on (or back),
// and a Tab costs the blocks between one link and the next, not the whole piece.
std::optional<LongTextView::Link> LongTextView::adjacentLink(int piece, int position, bool next) const
{
    if (next) {
        for (int index = std::max(0, piece); index < pieceCount(); ++index) {
            if (anchorsIn(index) == 0)
                continue;
            const int from = index > piece ? 0 : position;
            const int blocks = pieceBlocks(index);
            for (int block = pieceBlockAt(index, std::min(from, pieceLength(index) - 1)); block < blocks;
                 ++block) {
                for (const Link& link : linksIn(index, block)) {
                    if (link.start >= from)
                        return link;
                }
            }
        }
        return std::nullopt;
    }
    for (int index = std::min(piece, pieceCount() - 1); index >= 0; --index) {
        if (anchorsIn(index) == 0)
            continue;
        const int to = index < piece ? std::numeric_limits<int>::max() : position;
        for (int block = pieceBlockAt(index, std::clamp(to, 0, pieceLength(index) - 1)); block >= 0;
             --block) {
            const std::vector<Link> links = linksIn(index, block);
            for (auto link = links.rbegin(); link != links.rend(); ++link) {
                if (link->end <= to)
                    return *link;
            }
        }
    }
    return std::nullopt;
}

QString LongTextView::focusedLinkText() const
{
    if (!m_link)
        return {};
    // Read without writing the piece again: a link never holds a paragraph end.
    return pieceText(m_link->piece, m_link->start, m_link->end).simplified();
}

void LongTextView::showMark(LongTextPiece* view, int piece) const
{
    QList<QTextEdit::ExtraSelection> marks;
    if (m_link && m_link->piece == piece) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(this->piece(piece));
        mark.cursor.setPosition(m_link->start);
        mark.cursor.setPosition(m_link->end, QTextCursor::KeepAnchor);
        QColor fill = palette().color(QPalette::Highlight);
        fill.setAlphaF(long_text_links_style::kMarkAlpha);
        mark.format.setBackground(fill);
        marks.append(mark);
    }
    view->setExtraSelections(marks);
}

bool LongTextView::showAnchorHint(const QString& anchor, QWidget* over, QPoint at, const QRect& area) const
{
    const QString hint = m_anchorHint && !anchor.isEmpty() ? m_anchorHint(anchor) : QString();
    if (hint.isEmpty())
        return false;
    QToolTip::showText(at, long_text_links_style::hintTipText(hint), over, area);
    return true;
}

bool LongTextView::anchorToolTip(LongTextPiece* view, QHelpEvent* event) const
{
    if (!m_anchorHint || !(m_flags & Qt::LinksAccessibleByMouse))
        return false;
    const QString anchor = view->anchorAt(event->pos());
    // The tip goes when the pointer leaves the lines the link is on.
    QRect area;
    if (!anchor.isEmpty()) {
        const QTextCursor under = view->cursorForPosition(event->pos());
        const QTextBlock block = under.block();
        for (auto at = block.begin(); !at.atEnd(); ++at) {
            const QTextFragment run = at.fragment();
            if (run.charFormat().anchorHref() != anchor)
                continue;
            QTextCursor edge(view->document());
            edge.setPosition(run.position());
            area = area.united(view->cursorRect(edge));
            edge.setPosition(run.position() + run.length());
            area = area.united(view->cursorRect(edge));
        }
        if (area.top() != view->cursorRect(under).top() || area.height() > view->cursorRect(under).height())
            area = QRect(0, area.top(), view->viewport()->width(), area.height());
    }
    if (!showAnchorHint(anchor, view->viewport(), event->globalPos(), area)) {
        QToolTip::hideText();
        event->ignore();
    }
    return true;
}

void LongTextView::markLink(std::optional<Link> link)
{
    const int before = m_link ? m_link->piece : -1;
    if (!m_link && link) {
        m_ownAccessibleName = accessibleName();
        m_ownAccessibleDescription = accessibleDescription();
    }
    m_link = std::move(link);
    // The ring around the text goes while a link is marked, and is back once none is.
    showRing();
    if (LongTextPiece* view = pieceView(before))
        showMark(view, before);
    if (!m_link) {
        if (before >= 0) {
            setAccessibleName(m_ownAccessibleName);
            setAccessibleDescription(m_ownAccessibleDescription);
            if (m_anchorHint)
                QToolTip::hideText();
        }
        return;
    }
    const int index = m_link->piece;
    // A piece far from the screen gets its view once the page has scrolled to it.
    if (!pieceView(index)) {
        QRect area = pieceArea(index);
        area.setHeight(std::max(1, area.height()));
        reveal(area);
        placePieces();
    }
    if (LongTextPiece* view = pieceView(index)) {
        showMark(view, index);
        reveal(linkArea());
    }
    setAccessibleName(focusedLinkText());
    // Where the marked link leads is on screen before Enter follows it.
    const QString hint = m_anchorHint ? m_anchorHint(m_link->href) : QString();
    setAccessibleDescription(hint.isEmpty() ? m_ownAccessibleDescription : hint);
    const QRect area = linkArea();
    if (!showAnchorHint(m_link->href, this, mapToGlobal(area.isEmpty() ? QPoint() : area.bottomLeft()),
                        area) &&
        m_anchorHint)
        QToolTip::hideText();
}

QRect LongTextView::linkArea() const
{
    LongTextPiece* view = m_link ? pieceView(m_link->piece) : nullptr;
    if (!view)
        return {};
    QTextCursor at(view->document());
    at.setPosition(m_link->start);
    QRect area = view->cursorRect(at);
    at.setPosition(m_link->end);
    area = area.united(view->cursorRect(at));
    return area.translated(view->viewport()->mapTo(this, QPoint(0, 0)));
}

QVariant LongTextView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // Where the keyboard is: a page scrolling to the focus shows the marked link, not the view's top.
    if (query == Qt::ImCursorRectangle) {
        if (const QRect area = linkArea(); !area.isEmpty())
            return area;
        // Without a marked link, the part of the text in view, so taking the keyboard moves no page;
        // else its first line, which a page scrolls to when the text lies out of view.
        if (m_keyboardStop) {
            const QRect shown = visibleRegion().boundingRect();
            if (!shown.isEmpty())
                return shown;
            return QRect(0, 0, width(), std::min(height(), fontMetrics().lineSpacing()));
        }
    }
    return QWidget::inputMethodQuery(query);
}

void LongTextView::reveal(const QRect& area)
{
    if (!m_scrollArea || !m_viewport)
        return;
    using long_text_links_style::kRevealMargin;
    QScrollBar* bar = m_scrollArea->verticalScrollBar();
    const QRect shown = area.translated(mapTo(m_viewport.data(), QPoint(0, 0)));
    // What a see-through bar over the page's foot covers is not on screen for the reader.
    const int room = m_viewport->height() - coveredBottom(m_scrollArea);
    if (shown.top() < kRevealMargin)
        bar->setValue(bar->value() + shown.top() - std::min(kRevealMargin, room / 4));
    else if (shown.bottom() > room - kRevealMargin)
        bar->setValue(bar->value() +
                      std::min(shown.top() - kRevealMargin, shown.bottom() - room + kRevealMargin));
}

void LongTextView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (event->reason() != Qt::ActiveWindowFocusReason)
        m_keyboardFocus = KeyboardNavigation::focusFromKeys(event->reason());
    showRing();
    if (m_link)
        return;
    if (event->reason() == Qt::TabFocusReason)
        markLink(adjacentLink(0, 0, true));
    else if (event->reason() == Qt::BacktabFocusReason)
        markLink(adjacentLink(pieceCount() - 1, std::numeric_limits<int>::max(), false));
}

void LongTextView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    showRing();
    // A popup or another window takes the focus for a while; the mark stays for when it comes back.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        markLink(std::nullopt);
}

bool LongTextView::focusNextPrevChild(bool next)
{
    // Tab in a piece (focused by a click) goes on from where its cursor is.
    std::optional<Link> found;
    if (hasLinks() && hasFocus()) {
        if (m_link)
            found = adjacentLink(m_link->piece, next ? m_link->end : m_link->start, next);
        else
            found = next ? adjacentLink(0, 0, true)
                         : adjacentLink(pieceCount() - 1, std::numeric_limits<int>::max(), false);
    } else if (hasLinks()) {
        for (const int index : m_viewed) {
            LongTextPiece* view = pieceView(index);
            if (view && view->hasFocus()) {
                found = adjacentLink(index, view->textCursor().position(), next);
                break;
            }
        }
    }
    if (!found)
        return QWidget::focusNextPrevChild(next);
    if (!hasFocus()) {
        // Marked first, so taking the focus keeps this link rather than starting over.
        m_link = found;
        m_ownAccessibleName = accessibleName();
        m_ownAccessibleDescription = accessibleDescription();
        setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    }
    markLink(found);
    return true;
}

void LongTextView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (m_link && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        const QString href = m_link->href;
        event->accept();
        emit anchorActivated(href);
        return;
    }
    // Plain arrows and page keys read on; with Shift they extend the selection.
    if (scrollPage(event) || selectionKeyEvent(event))
        return;
    QWidget::keyPressEvent(event);
}

void LongTextView::setKeyboardStop(bool stop)
{
    m_keyboardStop = stop;
    updateFocusPolicy();
}

bool LongTextView::scrollPage(const QKeyEvent* event, bool arrows)
{
    if (!m_keyboardStop || !m_scrollArea)
        return false;
    // Home and End go to the page's ends with Ctrl too; with Shift every key extends the selection.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool homeOrEnd = event->key() == Qt::Key_Home || event->key() == Qt::Key_End;
    if (modifiers != Qt::NoModifier && !(homeOrEnd && modifiers == Qt::ControlModifier))
        return false;
    if (!arrows && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down))
        return false;
    QScrollBar* bar = m_scrollArea->verticalScrollBar();
    QAbstractSlider::SliderAction action = QAbstractSlider::SliderNoAction;
    switch (event->key()) {
    case Qt::Key_Up:
        action = QAbstractSlider::SliderSingleStepSub;
        break;
    case Qt::Key_Down:
        action = QAbstractSlider::SliderSingleStepAdd;
        break;
    case Qt::Key_PageUp:
        action = QAbstractSlider::SliderPageStepSub;
        break;
    case Qt::Key_PageDown:
        action = QAbstractSlider::SliderPageStepAdd;
        break;
    case Qt::Key_Home:
        action = QAbstractSlider::SliderToMinimum;
        break;
    case Qt::Key_End:
        action = QAbstractSlider::SliderToMaximum;
        break;
    default:
        return false;
    }
    bar->triggerAction(action);
    return true;
}

} // namespace velk
