/*
 * Checks where the wisdom watermark is placed, the table of zodiac figures, and what the painters
 * put on an image. Placement is compared with rectangles worked out by hand. Painting goes onto
 * transparent images whose inked pixels are counted, so no reference pictures are needed and small
 * changes to a motif pass. The paint test takes its bounds from watermarkPlacement(), so it relies
 * on the placement test for those bounds to be right.
 */
#include "features/wisdom/presentation/wisdom_painters.h"
#include "features/wisdom/presentation/wisdom_tool_glyph.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace velk {
namespace {

TEST(WisdomWatermarkPlacement, FitsTheBoxAtTheEndEdgeOrNotAtAll)
{
    struct Case {
        WisdomWatermarkKind kind;
        QSizeF area;
        Qt::LayoutDirection direction;
        std::optional<QRectF> expected;
    };
    // In a 300 x 150 area the box is 142 square: 146 + 142 leaves 12 at the right edge, and 4 +
    // 142 leaves 4 below. Right to left, the same 12 is on the left. In the 174 x 400 case the
    // width is 0.6 * 174 = 104.4 and the height 0.6 * 110 = 66, so x is 57.6 and y is 200 - 33 =
    // 167.
    const QList<Case> cases{
        {WisdomWatermarkKind::iching, {300, 150}, Qt::LeftToRight, QRectF(146, 4, 142, 142)},
        {WisdomWatermarkKind::iching, {300, 150}, Qt::RightToLeft, QRectF(12, 4, 142, 142)},
        {WisdomWatermarkKind::iching, {24, 100}, Qt::LeftToRight, std::nullopt},
        {WisdomWatermarkKind::iching, {300, 8}, Qt::LeftToRight, std::nullopt},
        {WisdomWatermarkKind::zodiac, {0, 0}, Qt::RightToLeft, std::nullopt},
        // The box shrinks with the area; 60 % of the width binds before the height here.
        {WisdomWatermarkKind::fortune,
         {174, 400},
         Qt::LeftToRight,
         QRectF(174 - 0.6 * 174 - 12, 200 - 0.6 * 55, 0.6 * 174, 0.6 * 110)},
    };
    for (const Case& c : cases) {
        const auto got = watermarkPlacement(c.kind, c.area, c.direction);
        // Has to stop the test on a mismatch, because the checks below dereference both values.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.area.width() << "x" << c.area.height();
        if (got) {
            EXPECT_NEAR(got->x(), c.expected->x(), 1e-9);
            EXPECT_NEAR(got->y(), c.expected->y(), 1e-9);
            EXPECT_NEAR(got->width(), c.expected->width(), 1e-9);
            EXPECT_NEAR(got->height(), c.expected->height(), 1e-9);
        }
    }
    // Just past the limits there is a (tiny) box.
    for (const QSizeF area : {QSizeF(25, 100), QSizeF(300, 9)})
        for (WisdomWatermarkKind kind :
             {WisdomWatermarkKind::fortune, WisdomWatermarkKind::iching, WisdomWatermarkKind::zodiac})
            EXPECT_TRUE(watermarkPlacement(kind, area, Qt::LeftToRight).has_value())
                << area.width() << "x" << area.height();
}

TEST(ZodiacAsterism, TableHasTheCountsAndStaysInItsFrame)
{
    // (polylines, stars) per sign, aries to pisces.
    const QList<QPair<int, int>> sizes{{1, 4}, {2, 6}, {3, 8}, {2, 5}, {2, 8}, {3, 8},
                                       {2, 5}, {3, 9}, {3, 8}, {1, 5}, {3, 8}, {2, 10}};
    for (int i = 0; i < 12; ++i) {
        // The cast ties row i of the table to the enum's order, so reordering the signs breaks the
        // test.
        const auto sign = static_cast<ZodiacSign>(i);
        EXPECT_EQ(zodiacAsterism(sign).size(), sizes[i].first) << i;
        EXPECT_EQ(zodiacAsterismStars(sign).size(), sizes[i].second) << i;
        for (const auto& line : zodiacAsterism(sign)) {
            // A polyline with fewer than two points would draw no line.
            EXPECT_GE(line.size(), 2) << i;
            for (const QPoint& p : line) {
                EXPECT_TRUE(p.x() >= -19 && p.x() <= 18 && p.y() >= -15 && p.y() <= 15) << i;
            }
        }
    }
    // Row 3 above gives this sign five stars. Comparing lists fixes their order as well as their
    // positions.
    const QList<QPoint> cancer{{-5, -14}, {1, -3}, {-2, 5}, {-13, 12}, {13, 12}};
    EXPECT_EQ(zodiacAsterismStars(ZodiacSign::cancer), cancer);
}

// Counts pixels with any opacity, so faint antialiased edges count too. The image must be filled
// with transparent first, since a new QImage is uninitialized.
int inkedPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0;
    return count;
}

TEST(WisdomWatermarkPaint, DrawsInsideItsBoxOnlyAndNothingWhenTooSmall)
{
    for (WisdomWatermarkKind kind :
         {WisdomWatermarkKind::fortune, WisdomWatermarkKind::iching, WisdomWatermarkKind::zodiac}) {
        QImage image(300, 150, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The block ends the painter before the pixels are read.
            QPainter painter(&image);
            paintWisdomWatermark(painter, image.size(), kind, Qt::black, Qt::LeftToRight);
        }
        // Each kind has a box at this size, so the optional can be dereferenced. Rounding outward
        // and adding two pixels leaves room for pen width and antialiasing at the border.
        const QRect box =
            watermarkPlacement(kind, image.size(), Qt::LeftToRight)->toAlignedRect().adjusted(-2, -2, 2, 2);
        int outside = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                outside += !box.contains(x, y) && qAlpha(image.pixel(x, y)) > 0;
        EXPECT_GT(inkedPixels(image), 200) << int(kind);
        EXPECT_EQ(outside, 0) << int(kind);

        // 24 is the largest width tried that gives no box; 25 gives one in the placement test.
        QImage tiny(24, 100, QImage::Format_ARGB32_Premultiplied);
        tiny.fill(Qt::transparent);
        {
            QPainter painter(&tiny);
            paintWisdomWatermark(painter, tiny.size(), kind, Qt::black, Qt::LeftToRight);
        }
        EXPECT_EQ(inkedPixels(tiny), 0) << int(kind);
    }
}

TEST(WisdomToolGlyph, DefaultsTo24PixelsAndTheFrameAddsEightEachSide)
{
    WisdomToolGlyph plain(WisdomWatermarkKind::zodiac);
    EXPECT_EQ(plain.size(), QSize(24, 24));
    WisdomToolGlyph framed(WisdomWatermarkKind::fortune, Qt::red, 40, true);
    // 40 plus 8 on each side is 56.
    EXPECT_EQ(framed.size(), QSize(56, 56));
    // The painted glyphs draw something; the fortune and zodiac ones differ.
    QImage fortune(48, 48, QImage::Format_ARGB32_Premultiplied),
        zodiac(48, 48, QImage::Format_ARGB32_Premultiplied);
    fortune.fill(Qt::transparent);
    zodiac.fill(Qt::transparent);
    {
        QPainter a(&fortune), b(&zodiac);
        WisdomToolGlyph::paintMotif(a, QRectF(0, 0, 48, 48), WisdomWatermarkKind::fortune, Qt::black);
        WisdomToolGlyph::paintMotif(b, QRectF(0, 0, 48, 48), WisdomWatermarkKind::zodiac, Qt::black);
    }
    EXPECT_GT(inkedPixels(fortune), 50);
    EXPECT_GT(inkedPixels(zodiac), 50);
    EXPECT_NE(fortune, zodiac);
}

TEST(WisdomWatermark, ChildDecidesTheSizeAndTheMotifTakesNoInput)
{
    auto* child = new QLabel(QStringLiteral("content"));
    child->setFixedSize(300, 150);
    WisdomWatermark watermark(WisdomWatermarkKind::iching, child, nullptr, QColor(Qt::blue));
    watermark.show();
    QVERIFY2(QTest::qWaitForWindowExposed(&watermark), "shown");
    EXPECT_EQ(watermark.size(), QSize(300, 150));
    // childAt() passes over widgets that are transparent to the mouse, so a motif layer on top
    // must not be what it finds.
    EXPECT_EQ(watermark.childAt(20, 20), child);
    // rgb() leaves the alpha out, so the colour is compared by itself and its faintness is checked
    // separately.
    EXPECT_EQ(watermark.motifColor().rgb(), QColor(Qt::blue).rgb());
    EXPECT_LT(watermark.motifColor().alphaF(), 0.3);
    const QImage shot = watermark.grab().toImage();
    // The same label without its watermark, at the same size, so the two shots can differ only in
    // their pixels.
    const QImage bare = child->grab().toImage();
    EXPECT_NE(shot, bare);
}

} // namespace
} // namespace velk
