#pragma once

#include "engine/encodable_value.h"
#include "engine/method_channel.h"
#include "tarvel/domain/drop_item_preview.h"
#include "tarvel/presentation/tarvel_item.h"

#include <QList>

#include <memory>

namespace velk::tarvel {

using DropItems = QList<std::shared_ptr<const TarvelItem>>;

// The items of a drop message, item list ("items", else "files") first, then "strings"; a plain
// list of paths counts as the item list. Content URIs read their bytes over the given channel.
// Throws DropTypeError for a value of the wrong type under a key it reads; the file system is
// asked synchronously whether local paths are directories.
DropItems parseDropItems(const engine::EncodableValue& arguments,
                         std::shared_ptr<engine::MethodChannel> channel);

// One preview per item, for the hit test of the drop.
QList<DropItemPreview> previewsFromDropItems(const DropItems& items);

} // namespace velk::tarvel
