#include "core/widgets/growing_text_view.h"

#include "core/design/theme_context.h"
#include "core/text/text_measures.h"
#include "core/widgets/kept_text_layout.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextTable>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace velk {

namespace growing_text_view_style {
// The width a view not yet placed reports as its hint, without laying anything out.
constexpr int kUnplacedWidth = 400;
// How far back from the fold a space is looked for.
constexpr int kFoldSlack = 80;
} // namespace growing_text_view_style

bool continuesParagraph(const QTextBlock& block)
{
    return block.blockFormat().boolProperty(kFoldedParagraphProperty);
}

bool startsCellInRow(const QTextBlock& block)
{
    const auto* table = qobject_cast<QTextTable*>(block.document()->frameAt(block.position()));
    if (!table)
        return false;
    const QTextTableCell cell = table->cellAt(block.position());
    return cell.isValid() && cell.column() > 0 && cell.firstPosition() == block.position();
}

QTextBlockFormat continuedParagraph(QTextCursor& cursor, bool fold)
{
    QTextBlockFormat ended = cursor.blockFormat();
    QTextBlockFormat next = ended;
    next.setTopMargin(0);
    if (fold)
        next.setProperty(kFoldedParagraphProperty, true);
    else
        next.clearProperty(kFoldedParagraphProperty);
    // The gap below belongs under the paragraph's last part.
    if (ended.bottomMargin() != 0) {
        ended.setBottomMargin(0);
        cursor.setBlockFormat(ended);
    }
    return next;
}

namespace {

bool foldLineEnd(QChar c)
{
    return c == u'\n' || c == QChar::ParagraphSeparator;
}

} // namespace

void insertFoldedText(QTextCursor& cursor, QStringView text, const QTextCharFormat& format, int fold)
{
    using namespace growing_text_view_style;
    if (text.isEmpty())
        return;
    // The character the paragraph ends in may go on in the text (a mark, a joiner and the next
    // emoji): the units are found in the paragraph's end and the text joined, from the seam on.
    qsizetype length = cursor.positionInBlock();
    QString joined;
    qsizetype seam = 0;
    if (length > 0) {
        const QString paragraph = cursor.block().text();
        QStringView before = QStringView(paragraph).first(length);
        QStringView half;
        if (before.back().isHighSurrogate() && text.front().isLowSurrogate()) {
            // Never between the halves of one character: the half already in goes on with the other.
            const int end = cursor.position();
            cursor.setPosition(end - 1, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            --length;
            half = before.last(1);
            before.chop(1);
        }
        before = before.last(std::min(before.size(), kFoldedCluster));
        joined.reserve(before.size() + half.size() + text.size());
        joined += before;
        joined += half;
        seam = before.size();
    }
    joined += text;
    const qsizetype size = joined.size();
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, joined);
    // The character `at` lies in ends at clusterEnd; its part the paragraph holds starts at partStart.
    clusters.setPosition(seam);
    qsizetype clusterEnd =
        clusters.isAtBoundary() ? seam : std::max<qsizetype>(0, clusters.toPreviousBoundary());
    qsizetype partStart = clusterEnd;
    if (clusterEnd < seam) {
        clusters.setPosition(clusterEnd);
        const qsizetype next = clusters.toNextBoundary();
        clusterEnd = next <= clusterEnd ? size : next;
    }
    // Moves on to the character that `at` starts (or lies in) and the part of it that begins there.
    const auto reach = [&](qsizetype at) {
        while (clusterEnd <= at && clusterEnd < size) {
            partStart = clusterEnd;
            clusters.setPosition(clusterEnd);
            const qsizetype next = clusters.toNextBoundary();
            clusterEnd = next <= clusterEnd ? size : next;
        }
    };
    qsizetype pendingStart = seam;
    qsizetype at = seam;
    // Where the last space among the pending text ends; none before pendingStart.
    qsizetype spaceEnd = -1;
    const auto flush = [&](qsizetype to) {
        if (to > pendingStart)
            cursor.insertText(joined.sliced(pendingStart, to - pendingStart), format);
        length += to - pendingStart;
        pendingStart = to;
    };
    const auto newParagraph = [&](bool folded) {
        cursor.insertBlock(continuedParagraph(cursor, folded), format);
        length = 0;
        spaceEnd = -1;
    };
    while (at < size) {
        reach(at);
        // One unit: a character, or a part of one no longer than kFoldedCluster.
        qsizetype unitEnd = std::min(clusterEnd, partStart + kFoldedCluster);
        if (unitEnd < clusterEnd && unitEnd - 1 > partStart && joined[unitEnd - 1].isHighSurrogate())
            --unitEnd;
        if (unitEnd <= at) {
            // The paragraph holds as much of this character as a paragraph may: the rest goes on below.
            flush(at);
            newParagraph(true);
            partStart = at;
            continue;
        }
        const bool lineEnd = unitEnd == clusterEnd && foldLineEnd(joined[unitEnd - 1]);
        const qsizetype unit = unitEnd - at - (lineEnd ? 1 : 0);
        const qsizetype used = length + (at - pendingStart);
        if (used > 0 && used + unit > fold) {
            // Break after the last space near the end, else right here.
            const qsizetype split = spaceEnd > pendingStart && at - spaceEnd < kFoldSlack ? spaceEnd : at;
            flush(split);
            newParagraph(true);
            partStart = std::max(partStart, split);
            continue;
        }
        if (lineEnd) {
            flush(unitEnd - 1);
            newParagraph(false);
            pendingStart = unitEnd;
            at = unitEnd;
            continue;
        }
        at = unitEnd;
        if (joined[unitEnd - 1].isSpace())
            spaceEnd = unitEnd;
        if (unitEnd < clusterEnd) {
            // A part of a character longer than a paragraph may hold: the next part goes on below.
            flush(at);
            newParagraph(true);
            partStart = at;
        }
    }
    flush(size);
}

namespace {

// Whether a character outside the basic plane (a surrogate pair) starts at `at`.
bool wideAt(QStringView text, qsizetype at)
{
    return at + 1 < text.size() && text[at].isHighSurrogate() && text[at + 1].isLowSurrogate();
}

} // namespace

qsizetype layoutWeight(QStringView text)
{
    qsizetype weight = text.size();
    for (qsizetype at = 0; at + 1 < text.size(); ++at) {
        if (wideAt(text, at))
            weight += kWideCharacterWeight - 2;
    }
    return weight;
}

qsizetype unitsWithinWeight(QStringView text, qsizetype room)
{
    qsizetype at = 0;
    qsizetype weight = 0;
    while (at < text.size()) {
        const bool wide = wideAt(text, at);
        const qsizetype next = weight + (wide ? kWideCharacterWeight : 1);
        if (next > room)
            break;
        weight = next;
        at += wide ? 2 : 1;
    }
    return at;
}

QString unfoldedText(const QTextDocument& text, int from, int to)
{
    const QString plain = text.toPlainText();
    const int last = int(plain.size());
    from = std::clamp(from, 0, last);
    to = to < 0 ? last : std::clamp(to, from, last);
    QString out;
    out.reserve(to - from);
    int at = from;
    // A fold's paragraph end is the character before its first position.
    // A cell after the first of its row follows a tab: a copied table is rows of tab-separated cells.
    for (QTextBlock block = text.findBlock(from).next(); block.isValid() && block.position() <= to;
         block = block.next()) {
        const bool fold = continuesParagraph(block);
        if (!fold && !startsCellInRow(block))
            continue;
        const int end = block.position() - 1;
        if (end < at)
            continue;
        out += QStringView(plain).sliced(at, end - at);
        if (!fold)
            out += u'\t';
        at = end + 1;
    }
    out += QStringView(plain).sliced(at, to - at);
    return out;
}

GrowingTextView::GrowingTextView(QWidget* parent) : GrowingTextView(parent, ThemeFollowing::itself) {}

GrowingTextView::GrowingTextView(QWidget* parent, ThemeFollowing following) : GuardedTextEdit(parent)
{
    setReadOnly(true);
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    watchDocument();
    if (following == ThemeFollowing::itself)
        onThemeChanged(this, [this] { restyle(); });
    else
        restyle();
    m_fillTimer.setSingleShot(true);
    m_fillTimer.setInterval(0);
    connect(&m_fillTimer, &QTimer::timeout, this, &GrowingTextView::fillSlice);
}

void GrowingTextView::watchDocument()
{
    // Each paragraph keeps its shaped glyphs after its layout, for the paint.
    QTextDocument* text = document();
    keepShapedGlyphs(*text, 0, text->characterCount());
    connect(text, &QTextDocument::contentsChange, this,
            [text](int position, int, int added) { keepShapedGlyphs(*text, position, position + added); });
    // A changed text (not a changed width: the layout asked for that one) may need another height.
    connect(document(), &QTextDocument::contentsChanged, this, [this] { m_measured.clear(); });
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this](const QSizeF& size) {
                if (qRound(document()->textWidth()) != viewport()->width())
                    return;
                if (int(std::ceil(size.height())) + 2 * frameWidth() != height())
                    updateGeometry();
            });
}

void GrowingTextView::adoptDocument(QTextDocument* text)
{
    m_fillTimer.stop();
    m_blocks.clear();
    m_nextBlock = 0;
    disconnect(document(), nullptr, this, nullptr);
    if (document()->documentLayout())
        disconnect(document()->documentLayout(), nullptr, this, nullptr);
    // Marked before the view lays it out, so that this layout's glyphs are the ones painted.
    if (text)
        keepShapedGlyphs(*text, 0, text->characterCount());
    setDocument(text);
    m_measured.clear();
    watchDocument();
    updateGeometry();
}

void GrowingTextView::setBlocksInSlices(const QStringList& blocks, const QTextBlockFormat& format,
                                        const QTextBlockFormat& lastFormat)
{
    m_fillTimer.stop();
    m_blocks = blocks;
    m_nextBlock = 0;
    m_blockFormat = format;
    m_lastBlockFormat = lastFormat;
    setPlainText(QString());
    m_filledLength = document()->characterCount();
    qsizetype characters = 0;
    while (characters < kFirstSliceCharacters && isFilling()) {
        characters += m_blocks.at(m_nextBlock).size();
        if (!appendNextBlock())
            break;
    }
    moveCursor(QTextCursor::Start);
    if (isFilling()) {
        m_fillTimer.start();
        return;
    }
    m_nextBlock = 0;
    emit filled();
}

bool GrowingTextView::appendNextBlock()
{
    if (!isFilling())
        return false;
    if (document()->characterCount() != m_filledLength) {
        // Other text was set meanwhile: the rest of this fill no longer belongs to it.
        m_blocks.clear();
        m_nextBlock = 0;
        return false;
    }
    const bool first = m_nextBlock == 0;
    const bool last = m_nextBlock + 1 == m_blocks.size();
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    // One edit per block: the layout takes in just that block.
    cursor.beginEditBlock();
    if (first) {
        cursor.setBlockFormat(last ? m_lastBlockFormat : m_blockFormat);
    } else {
        cursor.setBlockFormat(m_blockFormat);
        cursor.insertBlock(last ? m_lastBlockFormat : m_blockFormat);
    }
    cursor.insertText(m_blocks.at(m_nextBlock));
    cursor.endEditBlock();
    ++m_nextBlock;
    m_filledLength = document()->characterCount();
    if (!isFilling())
        m_blocks.clear();
    return true;
}

void GrowingTextView::fillSlice()
{
    QElapsedTimer slice;
    slice.start();
    do {
        if (!appendNextBlock())
            break;
    } while (isFilling() && slice.elapsed() < kSliceMilliseconds);
    if (isFilling()) {
        m_fillTimer.start();
        return;
    }
    if (m_nextBlock > 0)
        emit filled();
    m_nextBlock = 0;
}

void GrowingTextView::finishFilling()
{
    m_fillTimer.stop();
    while (appendNextBlock()) {
    }
    if (m_nextBlock > 0) {
        m_nextBlock = 0;
        emit filled();
    }
}

void GrowingTextView::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    // Text, not a field: none of the frame, padding and fill the style sheet gives text edits.
    setStyleSheet(
        QStringLiteral("QTextEdit, QTextEdit:focus { border: none; padding: 0px; background: transparent; "
                       "color: %1; selection-background-color: %2; selection-color: %3; }")
            .arg(theme.scheme.onSurface.name(QColor::HexArgb), theme.scheme.primary.name(QColor::HexArgb),
                 theme.scheme.onPrimary.name(QColor::HexArgb)));
    QPalette colours = palette();
    colours.setColor(QPalette::Text, theme.scheme.onSurface);
    colours.setColor(QPalette::Base, Qt::transparent);
    setPalette(colours);
    viewport()->setPalette(colours);
    updateGeometry();
}

int GrowingTextView::textWidthFor(int width) const
{
    return qMax(0, width - 2 * frameWidth());
}

void GrowingTextView::layOutAt(int textWidth) const
{

    // Setting a width lays the whole text out again, even the same width: only a new one is set.
    QTextDocument* text = document();
    if (qRound(text->textWidth()) != textWidth)
        text->setTextWidth(textWidth);
}

int GrowingTextView::heightForWidth(int width) const
{
    // A scroll area asks at its width with and without its scroll bar, and again at the old width,
    // on every resize: the text is laid out once for each width it has not been measured at.
    const int textWidth = textWidthFor(width);
    for (qsizetype i = 0; i < m_measured.size(); ++i) {
        if (m_measured[i].textWidth == textWidth) {
            // The widths asked most recently stay.
            const Measured measured = m_measured[i];
            m_measured.erase(m_measured.begin() + i);
            m_measured.append(measured);
            return measured.height;
        }
    }
    // Laid out in place at the width the layout is about to give; the resize that follows keeps it.
    layOutAt(textWidth);
    const int height =
        int(std::ceil(document()->documentLayout()->documentSize().height())) + 2 * frameWidth();
    if (m_measured.size() == kMeasuredWidths)
        m_measured.erase(m_measured.begin());
    m_measured.append({textWidth, height});
    return height;
}

void GrowingTextView::changeEvent(QEvent* event)
{
    GuardedTextEdit::changeEvent(event);
    // Another font or style sheet sets other text metrics.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_measured.clear();
}

QSize GrowingTextView::sizeHint() const
{
    // Placed, the hint is the text's height at the view's width, for a parent that keeps to its
    // children's hints. Not yet placed (a view is 100 wide then), a guessed width would lay the
    // whole text out once more, at many times the lines: the hint keeps to the width the text is
    // laid out at already, if any.
    if (testAttribute(Qt::WA_Resized))
        return {width(), heightForWidth(width())};
    const int laidOut = qRound(document()->textWidth());
    if (laidOut <= 0)
        return {growing_text_view_style::kUnplacedWidth, fontMetrics().height()};
    const int width = laidOut + 2 * frameWidth();
    return {width, heightForWidth(width)};
}

QSize GrowingTextView::minimumSizeHint() const
{
    // Its height comes from heightForWidth; as a minimum, the text's height would hold a window
    // that is no scrolling page at many times the screen's height.
    return {0, 0};
}

void GrowingTextView::resizeEvent(QResizeEvent* event)
{
    // The text edit lays the whole text out again on every change of width, even when the layout
    // has just measured it there, and a layout may pass through widths on its way: it sees a
    // change of height only, which just sets its (hidden) scroll range. The text is laid out at
    // the new width when it is next painted or used.
    QResizeEvent sameWidth(event->size(), QSize(event->size().width(), event->oldSize().height()));
    GuardedTextEdit::resizeEvent(&sameWidth);
    if (heightForWidth(width()) != height())
        updateGeometry();
}

void GrowingTextView::layOutAtOwnWidth()
{
    const int textWidth = viewport()->width();
    layOutAt(textWidth);
    // The text as shown has the last word on its height: a measure taken while the view was being
    // placed can be a line off.
    const int shown =
        int(std::ceil(document()->documentLayout()->documentSize().height())) + 2 * frameWidth();
    for (Measured& measured : m_measured) {
        if (measured.textWidth == textWidth)
            measured.height = shown;
    }
    if (shown != height())
        updateGeometry();
}

bool GrowingTextView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Paint:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::ContextMenu:
        layOutAtOwnWidth();
        break;
    default:
        break;
    }
    return GuardedTextEdit::viewportEvent(event);
}

void GrowingTextView::keyPressEvent(QKeyEvent* event)
{
    layOutAtOwnWidth();
    GuardedTextEdit::keyPressEvent(event);
}

void GrowingTextView::wheelEvent(QWheelEvent* event)
{
    // The whole text is always in view: the turn scrolls the page.
    event->ignore();
}

} // namespace velk
