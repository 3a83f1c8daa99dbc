#pragma once

#include <QColor>
#include <QIcon>

namespace velk {

// The three-dot glyph of an overflow menu, drawn here because the icon set has none yet. Both icons
// draw at the size they are painted at.
QIcon overflowIcon(const QColor& color);

// Six dots in two columns: the grip of a drag handle.
QIcon dragGripIcon(const QColor& color);

} // namespace velk
