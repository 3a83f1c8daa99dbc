#pragma once

#include "tarvel/domain/drop_kinds.h"

#include <QString>

#include <optional>

namespace velk::tarvel {

// One offered item as seen while a drag hovers, or as made from a dropped item for the final
// hit test.
struct DropItemPreview {
    DropItemKind kind = DropItemKind::file;
    std::optional<QString> storedMimeType; // as sent
    std::optional<QString> name;
    std::optional<QString> localPath;
    std::optional<QString> value; // the text of a text item

    // For a file, the type inferred from the sent type, the name and the path; else as sent.
    std::optional<QString> mimeType() const;

    // "DropItemPreview(kind: ..., name: ..., localPath: ..., mimeType: ...)".
    QString toString() const;

    friend bool operator==(const DropItemPreview&, const DropItemPreview&) = default;
};

// "null" for none, the text otherwise: the text forms of drop records use it.
QString optionalText(const std::optional<QString>& text);

} // namespace velk::tarvel
