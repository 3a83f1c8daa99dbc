#pragma once

#include <optional>

namespace velk {

// Whether the application's windows are composited, so a window with a translucent
// background blends over what lies behind it. On an X server without a compositing manager the
// clear pixels of such a window come out black: popups draw opaque with square corners there.
// Asked of the X server each time (a compositor may start or stop while the application runs);
// true on every other platform, where windows are always composited or never translucent.
bool translucentWindowsComposited();

// Tests fix the answer; std::nullopt asks the platform again.
void setTranslucentWindowsCompositedOverride(std::optional<bool> composited);

} // namespace velk
