#pragma once

#include "core/system/on_demand_library.h"

#include <gumbo.h>

namespace velk {

// The HTML parser's functions, loaded when a page is first parsed (see on_demand_library.h).
#define VELK_LIB_GUMBO_FUNCTIONS(X)                                                                          \
    X(gumbo_destroy_output)                                                                                  \
    X(gumbo_get_attribute)                                                                                   \
    X(gumbo_normalized_tagname)                                                                              \
    X(gumbo_parse_with_options)                                                                              \
    X(gumbo_tag_from_original_text)                                                                          \
    X(kGumboDefaultOptions)

struct LibGumbo {
    VELK_LIB_GUMBO_FUNCTIONS(VELK_ON_DEMAND_MEMBER)
};

// nullptr when the library or one of its symbols is missing.
const LibGumbo* libGumbo();

} // namespace velk
