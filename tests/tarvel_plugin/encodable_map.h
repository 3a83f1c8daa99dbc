#pragma once

#include "engine/encodable_value.h"

#include <initializer_list>
#include <utility>

namespace velk::test {

// A codec map with text keys, written inline in a test.
inline engine::EncodableValue
map(std::initializer_list<std::pair<const char*, engine::EncodableValue>> entries)
{
    engine::EncodableMap m;
    for (const auto& [k, v] : entries)
        m.emplace_back(engine::EncodableValue(k), v);
    return m;
}

} // namespace velk::test
