#pragma once

// The generated catalog data (app_localizations_data.cpp in the build folder); used only by the
// catalog's own code. Every locale has a complete row: fallbacks are resolved by the generator.

#include "l10n/catalog_size.h"

#include <cstdint>
#include <string_view>

namespace velk::catalog {

inline constexpr int kLocaleCount = 16;

// One piece of a message form: an argument slot (arg >= 0) or the literal kStrings[text].
struct Segment {
    std::int16_t arg;
    std::uint16_t text;
};

struct Form {
    std::uint16_t first; // index into kSegments
    std::uint16_t count;
};

// The two forms of a message in one locale; a message without plural forms has one == other.
struct MessageForms {
    Form one;
    Form other;
    bool englishForms; // the forms are the English ones, so English plural choice applies
};

extern const std::u16string_view kLocaleTags[kLocaleCount];
extern const std::u16string_view kStrings[];
extern const Segment kSegments[];
extern const std::uint16_t kPlain[kLocaleCount][kPlainCount];
extern const MessageForms kMessages[kLocaleCount][kMessageCount];

} // namespace velk::catalog
