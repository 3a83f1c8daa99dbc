#include "core/widgets/elided_label.h"

#include "core/widgets/safe_text.h"

#include <QEvent>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QResizeEvent>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace velk {

namespace {

// What the lines are laid out by; the colours are only painted.
bool sameLines(const TextStyle& a, const TextStyle& b)
{
    return a.size == b.size && a.weight == b.weight && a.height == b.height &&
           a.letterSpacing == b.letterSpacing && a.underline == b.underline &&
           a.tabularFigures == b.tabularFigures;
}

} // namespace

ElidedLabel::ElidedLabel(QWidget* parent) : ElidedLabel(QString(), parent) {}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QWidget(parent), m_text(text)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ElidedLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    forgetLayout();
    updateGeometry();
    update();
    refreshToolTip();
}

void ElidedLabel::setMaxLines(int lines)
{
    if (std::max(0, lines) == m_maxLines)
        return;
    m_maxLines = std::max(0, lines);
    forgetLayout();
    updateGeometry();
    update();
    refreshToolTip();
}

void ElidedLabel::setTextStyle(const TextStyle& style)
{
    // Screens set their styles again at every refresh, and a theme change sets other colours only:
    // the lines stay laid out as they are.
    const QFont styled = style.font(font());
    const bool laidOutAlike = m_hasStyle && sameLines(style, m_style) && styled == font();
    if (laidOutAlike && style.color == m_style.color && style.underlineColor == m_style.underlineColor)
        return;
    m_style = style;
    m_hasStyle = true;
    if (!laidOutAlike) {
        forgetLayout();
        setFont(styled);
        updateGeometry();
    }
    update();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    update();
}

void ElidedLabel::setPlacedByWindow(bool placed)
{
    m_placedByWindow = placed;
    update();
}

void ElidedLabel::setWordsWhole(bool whole)
{
    m_wordsWhole = whole;
    forgetLayout();
    updateGeometry();
    update();
    refreshToolTip();
}

int ElidedLabel::lineAdvance() const
{
    const QFontMetricsF metrics(font());
    if (m_hasStyle && m_style.height)
        return std::max(static_cast<int>(std::ceil(m_style.lineHeight())),
                        static_cast<int>(std::ceil(metrics.height())));
    return static_cast<int>(std::ceil(metrics.lineSpacing()));
}

void ElidedLabel::forgetLayout()
{
    for (Kept& kept : m_kept)
        kept.width = -1;
    m_naturalWidth = -1;
}

const ElidedLabel::Laid& ElidedLabel::layOut(int width) const
{
    if (width <= 0)
        width = QWIDGETSIZE_MAX / 4;
    for (const Kept& kept : m_kept) {
        if (kept.width == width)
            return kept.laid;
    }
    Kept& slot = m_kept[m_nextKept];
    m_nextKept = (m_nextKept + 1) % m_kept.size();
    slot.laid = layOutAfresh(width);
    slot.width = width;
    return slot.laid;
}

ElidedLabel::Laid ElidedLabel::layOutAfresh(int width) const
{
    ++m_shapings;
    Laid laid;
    // Any line break (CR LF, LF or CR) starts a paragraph.
    QString text = m_text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList paragraphs = text.split(QLatin1Char('\n'));

    // Every visual line, with where its paragraph's remaining text begins.
    struct Line {
        int paragraph;
        int start;
        int length;
        Qt::LayoutDirection direction;
        // A whole word wider than the line.
        bool overflows;
    };
    std::vector<Line> lines;
    // A script the font lacks comes from a fallback font that may stand taller (Urdu's Nastaliq):
    // lines are as high as the fonts actually used, never shorter than the style's line height.
    qreal tallest = 0;
    QTextOption option;
    option.setWrapMode(m_wordsWhole ? QTextOption::WordWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (int p = 0; p < paragraphs.size(); ++p) {
        // Each paragraph runs in its own direction, whatever the interface's.
        const Qt::LayoutDirection direction = paragraphDirection(paragraphs.at(p), layoutDirection());
        option.setTextDirection(direction);
        QTextLayout layout(paragraphs.at(p), font());
        layout.setTextOption(option);
        layout.beginLayout();
        bool any = false;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            tallest = std::max(tallest, line.ascent() + line.descent());
            lines.push_back({p, line.textStart(), line.textLength(), direction,
                             m_wordsWhole && line.naturalTextWidth() > width});
            any = true;
        }
        layout.endLayout();
        if (!any)
            lines.push_back({p, 0, 0, direction, false});
    }

    const std::size_t shown = m_maxLines > 0 ? std::min<std::size_t>(lines.size(), m_maxLines) : lines.size();
    for (std::size_t i = 0; i < shown; ++i) {
        // A wrapped line keeps the space it broke at; drawn at the trailing edge, that space would
        // push the line's first letter past the leading edge of a right-aligned label.
        QString piece = paragraphs.at(lines[i].paragraph).mid(lines[i].start, lines[i].length);
        while (!piece.isEmpty() && piece.back().isSpace())
            piece.chop(1);
        if (lines[i].overflows) {
            piece = QFontMetricsF(font()).elidedText(piece, Qt::ElideRight, width);
            laid.elided = true;
        }
        laid.lines.append(piece);
        laid.directions.push_back(lines[i].direction);
    }
    if (shown < lines.size()) {
        // The last line shown takes the rest of the text, cut with an ellipsis.
        const Line& last = lines[shown - 1];
        QStringList rest{paragraphs.at(last.paragraph).mid(last.start)};
        for (int p = last.paragraph + 1; p < paragraphs.size(); ++p)
            rest.append(paragraphs.at(p));
        const QFontMetricsF metrics(font());
        const QString joined = rest.join(QLatin1Char(' '));
        QString cut = metrics.elidedText(joined, Qt::ElideRight, width);
        if (cut == joined)
            cut = metrics.elidedText(joined.trimmed() + QChar(0x2026), Qt::ElideRight, width);
        laid.lines.last() = cut;
        laid.elided = true;
    }
    laid.advance = std::max(lineAdvance(), static_cast<int>(std::ceil(tallest)));
    laid.height = static_cast<int>(laid.lines.size()) * laid.advance;
    return laid;
}

bool ElidedLabel::isElided() const
{
    return layOut(contentsRect().width()).elided;
}

QStringList ElidedLabel::visibleLines() const
{
    return layOut(contentsRect().width()).lines;
}

int ElidedLabel::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    return layOut(width - m.left() - m.right()).height + m.top() + m.bottom();
}

QSize ElidedLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    const int width = naturalWidth() + 1 + m.left() + m.right();
    return {width, heightForWidth(width)};
}

int ElidedLabel::naturalWidth() const
{
    if (m_naturalWidth >= 0)
        return m_naturalWidth;
    ++m_shapings;
    const QFontMetrics metrics(font());
    int widest = 0;
    QString text = m_text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        // Measured as it is laid out, in its own direction, ink included: a line breaks where a
        // glyph's overhang (Arabic kaf) passes the width, so a name given only its advance wrapped
        // and came out cut after two letters.
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setTextDirection(paragraphDirection(paragraph, layoutDirection()));
        QTextLayout layout(paragraph, font());
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        qreal left = 0;
        qreal right = line.isValid() ? line.naturalTextWidth() : 0;
        layout.endLayout();
        for (const QGlyphRun& run : layout.glyphRuns()) {
            const QRawFont raw = run.rawFont();
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
                const QRectF ink = raw.boundingRect(glyphs.at(i)).translated(positions.at(i));
                left = std::min(left, ink.left());
                right = std::max(right, ink.right());
            }
        }
        int needed =
            std::max(metrics.horizontalAdvance(paragraph), static_cast<int>(std::ceil(right - left))) + 1;
        // Line breaking may still ask for more (a font's overhang at a word's end, letter spacing
        // that shaped Arabic does not draw): widen in growing steps until the paragraph stays on
        // one line, as the paint's layout will lay it.
        int step =
            static_cast<int>(std::ceil(std::max<qreal>(0, -QFontMetricsF(font()).minRightBearing()))) + 1;
        for (int attempt = 0; attempt < 8; ++attempt) {
            QTextOption wrapping = option;
            wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            QTextLayout trial(paragraph, font());
            trial.setTextOption(wrapping);
            trial.beginLayout();
            QTextLine first = trial.createLine();
            if (first.isValid())
                first.setLineWidth(needed);
            const bool fits = !first.isValid() || first.textLength() >= paragraph.size();
            trial.endLayout();
            if (fits)
                break;
            needed += step;
            step *= 2;
        }
        widest = std::max(widest, needed - 1);
    }
    m_naturalWidth = widest;
    return widest;
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    return {QFontMetrics(font()).horizontalAdvance(QChar(0x2026)) * 2 + m.left() + m.right(), lineAdvance()};
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = contentsRect();
    const Laid& laid = layOut(area.width());
    QColor color =
        m_hasStyle && m_style.color.isValid() ? m_style.color : palette().color(QPalette::WindowText);
    if (!isEnabled())
        color = palette().color(QPalette::Disabled, QPalette::WindowText);
    painter.setPen(color);
    painter.setFont(font());
    const int advance = laid.advance;
    int y = area.top();
    for (int i = 0; i < laid.lines.size(); ++i) {
        // Placed and ordered by its paragraph: the ellipsis of a cut Arabic line ends up at its left
        // even when the words before the cut are Latin.
        const Qt::LayoutDirection direction = laid.directions.at(i);
        drawPlainLine(painter, QRect(area.left(), y, area.width(), advance), m_alignment | Qt::AlignVCenter,
                      laid.lines.at(i), m_placedByWindow ? layoutDirection() : direction, direction);
        y += advance;
    }
}

void ElidedLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange) {
        forgetLayout();
        updateGeometry();
        refreshToolTip();
    }
    QWidget::changeEvent(event);
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refreshToolTip(true);
}

void ElidedLabel::refreshToolTip(bool resized)
{
    if (!toolTip().isEmpty() && toolTip() != m_autoToolTip)
        return;
    // Not laid out since it was made or last resized while hidden: the resize event that comes with
    // showing asks again at the real width, and a card being built does not shape its text twice.
    if (!resized && testAttribute(Qt::WA_PendingResizeEvent))
        return;
    const QString wanted = isElided() ? plainToolTip(m_text) : QString();
    if (wanted == toolTip())
        return;
    m_autoToolTip = wanted;
    setToolTip(wanted);
}

} // namespace velk
