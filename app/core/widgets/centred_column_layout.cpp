/*
 * Lays out a single item, centred across the area and capped in width. Measuring a height and
 * placing the item both take their width from columnWidth(), so the height reported fits the width
 * the item really gets. The layout owns the item until takeAt() hands it over.
 */
#include "core/widgets/centred_column_layout.h"

#include <QWidget>

#include <algorithm>

namespace velk {

CentredColumnLayout::CentredColumnLayout(QWidget* column, int maxWidth, QWidget* parent)
    : QLayout(parent), m_maxWidth(maxWidth)
{
    setContentsMargins(0, 0, 0, 0);
    if (column)
        addWidget(column);
}

CentredColumnLayout::~CentredColumnLayout()
{
    // Frees only the layout item; a widget in it belongs to its parent widget.
    delete m_item;
}

void CentredColumnLayout::setMaxWidth(int width)
{
    m_maxWidth = width;
    invalidate();
}

void CentredColumnLayout::addItem(QLayoutItem* item)
{
    // There is one slot: a second item replaces the first, whose widget is no longer placed by
    // this layout.
    delete m_item;
    m_item = item;
}

QLayoutItem* CentredColumnLayout::itemAt(int index) const
{
    return index == 0 ? m_item : nullptr;
}

QLayoutItem* CentredColumnLayout::takeAt(int index)
{
    if (index != 0)
        return nullptr;
    // Clearing m_item passes ownership to the caller, so the destructor won't delete the item
    // again.
    return std::exchange(m_item, nullptr);
}

int CentredColumnLayout::count() const
{
    return m_item ? 1 : 0;
}

QSize CentredColumnLayout::sizeHint() const
{
    const QMargins m = contentsMargins();
    const QSize hint = m_item ? m_item->sizeHint() : QSize();
    return QSize(std::min(hint.width(), m_maxWidth) + m.left() + m.right(),
                 hint.height() + m.top() + m.bottom());
}

QSize CentredColumnLayout::minimumSize() const
{
    const QMargins m = contentsMargins();
    const QSize least = m_item ? m_item->minimumSize() : QSize();
    return QSize(std::min(least.width(), m_maxWidth) + m.left() + m.right(),
                 least.height() + m.top() + m.bottom());
}

Qt::Orientations CentredColumnLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

bool CentredColumnLayout::hasHeightForWidth() const
{
    return m_item && m_item->hasHeightForWidth();
}

int CentredColumnLayout::columnWidth(int available) const
{
    if (!m_item)
        return 0;
    // The item's minimum beats the maximum, but nothing exceeds the available width. With a
    // maximum of 600, 1000 available gives 600 and 400 gives 400; an item at least 700 wide gets
    // 700 of 1000, or 500 of 500.
    return std::max(std::min(available, std::min(m_maxWidth, m_item->maximumSize().width())),
                    std::min(m_item->minimumSize().width(), available));
}

int CentredColumnLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    const int inner = width - m.left() - m.right();
    // -1 is Qt's answer for a height that doesn't depend on width.
    if (!hasHeightForWidth())
        return -1;
    return m_item->heightForWidth(columnWidth(inner)) + m.top() + m.bottom();
}

void CentredColumnLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    if (!m_item)
        return;
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int width = columnWidth(area.width());
    // Centred in the area, as tall as the area (the column ends with its own stretch).
    const int x = area.x() + (area.width() - width) / 2;
    m_item->setGeometry(QRect(x, area.y(), width, area.height()));
}

} // namespace velk
