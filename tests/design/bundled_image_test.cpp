#include "core/design/bundled_image.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <link.h>

#include <cstring>

namespace velk {
namespace {

int loadedImagePlugins()
{
    int count = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "/imageformats/"))
                ++*static_cast<int*>(data);
            return 0;
        },
        &count);
    return count;
}

// The start-up logo is read this way while the window is being shown: a reader that guessed the
// format loaded every image plugin (and libtiff, libwebp, ...) under the loader's lock.
TEST(BundledImage, ReadsPngWithoutLoadingImagePluginsAndFailsPlainlyOnOtherBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Written as bytes: saving through the toolkit asks every plugin whether it writes PNG.
    const auto write = [&dir](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    // 3 x 2 pixels of (10, 120, 200).
    const QString png =
        write("mark.png", QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAMAAAACCAIAAAASFvFNAAAAEElEQVR4"
                                                 "nGPgqjgBQQxwFgBI+Ae94JwwawAAAABJRU5ErkJggg=="));
    const QString gif = write("not-really.png", QByteArray("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 13));
    const QString empty = write("empty.png", {});

    const int pluginsBefore = loadedImagePlugins();
    const QImage read = readBundledPng(png);
    ASSERT_EQ(read.size(), QSize(3, 2));
    EXPECT_EQ(read.pixelColor(2, 1), QColor(10, 120, 200));
    EXPECT_TRUE(readBundledPng(gif).isNull());
    EXPECT_TRUE(readBundledPng(empty).isNull());
    EXPECT_TRUE(readBundledPng(dir.filePath(QStringLiteral("missing.png"))).isNull());
    EXPECT_EQ(loadedImagePlugins(), pluginsBefore);
}

} // namespace
} // namespace velk
