/*
 * Turns Markdown into the flat node vector of MarkdownTree. parse puts the root at index 0 and
 * gives md4c five callbacks, which share one MarkdownTreeBuilder through the user pointer:
 * entering a block or span appends a node and opens it, leaving closes it, and text goes to the
 * innermost open node. The builder's stack of open indexes alone decides where the next node
 * belongs, so the callbacks depend on md4c's event order. plainText and documentOrder walk the
 * nodes with a stack of their own.
 */
#include "features/ai/domain/markdown_tree.h"

#include <md4c.h>

#include <QByteArray>
#include <QHash>
#include <QSet>

namespace velk {

// The first pair with the key wins. No match gives nullopt, which differs from a present but empty
// value; parse relies on that for "alt".
std::optional<QString> MarkdownTree::Node::attribute(const QString& key) const
{
    for (const auto& [name, value] : attributes) {
        if (name == key)
            return value;
    }
    return std::nullopt;
}

namespace {

QString markdownTreeEntity(QStringView entity)
{
    // "&#123;", "&#x1F;" and the few named ones a model writes; anything else stays as written.
    if (entity.size() >= 4 && entity.startsWith(u"&#") && entity.endsWith(u';')) {
        const bool hex = entity[2] == u'x' || entity[2] == u'X';
        bool ok = false;
        // The digits lie between prefix and semicolon: "&#123;" has 6 characters, so mid(2, 3)
        // gives "123"; "&#x1F;" uses mid(3, 2), "1F", in base 16.
        const uint code = entity.mid(hex ? 3 : 2, entity.size() - (hex ? 4 : 3)).toUInt(&ok, hex ? 16 : 10);
        // Zero, surrogates, values past the end of Unicode and digits toUInt cannot read all
        // become the replacement character.
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return QString(QChar(0xFFFD));
        const char32_t c = code;
        return QString::fromUcs4(&c, 1);
    }
    static const QHash<QString, QString> named{{"&amp;", "&"},
                                               {"&lt;", "<"},
                                               {"&gt;", ">"},
                                               {"&quot;", "\""},
                                               {"&apos;", "'"},
                                               {"&nbsp;", QString(QChar(0xA0))},
                                               {"&copy;", QString(QChar(0xA9))},
                                               {"&mdash;", QString(QChar(0x2014))},
                                               {"&ndash;", QString(QChar(0x2013))},
                                               {"&hellip;", QString(QChar(0x2026))}};
    // The second argument is the fallback: a name outside the table, such as "&euro;", comes back
    // as written.
    return named.value(entity.toString(), entity.toString());
}

// Joins an md4c attribute from its typed pieces. Piece i runs from substr_offsets[i] to
// substr_offsets[i + 1], and the last offset equals size, which ends the loop: "a&amp;b" has
// offsets 0, 1, 6, 7 and yields "a&b".
QString markdownTreeAttribute(const MD_ATTRIBUTE& attribute)
{
    QString out;
    if (!attribute.text)
        return out;
    for (int i = 0; attribute.substr_offsets[i] < attribute.size; ++i) {
        const MD_OFFSET begin = attribute.substr_offsets[i];
        const MD_OFFSET end = attribute.substr_offsets[i + 1];
        const QString piece = QString::fromUtf8(attribute.text + begin, qsizetype(end - begin));
        switch (attribute.substr_types[i]) {
        case MD_TEXT_ENTITY:
            out += markdownTreeEntity(piece);
            break;
        case MD_TEXT_NULLCHAR:
            out += QChar(0xFFFD);
            break;
        default:
            out += piece;
            break;
        }
    }
    return out;
}

} // namespace

// State of one parse. The callbacks are static because md4c takes plain function pointers; they
// get the builder back from the void pointer.
struct MarkdownTreeBuilder {
    MarkdownTree tree;
    // Indexes of the open nodes, outermost first. Entry 0 is the root, which leave and leaveBlock
    // never pop.
    QList<int> open{0};
    // Indexes of nodes made by enterBlock, by which leaveBlock tells a block from a span.
    QSet<int> blocks;

    int add(MarkdownTree::Node node)
    {
        const int index = int(tree.m_nodes.size());
        tree.m_nodes.push_back(std::move(node));
        // The parent is looked up after push_back, because the vector may have moved its nodes; an
        // earlier reference would dangle.
        tree.m_nodes[std::size_t(open.back())].children.append(index);
        return index;
    }
    void enter(MarkdownTree::Node node) { open.append(add(std::move(node))); }
    // Closes the innermost open element of that name and whatever is still open inside it: md4c
    // does not always close spans in strict nesting order (a link inside an image's text).
    // Returns the closed element, or -1 when none of that name is open.
    int leave(const QString& name)
    {
        // With open at [0, 1, 2, 3], where 2 is an "img" and 3 an "a", leaving "img" cuts the list
        // to [0, 1] and returns 2. A later leave for that "a" finds nothing and returns -1.
        for (qsizetype i = open.size() - 1; i > 0; --i) {
            const int index = open[i];
            if (tree.m_nodes[std::size_t(index)].name == name) {
                open.resize(i);
                return index;
            }
        }
        return -1;
    }
    // Must give the name enterSpan gives the node, because leave finds the open span by name; a
    // mismatch would keep the span open and draw the following text into it.
    static QString spanName(MD_SPANTYPE type)
    {
        switch (type) {
        case MD_SPAN_EM:
            return QStringLiteral("em");
        case MD_SPAN_STRONG:
            return QStringLiteral("strong");
        case MD_SPAN_A:
            return QStringLiteral("a");
        case MD_SPAN_IMG:
            return QStringLiteral("img");
        case MD_SPAN_CODE:
            return QStringLiteral("code");
        case MD_SPAN_DEL:
            return QStringLiteral("del");
        case MD_SPAN_U:
            return QStringLiteral("u");
        case MD_SPAN_LATEXMATH:
        case MD_SPAN_LATEXMATH_DISPLAY:
            return QStringLiteral("math");
        case MD_SPAN_WIKILINK:
            break;
        }
        return QStringLiteral("span");
    }
    void addText(const QString& text)
    {
        MarkdownTree::Node& parent = tree.m_nodes[std::size_t(open.back())];
        // Neighbouring pieces of text join, so a word is never split across nodes.
        if (!parent.children.isEmpty()) {
            MarkdownTree::Node& last = tree.m_nodes[std::size_t(parent.children.back())];
            if (last.isText()) {
                last.text += text;
                return;
            }
        }
        MarkdownTree::Node node;
        node.text = text;
        add(std::move(node));
    }

    static int enterBlock(MD_BLOCKTYPE type, void* detail, void* self)
    {
        auto* b = static_cast<MarkdownTreeBuilder*>(self);
        MarkdownTree::Node node;
        switch (type) {
        // The root made by parse stands for the document, so nothing is opened here and leaveBlock
        // skips this type too.
        case MD_BLOCK_DOC:
            return 0;
        case MD_BLOCK_QUOTE:
            node.name = QStringLiteral("blockquote");
            break;
        case MD_BLOCK_UL:
            node.name = QStringLiteral("ul");
            break;
        case MD_BLOCK_OL:
            node.name = QStringLiteral("ol");
            node.attributes.append(
                {QStringLiteral("start"), QString::number(static_cast<MD_BLOCK_OL_DETAIL*>(detail)->start)});
            break;
        case MD_BLOCK_LI: {
            node.name = QStringLiteral("li");
            const auto* li = static_cast<MD_BLOCK_LI_DETAIL*>(detail);
            // Only task items carry "checked", so its absence marks an ordinary list item.
            if (li->is_task)
                node.attributes.append({QStringLiteral("checked"), li->task_mark == ' '
                                                                       ? QStringLiteral("false")
                                                                       : QStringLiteral("true")});
            break;
        }
        case MD_BLOCK_HR:
            node.name = QStringLiteral("hr");
            break;
        case MD_BLOCK_H:
            node.name = QStringLiteral("h%1").arg(static_cast<MD_BLOCK_H_DETAIL*>(detail)->level);
            break;
        case MD_BLOCK_CODE:
            node.name = QStringLiteral("pre");
            node.attributes.append({QStringLiteral("lang"),
                                    markdownTreeAttribute(static_cast<MD_BLOCK_CODE_DETAIL*>(detail)->lang)});
            break;
        case MD_BLOCK_HTML:
            node.name = QStringLiteral("p");
            break; // shown as the text it is
        case MD_BLOCK_P:
            node.name = QStringLiteral("p");
            break;
        case MD_BLOCK_TABLE:
            node.name = QStringLiteral("table");
            break;
        case MD_BLOCK_THEAD:
            node.name = QStringLiteral("thead");
            break;
        case MD_BLOCK_TBODY:
            node.name = QStringLiteral("tbody");
            break;
        case MD_BLOCK_TR:
            node.name = QStringLiteral("tr");
            break;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD: {
            node.name = type == MD_BLOCK_TH ? QStringLiteral("th") : QStringLiteral("td");
            const MD_ALIGN align = static_cast<MD_BLOCK_TD_DETAIL*>(detail)->align;
            if (align != MD_ALIGN_DEFAULT)
                node.attributes.append(
                    {QStringLiteral("align"), align == MD_ALIGN_LEFT     ? QStringLiteral("left")
                                              : align == MD_ALIGN_CENTER ? QStringLiteral("center")
                                                                         : QStringLiteral("right")});
            break;
        }
        }
        b->enter(std::move(node));
        b->blocks.insert(b->open.back());
        return 0;
    }
    static int leaveBlock(MD_BLOCKTYPE type, void*, void* self)
    {
        auto* b = static_cast<MarkdownTreeBuilder*>(self);
        // Blocks nest strictly: close the innermost open block and any span left open in it.
        if (type == MD_BLOCK_DOC)
            return 0;
        // Pops until one block has gone. With open at [0, 1, 4], where 1 is a "p" and 4 an
        // unclosed "em", both go and the root stays.
        while (b->open.size() > 1) {
            const int index = b->open.takeLast();
            if (b->blocks.contains(index))
                break;
        }
        return 0;
    }
    static int enterSpan(MD_SPANTYPE type, void* detail, void* self)
    {
        auto* b = static_cast<MarkdownTreeBuilder*>(self);
        MarkdownTree::Node node;
        switch (type) {
        case MD_SPAN_EM:
            node.name = QStringLiteral("em");
            break;
        case MD_SPAN_STRONG:
            node.name = QStringLiteral("strong");
            break;
        case MD_SPAN_A: {
            node.name = QStringLiteral("a");
            const auto* a = static_cast<MD_SPAN_A_DETAIL*>(detail);
            node.attributes.append({QStringLiteral("href"), markdownTreeAttribute(a->href)});
            if (a->title.text && a->title.size > 0)
                node.attributes.append({QStringLiteral("title"), markdownTreeAttribute(a->title)});
            break;
        }
        case MD_SPAN_IMG: {
            node.name = QStringLiteral("img");
            const auto* img = static_cast<MD_SPAN_IMG_DETAIL*>(detail);
            // The "alt" text is not known yet: it arrives in later callbacks, so leaveSpan adds
            // it.
            node.attributes.append({QStringLiteral("src"), markdownTreeAttribute(img->src)});
            if (img->title.text && img->title.size > 0)
                node.attributes.append({QStringLiteral("title"), markdownTreeAttribute(img->title)});
            break;
        }
        case MD_SPAN_CODE:
            node.name = QStringLiteral("code");
            break;
        case MD_SPAN_DEL:
            node.name = QStringLiteral("del");
            break;
        case MD_SPAN_U:
            node.name = QStringLiteral("u");
            break;
        case MD_SPAN_LATEXMATH:
        case MD_SPAN_LATEXMATH_DISPLAY:
            node.name = QStringLiteral("math");
            break;
        case MD_SPAN_WIKILINK:
            node.name = QStringLiteral("span");
            break;
        }
        b->enter(std::move(node));
        return 0;
    }
    static int leaveSpan(MD_SPANTYPE type, void*, void* self)
    {
        auto* b = static_cast<MarkdownTreeBuilder*>(self);
        const int index = b->leave(spanName(type));
        // An index of -1 means the image was already closed together with an enclosing element;
        // parse then adds its "alt" at the end.
        if (type == MD_SPAN_IMG && index >= 0) {
            // The alternative text is the image's inner text.
            const QString alt = b->tree.plainText(index);
            b->tree.m_nodes[std::size_t(index)].attributes.append({QStringLiteral("alt"), alt});
        }
        return 0;
    }
    static int text(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* self)
    {
        auto* b = static_cast<MarkdownTreeBuilder*>(self);
        const QString piece = QString::fromUtf8(text, qsizetype(size));
        switch (type) {
        case MD_TEXT_BR:
        case MD_TEXT_SOFTBR: {
            MarkdownTree::Node node;
            node.name = type == MD_TEXT_BR ? QStringLiteral("br") : QStringLiteral("softbr");
            // add, not enter: a break has no content and must not become the parent of what
            // follows. As a node of its own it also keeps the text on its two sides from joining.
            b->add(std::move(node));
            break;
        }
        case MD_TEXT_ENTITY:
            b->addText(markdownTreeEntity(piece));
            break;
        case MD_TEXT_NULLCHAR:
            b->addText(QString(QChar(0xFFFD)));
            break;
        default:
            b->addText(piece);
            break;
        }
        return 0;
    }
};

MarkdownTree MarkdownTree::parse(const QString& markdown)
{
    MarkdownTreeBuilder builder;
    Node root;
    root.name = QStringLiteral("body");
    builder.tree.m_nodes.push_back(std::move(root));

    // The buffer must live until md_parse returns; the callbacks copy what they keep into
    // QStrings.
    const QByteArray utf8 = markdown.toUtf8();
    MD_PARSER parser{};
    parser.abi_version = 0;
    parser.flags = MD_DIALECT_GITHUB | MD_FLAG_PERMISSIVEAUTOLINKS;
    parser.enter_block = &MarkdownTreeBuilder::enterBlock;
    parser.leave_block = &MarkdownTreeBuilder::leaveBlock;
    parser.enter_span = &MarkdownTreeBuilder::enterSpan;
    parser.leave_span = &MarkdownTreeBuilder::leaveSpan;
    parser.text = &MarkdownTreeBuilder::text;
    const int result = md_parse(utf8.constData(), MD_SIZE(utf8.size()), &parser, &builder);
    // The callbacks always return 0, so any other result comes from md4c itself. The partial tree
    // is dropped and a new one holds the whole source.
    if (result != 0) {
        MarkdownTreeBuilder fallback;
        Node body;
        body.name = QStringLiteral("body");
        fallback.tree.m_nodes.push_back(std::move(body));
        Node paragraph;
        paragraph.name = QStringLiteral("p");
        fallback.enter(std::move(paragraph));
        fallback.addText(markdown);
        // The tree is a member of a local, which a plain return would copy.
        return std::move(fallback.tree);
    }
    // An image md4c never closed still gets its text.
    for (int i = 0; i < builder.tree.size(); ++i) {
        if (builder.tree.node(i).name == u"img" && !builder.tree.node(i).attribute(QStringLiteral("alt"))) {
            const QString alt = builder.tree.plainText(i);
            builder.tree.m_nodes[std::size_t(i)].attributes.append({QStringLiteral("alt"), alt});
        }
    }
    return std::move(builder.tree);
}

// Blocks add no separator: two paragraphs "a" and "b" give "ab". An image contributes its inner
// text, not its "alt" attribute, so that text is not doubled.
QString MarkdownTree::plainText(int index) const
{
    QString out;
    QList<int> stack{index};
    while (!stack.isEmpty()) {
        const Node& n = node(stack.takeLast());
        if (n.isText())
            out += n.text;
        else if (n.name == u"br" || n.name == u"softbr")
            out += u'\n';
        // Pushed in reverse so the first child is popped first: children [4, 7] go on as 7, 4, and
        // all below 4 is visited before 7.
        for (auto it = n.children.crbegin(); it != n.children.crend(); ++it)
            stack.append(*it);
    }
    return out;
}

// Needs the root at index 0, as parse leaves it. Each node has one parent, so each index occurs
// once and the reserved size is exact.
QList<int> MarkdownTree::documentOrder() const
{
    QList<int> order;
    order.reserve(size());
    QList<int> stack{0};
    while (!stack.isEmpty()) {
        const int index = stack.takeLast();
        order.append(index);
        const Node& n = node(index);
        for (auto it = n.children.crbegin(); it != n.children.crend(); ++it)
            stack.append(*it);
    }
    return order;
}

} // namespace velk
