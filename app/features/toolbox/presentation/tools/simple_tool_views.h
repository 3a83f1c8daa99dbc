#pragma once

namespace velk {

class ToolViewRegistry;

// Plugs the tools built in this folder into the tool host: converter, countdown, date difference,
// quick note, text, random draw, JSON, compass and level.
void registerSimpleToolViews(ToolViewRegistry& registry);

} // namespace velk
