// The parsed tree and the bytes it points into: elements the parser does not know (custom elements,
// inline SVG after its rename) read their names from the text they were parsed from.
#include "features/web_directory/domain/website_article_text.h"
#include "platform/html/html_document.h"
#include "platform/html/html_nesting.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

using namespace velk;

namespace {

// Allocates and fills blocks of every small size and keeps them, so memory a parse has given back
// holds '#' instead of what it held.
class HtmlDocumentTestScribble {
public:
    HtmlDocumentTestScribble()
    {
        for (qsizetype size = 8; size <= 16384; size += 8)
            m_blocks.append(QByteArray(size, '#'));
    }

private:
    QList<QByteArray> m_blocks;
};

QStringList htmlDocumentTestTags(const HtmlNode& root)
{
    QStringList tags;
    for (const HtmlNode& element : root.descendantElements([](const HtmlNode&) { return true; }))
        tags.append(element.tagName());
    return tags;
}

// Whether every element's tag as written lies inside the bytes the document holds.
bool htmlDocumentTestTagsHeld(const HtmlDocument& document)
{
    const QByteArrayView bytes = document.parsedBytes();
    for (const HtmlNode& element : document.root().descendantElements([](const HtmlNode&) { return true; })) {
        const QByteArrayView tag = element.originalTag();
        if (tag.isEmpty())
            continue;
        if (tag.data() < bytes.data() || tag.data() + tag.size() > bytes.data() + bytes.size())
            return false;
    }
    return true;
}

// Every node below the root, walked without recursion.
qsizetype htmlDocumentTestNodes(const HtmlNode& root)
{
    qsizetype count = 0;
    QList<HtmlNode> work{root};
    while (!work.isEmpty()) {
        const HtmlNode node = work.takeLast();
        const QList<HtmlNode> children = node.children();
        count += children.size();
        work.append(children);
    }
    return count;
}

QString htmlDocumentTestFill(const QString& head, const QString& piece, qsizetype size)
{
    QString text = head;
    text.reserve(size);
    while (text.size() + piece.size() <= size)
        text += piece;
    return text;
}

} // namespace

TEST(HtmlDocument, AnyTextMakesAtMostTwiceTheNodeBound)
{
    // Shapes that make the parser build many nodes for few bytes; each goes far past a small bound.
    const int bound = 500;
    const struct {
        const char* what;
        QString head;
        QString piece;
    } cases[] = {
        {"tiny formatting elements", {}, QStringLiteral("<b>x</b>")},
        {"paragraphs", {}, QStringLiteral("<p>x")},
        {"stray paragraph ends (which make paragraphs once the body is open)", QStringLiteral("x"),
         QStringLiteral("</p>")},
        {"stray line break ends", {}, QStringLiteral("</br>")},
        {"comments", {}, QStringLiteral("<!---->")},
        {"bogus comments", {}, QStringLiteral("<?x>")},
        {"formatting reopened at every paragraph", QStringLiteral("<b><i><u><s>"), QStringLiteral("<p>x")},
        {"misnested formatting", {}, QStringLiteral("<b><i>x</b>y</i>")},
        {"table cells straight in tables", {}, QStringLiteral("<table><td>x</table>")},
        {"scripts", {}, QStringLiteral("<script>x</script>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString text = htmlDocumentTestFill(c.head, c.piece, 40000);
        for (const bool fragment : {false, true}) {
            const HtmlDocument document =
                fragment ? HtmlDocument::parseFragment(text, bound) : HtmlDocument::parse(text, bound);
            EXPECT_TRUE(document.truncated());
            EXPECT_LE(htmlDocumentTestNodes(document.root()), 2 * bound);
            // The beginning is kept: the bound cuts the text, it does not thin it out.
            EXPECT_GE(htmlDocumentTestNodes(document.root()), bound / 4);
        }
    }
}

TEST(HtmlDocument, APageOfAMillionTinyElementsKeepsItsBeginningWithinTheBound)
{
    // At the article reader's 4 MiB cap this took 9 s and 490 MiB whole. The article comes first.
    const QString text = htmlDocumentTestFill(
        QStringLiteral("<article><p>The article <a href=\"/more\">itself</a>.</p></article>"),
        QStringLiteral("<b>x</b>"), 4 * 1024 * 1024);
    const HtmlDocument page = HtmlDocument::parse(text);
    EXPECT_TRUE(page.truncated());
    const qsizetype nodes = htmlDocumentTestNodes(page.root());
    EXPECT_LE(nodes, 2 * htmlMaxNodes);
    EXPECT_GE(nodes, htmlMaxNodes / 2);
    EXPECT_EQ(findWebsiteArticle(text), QStringLiteral("The article itself."));
}

TEST(HtmlDocument, PagesWithinTheNodeBoundAreParsedWhole)
{
    const int bound = 500;
    const struct {
        const char* what;
        QString text;
        qsizetype textSize;
    } cases[] = {
        // 100 paragraphs of an element, a text and a link: 400 nodes.
        {"paragraphs with links", QStringLiteral("<p>a <a href=\"/x\">b</a></p>").repeated(100), 300},
        {"one formatting element left open over many paragraphs",
         QStringLiteral("<b>bold") + QStringLiteral("<p>x</p>").repeated(150), 154},
        {"a long text", QStringLiteral("<p>") + QString(100000, u'y'), 100000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const HtmlDocument page = HtmlDocument::parse(c.text, bound);
        EXPECT_FALSE(page.truncated());
        EXPECT_EQ(page.root().textContent().size(), c.textSize);
        EXPECT_EQ(htmlFlattenNesting(c.text, htmlMaxNesting, bound, nullptr), htmlFlattenNesting(c.text));
    }
}

TEST(HtmlDocument, UnknownElementsReadTheirNamesAfterTheParseHasEnded)
{
    const QString filler = QStringLiteral("<p>filler text</p>").repeated(60000);
    const struct {
        const char* what;
        QString text;
        QStringList customTags;
    } cases[] = {
        {"a custom element alone", QStringLiteral("<my-app>x</my-app>"), {QStringLiteral("my-app")}},
        {"a custom element first",
         QStringLiteral("<my-app><main><p>Hello <em>there</em></p></main></my-app>"),
         {QStringLiteral("my-app")}},
        {"an inline SVG icon in a link",
         QStringLiteral("<ul><li><a href=\"/a\"><svg viewBox=\"0 0 8 8\"><path d=\"M0 0\"/></svg>A</a></ul>"),
         {QStringLiteral("x-svg"), QStringLiteral("path")}},
        {"a custom element in capitals",
         QStringLiteral("<My-Widget Data-X=1>y</My-Widget>"),
         {QStringLiteral("my-widget")}},
        {"a custom element at the end of 1 MB",
         filler + QStringLiteral("<site-footer>end</site-footer>"),
         {QStringLiteral("site-footer")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<HtmlDocument> page = HtmlDocument::parse(c.text);
        const HtmlDocument fragment = HtmlDocument::parseFragment(c.text);
        // Whatever the parse gave back is taken and written over before the names are read.
        const HtmlDocumentTestScribble scribble;
        const HtmlDocument* documents[] = {&*page, &fragment};
        for (const HtmlDocument* document : documents) {
            EXPECT_TRUE(htmlDocumentTestTagsHeld(*document));
            const QStringList tags = htmlDocumentTestTags(document->root());
            for (const QString& tag : c.customTags)
                EXPECT_TRUE(tags.contains(tag)) << tag.toStdString();
        }
        // A copy keeps the bytes after the first document is gone.
        const HtmlDocument copy = *page;
        page.reset();
        const HtmlDocumentTestScribble again;
        EXPECT_TRUE(htmlDocumentTestTags(copy.root()).contains(c.customTags.first()));
    }
}
