#include "core/widgets/scrolling_column.h"

#include "core/design/app_layout.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QScrollArea>

namespace velk {

ScrollingColumn makeScrollingColumn(QWidget* page, QObject* viewportWatcher)
{
    auto* scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* viewport = new QWidget;
    auto* column = new QWidget(viewport);
    auto* centre = new QHBoxLayout(viewport);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addStretch(1);
    centre->addWidget(column, 0, Qt::AlignTop);
    centre->addStretch(1);
    scroll->setWidget(viewport);
    scroll->viewport()->installEventFilter(viewportWatcher);
    return {scroll, column};
}

void placeScrollingColumn(const QScrollArea* scroll, QWidget* column, int maxWidth)
{
    const int width = qMin(scroll->viewport()->width(), maxWidth);
    const int inset = int(AppLayout::pageInsets(width));
    if (QLayout* layout = column->layout()) {
        layout->setContentsMargins(inset, inset, inset, inset);
        // The centring row makes the column as tall as its content needs at its width. An aligned
        // layout would lay itself out in its size hint instead, which counts wrapping rows (a long
        // heading, a text) at their widest, and squeeze the rows below into less than they need.
        layout->setAlignment(layout->alignment() & ~Qt::AlignVertical_Mask);
    }
    column->setFixedWidth(qMax(0, width));
}

} // namespace velk
