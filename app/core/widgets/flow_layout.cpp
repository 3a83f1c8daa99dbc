/*
 * Lays items out in rows, wrapping when the width runs out. One routine, place, does the row
 * breaking both for measuring a height and for setting geometry, so the height promised for a
 * width matches the rows later placed. Changing the items or the centring invalidates the layout,
 * so cached sizes are asked for again.
 */
#include "core/widgets/flow_layout.h"

#include <QStyle>
#include <QWidget>

#include <vector>

namespace velk {

FlowLayout::FlowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), m_hSpacing(horizontalSpacing), m_vSpacing(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt gives null once the list is empty, which ends the loop. The layout owns its items,
    // but deleting an item leaves its widget alone.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    // Out of range gives null, which QLayout's callers rely on to end their walk.
    return m_items.value(index);
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

int FlowLayout::count() const
{
    return m_items.size();
}

int FlowLayout::heightForWidth(int width) const
{
    // A dry run: rows depend on the width alone, so the zero height does no harm.
    return place(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::sizeHint() const
{
    // One row of everything is the natural size.
    int width = 0;
    int height = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        width += (width > 0 ? m_hSpacing : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

QSize FlowLayout::minimumSize() const
{
    // The widest and the tallest minimum are enough, since items can wrap to rows of their own.
    QSize size;
    for (QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setCentred(bool centred)
{
    if (m_centred == centred)
        return;
    m_centred = centred;
    invalidate();
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    place(rect, true);
}

int FlowLayout::place(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const Qt::LayoutDirection direction =
        parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight;
    struct Placed {
        QLayoutItem* item;
        QSize hint;
        int x;
    };
    // A row is gathered before it is placed, because centring an item needs the height of the
    // row's tallest one.
    std::vector<Placed> row;
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    // Items of one row share its middle line, so a 40-high button beside a 48-high drop-down or a
    // labelled field lines up with it instead of hanging from the row's top. An item aligned to
    // the top or bottom keeps to that edge (labelled values whose labels must stay level).
    const auto placeRow = [&] {
        // By now x stands one spacing past the last item, so that spacing comes off before the
        // spare width is halved: a row ending at 200 in an area 300 wide starting at 0 shifts by
        // 50.
        if (apply && !row.empty()) {
            // The row's spare width, halved, moves it from the leading edge to the middle.
            const int shift = m_centred ? std::max(0, area.x() + area.width() - (x - m_hSpacing)) / 2 : 0;
            for (const Placed& p : row) {
                const Qt::Alignment align = p.item->alignment();
                // A 40-high item in a 48-high row has 8 to spare and sits 4 down.
                const int spare = rowHeight - p.hint.height();
                const int top = align & Qt::AlignTop ? 0 : align & Qt::AlignBottom ? spare : spare / 2;
                const QRect box(QPoint(p.x + shift, y + top), p.hint);
                // Positions are worked out left to right; visualRect mirrors them within the area
                // for right-to-left.
                p.item->setGeometry(QStyle::visualRect(direction, area, box));
            }
        }
        row.clear();
    };
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        QSize hint = item->sizeHint();
        if (hint.width() > area.width()) {
            hint.setWidth(std::max(0, area.width()));
            if (item->hasHeightForWidth())
                hint.setHeight(item->heightForWidth(hint.width()));
        }
        // An item at the row's start stays there even if too wide, so no empty row arises. At
        // width 100 and spacing 8, items of 60 and 40 wrap, as 68 + 40 passes 100.
        if (x > area.x() && x + hint.width() > area.x() + area.width()) {
            placeRow();
            x = area.x();
            y += rowHeight + m_vSpacing;
            rowHeight = 0;
        }
        row.push_back({item, hint, x});
        x += hint.width() + m_hSpacing;
        rowHeight = std::max(rowHeight, hint.height());
    }
    // The loop places a row when the next one starts, so the last is still waiting.
    placeRow();
    const QMargins m = contentsMargins();
    // The top margin is already in y; taking off rect.y() makes the height independent of
    // position.
    return y + rowHeight - rect.y() + m.bottom();
}

} // namespace velk
