#pragma once

class QObject;
class QScrollArea;
class QWidget;

namespace velk {

// The scrolling body of a full page: a scroll area with no frame and no sideways bar, whose widget
// holds one column centred at its top. The page gives the column its layout and content, and calls
// placeScrollingColumn whenever the viewport resizes; `viewportWatcher` gets the viewport's events
// for that.
struct ScrollingColumn {
    QScrollArea* scroll;
    QWidget* column;
};
ScrollingColumn makeScrollingColumn(QWidget* page, QObject* viewportWatcher);

// The column takes the viewport's whole width up to `maxWidth`, with the page insets of the width
// it gets as its layout's margins. It sits at the top, as tall as its content needs at that width;
// its layout takes no vertical alignment (one set is dropped).
void placeScrollingColumn(const QScrollArea* scroll, QWidget* column, int maxWidth);

} // namespace velk
