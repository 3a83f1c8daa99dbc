/*
 * Draws one line of text, scaled down when it is wider than the widget. fitScale measures the text
 * in the full-size font, shownScale takes the smallest factor among the readout and its peers, and
 * paintEvent applies it to the font. A readout's text and width therefore affect its peers, so
 * setText and resizeEvent repaint them too.
 */
#include "features/toolbox/presentation/shared/tool_readout.h"

#include "core/design/theme_context.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace velk {

namespace tool_readout_style {
constexpr int readoutWeight = 600;
} // namespace tool_readout_style

ToolReadout::ToolReadout(const QString& text, bool large, std::optional<TextStyle> textStyle,
                         std::optional<Qt::LayoutDirection> textDirection, QWidget* parent)
    : QWidget(parent), m_text(text), m_large(large), m_style(std::move(textStyle)), m_direction(textDirection)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(text);
    onThemeChanged(this, [this] {
        // A theme can bring other fonts, so the size hint may change along with the colours.
        updateGeometry();
        update();
    });
}

void ToolReadout::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
    updatePeers();
}

void ToolReadout::shareScale(const QList<ToolReadout*>& readouts)
{
    for (ToolReadout* readout : readouts) {
        // The old peers are dropped first, so calling this again for the same readouts does not
        // pile up duplicates.
        readout->m_peers.clear();
        for (ToolReadout* other : readouts) {
            if (other != readout)
                readout->m_peers.append(other);
        }
    }
}

qreal ToolReadout::shownScale() const
{
    // With own factors of 1.0, 0.8 and 0.5, all three readouts of a group draw at 0.5. A destroyed
    // peer reads as null and no longer counts.
    qreal scale = fitScale();
    for (const QPointer<ToolReadout>& peer : m_peers) {
        if (peer)
            scale = qMin(scale, peer->fitScale());
    }
    return scale;
}

void ToolReadout::updatePeers()
{
    for (const QPointer<ToolReadout>& peer : m_peers) {
        if (peer)
            peer->update();
    }
}

void ToolReadout::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updatePeers();
}

QFont ToolReadout::readoutFont() const
{
    const AppTheme& theme = ThemeContext::of(this);
    // An explicit style wins over the large flag.
    TextStyle base = m_style ? *m_style : (m_large ? theme.text.displayMedium : theme.text.displaySmall);
    QFont font = base.withWeight(tool_readout_style::readoutWeight).font();
    // Equal-width digits keep a changing number from jumping.
    font.setStyleHint(font.styleHint(), QFont::StyleStrategy(font.styleStrategy() | QFont::PreferMatch));
    return font;
}

qreal ToolReadout::fitScale() const
{
    const qreal natural = QFontMetricsF(readoutFont()).horizontalAdvance(m_text);
    // Empty text has no width and returns here, which also avoids dividing by zero. Text 300 wide
    // in a widget of 240 gives 0.8; the floor of 0.01 keeps the factor positive at zero width.
    if (natural <= 0 || natural <= width())
        return 1.0;
    return qMax<qreal>(0.01, width() / natural);
}

QSize ToolReadout::sizeHint() const
{
    const QFontMetricsF metrics(readoutFont());
    // Rounded up, so that a widget given exactly its hint does not have to shrink the text over a
    // fraction of a pixel.
    return {int(std::ceil(metrics.horizontalAdvance(m_text))), int(std::ceil(metrics.height()))};
}

QSize ToolReadout::minimumSizeHint() const
{
    // A zero minimum width lets a layout squeeze the readout; the scaling then makes the text fit.
    return {0, sizeHint().height()};
}

void ToolReadout::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const AppTheme& theme = ThemeContext::of(this);
    QFont font = readoutFont();
    const qreal scale = shownScale();
    if (scale < 1.0) {
        // A QFont is sized in pixels or in points, and pixelSize() is -1 for the latter. Cutting
        // to whole pixels rounds down, 45 at 0.5 becoming 22, so the text does not outgrow the
        // width.
        if (font.pixelSize() > 0)
            font.setPixelSize(qMax(1, int(font.pixelSize() * scale)));
        else
            font.setPointSizeF(qMax<qreal>(1, font.pointSizeF() * scale));
    }
    painter.setFont(font);
    painter.setPen(theme.scheme.onSurface);
    const Qt::LayoutDirection direction = m_direction.value_or(layoutDirection());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(direction);
    // The digits keep their own order, but the readout sits at the layout's start edge: a
    // left-to-right countdown in an Arabic card stands at the right, beside its label.
    const bool startIsRight = layoutDirection() == Qt::RightToLeft;
    // AlignAbsolute stops Qt from swapping left and right for right-to-left text, since the side
    // has already been chosen here.
    option.setAlignment((startIsRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute |
                        Qt::AlignVCenter);
    painter.drawText(QRectF(rect()), m_text, option);
}

} // namespace velk
