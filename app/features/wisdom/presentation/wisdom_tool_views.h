#pragma once

namespace velk {

class ToolViewRegistry;

// Hands the toolbox's host the wisdom tools: their names and guides, glyphs, card watermarks, the
// zodiac and fortune views and the I Ching's own page. The application calls it at start.
void installWisdomToolViews(ToolViewRegistry& registry);

} // namespace velk
