#pragma once

#include "core/json/json_value.h"

namespace velk {

// JSON text of a value as it was read: like toCompactString / toIndentedString, except that a real
// beyond a double's range ("1e999", read as infinite) is written as the text it was read from, so
// a file that read can always be written back. A non-finite real made in code has no such text
// and still raises JsonWriteError.
QString jsonCompactAsRead(const JsonValue& value);
QString jsonIndentedAsRead(const JsonValue& value);

} // namespace velk
