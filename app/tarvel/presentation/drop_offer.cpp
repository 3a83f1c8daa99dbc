/*
 * Reads what the native side tells about a drag into a DropOffer: previews of the items, the
 * allowed operations and whether the offer is complete. File and directory previews come first,
 * then text ones. Unlike parseDropItems(), it builds no items and does not look up on disk whether
 * a path is a directory; the message's own flag decides.
 */
#include "tarvel/presentation/drop_offer.h"

#include "tarvel/presentation/drop_values.h"

namespace velk::tarvel {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
namespace dv = drop_values;

DropOffer DropOffer::fromMap(const EncodableValue& map)
{
    DropOffer offer;
    // The reverse of parseDropItems(), which prefers "items"; the order matters when a message has
    // both.
    const EncodableValue& files = map[QStringLiteral("files")];
    const EncodableValue& itemList = files.isNull() ? map[QStringLiteral("items")] : files;
    const EncodableValue& textList = map[QStringLiteral("strings")];

    if (itemList.is<EncodableList>()) {
        for (const EncodableValue& element : itemList.as<EncodableList>()) {
            // Plain text entries are skipped here, though parseDropItems() takes them as paths or
            // URIs.
            if (!element.is<EncodableMap>())
                continue;
            DropItemPreview preview;
            const EncodableValue& isDirectory = element[QStringLiteral("isDirectory")];
            preview.kind = isDirectory.is<bool>() && isDirectory.as<bool>() ? DropItemKind::directory
                                                                            : DropItemKind::file;
            preview.name = dv::optionalText(element, QStringLiteral("name"));
            preview.localPath = dv::optionalText(element, QStringLiteral("path"));
            preview.storedMimeType = dv::optionalText(element, QStringLiteral("mimeType"));
            // Checked, not kept.
            if (!dv::optionalBool(element, QStringLiteral("isPromised")))
                dv::optionalBool(element, QStringLiteral("fromPromise"));
            offer.previews.append(preview);
        }
    }
    if (textList.is<EncodableList>()) {
        for (const EncodableValue& element : textList.as<EncodableList>()) {
            if (!element.is<EncodableMap>())
                continue;
            DropItemPreview preview;
            preview.kind = DropItemKind::string;
            // An entry without a value still gets a preview, where parseDropItems() would skip it.
            preview.value = dv::optionalText(element, QStringLiteral("value"));
            preview.storedMimeType =
                dv::optionalText(element, QStringLiteral("mimeType")).value_or(QStringLiteral("text/plain"));
            offer.previews.append(preview);
        }
    }

    const EncodableValue& allowed = map[QStringLiteral("allowedOperations")];
    if (allowed.is<EncodableList>()) {
        const EncodableList& names = allowed.as<EncodableList>();
        const auto named = [&names](const char* name) {
            for (const EncodableValue& entry : names) {
                if (entry.is<QString>() && entry.as<QString>() == QLatin1String(name))
                    return true;
            }
            return false;
        };
        // Built in a fixed order, whatever the order of the message, with unknown and repeated
        // names ignored: "link", "copy", "copy" gives copy, then link.
        QList<DropOperation> operations;
        if (named("copy"))
            operations.append(DropOperation::copy);
        if (named("move"))
            operations.append(DropOperation::move);
        if (named("link"))
            operations.append(DropOperation::link);
        // A list with no known name leaves allowedOperations as DropOffer sets it, just as a
        // missing list does.
        if (!operations.isEmpty())
            offer.allowedOperations = operations;
    }
    // A message that does not say counts as complete.
    offer.isComplete = dv::optionalBool(map, QStringLiteral("isComplete")).value_or(true);
    return offer;
}

} // namespace velk::tarvel
