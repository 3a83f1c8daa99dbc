#pragma once

#include <QList>
#include <QWidget>

namespace velk {

class ResponsiveMasonry;

// A masonry block of tiles: columns of at least the tile width, which grows with the text scale
// above its first 120, up to a column limit; on very wide screens columns stop growing at 600
// (or the tile width) and the block keeps to the start edge.
class ToolMasonry : public QWidget {
    Q_OBJECT
public:
    struct Metrics {
        double tileWidth = 0; // t
        double columnCap = 0; // c
        int columns = 1;      // n
        double maxWidth = 0;  // the widest the block gets
    };
    static Metrics metrics(double minTileWidth, int maxColumns, double spacing, double width,
                           double textScale);

    ToolMasonry(double minTileWidth, int maxColumns, double spacing, QWidget* parent = nullptr);

    // A tile already in this block keeps its parent: a new one polishes every widget of a card
    // again under the style sheets.
    void addTile(QWidget* tile);
    // Takes every tile out of the block's layout, leaving each where it is, in their order.
    QList<QWidget*> takeTiles();
    QList<QWidget*> tiles() const;
    int columnCount() const;
    ResponsiveMasonry* masonry() const { return m_masonry; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    double m_minTileWidth;
    int m_maxColumns;
    double m_spacing;
    QWidget* m_inner;
    ResponsiveMasonry* m_masonry;
};

} // namespace velk
