/*
 * Chooses the accent colour of a tool category from the scheme.
 */
#include "features/toolbox/presentation/shared/tool_accent.h"

namespace velk {

QColor toolAccent(const ColorScheme& scheme, ToolCategory category)
{
    // With no default case, the compiler can warn about an unhandled category; the final return
    // still gives such a value a colour.
    switch (category) {
    case ToolCategory::calculation:
    case ToolCategory::random:
    case ToolCategory::wisdom:
        return scheme.primary;
    case ToolCategory::time:
    case ToolCategory::device:
        return scheme.secondary;
    case ToolCategory::text:
    case ToolCategory::personal:
        return QColor::fromRgba(scheme.isDark() ? 0xFFAABAFF : 0xFF374BAF);
    }
    return scheme.primary;
}

} // namespace velk
