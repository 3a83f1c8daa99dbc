#include "features/toolbox/presentation/shared/mode_glyph.h"

#include <gtest/gtest.h>

#include <QImage>

namespace velk::test {
namespace {

// The tile alone, on a transparent image.
QImage tileImage(ModeGlyph& glyph)
{
    QImage image(glyph.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    glyph.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Alpha of the tile just inside a corner (off the rounding).
int tileAlpha(const QImage& image, bool left)
{
    const int x = left ? 5 : image.width() - 6;
    return qAlpha(image.pixel(x, 5));
}

TEST(ModeGlyph, FadesFromTheStartCornerInBothDirections)
{
    ModeGlyph glyph(AppIcon::openInNew, QColor(0, 90, 200));
    const QImage ltr = tileImage(glyph);
    EXPECT_GT(tileAlpha(ltr, true), tileAlpha(ltr, false));

    glyph.setLayoutDirection(Qt::RightToLeft);
    const QImage rtl = tileImage(glyph);
    EXPECT_GT(tileAlpha(rtl, false), tileAlpha(rtl, true));

    glyph.setColor(QColor(200, 0, 0));
    EXPECT_EQ(glyph.color(), QColor(200, 0, 0));
    EXPECT_GT(qRed(tileImage(glyph).pixel(5, 5)), 0);
}

} // namespace
} // namespace velk::test
