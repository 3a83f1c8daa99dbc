#pragma once

#include "core/design/color_scheme.h"
#include "features/toolbox/domain/dashboard_tool.h"

#include <QColor>

namespace velk {

// The accent of a tool category: text and personal tools keep a fixed indigo; the others follow
// the scheme they are drawn in.
QColor toolAccent(const ColorScheme& scheme, ToolCategory category);

} // namespace velk
