/*
 * Turns HTML into text in two ways: websiteArticleText keeps paragraphs, line breaks and table
 * cells apart, while websitePlainText runs everything into one line and cuts it.
 * findWebsiteArticle chooses an element of a whole page and reads it with the first of these. Both
 * walks use their own stack instead of recursion, so deep nesting does not use up the call stack,
 * and they push children last to first so that text comes out in document order.
 */
#include "features/web_directory/domain/website_article_text.h"

#include "core/text/text_measures.h"

#include <QRegularExpression>

#include <array>

namespace velk {

namespace {

constexpr std::array<QStringView, 9> articleTextSkipped = {
    u"script", u"style", u"noscript", u"template", u"nav", u"aside", u"footer", u"form", u"button"};
// Compared with the whole label of a link after trimming and lowercasing, so entries must be
// lowercase; a link "Read more about cats" is kept.
constexpr std::array<QStringView, 5> articleTextReadMore = {u"查看全文", u"阅读全文", u"閱讀全文",
                                                            u"查看原文", u"read more"};
// "br" and table cells are missing on purpose: the walk gives them a single break or a tab instead
// of a blank line.
constexpr std::array<QStringView, 16> articleTextBlocks = {
    u"article", u"blockquote", u"div", u"figcaption", u"figure", u"h1",  u"h2",      u"h3",
    u"h4",      u"h5",         u"h6",  u"li",         u"p",      u"pre", u"section", u"tr"};

template <std::size_t N> bool articleTextIn(const std::array<QStringView, N>& set, QStringView name)
{
    return std::find(set.begin(), set.end(), name) != set.end();
}

bool articleTextLeftOut(const HtmlNode& element, const QString& tag)
{
    if (articleTextIn(articleTextSkipped, tag) || element.hasAttribute(u"hidden") ||
        element.attribute(u"aria-hidden") == QStringLiteral("true") || element.hasClass(u"related-posts") ||
        element.hasClass(u"comments"))
        return true;
    if (tag == u"a") {
        const QString label = element.textContent().trimmed().toLower();
        return articleTextIn(articleTextReadMore, label);
    }
    return false;
}

} // namespace

QString websiteArticleText(const HtmlNode& node)
{
    QString buffer;
    // Iterative walk: a work item is a node to visit, or a closing break to append.
    struct Item {
        HtmlNode node;
        bool closeBlock = false;
        // A table cell after the first of its row: a tab keeps it apart from the one before.
        bool cellAfterFirst = false;
    };
    QList<Item> work;
    work.append({node, false});
    // True just for the first item taken, the node handed in; each path that handles a node clears
    // it.
    bool top = true;
    while (!work.isEmpty()) {
        const Item item = work.takeLast();
        if (item.closeBlock) {
            buffer.append(u"\n\n");
            continue;
        }
        const HtmlNode& current = item.node;
        if (item.cellAfterFirst)
            buffer.append(u'\t');
        bool block = false;
        if (current.isText()) {
            // Breaks inside the source text become blanks here, so the newlines in the buffer come
            // from the markup alone.
            buffer.append(htmlCollapseWhiteSpace(current.text()));
            top = false;
            continue;
        }
        if (current.isElement()) {
            const QString tag = current.tagName();
            // The node handed in is read even when it would be left out as a child.
            if (!top && articleTextLeftOut(current, tag))
                continue;
            if (tag == u"br") {
                buffer.append(u'\n');
                top = false;
                continue;
            }
            block = articleTextIn(articleTextBlocks, tag);
        }
        top = false;
        if (block) {
            buffer.append(u"\n\n");
            // Pushed before the children, so it is taken off the stack after the whole subtree has
            // been written.
            work.append({current, true});
        }
        const QList<HtmlNode> children = current.children();
        const bool row = current.isElement() && current.hasTag(u"tr");
        const auto isCell = [](const HtmlNode& child) {
            return child.isElement() && (child.hasTag(u"td") || child.hasTag(u"th"));
        };
        // The child count stands for "no cell found". In a row holding white space, "td", white
        // space, "td", the first cell is at index 1, and the cell at index 3 gets the tab.
        qsizetype firstCell = children.size();
        for (qsizetype i = 0; row && i < children.size() && firstCell == children.size(); ++i) {
            if (isCell(children[i]))
                firstCell = i;
        }
        for (qsizetype i = children.size() - 1; i >= 0; --i)
            work.append({children[i], false, row && i > firstCell && isCell(children[i])});
    }
    static const QRegularExpression spacedBreak(QStringLiteral(" *\n *"));
    static const QRegularExpression manyBreaks(QStringLiteral("\n{3,}"));
    static const QRegularExpression spacedTab(QStringLiteral(" *\t *"));
    // Blanks around breaks must go before the breaks are counted: "a \n\n \n\n b" first becomes
    // four adjacent breaks, which manyBreaks then reduces to two. In the other order the blank in
    // the middle would split the run and hide it.
    buffer.replace(spacedBreak, QStringLiteral("\n"));
    buffer.replace(spacedTab, QStringLiteral("\t"));
    buffer.replace(manyBreaks, QStringLiteral("\n\n"));
    // Trimming also removes the outer block breaks, so a subtree without text ends up empty, which
    // findWebsiteArticle tests for.
    return buffer.trimmed();
}

QString websiteCollapsedAndCut(QStringView text, qsizetype limit)
{
    const QString collapsed = htmlCollapseWhiteSpace(text);
    const QString cut = leftCodePoints(collapsed, limit);
    // The mark comes on top of the limit: "abcdefg" with limit 5 gives "abcde…". Comparing sizes
    // is enough because the cut text is a prefix of the collapsed one.
    return cut.size() < collapsed.size() ? cut + u'…' : cut;
}

QString websitePlainText(QStringView html, qsizetype limit)
{
    const HtmlDocument fragment = HtmlDocument::parseFragment(html);
    QString text;
    // Text of everything but scripts and styles.
    QList<HtmlNode> work{fragment.root()};
    while (!work.isEmpty()) {
        const HtmlNode current = work.takeLast();
        if (current.isText()) {
            text.append(current.text());
            continue;
        }
        if (current.isElement() && (current.hasTag(u"script") || current.hasTag(u"style")))
            continue;
        const QList<HtmlNode> children = current.children();
        for (qsizetype i = children.size() - 1; i >= 0; --i)
            work.append(children[i]);
    }
    // Trimmed before the cut, so leading white space takes up none of the limit.
    return websiteCollapsedAndCut(htmlCollapseWhiteSpace(text).trimmed(), limit);
}

} // namespace velk

namespace velk {

std::optional<QString> findWebsiteArticle(QStringView html)
{
    const HtmlDocument page = HtmlDocument::parse(html);
    const HtmlNode root = page.root();
    // Order is preference: a later group is tried only when no element of the earlier ones gave a
    // text.
    const std::function<bool(const HtmlNode&)> groups[] = {
        [](const HtmlNode& e) {
            if (e.attribute(u"itemprop") == QStringLiteral("articleBody"))
                return true;
            for (const QStringView name :
                 {u"article-content", u"article-body", u"entry-content", u"post-content", u"richtext"}) {
                if (e.hasClass(name))
                    return true;
            }
            const std::optional<QString> id = e.attribute(u"id");
            return id == QStringLiteral("article-content") || id == QStringLiteral("article_content") ||
                   id == QStringLiteral("article-body");
        },
        [](const HtmlNode& e) { return e.hasTag(u"article"); },
        [](const HtmlNode& e) { return e.hasTag(u"main") || e.attribute(u"role") == QStringLiteral("main"); },
    };
    const auto paragraphLike = [](const HtmlNode& e) {
        const QString tag = e.tagName();
        return tag == u"p" || tag == u"blockquote" || tag == u"pre" || tag == u"ul" || tag == u"ol";
    };
    for (const auto& group : groups) {
        for (const HtmlNode& element : root.descendantElements(group)) {
            // Passes over matching elements that hold no running text, such as an empty shell or a
            // bare group of images.
            if (!element.hasDescendantElement(paragraphLike))
                continue;
            // The element goes in as the top node, so its own "hidden" attribute or class does not
            // exclude it; those tests apply to what lies inside.
            QString text = websiteArticleText(element);
            if (!text.isEmpty())
                return text;
        }
    }
    return std::nullopt;
}

} // namespace velk
