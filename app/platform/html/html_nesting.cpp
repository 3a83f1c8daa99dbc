#include "platform/html/html_nesting.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <array>
#include <initializer_list>

namespace velk {

namespace {

// Names are compared as written by the HTML standard, lower-case ASCII.
bool nestingIn(QStringView name, std::initializer_list<QStringView> names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// What the model needs to know of an element's name, looked up once per tag.
enum NestingFlag : quint16 {
    nestingVoid = 1,
    nestingFormatting = 2,
    // Where a search of the stack for an end tag's element stops ("has an element in scope").
    nestingBoundary = 4,
    // What ends the reach of the formatting elements opened inside (reopened ones stop there).
    nestingMarker = 8,
    // The standard's "special" category: an end tag of another element never closes past one.
    nestingSpecial = 16,
    // Start tags that close an open paragraph first.
    nestingClosesParagraph = 32,
    // Elements whose content is text up to their end tag.
    nestingRawText = 64,
};

quint16 nestingFlags(const QString& name)
{
    static const QHash<QString, quint16> table = [] {
        QHash<QString, quint16> flags;
        const auto mark = [&flags](std::initializer_list<QStringView> names, quint16 flag) {
            for (const QStringView name : names)
                flags[name.toString()] |= flag;
        };
        mark({u"area", u"base", u"basefont", u"bgsound", u"br", u"col", u"embed", u"frame", u"hr", u"image",
              u"img", u"input", u"keygen", u"link", u"meta", u"param", u"source", u"track", u"wbr"},
             nestingVoid);
        mark({u"a", u"b", u"big", u"code", u"em", u"font", u"i", u"nobr", u"s", u"small", u"strike",
              u"strong", u"tt", u"u"},
             nestingFormatting);
        mark({u"applet", u"caption", u"html", u"table", u"td", u"th", u"marquee", u"object", u"template"},
             nestingBoundary);
        mark({u"applet", u"caption", u"td", u"th", u"marquee", u"object", u"template"}, nestingMarker);
        mark({u"address", u"applet",     u"area",     u"article",    u"aside",     u"base",     u"basefont",
              u"bgsound", u"blockquote", u"body",     u"br",         u"button",    u"caption",  u"center",
              u"col",     u"colgroup",   u"dd",       u"details",    u"dir",       u"div",      u"dl",
              u"dt",      u"embed",      u"fieldset", u"figcaption", u"figure",    u"footer",   u"form",
              u"frame",   u"frameset",   u"h1",       u"h2",         u"h3",        u"h4",       u"h5",
              u"h6",      u"head",       u"header",   u"hgroup",     u"hr",        u"html",     u"iframe",
              u"img",     u"input",      u"keygen",   u"li",         u"link",      u"listing",  u"main",
              u"marquee", u"menu",       u"meta",     u"nav",        u"noembed",   u"noframes", u"noscript",
              u"object",  u"ol",         u"p",        u"param",      u"plaintext", u"pre",      u"script",
              u"section", u"select",     u"source",   u"style",      u"summary",   u"table",    u"tbody",
              u"td",      u"template",   u"textarea", u"tfoot",      u"th",        u"thead",    u"title",
              u"tr",      u"track",      u"ul",       u"wbr",        u"xmp"},
             nestingSpecial);
        mark({u"address", u"article", u"aside", u"blockquote", u"center",     u"details",   u"dialog",
              u"dir",     u"div",     u"dl",    u"fieldset",   u"figcaption", u"figure",    u"footer",
              u"header",  u"hgroup",  u"main",  u"menu",       u"nav",        u"ol",        u"p",
              u"section", u"summary", u"ul",    u"h1",         u"h2",         u"h3",        u"h4",
              u"h5",      u"h6",      u"pre",   u"listing",    u"form",       u"plaintext", u"xmp",
              u"li",      u"dd",      u"dt"},
             nestingClosesParagraph);
        mark({u"script", u"style", u"xmp", u"iframe", u"noembed", u"noframes", u"textarea", u"title"},
             nestingRawText);
        return flags;
    }();
    return table.value(name);
}

bool nestingIsScopeBoundary(const QString& n)
{
    return nestingFlags(n) & nestingBoundary;
}
bool nestingIsMarker(const QString& n)
{
    return nestingFlags(n) & nestingMarker;
}
bool nestingIsSpecial(const QString& n)
{
    return nestingFlags(n) & nestingSpecial;
}
enum class NestingSpace { html, svg, math };

// Foreign elements whose children are read as HTML again ("annotation-xml" only with some
// attributes: left out, which counts more, never less).
bool nestingIsIntegrationPoint(NestingSpace space, QStringView n)
{
    if (space == NestingSpace::svg)
        return nestingIn(n, {u"foreignobject", u"desc", u"title"});
    if (space == NestingSpace::math)
        return nestingIn(n, {u"mi", u"mo", u"mn", u"ms", u"mtext"});
    return false;
}

// Formatting elements (b, i, a, font...) open or waiting to be reopened at the next text.
constexpr qsizetype nestingMaxFormatting = 12;

// How far below the bound the model stops: two runs of formatting elements and the document's own
// elements. Random misnesting took gumbo's trees up to 21 elements past the model, a fuzzed page
// 34; HtmlDocument parses such a rare page again, flatter.
constexpr int nestingMarginMax = 2 * int(nestingMaxFormatting) + 8;

enum class NestingContent { markup, rawText, plainText };

NestingContent nestingContentOf(const QString& n)
{
    if (nestingFlags(n) & nestingRawText)
        return NestingContent::rawText;
    if (n == u"plaintext")
        return NestingContent::plainText;
    return NestingContent::markup;
}

bool nestingIsSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r';
}

bool nestingIsAlpha(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The name in lower-case ASCII, written into the buffer of the last tag's name when it can.
void nestingSetLower(QString& name, QStringView text)
{
    name.resize(text.size());
    QChar* out = name.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        out[i] = c >= u'A' && c <= u'Z' ? QChar(c.unicode() + (u'a' - u'A')) : c;
    }
}

struct NestingTag {
    QString name;
    quint16 flags = 0;      // of the name
    QStringView attributes; // as written, the key by which reopened formatting elements repeat
    bool end = false;
    bool selfClosing = false;
    qsizetype next = 0;    // just past the tag
    bool complete = false; // false when the text ends inside the tag
    // Where the first attribute past the bound starts; -1 when there are not that many.
    qsizetype pastAttributes = -1;
};

// A tag from `at` (at '<' followed by a letter, or "</" and a letter): its name, then attributes
// with quoted values (a '>' inside quotes does not end the tag).
void nestingReadTag(QStringView text, qsizetype at, NestingTag& tag)
{
    tag.attributes = {};
    tag.end = false;
    tag.selfClosing = false;
    tag.complete = false;
    tag.pastAttributes = -1;
    int attributeCount = 0;
    qsizetype i = at + 1;
    if (text[i] == u'/') {
        tag.end = true;
        ++i;
    }
    const qsizetype nameStart = i;
    while (i < text.size() && !nestingIsSpace(text[i]) && text[i] != u'/' && text[i] != u'>')
        ++i;
    nestingSetLower(tag.name, text.sliced(nameStart, i - nameStart));
    tag.flags = nestingFlags(tag.name);
    // The parser copies a formatting element's attributes each time it reopens the element, at
    // every text; links are reopened one at a time.
    const int attributeBound =
        (tag.flags & nestingFormatting) && tag.name != u"a" ? htmlMaxFormattingAttributes : htmlMaxAttributes;
    const qsizetype attributesStart = i;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && (nestingIsSpace(text[i]) || text[i] == u'/')) {
            tag.selfClosing = text[i] == u'/';
            ++i;
        }
        if (i >= n)
            break;
        if (text[i] == u'>') {
            const qsizetype kept = tag.pastAttributes >= 0 ? tag.pastAttributes : i;
            tag.attributes = text.sliced(attributesStart, kept - attributesStart);
            tag.next = i + 1;
            tag.complete = true;
            return;
        }
        tag.selfClosing = false;
        if (++attributeCount > attributeBound && tag.pastAttributes < 0)
            tag.pastAttributes = i;
        // The name: an '=' at its start belongs to it.
        ++i;
        while (i < n && !nestingIsSpace(text[i]) && text[i] != u'/' && text[i] != u'>' && text[i] != u'=')
            ++i;
        while (i < n && nestingIsSpace(text[i]))
            ++i;
        if (i >= n || text[i] != u'=')
            continue;
        ++i;
        while (i < n && nestingIsSpace(text[i]))
            ++i;
        if (i < n && (text[i] == u'"' || text[i] == u'\'')) {
            const QChar quote = text[i];
            const qsizetype close = text.indexOf(quote, i + 1);
            i = close < 0 ? n : close + 1;
        } else {
            while (i < n && !nestingIsSpace(text[i]) && text[i] != u'>')
                ++i;
        }
    }
    tag.next = n;
    return;
}

// Where the raw text of an element ends: at "</name" followed by a space, '/' or '>' (any case).
qsizetype nestingRawTextEnd(QStringView text, qsizetype from, QStringView name)
{
    qsizetype i = from;
    while (true) {
        const qsizetype at = text.indexOf(u"</", i);
        if (at < 0)
            return text.size();
        const qsizetype after = at + 2 + name.size();
        if (after <= text.size() &&
            text.sliced(at + 2, name.size()).compare(name, Qt::CaseInsensitive) == 0 &&
            (after == text.size() || nestingIsSpace(text[after]) || text[after] == u'/' ||
             text[after] == u'>'))
            return at;
        i = at + 2;
    }
}

// The model of the parser's stack of open elements and of the formatting elements it would reopen.
class NestingModel {
public:
    // The model keeps a margin below the bound for what it leaves out: the html and body elements
    // of a document, and the elements the parser makes of misnested formatting, tables, selects and
    // foreign content (up to two runs of formatting elements above the model's depth).
    explicit NestingModel(int maxDepth) : m_maxDepth(maxDepth - nestingMargin(maxDepth)) {}

    static int nestingMargin(int maxDepth) { return std::min(maxDepth / 2, nestingMarginMax); }

    int depth() const { return int(m_open.size() + m_reopened.size()); }
    // Formatting elements the next text would make again.
    int reopened() const { return int(m_reopened.size()); }
    // Whether an end tag closes the current element, the one case where a formatting element's end
    // makes no copies of the elements around it.
    bool closesCurrent(const QString& name) const { return !m_open.isEmpty() && m_open.last().name == name; }
    // Elements the parser makes that no tag names (a table's body and row), counted as they go.
    qsizetype implied() const { return m_implied; }
    // Whether the next tag is read as SVG or MathML: the current element is foreign and no
    // integration point.
    bool inForeign() const
    {
        return !m_open.isEmpty() && m_open.last().foreign &&
               !nestingIsIntegrationPoint(m_open.last().space, m_open.last().name);
    }

    // Whether the start tag is kept (false: it would go past the bound and is removed).
    bool start(const NestingTag& tag)
    {
        const QString& n = tag.name;
        if (n == u"html" || n == u"body" || n == u"head")
            return true; // merged into the elements the parser makes anyway
        // Gumbo's fragment mode reads HTML start tags inside SVG and MathML as foreign elements
        // (a whole document leaves the foreign content first): kept inside, which counts more.
        const bool foreignContext = inForeign();
        const quint16 flags = tag.flags;
        const bool opens = !((!foreignContext && (flags & nestingVoid)) ||
                             (tag.selfClosing && (foreignContext || n == u"svg" || n == u"math")));
        const bool keptAnyway = !foreignContext && ((flags & nestingRawText) || n == u"plaintext");
        // Every text reopens the formatting elements closed around it, one new element each: their
        // number is bounded too, or a page could make its text's elements many times over.
        const bool formatting = !foreignContext && (flags & nestingFormatting);
        // A removed tag changes nothing, not even the elements it would have closed: the parser
        // never sees it.
        if (opens && !keptAnyway &&
            (depth() >= m_maxDepth ||
             (formatting && m_formattingOpen + m_reopened.size() >= nestingMaxFormatting)))
            return false;
        if (!foreignContext) {
            closeImplied(n, flags);
            if (n == u"a" || n == u"nobr") {
                // A second one closes the first, through the adoption agency.
                if (!removeReopened(n))
                    removeOpen(n, true);
            }
        }
        if (!opens)
            return true;
        Open entry;
        entry.name = n;
        if (n == u"svg")
            entry.space = NestingSpace::svg;
        else if (n == u"math")
            entry.space = NestingSpace::math;
        else if (foreignContext)
            entry.space = m_open.last().space;
        entry.foreign = entry.space != NestingSpace::html;
        entry.formatting = formatting;
        entry.key = entry.formatting ? n + u' ' + tag.attributes.toString() : QString();
        push(std::move(entry));
        return true;
    }

    void end(const NestingTag& tag)
    {
        const QString& n = tag.name;
        // End tags follow the foreign rules whenever the current element is foreign, integration
        // points included.
        if (!m_open.isEmpty() && m_open.last().foreign) {
            for (qsizetype i = m_open.size() - 1; i >= 0 && m_open[i].foreign; --i) {
                if (m_open[i].name == n) {
                    popTo(i);
                    return;
                }
            }
        }
        if (n == u"html" || n == u"body" || n == u"br")
            return;
        if (tag.flags & nestingFormatting) {
            if (!removeOpen(n, true))
                removeReopened(n);
            return;
        }
        if (!anyOpen(n))
            return;
        const bool special = tag.flags & nestingSpecial;
        for (qsizetype i = m_open.size() - 1; i >= 0; --i) {
            const Open& entry = m_open[i];
            if (entry.name == n && !entry.foreign) {
                popTo(i);
                return;
            }
            if (entry.boundary || (!special && entry.special) || ((n == u"p") && entry.name == u"button") ||
                ((n == u"li") && (entry.name == u"ol" || entry.name == u"ul")))
                return;
        }
    }

private:
    struct Open {
        QString name;
        QString key;
        NestingSpace space = NestingSpace::html;
        bool foreign = false;
        bool formatting = false;
        // Worked out once when pushed: scans of the stack run for every tag.
        bool boundary = false;
        bool special = false;
        bool marker = false;
        qsizetype reopenedMark = 0;
    };

    void push(Open entry)
    {
        entry.boundary = entry.foreign || nestingIsScopeBoundary(entry.name);
        entry.special = !entry.foreign && nestingIsSpecial(entry.name);
        entry.marker = !entry.foreign && nestingIsMarker(entry.name);
        entry.reopenedMark = m_reopened.size();
        if (!entry.foreign)
            ++m_htmlCounts[entry.name];
        if (entry.formatting)
            ++m_formattingOpen;
        m_open.append(std::move(entry));
    }

    // Whether an HTML element of that name is open at all: most tags need no scan.
    bool anyOpen(const QString& name) const { return m_htmlCounts.value(name) > 0; }

    void removeAt(qsizetype index)
    {
        const Open& entry = m_open[index];
        if (!entry.foreign)
            --m_htmlCounts[entry.name];
        if (entry.formatting)
            --m_formattingOpen;
        m_open.removeAt(index);
    }

    // Ends implied by a start tag: paragraphs, list items, options and table parts.
    void closeImplied(const QString& n, quint16 flags)
    {
        if ((n == u"li" && anyOpen(n)) || ((n == u"dd" || n == u"dt") && (anyOpen(QStringLiteral("dd")) ||
                                                                          anyOpen(QStringLiteral("dt"))))) {
            for (qsizetype i = m_open.size() - 1; i >= 0; --i) {
                const Open& entry = m_open[i];
                if (!entry.foreign &&
                    (entry.name == n || (n != u"li" && (entry.name == u"dd" || entry.name == u"dt")))) {
                    popTo(i);
                    break;
                }
                if (entry.foreign ||
                    (entry.special && entry.name != u"address" && entry.name != u"div" && entry.name != u"p"))
                    break;
            }
        }
        if ((flags & nestingClosesParagraph) && anyOpen(QStringLiteral("p")))
            closeInScope(u"p", {u"button"});
        if ((n == u"option" || n == u"optgroup") && !m_open.isEmpty() && m_open.last().name == u"option")
            popLast();
        if (n == u"optgroup" && !m_open.isEmpty() && m_open.last().name == u"optgroup")
            popLast();
        if (!anyOpen(QStringLiteral("table")))
            return;
        const qsizetype table = lastOpen(u"table");
        if (table < 0)
            return;
        if (n == u"td" || n == u"th" || n == u"tr") {
            for (qsizetype i = m_open.size() - 1; i > table; --i) {
                const QString& open = m_open[i].name;
                if (open == u"td" || open == u"th" || (n == u"tr" && open == u"tr")) {
                    popTo(i);
                    break;
                }
            }
            if (n == u"tr") {
                while (m_open.size() - 1 > table && nestingIn(m_open.last().name, {u"tr", u"td", u"th"}))
                    popLast();
            }
        } else if (nestingIn(n, {u"tbody", u"thead", u"tfoot", u"caption", u"colgroup"})) {
            while (m_open.size() - 1 > table)
                popLast();
        }
        // Rows and cells straight in a table get the body and row the parser makes for them.
        const QString top = m_open.isEmpty() ? QString() : m_open.last().name;
        if ((n == u"tr" || n == u"td" || n == u"th") && top == u"table")
            pushImplied(QStringLiteral("tbody"));
        if ((n == u"td" || n == u"th") && nestingIn(m_open.last().name, {u"tbody", u"thead", u"tfoot"}))
            pushImplied(QStringLiteral("tr"));
    }

    void pushImplied(const QString& name)
    {
        ++m_implied;
        Open entry;
        entry.name = name;
        push(std::move(entry));
    }

    void closeInScope(QStringView name, std::initializer_list<QStringView> extraBoundaries)
    {
        for (qsizetype i = m_open.size() - 1; i >= 0; --i) {
            const Open& entry = m_open[i];
            if (entry.name == name && !entry.foreign) {
                popTo(i);
                return;
            }
            if (entry.boundary || nestingIn(entry.name, extraBoundaries))
                return;
        }
    }

    qsizetype lastOpen(QStringView name) const
    {
        for (qsizetype i = m_open.size() - 1; i >= 0; --i) {
            if (m_open[i].name == name && !m_open[i].foreign)
                return i;
        }
        return -1;
    }

    // Pops the entries from the top down to and including `index`. Formatting elements closed on
    // the way are reopened by the parser at the next text, so they still count.
    void popTo(qsizetype index)
    {
        while (m_open.size() > index + 1) {
            const Open& top = m_open.last();
            if (top.formatting)
                reopen(top);
            popLast();
        }
        popLast();
    }

    void popLast()
    {
        const bool marker = m_open.last().marker;
        const qsizetype mark = m_open.last().reopenedMark;
        removeAt(m_open.size() - 1);
        // A cell, caption or object ends the reach of the formatting elements opened inside it.
        if (marker && m_reopened.size() > mark)
            m_reopened.resize(mark);
    }

    // At most three identical elements are reopened (the parser's "Noah's Ark" rule).
    void reopen(const Open& entry)
    {
        qsizetype same = 0;
        qsizetype earliest = -1;
        for (qsizetype i = 0; i < m_reopened.size(); ++i) {
            if (m_reopened[i].key == entry.key) {
                if (earliest < 0)
                    earliest = i;
                ++same;
            }
        }
        if (same >= 3)
            m_reopened.removeAt(earliest);
        m_reopened.append({entry.name, entry.key});
    }

    // The formatting element of that name nearest the top, when no scope boundary lies between.
    bool removeOpen(const QString& name, bool scoped)
    {
        if (!anyOpen(name))
            return false;
        for (qsizetype i = m_open.size() - 1; i >= 0; --i) {
            const Open& entry = m_open[i];
            if (entry.name == name && !entry.foreign) {
                if (i == m_open.size() - 1)
                    popLast();
                else
                    removeAt(i);
                return true;
            }
            if (scoped && entry.boundary)
                return false;
        }
        return false;
    }

    bool removeReopened(QStringView name)
    {
        for (qsizetype i = m_reopened.size() - 1; i >= 0; --i) {
            if (m_reopened[i].name == name) {
                m_reopened.removeAt(i);
                return true;
            }
        }
        return false;
    }

    struct Reopened {
        QString name;
        QString key;
    };

    int m_maxDepth;
    QList<Open> m_open;
    QHash<QString, int> m_htmlCounts;
    qsizetype m_formattingOpen = 0;
    qsizetype m_implied = 0;
    QList<Reopened> m_reopened;
};

} // namespace

QString htmlWithoutForeignContent(QStringView text)
{
    QString result;
    qsizetype from = 0;
    const qsizetype n = text.size();
    for (qsizetype at = text.indexOf(u'<'); at >= 0 && at + 1 < n; at = text.indexOf(u'<', at + 1)) {
        const qsizetype name = at + (text[at + 1] == u'/' ? 2 : 1);
        for (const QStringView foreign : {u"svg", u"math"}) {
            const qsizetype after = name + foreign.size();
            if (after > n || text.sliced(name, foreign.size()).compare(foreign, Qt::CaseInsensitive) != 0)
                continue;
            if (after < n && !nestingIsSpace(text[after]) && text[after] != u'/' && text[after] != u'>')
                continue;
            if (result.isNull())
                result.reserve(n + 64);
            result.append(text.sliced(from, name - from));
            result.append(u"x-");
            from = name;
            break;
        }
    }
    if (result.isNull())
        return text.toString();
    result.append(text.sliced(from));
    return result;
}

QString htmlFlattenNesting(QStringView text, int maxDepth)
{
    return htmlFlattenNesting(text, maxDepth, -1, nullptr);
}

QString htmlFlattenNesting(QStringView text, int maxDepth, int maxNodes, bool* cut)
{
    NestingModel model(maxDepth);
    QList<std::pair<qsizetype, qsizetype>> removed;
    NestingTag tag;
    const qsizetype n = text.size();
    // Nodes counted so far and where the text since the last construct starts.
    qsizetype nodes = 0;
    qsizetype textFrom = 0;
    qsizetype cutAt = -1;
    // Counts the text before `at` and `more` nodes of the construct at `at`; false, with the cut
    // placed, when that passes the bound.
    const auto count = [&](qsizetype at, qsizetype more, int reopened = -1) {
        if (maxNodes < 0)
            return true;
        if (at > textFrom)
            nodes += 1 + (reopened < 0 ? model.reopened() : reopened);
        const qsizetype implied = model.implied();
        if (nodes + more + implied > maxNodes) {
            cutAt = at > textFrom && nodes + implied > maxNodes ? textFrom : at;
            return false;
        }
        nodes += more;
        return true;
    };
    qsizetype i = 0;
    while (i < n) {
        const qsizetype at = text.indexOf(u'<', i);
        if (at < 0 || at + 1 >= n)
            break;
        const QChar next = text[at + 1];
        if (nestingIsAlpha(next) || (next == u'/' && at + 2 < n && nestingIsAlpha(text[at + 2]))) {
            nestingReadTag(text, at, tag);
            // The parser reads every attribute of a tag, even of one it drops.
            const qsizetype attributesEnd = !tag.complete ? n : tag.next - (tag.selfClosing ? 2 : 1);
            if (!tag.complete) {
                if (tag.pastAttributes >= 0)
                    removed.append({tag.pastAttributes, n});
                break; // the parser drops a tag cut off by the end of the text
            }
            i = tag.next;
            if (tag.end) {
                // A stray "</p>" or "</br>" makes an element; a formatting element's end tag may
                // clone the formatting elements around it.
                const bool makes = tag.name == u"p" || tag.name == u"br" ||
                                   ((tag.flags & nestingFormatting) && !model.closesCurrent(tag.name));
                if (!count(at, makes ? 1 + model.reopened() : 0))
                    break;
                textFrom = i;
                if (tag.pastAttributes >= 0)
                    removed.append({tag.pastAttributes, attributesEnd});
                model.end(tag);
                continue;
            }
            const bool foreign = model.inForeign();
            const int reopened = model.reopened();
            if (!model.start(tag)) {
                // The parser never sees it: the blank left in its place goes on with the text
                // around it.
                removed.append({at, tag.next});
                continue;
            }
            if (!count(at, 1, reopened))
                break;
            textFrom = i;
            if (tag.pastAttributes >= 0)
                removed.append({tag.pastAttributes, attributesEnd});
            if (foreign || model.inForeign())
                continue;
            const NestingContent content = nestingContentOf(tag.name);
            if (content == NestingContent::plainText) {
                textFrom = n;
                break;
            }
            if (content == NestingContent::rawText && !tag.selfClosing) {
                i = nestingRawTextEnd(text, i, tag.name);
                // The raw text is one node; its end tag is counted as the next construct.
                if (!count(i, 0))
                    break;
                textFrom = i;
            }
            continue;
        }
        if (next == u'!') {
            if (text.sliced(at).startsWith(u"<!--")) {
                // "<!-->" and "<!--->" end at once; otherwise at "-->" or "--!>".
                qsizetype close = -1;
                if (text.sliced(at + 4).startsWith(u">"))
                    close = at + 5;
                else if (text.sliced(at + 4).startsWith(u"->"))
                    close = at + 6;
                else {
                    // One pass to the first "--" that ends it, so many comments stay linear.
                    for (qsizetype dashes = text.indexOf(u"--", at + 4); dashes >= 0 && close < 0;
                         dashes = text.indexOf(u"--", dashes + 1)) {
                        if (text.sliced(dashes + 2).startsWith(u">"))
                            close = dashes + 3;
                        else if (text.sliced(dashes + 2).startsWith(u"!>"))
                            close = dashes + 4;
                    }
                }
                if (close < 0 || !count(at, 1))
                    break;
                i = close;
                textFrom = i;
                continue;
            }
            if (model.inForeign() && text.sliced(at).startsWith(u"<![CDATA[")) {
                const qsizetype close = text.indexOf(u"]]>", at + 9);
                if (close < 0 || !count(at, 1))
                    break;
                i = close + 3;
                textFrom = i;
                continue;
            }
        }
        if (next == u'!' || next == u'?' || next == u'/') {
            // Bogus comments and doctypes end at the next '>'.
            const qsizetype close = text.indexOf(u'>', at + 2);
            if (close < 0 || !count(at, 1))
                break;
            i = close + 1;
            textFrom = i;
            continue;
        }
        i = at + 1;
    }
    // The text after the last construct (an unfinished one included).
    if (cutAt < 0 && textFrom < n)
        count(n, 0);
    if (cut)
        *cut = cutAt >= 0;
    if (cutAt >= 0) {
        text = text.first(cutAt);
        // A tag cut off by the end of the text may have had its attributes marked past the cut.
        while (!removed.isEmpty() && removed.last().first >= cutAt)
            removed.removeLast();
        if (!removed.isEmpty() && removed.last().second > cutAt)
            removed.last().second = cutAt;
    }
    if (removed.isEmpty())
        return text.toString();
    QString flattened;
    flattened.reserve(text.size());
    qsizetype from = 0;
    for (const auto& [start, end] : removed) {
        // A blank where the tag was: the text on both sides must not join into a new tag.
        flattened.append(text.sliced(from, start - from));
        flattened.append(u' ');
        from = end;
    }
    flattened.append(text.sliced(from));
    return flattened;
}

} // namespace velk
