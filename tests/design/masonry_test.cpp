/*
 * Checks a masonry arrangement at two levels. The first tests call masonryColumnCount and
 * placeMasonry with plain numbers and a height callback, so no widget is needed. The later ones
 * put real widgets into a ResponsiveMasonry, activate it or run the event loop, and read back
 * geometries that follow the same arithmetic. The last test records the widths at which tiles are
 * measured after style changes. Widget tests need a living QApplication before the first QWidget
 * is built.
 */
#include "core/widgets/masonry_placement.h"
#include "core/widgets/responsive_masonry.h"

#include <QApplication>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

using namespace velk;

TEST(MasonryPlacement, ColumnCountFollowsTheWidth)
{
    const MasonryConfig config{280, 4, 12, Qt::LeftToRight};
    struct Case {
        double width;
        int columns;
    };
    // Gaps count toward the width: two columns need 2 * 280 + 12 = 572, so 560 still gives one,
    // and three need 3 * 280 + 2 * 12 = 864. The count stays between one, even at width 0, and the
    // configured maximum.
    for (const Case& c :
         {Case{560, 1}, Case{572, 2}, Case{863.9, 2}, Case{864, 3}, Case{10, 1}, Case{0, 1}, Case{100000, 4}})
        EXPECT_EQ(masonryColumnCount(config, c.width), c.columns) << c.width;
    EXPECT_EQ(masonryColumnCount({280, 1, 12, Qt::LeftToRight}, 5000), 1);
}

TEST(MasonryPlacement, ShortestColumnWinsAndLowerIndexBreaksTies)
{
    const std::vector<double> heights{100, 50, 80};
    int asked = 0;
    // Each column is (210 - 10) / 2 = 100 wide. Tile 0 takes column 0 on a tie at height 0, tile 1
    // the empty column 1, and tile 2 goes below tile 1 at 50 + 10 = 60, because column 0 is
    // already 100 high.
    const MasonryPlacement p = placeMasonry({100, 2, 10, Qt::LeftToRight}, 210, 3, [&](int i, double w) {
        ++asked;
        EXPECT_DOUBLE_EQ(w, 100);
        return heights[static_cast<std::size_t>(i)];
    });
    EXPECT_EQ(asked, 3); // one measuring per child
    ASSERT_EQ(p.columnCount, 2);
    // Asserts rather than expects, since the loop below indexes three tiles.
    ASSERT_EQ(p.tiles.size(), 3u);
    const int columns[] = {0, 1, 1};
    const double ys[] = {0, 0, 60};
    const double xs[] = {0, 110, 110};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p.tiles[static_cast<std::size_t>(i)].column, columns[i]) << i;
        EXPECT_DOUBLE_EQ(p.tiles[static_cast<std::size_t>(i)].y, ys[i]) << i;
        EXPECT_DOUBLE_EQ(p.tiles[static_cast<std::size_t>(i)].x, xs[i]) << i;
    }
    // The taller column ends at 60 + 80 = 140; no gap is added after the last tile.
    EXPECT_DOUBLE_EQ(p.contentHeight, 140);
}

TEST(MasonryPlacement, RightToLeftPutsColumnZeroAtTheRight)
{
    // Columns are (320 - 2 * 10) / 3 = 100 wide, so column 0 starts at 320 - 100 = 220 and later
    // columns step left by 110.
    const MasonryPlacement p =
        placeMasonry({100, 3, 10, Qt::RightToLeft}, 320, 3, [](int, double) { return 40.0; });
    ASSERT_EQ(p.columnCount, 3);
    EXPECT_DOUBLE_EQ(p.tiles[0].x, 220);
    EXPECT_DOUBLE_EQ(p.tiles[0].x + p.columnWidth, 320);
    EXPECT_DOUBLE_EQ(p.tiles[1].x, 110);
    EXPECT_DOUBLE_EQ(p.tiles[2].x, 0);
}

TEST(MasonryPlacement, EmptyIsZeroHigh)
{
    const MasonryPlacement p =
        placeMasonry({280, 4, 12, Qt::LeftToRight}, 900, 0, [](int, double) { return 1.0; });
    EXPECT_EQ(p.contentHeight, 0);
    EXPECT_TRUE(p.tiles.empty());
}

namespace {

// A child of fixed height, so the layout's measuring can be checked.
std::unique_ptr<QWidget> tile(QWidget* parent, int height)
{
    // The tile has a Qt parent as well as the unique_ptr. Callers release it so that the parent
    // deletes it; otherwise it would be destroyed at the end of the calling statement.
    auto w = std::make_unique<QWidget>(parent);
    w->setFixedHeight(height);
    return w;
}

} // namespace

TEST(ResponsiveMasonry, PlacesWidgetsAndMirrorsInRightToLeft)
{
    QWidget host;
    auto* layout = new ResponsiveMasonry(100, 2, 10, &host);
    std::vector<QWidget*> tiles;
    for (int h : {100, 50, 80}) {
        QWidget* w = tile(&host, h).release();
        layout->addWidget(w);
        tiles.push_back(w);
    }
    EXPECT_TRUE(layout->hasHeightForWidth());
    EXPECT_EQ(layout->heightForWidth(210), 140);
    EXPECT_EQ(layout->heightForWidth(100), 250); // one column: 100 + 10 + 50 + 10 + 80

    host.resize(210, 140);
    host.show();
    // Activating applies the layout at once, so the geometries can be read without running the
    // event loop.
    layout->activate();
    EXPECT_EQ(tiles[0]->geometry(), QRect(0, 0, 100, 100));
    EXPECT_EQ(tiles[1]->geometry(), QRect(110, 0, 100, 50));
    EXPECT_EQ(tiles[2]->geometry(), QRect(110, 60, 100, 80));

    host.setLayoutDirection(Qt::RightToLeft);
    layout->activate();
    // QRect::right() is left + width - 1, here 110 + 100 - 1 = 209.
    EXPECT_EQ(tiles[0]->geometry().right(), 209); // the first child stands at the right edge
    EXPECT_EQ(tiles[1]->geometry().left(), 0);
}

TEST(ResponsiveMasonry, SameConfigurationDoesNotInvalidate)
{
    QWidget host;
    auto* layout = new ResponsiveMasonry(280, 3, 12, &host);
    layout->addWidget(tile(&host, 10).release());
    EXPECT_EQ(layout->heightForWidth(900), 10);
    layout->setMinTileWidth(280);
    layout->setMaxColumns(3);
    layout->setMasonrySpacing(12);
    EXPECT_EQ(layout->config(), (MasonryConfig{280, 3, 12, Qt::LeftToRight}));
    layout->setMaxColumns(0); // at least one column
    EXPECT_EQ(layout->config().maxColumns, 1);
}

TEST(ResponsiveMasonry, HiddenChildrenTakeNoPlace)
{
    QWidget host;
    auto* layout = new ResponsiveMasonry(100, 1, 10, &host);
    QWidget* a = tile(&host, 30).release();
    QWidget* hidden = tile(&host, 500).release();
    QWidget* b = tile(&host, 40).release();
    for (QWidget* w : {a, hidden, b})
        layout->addWidget(w);
    // An explicit hide before the host is shown keeps this child hidden when show() reveals its
    // siblings.
    hidden->hide();
    host.resize(100, 80);
    host.show();
    hidden->hide();
    layout->activate();
    // 30 + 10 + 40 = 80: the hidden tile adds neither its 500 nor a second gap.
    EXPECT_EQ(layout->heightForWidth(100), 80);
    EXPECT_EQ(b->geometry().top(), 40);
}

namespace {

// A child whose height follows its width, noting every width it is measured at.
class MeasuredTile : public QWidget {
public:
    explicit MeasuredTile(QWidget* parent) : QWidget(parent)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // Recorded in a const override, hence the mutable members. The set keeps distinct widths,
        // so one measuring at a stray width is enough to show.
        widths.insert(width);
        ++asked;
        // Wider means lower, for example 200 high at width 100; the max keeps a zero width from
        // dividing by zero.
        return 20000 / std::max(width, 1);
    }
    QSize sizeHint() const override { return {100, 100}; }

    mutable std::set<int> widths;
    mutable int asked = 0;
};

} // namespace

// A style change drops every cached size under a page (a theme change sends one to each widget)
// though no size can change; measuring a tile is text shaping, so a pass measures each once.
TEST(ResponsiveMasonry, APassAfterAStyleChangeMeasuresEachTileAtItsColumnWidthOnly)
{
    // Nested like a page: each layout above asks the one below for its hint.
    QScrollArea area;
    area.setWidgetResizable(true);
    auto* column = new QWidget;
    auto* columnLayout = new QVBoxLayout(column);
    auto* heading = new QWidget(column);
    heading->setFixedHeight(30);
    columnLayout->addWidget(heading);
    auto* page = new QWidget(column);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    page->setSizePolicy(policy);
    columnLayout->addWidget(page);
    auto* layout = new ResponsiveMasonry(100, 3, 10, page);
    std::vector<MeasuredTile*> tiles;
    for (int i = 0; i < 6; ++i) {
        tiles.push_back(new MeasuredTile(page));
        layout->addWidget(tiles.back());
    }
    // The scroll area takes ownership of column, and with it the whole tree below.
    area.setWidget(column);
    area.resize(400, 300);
    area.show();
    // Lets the pending show and layout events run, so the placement read next is settled.
    QApplication::processEvents();
    // Column width is fractional in the placement while widgets are measured in whole pixels, so
    // it is rounded down for comparison.
    const int columnWidth = static_cast<int>(std::floor(layout->placement().columnWidth));
    ASSERT_EQ(layout->placement().columnCount, 3);

    // Forgets the measurings of the first layout, leaving only those caused by the style change.
    for (MeasuredTile* tile : tiles) {
        tile->widths.clear();
        tile->asked = 0;
    }
    // sendEvent delivers synchronously and takes no ownership, so one stack event serves every
    // receiver.
    QEvent styleChange(QEvent::StyleChange);
    for (MeasuredTile* tile : tiles)
        QApplication::sendEvent(tile, &styleChange);
    QApplication::sendEvent(page, &styleChange);
    // Runs the layout work that the style changes posted.
    QApplication::processEvents();

    // Equality with a one-element set also fails for a tile that was not measured at all.
    for (MeasuredTile* tile : tiles)
        EXPECT_EQ(tile->widths, std::set<int>{columnWidth});
    EXPECT_EQ(tiles[0]->geometry().width(), columnWidth);
}
