/*
 * Decodes a file as PNG only, whatever its name or content suggests.
 */
#include "core/design/bundled_image.h"

#include <QImageReader>

namespace velk {

QImage readBundledPng(const QString& path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

} // namespace velk
