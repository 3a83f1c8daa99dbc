/*
 * Lays out tiles in a masonry whose tile width and column count follow the widget's width and the
 * user's text scale. metrics() does the arithmetic without touching any widget; relayout() passes
 * its result to the inner masonry on resizes and appearance changes, and columnCount() asks it
 * again for the current width.
 */
#include "features/toolbox/presentation/dashboard/tool_masonry.h"

#include "core/design/platform_appearance.h"
#include "core/widgets/responsive_masonry.h"

#include <QHBoxLayout>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace velk {

namespace tool_masonry_style {
constexpr double fixedTilePart = 120;
constexpr double columnGrowthLimit = 600;
} // namespace tool_masonry_style

// For example, a 280 tile, at most 3 columns, spacing 16, width 1000 and text scale 1.5 give a
// tile width of 160 * 1.5 + 120 = 360, floor(1016 / 376) = 2 columns and a maximum width of 2 *
// 600 + 16 = 1216.
ToolMasonry::Metrics ToolMasonry::metrics(double m, int k, double s, double width, double f)
{
    Metrics out;
    out.tileWidth = (m - tool_masonry_style::fixedTilePart) * f + tool_masonry_style::fixedTilePart;
    out.columnCap = std::max(tool_masonry_style::columnGrowthLimit, out.tileWidth);
    const double quotient = std::floor((width + s) / (out.tileWidth + s));
    // A zero divisor makes the quotient infinite or NaN, which falls back to one column. Clamping
    // before the cast keeps the value within int, and max(1, k) keeps the upper bound from
    // dropping below the lower one, which std::clamp does not allow.
    out.columns = int(std::clamp(std::isfinite(quotient) ? quotient : 1.0, 1.0, double(std::max(1, k))));
    out.maxWidth = out.columns * out.columnCap + (out.columns - 1) * s;
    return out;
}

ToolMasonry::ToolMasonry(double minTileWidth, int maxColumns, double spacing, QWidget* parent)
    : QWidget(parent), m_minTileWidth(minTileWidth), m_maxColumns(maxColumns), m_spacing(spacing)
{
    setObjectName(QStringLiteral("toolbox.masonry"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_inner = new QWidget(this);
    m_masonry = new ResponsiveMasonry(minTileWidth, maxColumns, spacing, m_inner);
    m_masonry->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_inner, 1);
    row->addStretch(0);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    m_inner->setSizePolicy(policy);
    setSizePolicy(policy);
    connect(&PlatformAppearance::instance(), &PlatformAppearance::changed, this, &ToolMasonry::relayout);
    relayout();
}

void ToolMasonry::addTile(QWidget* tile)
{
    if (tile->parentWidget() != m_inner)
        tile->setParent(m_inner);
    m_masonry->addWidget(tile);
}

QList<QWidget*> ToolMasonry::takeTiles()
{
    QList<QWidget*> out;
    while (QLayoutItem* item = m_masonry->takeAt(0)) {
        if (QWidget* w = item->widget())
            out.append(w);
        // takeAt() hands over the layout item, so it is deleted here; the widget itself keeps its
        // parent.
        delete item;
    }
    return out;
}

QList<QWidget*> ToolMasonry::tiles() const
{
    QList<QWidget*> out;
    for (int i = 0; i < m_masonry->count(); ++i) {
        if (QWidget* w = m_masonry->itemAt(i)->widget())
            out.append(w);
    }
    return out;
}

int ToolMasonry::columnCount() const
{
    return metrics(m_minTileWidth, m_maxColumns, m_spacing, width(),
                   PlatformAppearance::instance().textScale())
        .columns;
}

void ToolMasonry::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void ToolMasonry::relayout()
{
    const Metrics m =
        metrics(m_minTileWidth, m_maxColumns, m_spacing, width(), PlatformAppearance::instance().textScale());
    m_masonry->setMinTileWidth(m.tileWidth);
    m_masonry->setMaxColumns(m.columns);
    m_inner->setMaximumWidth(int(std::floor(m.maxWidth)));
}

} // namespace velk
