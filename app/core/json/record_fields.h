#pragma once

#include "core/json/json_value.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace velk::record {

// Field readers for records whose wrong-typed fields make the record unreadable: each throws
// RecordFormatError when the key holds a value of another type, and treats absent and null alike.

// Text, or none when absent or null.
std::optional<QString> optionalText(const JsonValue& object, QStringView key);
// A number as a double, or none when absent, null or not finite (a stored 1e400 cannot be
// written again, so it is not kept).
std::optional<double> optionalNumber(const JsonValue& object, QStringView key);
// A number that must be there.
double requiredNumber(const JsonValue& object, QStringView key);

JsonValue textOrNull(const std::optional<QString>& text);
// Null also for a number that is not finite, which JSON cannot hold.
JsonValue numberOrNull(const std::optional<double>& number);

} // namespace velk::record
