#pragma once

class QAbstractScrollArea;
class QScrollArea;
class QScrollBar;
class QWidget;

namespace velk {

// Scrolls the nearest scroll area that holds the widget so the widget is in view, once the
// area's content has been laid out (call it right after adding or growing the widget). A widget
// taller than the view shows its top, where reading starts. While the page around it still settles
// (views that grow over several layout passes), it stays in view until the user scrolls or another
// widget of the same area is brought into view. Does nothing outside a scroll area.
void scrollIntoView(QWidget* widget, int margin = 16);

// Something floats over the bottom `pixels` of the area's view (a see-through composer): widgets
// brought into view, and every control inside the area that takes the keyboard, are kept in the
// part above it. 0 removes it.
void setCoveredBottom(QScrollArea* area, int pixels);
int coveredBottom(const QAbstractScrollArea* area);

// Scrolls to `value` as a page that keeps what it shows while its content changes height, not as
// the reader: a long text holding the reader's place keeps it through the scroll.
void scrollKeepingPlace(QScrollBar* bar, int value);
// Whether the scroll under way is one of those.
bool scrollKeepsPlace(const QScrollBar* bar);

} // namespace velk
