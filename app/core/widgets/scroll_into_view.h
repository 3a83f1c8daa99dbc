#pragma once

class QWidget;

namespace velk {

// Scrolls the nearest scroll area that holds the widget so the widget is in view, once the
// area's content has been laid out (call it right after adding or growing the widget). A widget
// taller than the view shows its top, where reading starts. While the page around it still settles
// (views that grow over several layout passes), it stays in view until the user scrolls or another
// widget of the same area is brought into view. Does nothing outside a scroll area.
void scrollIntoView(QWidget* widget, int margin = 16);

} // namespace velk
