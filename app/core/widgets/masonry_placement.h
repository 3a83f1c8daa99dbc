#pragma once

#include <Qt>

#include <functional>
#include <vector>

namespace velk {

// What the masonry needs to place its children; a new layout is due only when one of these changes.
struct MasonryConfig {
    double minTileWidth = 280;
    int maxColumns = 4;
    double spacing = 12;
    Qt::LayoutDirection direction = Qt::LeftToRight;

    bool operator==(const MasonryConfig&) const = default;
};

struct MasonryTile {
    int column = 0;
    double x = 0;
    double y = 0;
    double height = 0;
};

struct MasonryPlacement {
    int columnCount = 1;
    double columnWidth = 0;
    double contentHeight = 0;
    std::vector<MasonryTile> tiles;
};

// As many columns of at least minTileWidth as fit, between 1 and maxColumns.
int masonryColumnCount(const MasonryConfig& config, double maxWidth);

// Places count children, each into the currently shortest column (the lower index on a tie);
// heightOf(index, columnWidth) is asked once per child. In right-to-left text column 0 is the
// rightmost.
MasonryPlacement placeMasonry(const MasonryConfig& config, double maxWidth, int count,
                              const std::function<double(int index, double columnWidth)>& heightOf);

} // namespace velk
