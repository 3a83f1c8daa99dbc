/*
 * Draws the wisdom motifs in two forms: a fixed-size icon, with or without a gradient tile, and a
 * faint watermark behind a child widget. The watermark splits its work: the outer widget decides
 * colour and free area, and a layer beneath the child asks for both on each paint and redraws its
 * cached pixmap when they differ. Event filters keep the layer as large as its host and repaint it
 * when the part to keep clear of moves, resizes, shows or hides. Colours are looked up while
 * painting, so a theme change needs no more than an update.
 */
#include "features/wisdom/presentation/wisdom_tool_glyph.h"

#include "core/design/app_icons.h"
#include "core/design/theme_context.h"

#include <QEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace velk {

namespace wisdom_tool_glyph_style {
// Added on each side when framed: a glyph of 24 gives a widget of 24 + 2 * 8 = 40.
constexpr int frameInset = 8;
constexpr qreal frameRadius = 8;
// The tile's two opacities and the watermark's are factors on the colour's own alpha, not absolute
// values, so a translucent colour gets fainter still.
constexpr qreal frameFrom = 0.16;
constexpr qreal frameTo = 0.06;
constexpr qreal watermarkDark = 0.27;
constexpr qreal watermarkLight = 0.21;
} // namespace wisdom_tool_glyph_style

WisdomToolGlyph::WisdomToolGlyph(WisdomWatermarkKind kind, std::optional<QColor> color,
                                 std::optional<int> size, bool framed, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_color(std::move(color)), m_size(size.value_or(defaultSize)),
      m_framed(framed)
{
    const QSize side = sizeHint();
    setFixedSize(side);
    // Presses go to the widget beneath, so an icon placed on a button or card does not block it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    onThemeChanged(this, [this] { update(); });
}

QSize WisdomToolGlyph::sizeHint() const
{
    const int side = m_framed ? m_size + 2 * wisdom_tool_glyph_style::frameInset : m_size;
    return {side, side};
}

void WisdomToolGlyph::paintMotif(QPainter& painter, const QRectF& rect, WisdomWatermarkKind kind,
                                 const QColor& color)
{
    if (kind == WisdomWatermarkKind::iching)
        AppIcons::paint(painter, rect, AppIcon::wisdomIching, color);
    else
        paintWisdomGlyph(painter, rect, kind, color);
}

void WisdomToolGlyph::paintEvent(QPaintEvent*)
{
    using namespace wisdom_tool_glyph_style;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = m_color.value_or(ThemeContext::of(this).scheme.onSurface);
    QRectF glyph(0, 0, m_size, m_size);
    if (m_framed) {
        // The gradient runs from the leading top corner to the trailing bottom one, so it is
        // mirrored in right-to-left layouts.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QRectF tile(rect());
        QLinearGradient fill(rtl ? tile.topRight() : tile.topLeft(),
                             rtl ? tile.bottomLeft() : tile.bottomRight());
        QColor from = color, to = color;
        from.setAlphaF(color.alphaF() * frameFrom);
        to.setAlphaF(color.alphaF() * frameTo);
        fill.setColorAt(0, from);
        fill.setColorAt(1, to);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(tile, frameRadius, frameRadius);
        // The glyph keeps its size and moves inward; at the default size it covers 8 to 32 of a
        // tile 40 wide.
        glyph.moveTopLeft(QPointF(frameInset, frameInset));
    }
    paintMotif(painter, glyph, m_kind, color);
}

namespace {

// The motif in a layer of its own: a cached picture that never takes pointer input, redrawn only
// when its size, colour, direction or pixel ratio changes.
class WisdomWatermarkLayer : public QWidget {
public:
    // The owner is also the parent, which deletes the layer, so the plain pointer is enough.
    WisdomWatermarkLayer(WisdomWatermarkKind kind, WisdomWatermark* owner)
        : QWidget(owner), m_kind(kind), m_owner(owner)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QColor color = m_owner->motifColor();
        const QRectF area = m_owner->motifArea();
        const qreal dpr = devicePixelRatioF();
        // The cache is measured in device pixels: 100 by 50 at a ratio of 1.5 is held as 150 by
        // 75. The kind is no part of the test because it never changes after construction.
        if (m_cache.isNull() || m_cache.size() != size() * dpr || m_cacheColor != color ||
            m_cacheDirection != layoutDirection() || m_cacheArea != area) {
            m_cache = QPixmap(size() * dpr);
            // Set before the painter is opened, so that drawing below uses logical coordinates.
            m_cache.setDevicePixelRatio(dpr);
            // A new pixmap has undefined content, and whatever the motif leaves uncovered must let
            // the background through.
            m_cache.fill(Qt::transparent);
            QPainter p(&m_cache);
            // The pixmap spans the whole layer but the motif is laid out in the free area's own
            // coordinates, so the origin moves there first.
            p.translate(area.topLeft());
            paintWisdomWatermark(p, area.size(), m_kind, color, layoutDirection());
            m_cacheColor = color;
            m_cacheDirection = layoutDirection();
            m_cacheArea = area;
        }
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_cache);
    }

private:
    WisdomWatermarkKind m_kind;
    WisdomWatermark* m_owner;
    QPixmap m_cache;
    QColor m_cacheColor;
    Qt::LayoutDirection m_cacheDirection = Qt::LeftToRight;
    QRectF m_cacheArea;
};

// Gives the layer its host's size. The layer stands outside the host's layout, so nothing else
// would resize it.
class WisdomWatermarkResizer : public QObject {
public:
    WisdomWatermarkResizer(QWidget* host, QWidget* layer) : QObject(host), m_layer(layer)
    {
        host->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            m_layer->setGeometry(QRect(QPoint(), static_cast<QResizeEvent*>(event)->size()));
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_layer;
};

} // namespace

WisdomWatermark::WisdomWatermark(WisdomWatermarkKind kind, QWidget* child, QWidget* parent,
                                 std::optional<QColor> color)
    : QWidget(parent), m_kind(kind), m_color(std::move(color))
{
    auto* layer = new WisdomWatermarkLayer(kind, this);
    m_layer = layer;
    layer->lower();
    new WisdomWatermarkResizer(this, layer);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
    // Lowered again now that the layout has taken the child in, so the motif stays at the bottom
    // of the stack.
    layer->lower();
    onThemeChanged(this, [layer] { layer->update(); });
}

// Replaces the earlier part, whose filter is removed first; null lifts the restriction. Passing
// the same part again leaves one filter installed.
void WisdomWatermark::keepClearOf(QWidget* part)
{
    if (m_clearOf)
        m_clearOf->removeEventFilter(this);
    m_clearOf = part;
    if (part)
        part->installEventFilter(this);
    m_layer->update();
}

// With a height of 200 and the part's foot at 60, the area runs from 60 to 200. A foot at 250 is
// clamped to 200, which leaves a height of zero. A part that is hidden, deleted or outside this
// widget is ignored; the ancestor test must precede mapTo, which requires one.
QRectF WisdomWatermark::motifArea() const
{
    const QRectF whole(QPointF(0, 0), QSizeF(size()));
    if (!m_clearOf || m_clearOf->isHidden() || !isAncestorOf(m_clearOf))
        return whole;
    const int foot = m_clearOf->mapTo(this, QPoint(0, m_clearOf->height())).y();
    return whole.adjusted(0, std::clamp(qreal(foot), 0.0, whole.height()), 0, 0);
}

std::optional<QRectF> WisdomWatermark::motifBox() const
{
    const QRectF area = motifArea();
    const std::optional<QRectF> box = watermarkPlacement(m_kind, area.size(), layoutDirection());
    if (!box)
        return std::nullopt;
    // The placement is relative to the free area and is shifted back into widget coordinates.
    return box->translated(area.topLeft());
}

bool WisdomWatermark::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_clearOf) {
        // Showing and hiding count too, since a hidden part no longer limits the area. The event
        // is watched, not consumed.
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            m_layer->update();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QColor WisdomWatermark::motifColor() const
{
    using namespace wisdom_tool_glyph_style;
    const AppTheme& theme = ThemeContext::of(this);
    QColor color = m_color.value_or(theme.scheme.primary);
    // A light-theme colour with alpha 0.5 ends at 0.5 * 0.21 = 0.105.
    color.setAlphaF(color.alphaF() * (theme.isDark() ? watermarkDark : watermarkLight));
    return color;
}

} // namespace velk
