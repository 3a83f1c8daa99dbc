/*
 * Paints the engraved zodiac dial straight onto square images, without a widget, and saves them as
 * PNG files. The pisces pictures get a rim reflection painted over the finished dial in a second
 * pass, while the gemini picture is the dial alone with another locale.
 */
#include "shots/shots_directory.h"

#include "features/wisdom/presentation/zodiac_dial.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace velk::test {
namespace {

QImage renderDial(ZodiacSign sign, bool dark, int side, const QString& locale)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the background is filled before anything is painted.
    image.fill(dark ? QColor(28, 27, 31) : QColor(250, 248, 244));
    QPainter painter(&image);
    paintEngravedDial(painter, QRectF(0, 0, side, side), sign, dark, locale);
    return image;
}

// The dial for pisces with its rim reflection in both themes, and gemini in traditional Chinese.
TEST(ZodiacDialShots, PiscesLightAndDarkAndGeminiInTraditionalChinese)
{
    const QDir dir(shotsDirectory(QStringLiteral("zodiac_dial")));
    for (const bool dark : {false, true}) {
        QImage image = renderDial(ZodiacSign::pisces, dark, 704, QStringLiteral("en"));
        QPainter painter(&image);
        paintRimReflection(painter, QRectF(0, 0, 704, 704), ZodiacSign::pisces, 0.85);
        // Ends painting before the save, as the painter would otherwise stay active on the image
        // until the end of the round.
        painter.end();
        EXPECT_TRUE(image.save(dir.filePath(QStringLiteral("pisces-%1.png").arg(dark ? "dark" : "light"))));
    }
    const QImage hant = renderDial(ZodiacSign::gemini, false, 704, QStringLiteral("zh_Hant"));
    EXPECT_TRUE(hant.save(dir.filePath(QStringLiteral("gemini-zh_Hant.png"))));
}

} // namespace
} // namespace velk::test
