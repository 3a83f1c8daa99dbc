#pragma once

#include "engine/encodable_value.h"

#include <QString>

#include <optional>

// Strict readers for the values of drop messages: a value is checked by its type and never
// converted, and a null counts as absent.
namespace velk::tarvel::drop_values {

// A text or absent; anything else throws DropTypeError naming the key.
std::optional<QString> optionalText(const engine::EncodableValue& map, const QString& key);
// A boolean or absent; anything else throws DropTypeError naming the key.
std::optional<bool> optionalBool(const engine::EncodableValue& map, const QString& key);
// A number (32- or 64-bit integer or real) as a real; none for anything else.
std::optional<double> number(const engine::EncodableValue& value);

} // namespace velk::tarvel::drop_values
