// libFuzzer target for the Markdown element tree. Any text gives a tree whose nodes are all
// reached once from the root, whose text nodes have no children, and whose images carry "src"
// and "alt".
#include "features/ai/domain/markdown_tree.h"
#include "fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    velk::fuzz::forEachText(data, size, [](const QString& text) {
        const velk::MarkdownTree tree = velk::MarkdownTree::parse(text);
        const QList<int> order = tree.documentOrder();
        velk::fuzz::check(order.size() == tree.size(), "every node reached once");
        for (int index : order) {
            const auto& node = tree.node(index);
            velk::fuzz::check(!node.isText() || node.children.isEmpty(), "text has no children");
            if (node.name == QStringLiteral("img"))
                velk::fuzz::check(node.attribute(QStringLiteral("src")) &&
                                      node.attribute(QStringLiteral("alt")),
                                  "images carry src and alt");
        }
        (void)tree.plainText(0);
    });
    return 0;
}
