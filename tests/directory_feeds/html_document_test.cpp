// The parsed tree and the bytes it points into: elements the parser does not know (custom elements,
// inline SVG after its rename) read their names from the text they were parsed from.
#include "platform/html/html_document.h"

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

} // namespace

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
