#pragma once

#include <QString>

#include <optional>

namespace velk::tarvel {

// The last segment of a path or URI after "/" or "\", trailing separators ignored; the empty
// text for an empty path or one made only of separators. Percent escapes are kept as they are.
QString extractPathBasename(const QString& path);

// The MIME type of a dropped item: the given type when there is one, else the type of the
// extension of the name (or, when the name is missing or empty, of the path); none when the
// extension is unknown or missing.
std::optional<QString> inferMimeTypeFromPath(const std::optional<QString>& mimeType,
                                             const std::optional<QString>& name,
                                             const std::optional<QString>& path);

} // namespace velk::tarvel
