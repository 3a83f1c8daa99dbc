/*
 * Pure geometry for a masonry: a config, a width and a height callback become tile positions, with
 * no widget involved. The column count comes first, the column width follows from it, and each
 * child is then measured at that width and stacked. Columns are tracked by logical index;
 * direction matters only once x is computed.
 */
#include "core/widgets/masonry_placement.h"

#include <algorithm>
#include <cmath>

namespace velk {

int masonryColumnCount(const MasonryConfig& config, double maxWidth)
{
    // n columns need n - 1 gaps, so one extra spacing on the width makes the division exact: 600
    // wide with tiles of 280 and gaps of 12 gives 612 / 292 = 2.09, hence two columns of 294.
    const double quotient = (maxWidth + config.spacing) / (config.minTileWidth + config.spacing);
    // Guard the undefined inputs (no width, nonsense tile width) by falling back to one column.
    if (!std::isfinite(quotient) || quotient < 1.0)
        return 1;
    const double truncated = std::trunc(quotient);
    // Clamped while still a double, so a huge quotient cannot overflow the int.
    return static_cast<int>(std::clamp(truncated, 1.0, static_cast<double>(std::max(1, config.maxColumns))));
}

MasonryPlacement placeMasonry(const MasonryConfig& config, double maxWidth, int count,
                              const std::function<double(int index, double columnWidth)>& heightOf)
{
    MasonryPlacement placement;
    const int columns = masonryColumnCount(config, maxWidth);
    placement.columnCount = columns;
    placement.columnWidth = std::max(0.0, (maxWidth - (columns - 1) * config.spacing) / columns);
    if (count <= 0)
        return placement;

    std::vector<double> running(static_cast<std::size_t>(columns), 0.0);
    placement.tiles.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        int shortest = 0;
        for (int c = 1; c < columns; ++c) {
            if (running[static_cast<std::size_t>(c)] < running[static_cast<std::size_t>(shortest)])
                shortest = c;
        }
        const double height = std::max(0.0, heightOf(i, placement.columnWidth));
        const double y = running[static_cast<std::size_t>(shortest)];
        const int visualColumn = config.direction == Qt::RightToLeft ? columns - 1 - shortest : shortest;
        const double x = visualColumn * (placement.columnWidth + config.spacing);
        placement.tiles.push_back({shortest, x, y, height});
        // The gap is stored with the column, ready as the next tile's y; contentHeight leaves it
        // out, so no gap trails the last tile.
        running[static_cast<std::size_t>(shortest)] = y + height + config.spacing;
        placement.contentHeight = std::max(placement.contentHeight, y + height);
    }
    return placement;
}

} // namespace velk
