#pragma once

#include <QColor>
#include <QIcon>

namespace velk {

// The three-dot glyph of an overflow menu, drawn here because the icon set has none yet.
QIcon overflowIcon(const QColor& color, int size = 24);

// Six dots in two columns: the grip of a drag handle.
QIcon dragGripIcon(const QColor& color, int size = 20);

} // namespace velk
