#pragma once

#include "core/widgets/masonry_placement.h"

#include <QLayout>
#include <QList>

namespace velk {

// Columns of equal width, each child going into the shortest column; the column count follows the
// width. A height-for-width layout, so it works inside scroll areas. Mirrored in right-to-left text.
class ResponsiveMasonry : public QLayout {
    Q_OBJECT
public:
    explicit ResponsiveMasonry(QWidget* parent = nullptr);
    ResponsiveMasonry(double minTileWidth, int maxColumns, double spacing, QWidget* parent = nullptr);
    ~ResponsiveMasonry() override;

    // Lays out again only when something changed.
    void setMinTileWidth(double width);
    void setMaxColumns(int columns);
    void setMasonrySpacing(double spacing);
    MasonryConfig config() const;

    // The placement of the last layout pass, for tests and for callers that want the column count.
    const MasonryPlacement& placement() const { return m_placement; }
    int columnCountFor(double width) const { return masonryColumnCount(config(), width); }

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    void invalidate() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MasonryPlacement measure(double width) const;
    // The placement at this width (margins included), measured once until the layout is invalidated.
    const MasonryPlacement& placementFor(int width) const;
    QList<QLayoutItem*> visibleItems() const;
    Qt::LayoutDirection direction() const;
    void watchParent();

    QList<QLayoutItem*> m_items;
    double m_minTileWidth = 280;
    int m_maxColumns = 4;
    double m_spacing = 12;
    MasonryPlacement m_placement;
    // The last width measured (margins included) and its placement: the hint, the height for the
    // width and the geometry of one pass share it.
    mutable int m_cachedWidth = -1;
    mutable MasonryPlacement m_cachedPlacement;
    // The width of the last geometry given; Qt's own is cleared with every invalidation.
    int m_standingWidth = 0;
    QWidget* m_watched = nullptr;
};

} // namespace velk
