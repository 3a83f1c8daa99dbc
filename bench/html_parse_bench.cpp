// Parses page shapes at the article reader's cap (4 MiB) through the HTML layer and prints how long
// each took: a parse of the largest accepted page must end well within its request's deadline (8 s).
#include "platform/html/html_document.h"
#include "platform/html/html_nesting.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include <cstdio>
#include <cstdlib>

using namespace velk;

namespace {

constexpr qsizetype htmlParseBenchCap = 4 * 1024 * 1024;

// Adds whole pieces only while the total stays below the cap, so a piece is never cut in the
// middle. With "<p>x" and no head or tail, it stops at 4,194,300 characters, since four more would
// reach 4,194,304. The piece must not be empty, or the loop would never end; a head already past
// the cap comes back uncut.
QString htmlParseBenchFill(const QString& head, const QString& piece, const QString& tail = {})
{
    QString text = head;
    while (text.size() + piece.size() + tail.size() < htmlParseBenchCap)
        text += piece;
    return text + tail;
}

// Numbering keeps the names distinct: a count of 2 with "div" gives "<div a0 a1>". Nothing here
// checks the cap, so the caller's count must: 440000 attributes on a div come to 3,408,895
// characters.
QString htmlParseBenchAttributes(int count, const QString& tag)
{
    QString text = u'<' + tag;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral(" a%1").arg(i);
    return text + u'>';
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Every text is built before the first parse, even when a single shape is asked for.
    const struct {
        const char* what;
        QString text;
    } shapes[] = {
        {"one tag, every attribute distinct", htmlParseBenchAttributes(440000, QStringLiteral("div"))},
        {"tags of 64 distinct attributes",
         htmlParseBenchFill({}, htmlParseBenchAttributes(64, QStringLiteral("span")) + QStringLiteral("x"))},
        {"12 formatting tags of 64 attributes, then paragraphs",
         htmlParseBenchFill(htmlParseBenchAttributes(64, QStringLiteral("b")).repeated(12),
                            QStringLiteral("<p>x"))},
        {"12 formatting tags of 64 attributes and a link, then paragraphs",
         htmlParseBenchFill(htmlParseBenchAttributes(64, QStringLiteral("a")) +
                                htmlParseBenchAttributes(64, QStringLiteral("b")).repeated(11),
                            QStringLiteral("<p>x"))},
        {"12 formatting tags, then paragraphs",
         htmlParseBenchFill(QStringLiteral("<b>").repeated(12), QStringLiteral("<p>x"))},
        {"paragraphs", htmlParseBenchFill({}, QStringLiteral("<p>x"))},
        {"links with inline SVG icons",
         htmlParseBenchFill(
             {},
             QStringLiteral("<li><a href=\"/a\"><svg viewBox=\"0 0 8 8\"><path d=\"M0 0\"/></svg>A</a>"))},
        {"custom elements",
         htmlParseBenchFill({}, QStringLiteral("<my-card><my-title>t</my-title></my-card>"))},
        {"tiny bold elements (<b>x</b>)", htmlParseBenchFill({}, QStringLiteral("<b>x</b>"))},
        {"stray paragraph ends (</p>)", htmlParseBenchFill({}, QStringLiteral("</p>"))},
        {"empty comments", htmlParseBenchFill({}, QStringLiteral("<!---->"))},
        {"stray end tags (</x>)", htmlParseBenchFill({}, QStringLiteral("</x>"))},
    };
    // One shape alone when its number is given: each parse leaves the allocator in a state of its own.
    const int only = argc > 1 ? std::atoi(argv[1]) : -1;
    int index = -1;
    for (const auto& shape : shapes) {
        // The increment comes first so that skipped shapes are counted too; numbers start at 0. A
        // negative number runs them all, one past the end runs none, and an argument that is no
        // number becomes 0, the first shape.
        if (++index != only && only >= 0)
            continue;
        QElapsedTimer clock;
        clock.start();
        const HtmlDocument page = HtmlDocument::parse(shape.text);
        // Read before textContent() walks the tree below, so the time covers the parse alone.
        const qint64 ms = clock.elapsed();
        // The size counts UTF-16 units, which equal bytes on the wire here because the shapes are
        // plain ASCII.
        std::printf("%-55s %8lld KiB %7lld ms (%lld text chars)\n", shape.what,
                    (long long)(shape.text.size() / 1024), (long long)ms,
                    (long long)page.root().textContent().size());
    }
    return 0;
}
