/*
 * Puts a child widget in a vertical scroll area whose margins follow the viewport's width. The
 * constructor builds the nested layouts once; later resizes and bottom inset changes only
 * recompute the outer margins through applyInsets.
 */
#include "shell/home/destination_page.h"

#include "core/design/app_layout.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace velk {

DestinationPage::DestinationPage(QWidget* child, QWidget* parent)
    : QScrollArea(parent), m_child(child), m_row(nullptr)
{
    setObjectName(QStringLiteral("destinationPage"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    m_row = new QHBoxLayout();
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    // The child takes the width up to its limit; the rest stays empty at the end side.
    child->setMaximumWidth(kMaxContentWidth);
    m_row->addWidget(child, 1, Qt::AlignTop);
    m_row->addStretch(0);
    column->addLayout(m_row);
    column->addStretch(1);
    setWidget(content);
    // Has to follow setWidget, because applyInsets reaches the layout through widget().
    applyInsets();
}

void DestinationPage::setBottomSafeInset(int inset)
{
    m_bottomSafeInset = inset;
    applyInsets();
}

void DestinationPage::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    applyInsets();
}

// Replaces the column's zero margins. With a page inset of 16 and a bottom safe inset of 34, the
// bottom margin becomes 50 and the others 16.
void DestinationPage::applyInsets()
{
    const int inset = int(AppLayout::pageInsets(viewport()->width()));
    if (QLayout* layout = widget()->layout())
        layout->setContentsMargins(inset, inset, inset, inset + m_bottomSafeInset);
}

} // namespace velk
