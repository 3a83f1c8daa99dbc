#pragma once

#include "platform/html/html_nesting.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>

struct GumboInternalNode;
struct GumboInternalOutput;

namespace velk {

// A read-only view of one node of a parsed HTML tree. It stays valid while the HtmlDocument it
// came from lives. Walks are iterative, so a hostile page nested thousands deep costs no stack.
class HtmlNode {
public:
    HtmlNode() = default;

    bool isNull() const { return m_node == nullptr; }
    bool isElement() const;
    // Text, CDATA and white-space nodes.
    bool isText() const;

    // Lower-case tag name of an element ("p", "my-widget"); empty for other nodes.
    QString tagName() const;
    bool hasTag(QStringView name) const { return tagName() == name; }
    // An element's start tag as written, inside its document's parsedBytes(); empty for other nodes
    // and for elements the parser made up.
    QByteArrayView originalTag() const;
    // An attribute's value by its (lower-case) name; none when absent.
    std::optional<QString> attribute(QStringView name) const;
    bool hasAttribute(QStringView name) const { return attribute(name).has_value(); }
    // Whether the white-space separated "class" list holds the name (case-sensitive).
    bool hasClass(QStringView name) const;
    // The text of a text node; empty for other nodes.
    QString text() const;
    // All descendant text joined, as the DOM's textContent.
    QString textContent() const;

    QList<HtmlNode> children() const;
    // The elements below this node (not the node itself) in document order that pass the test.
    QList<HtmlNode> descendantElements(const std::function<bool(const HtmlNode&)>& test) const;
    // Whether any element below this node passes the test.
    bool hasDescendantElement(const std::function<bool(const HtmlNode&)>& test) const;

    friend bool operator==(const HtmlNode& a, const HtmlNode& b) { return a.m_node == b.m_node; }

private:
    friend class HtmlDocument;
    explicit HtmlNode(const GumboInternalNode* node) : m_node(node) {}
    const GumboInternalNode* m_node = nullptr;
};

// An HTML document or fragment parsed by gumbo, the HTML standard's parser. Gumbo reads UTF-8
// only, so text is handed over as QString and encoded here; callers decode bytes first. Nesting
// deeper than htmlMaxNesting is flattened before gumbo sees the text (html_nesting.h), and the tree
// is never deeper than htmlMaxNesting elements below root(); a text is parsed up to its first
// htmlMaxNodes nodes, so memory stays within a fixed multiple of the largest accepted page. Parse
// outside text on the parse pool (parse_pool.h), never on the UI thread.
class HtmlDocument {
public:
    // A whole document (with html, head and body made up where missing). A text that would make
    // more than `maxNodes` nodes is parsed up to there (truncated()); the tree never holds more than
    // twice that below root(), whatever the text.
    static HtmlDocument parse(QStringView text, int maxNodes = htmlMaxNodes);
    // A fragment as if it were the content of a <body> element; root() holds its nodes.
    static HtmlDocument parseFragment(QStringView text, int maxNodes = htmlMaxNodes);

    // The document node, or for a fragment the element that holds the fragment's nodes.
    HtmlNode root() const;
    // The UTF-8 text gumbo read (after the bounds), held as long as the document: its nodes point
    // into it.
    QByteArrayView parsedBytes() const { return m_parsedBytes; }
    // Whether the text was cut short at the node bound: the tree holds its beginning only.
    bool truncated() const { return m_truncated; }

private:
    // Holds the parsed bytes as well, which live as long as the tree that points into them.
    std::shared_ptr<GumboInternalOutput> m_output;
    QByteArrayView m_parsedBytes;
    bool m_fragment = false;
    bool m_truncated = false;
};

// Every run of white space (Unicode) in the text replaced by one blank; the ends are kept.
QString htmlCollapseWhiteSpace(QStringView text);

} // namespace velk
