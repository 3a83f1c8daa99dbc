#include "core/widgets/growing_text_view.h"

#include "core/design/theme_context.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextCursor>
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

bool foldMark(QChar c)
{
    const QChar::Category category = c.category();
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

// How many combining marks end the paragraph the cursor is in.
int trailingMarks(const QTextCursor& cursor)
{
    const QString text = cursor.block().text();
    int marks = 0;
    for (qsizetype at = cursor.positionInBlock(); at > 0 && foldMark(text[at - 1]); --at)
        ++marks;
    return marks;
}

} // namespace

void insertFoldedText(QTextCursor& cursor, QStringView text, const QTextCharFormat& format, int fold)
{
    using namespace growing_text_view_style;
    qsizetype start = 0;
    int marks = !text.isEmpty() && foldMark(text[0]) ? trailingMarks(cursor) : 0;
    while (start < text.size()) {
        const qsizetype room = fold - (cursor.position() - cursor.block().position());
        if (room <= 0 || marks >= kFoldedMarks) {
            cursor.insertBlock(continuedParagraph(cursor, true), format);
            marks = 0;
            continue;
        }
        qsizetype end = start;
        bool manyMarks = false;
        while (end < text.size() && end - start < room && !foldLineEnd(text[end])) {
            marks = foldMark(text[end]) ? marks + 1 : 0;
            ++end;
            if (marks >= kFoldedMarks) {
                manyMarks = true;
                break;
            }
        }
        const bool full = end < text.size() && !foldLineEnd(text[end]);
        if (full && !manyMarks) {
            // Break after the last space near the end, else right here.
            for (qsizetype at = end; at > start && end - at < kFoldSlack; --at) {
                if (text[at - 1].isSpace()) {
                    end = at;
                    break;
                }
            }
        }
        // Never between the halves of one character.
        if (full && end > start + 1 && text[end - 1].isHighSurrogate() && text[end].isLowSurrogate())
            --end;
        if (end > start)
            cursor.insertText(text.sliced(start, end - start).toString(), format);
        if (end < text.size()) {
            cursor.insertBlock(continuedParagraph(cursor, full), format);
            if (!full)
                ++end; // the line end itself
            marks = 0;
        }
        start = end;
    }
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
    for (QTextBlock block = text.findBlock(from).next(); block.isValid() && block.position() <= to;
         block = block.next()) {
        if (!continuesParagraph(block))
            continue;
        const int end = block.position() - 1;
        if (end < at)
            continue;
        out += QStringView(plain).sliced(at, end - at);
        at = end + 1;
    }
    out += QStringView(plain).sliced(at, to - at);
    return out;
}

GrowingTextView::GrowingTextView(QWidget* parent) : GuardedTextEdit(parent)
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
    onThemeChanged(this, [this] { restyle(); });
    m_fillTimer.setSingleShot(true);
    m_fillTimer.setInterval(0);
    connect(&m_fillTimer, &QTimer::timeout, this, &GrowingTextView::fillSlice);
}

void GrowingTextView::watchDocument()
{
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
