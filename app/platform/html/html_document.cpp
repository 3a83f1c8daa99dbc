#include "platform/html/html_document.h"

#include "platform/html/html_nesting.h"
#include "platform/html/lib_gumbo.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <type_traits>

namespace velk {

namespace {

const GumboNode* htmlDocumentNode(const GumboInternalNode* node)
{
    return reinterpret_cast<const GumboNode*>(node);
}

const GumboVector* htmlDocumentChildren(const GumboNode* node)
{
    switch (node->type) {
    case GUMBO_NODE_DOCUMENT:
        return &node->v.document.children;
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE:
        return &node->v.element.children;
    default:
        return nullptr;
    }
}

bool htmlDocumentIsElement(const GumboNode* node)
{
    return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

bool htmlDocumentIsText(const GumboNode* node)
{
    return node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_CDATA ||
           node->type == GUMBO_NODE_WHITESPACE;
}

// Pre-order walk without recursion; the visitor answers whether to enter the node's children.
// A visitor that takes a second argument is also told how many entered nodes lie above the node.
template <typename Visit> void htmlDocumentWalkBelow(const GumboNode* top, Visit visit)
{
    struct Frame {
        const GumboVector* children;
        unsigned int next;
    };
    QList<Frame> stack;
    if (const GumboVector* children = htmlDocumentChildren(top))
        stack.append({children, 0});
    while (!stack.isEmpty()) {
        Frame& frame = stack.last();
        if (frame.next >= frame.children->length) {
            stack.removeLast();
            continue;
        }
        const auto* node = static_cast<const GumboNode*>(frame.children->data[frame.next++]);
        bool enter = false;
        if constexpr (std::is_invocable_v<Visit, const GumboNode*, int>)
            enter = visit(node, int(stack.size()));
        else
            enter = visit(node);
        if (!enter)
            continue;
        if (const GumboVector* children = htmlDocumentChildren(node))
            stack.append({children, 0});
    }
}

QString htmlDocumentTagName(const GumboNode* node)
{
    const GumboElement& element = node->v.element;
    if (element.tag != GUMBO_TAG_UNKNOWN)
        return QString::fromUtf8(libGumbo()->gumbo_normalized_tagname(element.tag));
    GumboStringPiece original = element.original_tag;
    libGumbo()->gumbo_tag_from_original_text(&original);
    return QString::fromUtf8(original.data, qsizetype(original.length)).toLower();
}

void htmlDocumentDestroy(GumboOutput* output)
{
    if (output)
        libGumbo()->gumbo_destroy_output(libGumbo()->kGumboDefaultOptions, output);
}

struct HtmlDocumentShape {
    int depth = 0;       // how deep elements nest below the node, counted in elements
    qsizetype nodes = 0; // every node below it
};

HtmlDocumentShape htmlDocumentShapeBelow(const GumboNode* top)
{
    HtmlDocumentShape shape;
    htmlDocumentWalkBelow(top, [&shape](const GumboNode* node, int above) {
        ++shape.nodes;
        if (!htmlDocumentIsElement(node))
            return false;
        shape.depth = std::max(shape.depth, above);
        return true;
    });
    return shape;
}

// The tree and the bytes it was parsed from, which live and go together: gumbo's nodes point into
// the bytes (an element it does not know reads its name back from its tag as written).
struct HtmlDocumentParsed {
    QByteArray utf8;
    GumboOutput* output = nullptr;

    HtmlDocumentParsed() = default;
    HtmlDocumentParsed(const HtmlDocumentParsed&) = delete;
    HtmlDocumentParsed& operator=(const HtmlDocumentParsed&) = delete;
    ~HtmlDocumentParsed() { htmlDocumentDestroy(output); }
};

std::shared_ptr<GumboInternalOutput> htmlDocumentParse(QStringView text, bool fragment, int maxNodes,
                                                       QByteArrayView& bytes, bool& truncated)
{
    // Nodes exist only in a parsed document, so the functions below find the library loaded.
    const LibGumbo* gumbo = libGumbo();
    if (!gumbo)
        return nullptr;
    GumboOptions options = *gumbo->kGumboDefaultOptions;
    // Nothing reads the parse errors, and a page of stray end tags made one for every four bytes
    // (200 MiB at 4 MiB).
    options.max_errors = 0;
    if (fragment) {
        options.fragment_context = GUMBO_TAG_BODY;
        options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    }
    const QString plain = htmlWithoutForeignContent(text);
    // Gumbo slows down with every open element; a hostile page nested thousands deep is
    // flattened first, and a page of more nodes than the bound is cut short. The flattening's
    // model of the parser is not exact: when a page still makes gumbo build past a bound (deeper
    // than the nesting bound, or twice the nodes), it is flattened or cut further and parsed
    // again, at last with no nesting left and no text, so the tree always keeps the bounds.
    maxNodes = std::max(maxNodes, 0);
    for (int bound = htmlMaxNesting, nodes = maxNodes;;) {
        auto parsed = std::make_shared<HtmlDocumentParsed>();
        bool cut = false;
        parsed->utf8 = htmlFlattenNesting(plain, bound, nodes, &cut).toUtf8();
        parsed->output =
            gumbo->gumbo_parse_with_options(&options, parsed->utf8.constData(), size_t(parsed->utf8.size()));
        const GumboNode* root = fragment ? parsed->output->root : parsed->output->document;
        const HtmlDocumentShape shape = htmlDocumentShapeBelow(root);
        const bool tooDeep = bound > 0 && shape.depth > htmlMaxNesting;
        const bool tooMany = nodes > 0 && shape.nodes > 2 * qsizetype(maxNodes);
        if (!tooDeep && !tooMany) {
            GumboOutput* output = parsed->output;
            bytes = parsed->utf8;
            truncated = cut;
            return std::shared_ptr<GumboInternalOutput>(std::move(parsed), output);
        }
        if (tooDeep)
            bound = bound > htmlMaxNesting / 4 ? bound / 2 : 0;
        if (tooMany)
            nodes /= 2;
    }
}

} // namespace

bool HtmlNode::isElement() const
{
    return m_node && htmlDocumentIsElement(htmlDocumentNode(m_node));
}

bool HtmlNode::isText() const
{
    return m_node && htmlDocumentIsText(htmlDocumentNode(m_node));
}

QString HtmlNode::tagName() const
{
    return isElement() ? htmlDocumentTagName(htmlDocumentNode(m_node)) : QString();
}

QByteArrayView HtmlNode::originalTag() const
{
    if (!isElement())
        return {};
    const GumboStringPiece& original = htmlDocumentNode(m_node)->v.element.original_tag;
    return QByteArrayView(original.data, qsizetype(original.length));
}

std::optional<QString> HtmlNode::attribute(QStringView name) const
{
    if (!isElement())
        return std::nullopt;
    const QByteArray key = name.toUtf8();
    const GumboAttribute* found =
        libGumbo()->gumbo_get_attribute(&htmlDocumentNode(m_node)->v.element.attributes, key.constData());
    if (!found)
        return std::nullopt;
    return QString::fromUtf8(found->value);
}

bool HtmlNode::hasClass(QStringView name) const
{
    const std::optional<QString> classes = attribute(u"class");
    if (!classes || name.isEmpty())
        return false;
    // The class list splits on ASCII white space only.
    const QStringView list(*classes);
    qsizetype start = -1;
    for (qsizetype i = 0; i <= list.size(); ++i) {
        const bool space = i == list.size() || list[i] == u' ' || list[i] == u'\t' || list[i] == u'\n' ||
                           list[i] == u'\r' || list[i] == u'\f';
        if (!space && start < 0)
            start = i;
        if (space && start >= 0) {
            if (list.mid(start, i - start) == name)
                return true;
            start = -1;
        }
    }
    return false;
}

QString HtmlNode::text() const
{
    return isText() ? QString::fromUtf8(htmlDocumentNode(m_node)->v.text.text) : QString();
}

QString HtmlNode::textContent() const
{
    if (!m_node)
        return {};
    const GumboNode* node = htmlDocumentNode(m_node);
    if (htmlDocumentIsText(node))
        return text();
    QByteArray joined;
    htmlDocumentWalkBelow(node, [&joined](const GumboNode* child) {
        if (htmlDocumentIsText(child))
            joined.append(child->v.text.text);
        return true;
    });
    return QString::fromUtf8(joined);
}

QList<HtmlNode> HtmlNode::children() const
{
    QList<HtmlNode> result;
    if (!m_node)
        return result;
    if (const GumboVector* children = htmlDocumentChildren(htmlDocumentNode(m_node))) {
        result.reserve(children->length);
        for (unsigned int i = 0; i < children->length; ++i)
            result.append(HtmlNode(static_cast<const GumboInternalNode*>(children->data[i])));
    }
    return result;
}

QList<HtmlNode> HtmlNode::descendantElements(const std::function<bool(const HtmlNode&)>& test) const
{
    QList<HtmlNode> result;
    if (!m_node)
        return result;
    htmlDocumentWalkBelow(htmlDocumentNode(m_node), [&](const GumboNode* child) {
        if (htmlDocumentIsElement(child)) {
            const HtmlNode candidate(reinterpret_cast<const GumboInternalNode*>(child));
            if (test(candidate))
                result.append(candidate);
        }
        return true;
    });
    return result;
}

bool HtmlNode::hasDescendantElement(const std::function<bool(const HtmlNode&)>& test) const
{
    bool found = false;
    if (!m_node)
        return false;
    htmlDocumentWalkBelow(htmlDocumentNode(m_node), [&](const GumboNode* child) {
        if (found)
            return false;
        if (htmlDocumentIsElement(child) && test(HtmlNode(reinterpret_cast<const GumboInternalNode*>(child))))
            found = true;
        return !found;
    });
    return found;
}

HtmlDocument HtmlDocument::parse(QStringView text, int maxNodes)
{
    HtmlDocument document;
    document.m_output =
        htmlDocumentParse(text, false, maxNodes, document.m_parsedBytes, document.m_truncated);
    return document;
}

HtmlDocument HtmlDocument::parseFragment(QStringView text, int maxNodes)
{
    HtmlDocument document;
    document.m_output = htmlDocumentParse(text, true, maxNodes, document.m_parsedBytes, document.m_truncated);
    document.m_fragment = true;
    return document;
}

HtmlNode HtmlDocument::root() const
{
    if (!m_output)
        return {};
    const GumboOutput* output = reinterpret_cast<const GumboOutput*>(m_output.get());
    // A fragment's nodes are the children of the html element gumbo makes for it.
    const GumboNode* node = m_fragment ? output->root : output->document;
    return HtmlNode(reinterpret_cast<const GumboInternalNode*>(node));
}

QString htmlCollapseWhiteSpace(QStringView text)
{
    QString result;
    result.reserve(text.size());
    bool inSpace = false;
    for (const QChar c : text) {
        if (c.isSpace()) {
            if (!inSpace)
                result.append(u' ');
            inSpace = true;
        } else {
            result.append(c);
            inSpace = false;
        }
    }
    return result;
}

} // namespace velk
