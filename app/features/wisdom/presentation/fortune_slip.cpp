/*
 * Draws the fortune slip and keeps its verse laid out to the width at hand. The free functions
 * measure the verse and paint the frame and the plaque; small widgets hold a value with its
 * colours and call the painters from their paint events. FortuneSlip hands the hexagram and the
 * verse to its children and reads them back from there on a restyle, since it keeps no copy. The
 * verse decides its own arrangement: a resize or a change of font or theme leads to rebuild, which
 * measures, picks couplets or one column, refills the document and fixes the height for the layout
 * around it.
 */
#include "features/wisdom/presentation/fortune_slip.h"

#include "core/design/app_typography.h"
#include "core/design/theme_context.h"
#include "core/widgets/accessibility_roles.h"
#include "features/wisdom/presentation/wisdom_tool_glyph.h"

#include <QAccessible>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QVBoxLayout>

#include <cmath>

namespace velk {

namespace fortune_slip_style {
constexpr QRgb lightInk = 0x79551F;
constexpr QRgb lightAccent = 0x886332;
constexpr QRgb darkInk = 0xE2BC80;
constexpr QRgb darkAccent = 0xC8A470;
constexpr qreal frameOpacity = 0.66;
constexpr qreal tabletOpacity = 0.78;
constexpr int insetSide = 16;
constexpr int insetEnd = 24;
constexpr int columnGap = 16;
constexpr int rowGap = 12;
constexpr int textGap = 8;
constexpr int verseInset = 12;
constexpr int titleWeight = 600;
// The verse.
constexpr int coupletGap = 12;
constexpr int coupletRowGap = 8;
constexpr int lineHeightPercent = 155;
// The frame.
constexpr qreal frameInset = 0.4;
constexpr qreal notch = 12;
constexpr qreal frameStroke = 0.8;
// Smaller than the notch of 12, so 4 px stay clear between a corner square and the outline that
// steps round it.
constexpr qreal cornerSquare = 8;
// The plaque's canvas and drawing.
constexpr int plaqueWidth = 56;
constexpr int plaqueHeight = 96;
// On the 56 × 96 canvas the tablet spans x 8 to 48 and y 12 to 72, which leaves 12 px above for
// the loop and 24 px below for cord, knot and tassel.
constexpr qreal tabletSide = 8;
constexpr qreal tabletTop = 12;
constexpr qreal tabletBottom = 24;
constexpr qreal tabletCut = 4;
constexpr qreal innerInset = 4;
constexpr qreal innerRadius = 2;
constexpr qreal innerStroke = 0.7;
constexpr qreal innerOpacity = 0.35;
constexpr qreal loopHalf = 3;
constexpr qreal loopTop = 3;
constexpr qreal cordLength = 7;
constexpr qreal knotWidth = 3;
constexpr qreal knotHeight = 6;
constexpr qreal knotRadius = 1;
constexpr qreal tasselEnd = 2;
constexpr qreal tasselHalf = 4;
constexpr qreal tasselOpacity = 0.22;
constexpr qreal lineStart = 16;
// Half the height of the six lines: five steps of 5.2 and one trigram gap of 2.4 make 28.4. These
// three values must change together, or the hexagram leaves the tablet's centre.
constexpr qreal lineTop = 14.2;
constexpr qreal lineStep = 5.2;
constexpr qreal trigramGap = 2.4;
// Half of the break in a broken line. The round caps of the 2.3 px pen reach 1.15 px into it from
// both sides, so the 7 px between the end points show as 4.7 px.
constexpr qreal yinGap = 3.5;
constexpr qreal lineWidth = 2.3;
} // namespace fortune_slip_style

FortuneSlipColors FortuneSlipColors::forDark(bool dark)
{
    using namespace fortune_slip_style;
    return dark ? FortuneSlipColors{QColor(darkInk), QColor(darkAccent)}
                : FortuneSlipColors{QColor(lightInk), QColor(lightAccent)};
}

// An empty verse gives 0, because the split still yields one empty line. Rounding up keeps the
// table column built from this width from being a fraction too narrow, which would wrap the widest
// line.
qreal fortuneVerseLineWidth(const QString& verse, const QFont& font)
{
    const QFontMetricsF metrics(font);
    qreal widest = 0;
    for (const QString& line : verse.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return std::ceil(widest);
}

// The bound is inclusive and equals the table width that rebuild sets. For a widest line of 100 px
// both come to 212, so couplets fit at 212 px and not at 211 px.
bool fortuneVerseFitsCouplets(qreal widestLine, qreal availableWidth)
{
    return 2 * widestLine + fortune_slip_style::coupletGap <= availableWidth;
}

void paintFortuneFrame(QPainter& painter, const QRectF& rect, const QColor& color)
{
    using namespace fortune_slip_style;
    // The inset is half the 0.8 px stroke, so the pen's outer edge falls on the rectangle's edge
    // and isn't clipped by the widget.
    const QRectF r = rect.adjusted(frameInset, frameInset, -frameInset, -frameInset);
    const qreal l = r.left(), t = r.top(), ri = r.right(), b = r.bottom();
    QPainterPath outline;
    // Runs clockwise from the top edge and steps inwards at the corners. The inset rectangle has
    // to be at least two notches, 24 px, wide and high, or the steps cross.
    outline.moveTo(l + notch, t);
    outline.lineTo(ri - notch, t);
    outline.lineTo(ri - notch, t + notch);
    outline.lineTo(ri, t + notch);
    outline.lineTo(ri, b - notch);
    outline.lineTo(ri - notch, b - notch);
    outline.lineTo(ri - notch, b);
    outline.lineTo(l + notch, b);
    outline.lineTo(l + notch, b - notch);
    outline.lineTo(l, b - notch);
    outline.lineTo(l, t + notch);
    outline.lineTo(l + notch, t + notch);
    outline.closeSubpath();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, frameStroke));
    painter.drawPath(outline);
    painter.drawRect(QRectF(l, t, cornerSquare, cornerSquare));
    painter.drawRect(QRectF(ri - cornerSquare, t, cornerSquare, cornerSquare));
    painter.drawRect(QRectF(l, b - cornerSquare, cornerSquare, cornerSquare));
    painter.drawRect(QRectF(ri - cornerSquare, b - cornerSquare, cornerSquare, cornerSquare));
    painter.restore();
}

// The rectangle gives just the position: its size is not read and nothing is scaled, so the caller
// has to provide the full canvas.
void paintFortuneHexagramPlaque(QPainter& painter, const QRectF& rect, const Hexagram& hexagram,
                                const QColor& ink, const QColor& outline)
{
    using namespace fortune_slip_style;
    const qreal w = plaqueWidth, h = plaqueHeight;
    painter.save();
    painter.translate(rect.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);

    // The tablet with cut corners.
    const qreal l = tabletSide, t = tabletTop, r = w - tabletSide, b = h - tabletBottom;
    QPainterPath tablet;
    tablet.moveTo(l + tabletCut, t);
    tablet.lineTo(r - tabletCut, t);
    tablet.lineTo(r, t + tabletCut);
    tablet.lineTo(r, b - tabletCut);
    tablet.lineTo(r - tabletCut, b);
    tablet.lineTo(l + tabletCut, b);
    tablet.lineTo(l, b - tabletCut);
    tablet.lineTo(l, t + tabletCut);
    tablet.closeSubpath();
    QPen pen(outline, 1);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(pen);
    painter.drawPath(tablet);

    QColor faint = outline;
    // Scales the alpha the outline already has instead of replacing it. An outline at 0.78 gives
    // this border 0.273, so the parts keep their relative strength when the caller thins the
    // colour.
    faint.setAlphaF(outline.alphaF() * innerOpacity);
    painter.setPen(QPen(faint, innerStroke));
    painter.drawRoundedRect(
        QRectF(l, t, r - l, b - t).adjusted(innerInset, innerInset, -innerInset, -innerInset), innerRadius,
        innerRadius);

    // The hanging loop above the tablet.
    const qreal cx = w / 2;
    QPainterPath loop;
    loop.moveTo(cx - loopHalf, t);
    // Both curves are level where they meet at the top, so the loop has no corner there.
    loop.quadTo(cx - loopHalf, loopTop, cx, loopTop);
    loop.quadTo(cx + loopHalf, loopTop, cx + loopHalf, t);
    painter.setPen(pen);
    painter.drawPath(loop);

    // Cord, knot and tassel below it.
    const qreal cordEnd = b + cordLength;
    // The lower parts hang from one another: cord from y 72 to 79, knot to 85, tassel to 94, which
    // is 2 px above the canvas edge. A longer cord therefore shortens the tassel.
    painter.drawLine(QPointF(cx, b), QPointF(cx, cordEnd));
    painter.setPen(Qt::NoPen);
    painter.setBrush(outline);
    painter.drawRoundedRect(QRectF(cx - knotWidth / 2, cordEnd, knotWidth, knotHeight), knotRadius,
                            knotRadius);
    const qreal tasselTop = cordEnd + knotHeight;
    const qreal tasselBottom = h - tasselEnd;
    QPainterPath tassel;
    tassel.moveTo(cx - knotWidth / 2, tasselTop);
    tassel.lineTo(cx + knotWidth / 2, tasselTop);
    tassel.lineTo(cx + tasselHalf, tasselBottom);
    tassel.lineTo(cx - tasselHalf, tasselBottom);
    tassel.closeSubpath();
    QColor tasselFill = outline;
    tasselFill.setAlphaF(outline.alphaF() * tasselOpacity);
    painter.setBrush(tasselFill);
    // The knot was filled without a pen; the tassel's edge and its middle strand need the outline
    // pen back.
    painter.setPen(pen);
    painter.drawPath(tassel);
    painter.drawLine(QPointF(cx, tasselTop), QPointF(cx, tasselBottom));

    // The hexagram, top line first; bit 5 − i of the mask is line i from the top.
    const qreal c = (t + b) / 2;
    QPen linePen(ink, lineWidth);
    linePen.setCapStyle(Qt::RoundCap);
    painter.setPen(linePen);
    const int mask = hexagram.mask();
    for (int i = 0; i < 6; ++i) {
        // With the centre at 42 the lines fall at 27.8, 33 and 38.2 and, after the trigram gap, at
        // 45.8, 51 and 56.2.
        const qreal y = c - lineTop + lineStep * i + (i >= 3 ? trigramGap : 0);
        // A set bit is an unbroken line. For the mask 0b111000, bits 5 to 3 make the upper three
        // lines solid and bits 2 to 0 make the lower three broken.
        const bool yang = mask & (1 << (5 - i));
        if (yang) {
            painter.drawLine(QPointF(lineStart, y), QPointF(w - lineStart, y));
        } else {
            painter.drawLine(QPointF(lineStart, y), QPointF(cx - yinGap, y));
            painter.drawLine(QPointF(cx + yinGap, y), QPointF(w - lineStart, y));
        }
    }
    painter.restore();
}

// ---- verse

FortuneVerse::FortuneVerse(QWidget* parent) : GuardedTextEdit(parent)
{
    setObjectName(QStringLiteral("wisdom.fortune.verse"));
    setReadOnly(true);
    // Has to follow setReadOnly, which sets interaction flags of its own and would overwrite
    // these.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    // The widget grows to the height of its text in fitHeight, so there is nothing to scroll.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Verse lines read left to right in every interface language.
    setLayoutDirection(Qt::LeftToRight);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; border: none; }"));
    // The couplet test uses the bare viewport width; a document margin would take space that the
    // test doesn't count.
    document()->setDocumentMargin(0);
    QTextOption option = document()->defaultTextOption();
    option.setTextDirection(Qt::LeftToRight);
    document()->setDefaultTextOption(option);
    // The text scale comes with the theme: measure again whenever it changes.
    onThemeChanged(this, [this] { rebuild(true); });
}

QFont FortuneVerse::verseFont() const
{
    return ThemeContext::of(this).text.titleSmall.font(font());
}

// Forces the rebuild because the short path there compares width and arrangement alone and would
// miss a new colour, or a new text of equal width. Refilling the document also drops a selection
// the user has made.
void FortuneVerse::setVerse(const QString& verse, const QColor& ink)
{
    m_verse = verse;
    m_ink = ink;
    rebuild(true);
}

// Asks for the couplet width even while one column is shown, so a layout with room to spare can
// bring the couplets back.
QSize FortuneVerse::sizeHint() const
{
    return {int(2 * m_lineWidth + fortune_slip_style::coupletGap),
            int(std::ceil(document()->size().height()))};
}

// A width of 0 lets the layout squeeze the verse below its couplet width; rebuild then turns to
// one column.
QSize FortuneVerse::minimumSizeHint() const
{
    return {0, height()};
}

void FortuneVerse::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    rebuild(false);
}

void FortuneVerse::changeEvent(QEvent* event)
{
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        rebuild(true);
}

// Measures first, then refills the document if something that shapes it has changed. Without
// force, an unchanged measure and arrangement lead just to a new height, which keeps the selection
// through most steps of a resize.
void FortuneVerse::rebuild(bool force)
{
    using namespace fortune_slip_style;
    const QFont font = verseFont();
    const qreal width = fortuneVerseLineWidth(m_verse, font);
    const bool couplets = fortuneVerseFitsCouplets(width, viewport()->width());
    if (!force && m_built && couplets == m_couplets && width == m_lineWidth) {
        fitHeight();
        return;
    }
    // Stored before the document is filled: fitHeight may change the height, and the resize that
    // follows enters rebuild again. It then finds matching values and takes the short path instead
    // of filling the document a second time.
    m_built = true;
    m_lineWidth = width;
    m_couplets = couplets;

    QTextDocument* doc = document();
    doc->clear();
    doc->setDefaultFont(font);
    QTextCursor cursor(doc);
    QTextCharFormat chars;
    chars.setFont(font);
    chars.setForeground(m_ink);
    QTextBlockFormat block;
    block.setAlignment(Qt::AlignHCenter);
    block.setLineHeight(lineHeightPercent, QTextBlockFormat::ProportionalHeight);
    block.setLayoutDirection(Qt::LeftToRight);
    const QStringList lines = m_verse.split(QLatin1Char('\n'));
    if (!couplets) {
        for (int i = 0; i < lines.size(); ++i) {
            // A cleared document still holds one empty block. The first line goes into it, as
            // inserting a block here would leave a blank line on top.
            if (i == 0) {
                cursor.setBlockFormat(block);
                cursor.setBlockCharFormat(chars);
            } else {
                cursor.insertBlock(block, chars);
            }
            cursor.insertText(lines.at(i), chars);
        }
    } else {
        // Rounds up, so an odd last line gets its own row: 4 lines make 2 rows, 5 lines make 3
        // with the last cell empty.
        const int rows = int((lines.size() + 1) / 2);
        QTextTableFormat table;
        table.setAlignment(Qt::AlignHCenter);
        table.setBorder(0);
        table.setBorderStyle(QTextFrameFormat::BorderStyle_None);
        table.setCellPadding(0);
        table.setCellSpacing(0);
        table.setMargin(0);
        // Half the gap goes to each column, so two of them equal twice the widest line plus the
        // gap, the width the couplet test has checked.
        const qreal column = m_lineWidth + coupletGap / 2.0;
        table.setWidth(QTextLength(QTextLength::FixedLength, 2 * column));
        table.setColumnWidthConstraints(
            {QTextLength(QTextLength::FixedLength, column), QTextLength(QTextLength::FixedLength, column)});
        cursor.setBlockFormat(block);
        QTextTable* grid = cursor.insertTable(rows, 2, table);
        for (int i = 0; i < lines.size(); ++i) {
            QTextTableCell cell = grid->cellAt(i / 2, i % 2);
            QTextCursor at = cell.firstCursorPosition();
            QTextBlockFormat cellBlock = block;
            // From the second row on, so no space is added above the verse.
            if (i >= 2)
                cellBlock.setTopMargin(coupletRowGap);
            at.setBlockFormat(cellBlock);
            at.insertText(lines.at(i), chars);
        }
    }
    fitHeight();
}

// The text width must be set before the height is read, since wrapping depends on it. Skipping an
// equal height ends the chain of resize and rebuild.
void FortuneVerse::fitHeight()
{
    document()->setTextWidth(viewport()->width());
    const int height = int(std::ceil(document()->size().height())) + 2 * frameWidth();
    if (height != this->height())
        setFixedHeight(height);
    // Needed even when the height stays the same, because the preferred width follows the measured
    // line.
    updateGeometry();
}

// ---- plaque

FortuneHexagramPlaque::FortuneHexagramPlaque(QWidget* parent) : QWidget(parent)
{
    setFixedSize(fortune_slip_style::plaqueWidth, fortune_slip_style::plaqueHeight);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FortuneHexagramPlaque::setHexagram(const Hexagram& hexagram, const QColor& ink, const QColor& outline)
{
    // A restyle that brings the same hexagram and colours costs no repaint.
    if (hexagram == m_hexagram && ink == m_ink && outline == m_outline)
        return;
    m_hexagram = hexagram;
    m_ink = ink;
    m_outline = outline;
    update();
}

void FortuneHexagramPlaque::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintFortuneHexagramPlaque(painter, QRectF(rect()), m_hexagram, m_ink, m_outline);
}

// ---- slip

namespace {

// The frame drawn over the whole slip; it never takes pointer input.
class FortuneFrameOverlay : public QWidget {
public:
    explicit FortuneFrameOverlay(QWidget* parent) : QWidget(parent)
    {
        // The overlay covers the whole slip, so without this the verse beneath couldn't be
        // selected with the mouse.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    void setColor(const QColor& color)
    {
        if (color == m_color)
            return;
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paintFortuneFrame(painter, QRectF(rect()), m_color);
    }

private:
    QColor m_color;
};

} // namespace

FortuneSlip::FortuneSlip(const QString& header, const QString& title, const QString& imagery,
                         const Hexagram& hexagram, const QString& verse, QWidget* parent)
    : QWidget(parent)
{
    using namespace fortune_slip_style;
    setObjectName(QStringLiteral("wisdom.fortune.slip"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(insetSide, insetEnd, insetSide, insetEnd);
    column->setSpacing(columnGap);
    auto* row = new QHBoxLayout;
    row->setSpacing(rowGap);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(textGap);
    const auto makeLabel = [content](const QString& text, const QString& name) {
        auto* label = new QLabel(text, content);
        label->setObjectName(name);
        // Plain text keeps characters that look like markup from being read as such.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        return label;
    };
    m_header = makeLabel(header, QStringLiteral("wisdom.fortune.slip.header"));
    m_title = makeLabel(title, QStringLiteral("wisdom.fortune.slip.title"));
    setAccessibleRole(m_title, QAccessible::Heading);
    m_imagery = makeLabel(imagery, QStringLiteral("wisdom.fortune.slip.imagery"));
    texts->addWidget(m_header);
    texts->addWidget(m_title);
    texts->addWidget(m_imagery);
    // Takes up the spare height when the plaque is taller than the three labels, which stay
    // together at the top.
    texts->addStretch(1);
    row->addLayout(texts, 1);
    m_plaque = new FortuneHexagramPlaque(content);
    m_plaque->setObjectName(QStringLiteral("wisdom.fortune.slip.plaque"));
    row->addWidget(m_plaque, 0, Qt::AlignTop);
    column->addLayout(row);
    m_verse = new FortuneVerse(content);
    auto* verseRow = new QHBoxLayout;
    verseRow->setContentsMargins(verseInset, 0, verseInset, 0);
    verseRow->addWidget(m_verse);
    column->addLayout(verseRow);

    const FortuneSlipColors colors = FortuneSlipColors::forDark(ThemeContext::of(this).isDark());
    auto* watermark = new WisdomWatermark(WisdomWatermarkKind::fortune, content, this, colors.accent);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(watermark);
    // Created after the content and kept out of the layout, so it can lie over everything else;
    // resizeEvent gives it its size.
    m_frame = new FortuneFrameOverlay(this);
    m_frame->raise();

    // Both children need their content before restyle runs, because restyle changes the colours by
    // passing back what they hold.
    m_plaque->setHexagram(hexagram, colors.ink, colors.accent);
    m_verse->setVerse(verse, colors.ink);
    onThemeChanged(this, [this] { restyle(); });
}

// Applies fonts and colours to the existing widgets. The tablet and the frame use the accent
// thinned to 0.78 and 0.66, while the verse and the hexagram lines keep the full ink.
void FortuneSlip::restyle()
{
    using namespace fortune_slip_style;
    const AppTheme& theme = ThemeContext::of(this);
    const FortuneSlipColors colors = FortuneSlipColors::forDark(theme.isDark());
    const auto style = [](QLabel* label, const TextStyle& text, const QColor& color) {
        label->setFont(text.font(label->font()));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
    };
    style(m_header, theme.text.labelLarge, colors.accent);
    style(m_title, theme.text.headlineSmall.withWeight(titleWeight), colors.ink);
    style(m_imagery, theme.text.bodySmall, colors.accent);
    QColor tablet = colors.accent;
    tablet.setAlphaF(tabletOpacity);
    m_plaque->setHexagram(m_plaque->hexagram(), colors.ink, tablet);
    m_verse->setVerse(m_verse->verse(), colors.ink);
    QColor frame = colors.accent;
    frame.setAlphaF(frameOpacity);
    // The cast holds because the constructor puts no other type into m_frame; the member is a
    // plain QWidget since the overlay class is local to this source.
    static_cast<FortuneFrameOverlay*>(m_frame)->setColor(frame);
}

void FortuneSlip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_frame->setGeometry(rect());
    m_frame->raise();
}

} // namespace velk
