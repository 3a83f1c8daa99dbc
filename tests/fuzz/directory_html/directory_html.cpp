// The HTML layer and the article text over any page: parsing as a document and as a fragment
// never crashes, and the text comes out trimmed with no run of more than two line breaks.

#include "features/web_directory/domain/website_article_text.h"

#include "fuzz/fuzz_support.h"

using namespace velk;
using velk::fuzz::check;

namespace {

void directoryHtmlCheck(const QString& text)
{
    check(text == text.trimmed(), "article text not trimmed");
    check(!text.contains(QStringLiteral("\n\n\n")), "three line breaks in a row");
    check(!text.contains(QStringLiteral(" \n")) && !text.contains(QStringLiteral("\n ")), "a blank beside a line break");
}

void directoryHtmlRead(const QString& html)
{
    const HtmlDocument page = HtmlDocument::parse(html);
    directoryHtmlCheck(websiteArticleText(page.root()));
    for (const HtmlNode& element : page.root().descendantElements([](const HtmlNode& node) {
             return node.hasTag(u"article") || node.hasClass(u"entry-content") || node.attribute(u"role") == u"main";
         }))
        directoryHtmlCheck(websiteArticleText(element));
    directoryHtmlCheck(websiteArticleText(HtmlDocument::parseFragment(html).root()));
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
