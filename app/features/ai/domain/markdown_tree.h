#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace velk {

// A model answer's Markdown (GitHub dialect, bare addresses linked) as a small element tree of
// our own, so nothing downstream ever sees HTML. Nodes sit in one flat vector and name their
// children by index: however deep a reply nests its quotes, nothing walks or frees it by recursion.
//
// Element names: "body" (the root), "p", "h1".."h6", "blockquote", "ul", "ol", "li", "hr", "pre"
// (a code block; "lang" is its info word), "table", "thead", "tbody", "tr", "th", "td", "em",
// "strong", "del", "u", "code", "a" ("href", "title"), "img" ("src", "title", "alt"), "br" (a hard
// break), "softbr" (a single line end inside a paragraph), "math". A node with an empty name is
// text. Raw HTML in the source stays text; entities are decoded.
class MarkdownTree {
public:
    struct Node {
        QString name;
        QString text;
        QList<std::pair<QString, QString>> attributes;
        QList<int> children;

        bool isText() const { return name.isEmpty(); }
        std::optional<QString> attribute(const QString& key) const;
    };

    // Never fails: a text md4c cannot take (far beyond any reply) gives a tree holding it as one
    // paragraph of text.
    static MarkdownTree parse(const QString& markdown);

    const Node& root() const { return m_nodes.front(); }
    const Node& node(int index) const { return m_nodes[std::size_t(index)]; }
    int size() const { return int(m_nodes.size()); }
    // All the text below a node, in order (line breaks as "\n").
    QString plainText(int index) const;
    // Indexes of every node in document order (depth first, the root first).
    QList<int> documentOrder() const;

private:
    friend struct MarkdownTreeBuilder;
    std::vector<Node> m_nodes;
};

} // namespace velk
