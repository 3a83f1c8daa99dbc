#pragma once

// The generated catalog data (app_localizations_data.cpp in the build folder); used only by the
// catalog's own code. Every locale has a complete row: fallbacks are resolved by the generator.

#include "l10n/catalog_size.h"

#include <cstdint>
#include <string_view>

namespace velk::catalog {

inline constexpr int kLocaleCount = 16;

// Where one text lies: `length` UTF-16 units from `start` in kTextBlocks[block]. Offsets rather
// than pointers, so the tables need no relocations when the library loads.
struct TextSpan {
    std::uint16_t block;
    std::uint16_t start;
    std::uint16_t length;
};

// One piece of a message form: an argument slot (arg >= 0) or the literal catalogText(text).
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
extern const char16_t* const kTextBlocks[];
extern const TextSpan kTextSpans[];
extern const Segment kSegments[];
extern const std::uint16_t kPlain[kLocaleCount][kPlainCount];
extern const MessageForms kMessages[kLocaleCount][kMessageCount];

inline std::u16string_view catalogText(std::uint16_t index)
{
    const TextSpan& span = kTextSpans[index];
    return {kTextBlocks[span.block] + span.start, span.length};
}

} // namespace velk::catalog
