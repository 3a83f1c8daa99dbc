/*
 * A QLayout that arranges its items as a masonry and leaves the arithmetic to placeMasonry. Height
 * queries and setGeometry both go through placementFor, which keeps the result for the last width
 * asked, so one layout pass need not measure the children twice. Whatever changes the outcome has
 * to call invalidate to drop that result, as the setters, addItem and takeAt do. Tiles are
 * numbered over the non-empty items, so they pair with visibleItems and not with m_items.
 */
#include "core/widgets/responsive_masonry.h"

#include <QEvent>
#include <QWidget>

#include <cmath>

namespace velk {

namespace {

// A child's height at the given width, from the child's own measuring.
double itemHeight(QLayoutItem* item, int width)
{
    if (item->isEmpty())
        return 0;
    int height = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    height = std::max(height, item->minimumSize().height());
    // The maximum is applied last and wins a conflict: a measured 90 with minimum 120 and maximum
    // 100 gives 100.
    height = std::min(height, item->maximumSize().height());
    return height;
}

} // namespace

ResponsiveMasonry::ResponsiveMasonry(QWidget* parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
}

ResponsiveMasonry::ResponsiveMasonry(double minTileWidth, int maxColumns, double spacing, QWidget* parent)
    : QLayout(parent), m_minTileWidth(minTileWidth), m_maxColumns(std::max(1, maxColumns)), m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

ResponsiveMasonry::~ResponsiveMasonry()
{
    // The layout owns its items, and takeAt passes each one to the caller, who must delete it.
    // Deleting a widget's item leaves the widget itself alive.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void ResponsiveMasonry::setMinTileWidth(double width)
{
    if (width == m_minTileWidth)
        return;
    m_minTileWidth = width;
    invalidate();
}

void ResponsiveMasonry::setMaxColumns(int columns)
{
    // Clamped before the comparison, so asking for 0 when the value is already 1 does not trigger
    // a new layout.
    columns = std::max(1, columns);
    if (columns == m_maxColumns)
        return;
    m_maxColumns = columns;
    invalidate();
}

void ResponsiveMasonry::setMasonrySpacing(double spacing)
{
    if (spacing == m_spacing)
        return;
    m_spacing = spacing;
    invalidate();
}

MasonryConfig ResponsiveMasonry::config() const
{
    return {m_minTileWidth, m_maxColumns, m_spacing, direction()};
}

Qt::LayoutDirection ResponsiveMasonry::direction() const
{
    const QWidget* widget = parentWidget();
    return widget ? widget->layoutDirection() : Qt::LeftToRight;
}

void ResponsiveMasonry::addItem(QLayoutItem* item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem* ResponsiveMasonry::itemAt(int index) const
{
    // Yields null for an index out of range, which is how Qt code that walks a layout finds its
    // end.
    return m_items.value(index);
}

QLayoutItem* ResponsiveMasonry::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

int ResponsiveMasonry::count() const
{
    return m_items.size();
}

MasonryPlacement ResponsiveMasonry::measure(double width) const
{
    // Hidden children take no place at all, not even a gap.
    const QList<QLayoutItem*> shown = visibleItems();
    return placeMasonry(config(), width, static_cast<int>(shown.size()),
                        [&shown](int index, double columnWidth) {
                            // Floored just as setGeometry floors it, so a child is measured at the
                            // width it will get: 293 for a column of 293.5. Measuring at a wider
                            // value could miss a line of wrapped text.
                            return itemHeight(shown.at(index), static_cast<int>(std::floor(columnWidth)));
                        });
}

QList<QLayoutItem*> ResponsiveMasonry::visibleItems() const
{
    QList<QLayoutItem*> shown;
    for (QLayoutItem* item : m_items) {
        if (!item->isEmpty())
            shown.append(item);
    }
    return shown;
}

const MasonryPlacement& ResponsiveMasonry::placementFor(int width) const
{
    // The key is the outer width, margins included. The returned reference points into the cache,
    // so asking for another width overwrites what it refers to.
    if (width != m_cachedWidth) {
        const QMargins m = contentsMargins();
        m_cachedPlacement = measure(width - m.left() - m.right());
        m_cachedWidth = width;
    }
    return m_cachedPlacement;
}

int ResponsiveMasonry::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    // Rounded up so that a fraction of a pixel does not cut off the last tile: 400.2 becomes 401.
    return static_cast<int>(std::ceil(placementFor(width).contentHeight)) + m.top() + m.bottom();
}

// Once the layout stands at a width, that is its hint: Qt asks a height-for-width layout's height at
// its hint's width on every pass, and any other width would measure every child again (text
// shaping) only for the hint.
QSize ResponsiveMasonry::sizeHint() const
{
    const int width = m_standingWidth > 0 ? m_standingWidth : static_cast<int>(std::ceil(m_minTileWidth));
    return {width, heightForWidth(width)};
}

QSize ResponsiveMasonry::minimumSize() const
{
    const QMargins m = contentsMargins();
    // Just the margins, so the parent may become narrower than one tile; the masonry then falls
    // back to a single column.
    return {m.left() + m.right(), m.top() + m.bottom()};
}

void ResponsiveMasonry::invalidate()
{
    // No real width is -1, so the next query measures again.
    m_cachedWidth = -1;
    QLayout::invalidate();
}

void ResponsiveMasonry::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    m_standingWidth = rect.width();
    // Checked on each pass because the parent may be set or changed after construction.
    watchParent();
    const QRect area = rect.marginsRemoved(contentsMargins());
    m_placement = placementFor(rect.width());
    const int columnWidth = static_cast<int>(std::floor(m_placement.columnWidth));
    const QList<QLayoutItem*> shown = visibleItems();
    for (int i = 0; i < shown.size(); ++i) {
        const MasonryTile& tile = m_placement.tiles.at(static_cast<std::size_t>(i));
        // Tile positions are relative to the area inside the margins, hence the added offset.
        // Positions are rounded to the nearest pixel while the width stays floored.
        shown.at(i)->setGeometry(QRect(area.x() + static_cast<int>(std::round(tile.x)),
                                       area.y() + static_cast<int>(std::round(tile.y)), columnWidth,
                                       static_cast<int>(std::round(tile.height))));
    }
}

void ResponsiveMasonry::watchParent()
{
    QWidget* widget = parentWidget();
    if (widget == m_watched)
        return;
    if (m_watched)
        m_watched->removeEventFilter(this);
    m_watched = widget;
    if (widget)
        widget->installEventFilter(this);
}

bool ResponsiveMasonry::eventFilter(QObject* watched, QEvent* event)
{
    // Qt does not mirror custom layouts by itself: lay out again when the direction flips.
    if (watched == m_watched && event->type() == QEvent::LayoutDirectionChange) {
        // The direction is not part of the cache key, so at an unchanged width the old x positions
        // would come back without this.
        invalidate();
        // A hidden parent whose layout has no geometry yet is left to its first regular
        // setGeometry.
        if (m_watched->isVisible() || !geometry().isNull())
            setGeometry(geometry());
    }
    return QLayout::eventFilter(watched, event);
}

} // namespace velk
