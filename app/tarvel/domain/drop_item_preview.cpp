/*
 * Derives a dropped item's MIME type on each call, and its printed form shows that result rather
 * than the stored type.
 */
#include "tarvel/domain/drop_item_preview.h"

#include "tarvel/domain/drop_paths.h"

namespace velk::tarvel {

QString optionalText(const std::optional<QString>& text)
{
    return text ? *text : QStringLiteral("null");
}

std::optional<QString> DropItemPreview::mimeType() const
{
    if (kind == DropItemKind::file)
        return inferMimeTypeFromPath(storedMimeType, name, localPath);
    return storedMimeType;
}

QString DropItemPreview::toString() const
{
    // A single arg() call fills all four places at once, so a name containing "%3" is printed
    // unchanged.
    return QStringLiteral("DropItemPreview(kind: %1, name: %2, localPath: %3, mimeType: %4)")
        .arg(tarvel::toString(kind), optionalText(name), optionalText(localPath), optionalText(mimeType()));
}

} // namespace velk::tarvel
