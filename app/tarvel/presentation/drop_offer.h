#pragma once

#include "engine/encodable_value.h"
#include "tarvel/domain/drop_item_preview.h"
#include "tarvel/domain/drop_kinds.h"

#include <QList>
#include <QSet>

namespace velk::tarvel {

// What a hovering drag offers.
struct DropOffer {
    QList<DropItemPreview> previews;
    // Never empty; copy when the native side names none.
    QList<DropOperation> allowedOperations{DropOperation::copy};
    // The previews list every dragged item.
    bool isComplete = true;

    // Reads an offer map of the drop channel: "files" (else "items") and "strings". Throws
    // DropTypeError for a value of the wrong type under a key it reads.
    static DropOffer fromMap(const engine::EncodableValue& map);
};

} // namespace velk::tarvel
