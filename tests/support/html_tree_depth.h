#pragma once

#include "platform/html/html_document.h"

#include <QList>

namespace velk::test {

// The deepest element below the node, counted in elements; walked without recursion, since the
// trees checked are the hostile ones.
inline int htmlTreeDepth(const HtmlNode& root)
{
    struct Item {
        HtmlNode node;
        int depth;
    };
    QList<Item> work{{root, 0}};
    int deepest = 0;
    while (!work.isEmpty()) {
        const Item item = work.takeLast();
        deepest = qMax(deepest, item.depth);
        for (const HtmlNode& child : item.node.children()) {
            if (child.isElement())
                work.append({child, item.depth + 1});
        }
    }
    return deepest;
}

} // namespace velk::test
