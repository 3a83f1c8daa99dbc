// The HTML layer and the article text over any page: parsing as a document and as a fragment
// never crashes, the tree gumbo builds stays within the nesting bound, flattening twice changes
// nothing more, every element's tag as written lies in the bytes the document still holds (the
// parser reads unknown elements' names from there), and the text comes out trimmed with no run of more than
// two line breaks. With a small node bound, short inputs reach it: the tree then holds at most
// twice the bound.

#include "features/web_directory/domain/website_article_text.h"
#include "platform/html/html_nesting.h"

#include "fuzz/fuzz_support.h"
#include "support/html_tree_depth.h"

#include <QList>

using namespace velk;
using velk::fuzz::check;
using velk::test::htmlTreeDepth;

namespace {

void directoryHtmlCheck(const QString& text)
{
    check(text == text.trimmed(), "article text not trimmed");
    check(!text.contains(QStringLiteral("\n\n\n")), "three line breaks in a row");
    check(!text.contains(QStringLiteral(" \n")) && !text.contains(QStringLiteral("\n ")),
          "a blank beside a line break");
}

// Unknown elements (custom ones, inline SVG after its rename) read their names from their tags as
// written: those must lie in the bytes the document holds, or a read of freed memory that the
// uninstrumented parser makes would go unseen.
void directoryHtmlTagsHeld(const HtmlDocument& document)
{
    const QByteArrayView bytes = document.parsedBytes();
    for (const HtmlNode& element : document.root().descendantElements([](const HtmlNode&) { return true; })) {
        const QByteArrayView tag = element.originalTag();
        if (tag.isEmpty())
            continue;
        check(tag.data() >= bytes.data() && tag.data() + tag.size() <= bytes.data() + bytes.size(),
              "an element's tag lies outside the bytes the document holds");
        // Read here, in instrumented code, so the sanitizer sees a read of freed bytes.
        check(tag.front() == '<', "an element's tag does not start with '<'");
        check(!element.tagName().isEmpty(), "an element without a name");
    }
}

qsizetype directoryHtmlNodes(const HtmlNode& root)
{
    qsizetype count = 0;
    QList<HtmlNode> work{root};
    while (!work.isEmpty()) {
        const QList<HtmlNode> children = work.takeLast().children();
        count += children.size();
        work.append(children);
    }
    return count;
}

void directoryHtmlRead(const QString& html)
{
    // A small bound, so that short inputs reach it.
    const QString flat = htmlFlattenNesting(html, 8);
    check(htmlFlattenNesting(flat, 8) == flat, "flattening a flattened text changes it");
    const QString flatter = htmlFlattenNesting(html, 2);
    check(flatter.size() <= html.size() || html.size() < 2, "flattening made the text longer than its tags");

    const HtmlDocument page = HtmlDocument::parse(html);
    check(htmlTreeDepth(page.root()) <= htmlMaxNesting, "a document nested past the bound");
    directoryHtmlTagsHeld(page);
    directoryHtmlCheck(websiteArticleText(page.root()));
    for (const HtmlNode& element : page.root().descendantElements([](const HtmlNode& node) {
             return node.hasTag(u"article") || node.hasClass(u"entry-content") ||
                    node.attribute(u"role") == u"main";
         }))
        directoryHtmlCheck(websiteArticleText(element));
    constexpr int smallBound = 64;
    for (const bool asFragment : {false, true}) {
        const HtmlDocument bounded = asFragment ? HtmlDocument::parseFragment(html, smallBound)
                                                : HtmlDocument::parse(html, smallBound);
        check(directoryHtmlNodes(bounded.root()) <= 2 * smallBound, "more than twice the node bound");
        check(htmlTreeDepth(bounded.root()) <= htmlMaxNesting, "a bounded document nested past the bound");
        directoryHtmlTagsHeld(bounded);
        directoryHtmlCheck(websiteArticleText(bounded.root()));
    }
    const HtmlDocument fragment = HtmlDocument::parseFragment(html);
    check(htmlTreeDepth(fragment.root()) <= htmlMaxNesting, "a fragment nested past the bound");
    directoryHtmlTagsHeld(fragment);
    directoryHtmlCheck(websiteArticleText(fragment.root()));
    if (const std::optional<QString> article = findWebsiteArticle(html))
        directoryHtmlCheck(*article);
    const QString plain = websitePlainText(html, 240);
    check(!plain.contains(u'\n'), "a line break in plain text");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    velk::fuzz::forEachText(data, size, directoryHtmlRead);
    return 0;
}
