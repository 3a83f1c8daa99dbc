/*
 * Checks how parsed page HTML becomes readable article text, and how a marked-up string becomes
 * short plain text. Table-driven snippets go through articleTextOf, which parses a fragment and
 * extracts from its root, while the form and deep-nesting tests build their own documents. The
 * websitePlainText checks need no document and pass the markup with a length limit.
 */
#include "features/web_directory/domain/website_article_text.h"

#include <gtest/gtest.h>

using namespace velk;

namespace {

QString articleTextOf(const char* html)
{
    return websiteArticleText(HtmlDocument::parseFragment(QString::fromUtf8(html)).root());
}

} // namespace

TEST(WebsiteArticleText, BlocksBecomeParagraphsAndNoiseIsLeftOut)
{
    const struct {
        const char* html;
        const char* text;
    } cases[] = {
        {"<section><h2>Title</h2><ul><li>One</li><li>Two</li></ul><div class=\"comments x\">c</div>"
         "<script>s()</script></section>",
         "Title\n\nOne\n\nTwo"},
        {"<p>a   b\n\tc</p>", "a b c"},
        {"<p>one<br>two</p><p> three </p>", "one\ntwo\n\nthree"},
        {"<p>kept</p><nav>n</nav><aside>a</aside><footer>f</footer><button>b</button>"
         "<noscript>ns</noscript><style>p{}</style><template>t</template>",
         "kept"},
        {"<p>kept</p><p hidden>h</p><div aria-hidden=\"true\">ah</div><div aria-hidden=\"false\">shown</div>",
         "kept\n\nshown"},
        {"<div class=\"related-posts\">r</div><p>body <a href=\"/x\">Read More</a></p>", "body"},
        {"<p>正文<a href=\"/x\"> 阅读全文 </a></p>", "正文"},
        {"<p>see <a href=\"/x\">more reading</a></p>", "see more reading"},
        {"<div><div><div>deep</div></div></div>", "deep"},
        // A table row is a paragraph of tab-separated cells, an empty cell keeping its place.
        {"<table><tr><th>h0</th> <th> h1 </th></tr><tr><td>r1c0<td><b>r1</b>c1<td>r1c2</table>",
         "h0\th1\n\nr1c0\tr1c1\tr1c2"},
        {"<table><tr><td>a</td><td></td><td>c</td></tr></table>", "a\t\tc"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(articleTextOf(c.html), QString::fromUtf8(c.text));
    }
}

TEST(WebsiteArticleText, FormsInADocumentAreLeftOut)
{
    // Parsed as a whole document rather than as a fragment, so the body comes from the page
    // itself.
    const HtmlDocument page = HtmlDocument::parse(u"<body><p>kept</p><form><p>field</p></form></body>");
    EXPECT_EQ(websiteArticleText(page.root()), QStringLiteral("kept"));
}

TEST(WebsiteArticleText, ANestingThousandsDeepIsWalkedWithoutRecursion)
{
    QString html;
    // The divs are never closed, so x ends up inside 3000 open elements.
    for (int i = 0; i < 3000; ++i)
        html += u"<div>";
    html += u"x";
    EXPECT_EQ(websiteArticleText(HtmlDocument::parseFragment(html).root()), QStringLiteral("x"));
}

TEST(WebsitePlainText, DropsMarkupScriptsAndCutsAtTheLimit)
{
    // The blanks on both sides of the dropped script and style collapse into one.
    EXPECT_EQ(websitePlainText(u"<b>Hello</b>  <script>x()</script><style>b{}</style> world", 240),
              QStringLiteral("Hello world"));
    EXPECT_EQ(websitePlainText(u"<b> </b>", 240), QString());
    // The limit counts kept characters without the ellipsis: six letters cut at 3 give abc plus
    // the mark, while exactly three letters stay unmarked.
    EXPECT_EQ(websitePlainText(u"abcdef", 3), QStringLiteral("abc…"));
    EXPECT_EQ(websitePlainText(u"abc", 3), QStringLiteral("abc"));
    // An image in a title is never loaded: the text is all that comes out.
    EXPECT_EQ(websitePlainText(u"<img src=\"http://127.0.0.1/x.png\">Title", 240), QStringLiteral("Title"));
}
