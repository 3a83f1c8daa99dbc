#pragma once

#include <QString>

namespace velk::tarvel {

// What a dragged item is.
enum class DropItemKind { file, directory, string };

// What a drop does with its items, as a target reports it.
enum class DropOperation { copy, move, link };

// "DropItemKind.file" and the like.
QString toString(DropItemKind kind);
QString toString(DropOperation operation);
// The member name alone ("copy"), as the channel sends it.
QString operationName(DropOperation operation);

} // namespace velk::tarvel
