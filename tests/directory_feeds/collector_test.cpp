/*
 * Runs the directory page collector against a scripted local HTTP server and checks which links it
 * returns, how it names them and which pages it refuses. The collector tests go through
 * collectorTestCollect, which serves one page, runs the collection to its end and turns the
 * outcome into either links or an error text. The remaining tests call the rule validators, the
 * link key and the encoding detection directly, without a server.
 */
#include "support/run_task.h"

#include "features/web_directory/data/website_collector.h"
#include "features/web_directory/domain/website_html_encoding.h"
#include "support/scripted_http_server.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

using namespace velk;
using namespace velk::test;

namespace {

// Outcome of one collection. On failure links stays unset and error holds the exception text; a
// successful run that found nothing would still set links, so tests check has_value() before
// reading the list.
struct CollectorTestRun {
    std::optional<QList<WebsiteCollectedLink>> links;
    std::string error;
};

// Serves the script at /list and collects from it. Empty domain, path and keyword arguments mean
// no filtering. The rule's address ends in #top although the script is queued under plain /list,
// because a fragment is not sent in an HTTP request.
CollectorTestRun collectorTestCollect(HttpScript script, const QString& domain = {}, const QString& path = {},
                                      const QString& keyword = {}, QSet<QString> known = {})
{
    ScriptedHttpServer server;
    server.queueScript("/list", std::move(script));
    WebsiteCollector collector;
    const auto outcome = runTask(collector.collect(
        WebsiteImportRule(server.url(QStringLiteral("/list#top")), domain, path, keyword), std::move(known)));
    CollectorTestRun run;
    if (outcome.error) {
        // Rethrowing is the way to reach the message inside an exception_ptr. Something not
        // derived from std::exception would leave this helper uncaught.
        try {
            std::rethrow_exception(outcome.error);
        } catch (const std::exception& error) {
            run.error = error.what();
        }
    } else {
        run.links = outcome.value;
    }
    return run;
}

HttpScript collectorTestPage(const QByteArray& body)
{
    // The header names no charset, so a page that needs one has to declare it in its own markup.
    return HttpScript::response(200, body, {{"content-type", "text/html"}});
}

} // namespace

TEST(WebsiteCollector, RefusesPagesThatAreNotSmallHtml)
{
    // A page one byte over the limit fails in two ways. With a declared length it gets the same
    // message as a wrong type or status; without one, the excess shows only in the body and has
    // its own message.
    const struct {
        const char* name;
        HttpScript script;
        const char* error;
    } cases[] = {
        {"plain text",
         HttpScript::response(200, "<a href=\"https://a.example/\">a</a>", {{"content-type", "text/plain"}}),
         "Expected an HTML page of up to 1 MB"},
        {"not found", HttpScript::response(404, "", {{"content-type", "text/html"}}),
         "Expected an HTML page of up to 1 MB"},
        {"declared too large", HttpScript::largeBody(WebsiteCollector::maxPageBytes + 1, true),
         "Expected an HTML page of up to 1 MB"},
        {"too large", HttpScript::largeBody(WebsiteCollector::maxPageBytes + 1, false),
         "Directory page exceeds 1 MB"},
        {"redirect to ftp", HttpScript::redirect(302, "ftp://a.example/"), "This page cannot be imported"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CollectorTestRun run = collectorTestCollect(c.script);
        EXPECT_EQ(run.error, c.error);
    }
}

TEST(WebsiteCollector, KeepsTheFirstFiftyNewLinks)
{
    QByteArray page = "<ul>";
    // Sites are numbered 0 to 79 in page order, so keeping the first 50 must end at s49. The list
    // items are left unclosed, as HTML allows.
    for (int i = 0; i < 80; ++i)
        page += "<li><a href=\"https://s" + QByteArray::number(i) + ".example/\">Site " +
                QByteArray::number(i) + "</a>";
    const CollectorTestRun run = collectorTestCollect(collectorTestPage(page));
    ASSERT_TRUE(run.links.has_value());
    ASSERT_EQ(run.links->size(), 50);
    EXPECT_EQ(run.links->front().name, QStringLiteral("Site 0"));
    EXPECT_EQ(run.links->back().url, QUrl(QStringLiteral("https://s49.example/")));
}

TEST(WebsiteCollector, NamesAndSkips)
{
    // One family emoji is seven code points, four people and three joiners, or 11 UTF-16 units,
    // yet it shows as a single character. A name limit counted in units or code points would cut
    // one apart.
    QString family;
    for (int i = 0; i < 120; ++i)
        family += QStringLiteral("👨‍👩‍👧‍👦");
    // The fragment, mailto and javascript links must yield nothing. The relative docs link
    // resolves against the base element, not the server address, and takes its name from
    // aria-label. A link holding only an unnamed image falls back to its host.
    const QByteArray page = "<meta charset=\"utf-8\"><base href=\"https://base.example/dir/\">"
                            "<a href=\"#top\">fragment</a>"
                            "<a href=\"mailto:a@b.example\">mail</a>"
                            "<a href=\"javascript:void(0)\">js</a>"
                            "<a href=\"docs\" aria-label=\"Docs\"><img src=\"x.png\"></a>"
                            "<a href=\"https://img.example\"><img src=\"y.png\"></a>"
                            "<a href=\"https://known.example/#x\">Known</a>"
                            "<a href=\"https://twice.example/a#one\">Twice</a>"
                            "<a href=\"https://twice.example/a#two\">Twice again</a>"
                            "<a href=\"https://fam.example/\">" +
                            family.toUtf8() +
                            "</a>"
                            "<a href=\"https://t.example/\" title=\"  Spaced \n title \">  </a>";
    // The known address has no fragment while the page links to it with #x, so the match works
    // only when fragments are ignored. The same rule makes the two twice.example links one, under
    // the first name.
    const CollectorTestRun run =
        collectorTestCollect(collectorTestPage(page), {}, {}, {}, {QStringLiteral("https://known.example/")});
    ASSERT_TRUE(run.links.has_value());
    QList<WebsiteCollectedLink> expected{
        {QStringLiteral("Docs"), QUrl(QStringLiteral("https://base.example/dir/docs"))},
        {QStringLiteral("img.example"), QUrl(QStringLiteral("https://img.example/"))},
        {QStringLiteral("Twice"), QUrl(QStringLiteral("https://twice.example/a"))},
    };
    // Five remain: the three listed above, the emoji link and the one named by its title
    // attribute.
    ASSERT_EQ(run.links->size(), 5);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(run.links->at(i), expected[i]);
    QString hundred;
    for (int i = 0; i < 100; ++i)
        hundred += QStringLiteral("👨‍👩‍👧‍👦");
    // 120 emoji are cut to 100 whole ones, so the limit counts visible characters.
    EXPECT_EQ(run.links->at(3).name, hundred);
    EXPECT_EQ(run.links->at(4).name, QStringLiteral("Spaced title"));
}

TEST(WebsiteCollector, FiltersByDomainPathAndKeyword)
{
    const QByteArray page = "<a href=\"https://example.com/x\">Root</a>"
                            "<a href=\"https://docs.example.com/a%20b/c\">Docs Guide</a>"
                            "<a href=\"https://badexample.com/a%20b\">Bad</a>"
                            "<a href=\"https://docs.example.com/other\">Other GUIDE</a>";
    // The domain is trimmed and compared without regard to case. It matches example.com and its
    // subdomains but not badexample.com, which merely ends in the same letters, so three of four
    // links stay.
    const CollectorTestRun byDomain =
        collectorTestCollect(collectorTestPage(page), QStringLiteral(" Example.COM "));
    ASSERT_TRUE(byDomain.links.has_value());
    EXPECT_EQ(byDomain.links->size(), 3);
    // The prefix is written with a plain blank and still matches a%20b, so paths are compared
    // decoded. Both /a%20b/c and /a%20b pass.
    const CollectorTestRun byPath = collectorTestCollect(collectorTestPage(page), {}, QStringLiteral("/a b"));
    ASSERT_TRUE(byPath.links.has_value());
    ASSERT_EQ(byPath.links->size(), 2);
    EXPECT_EQ(byPath.links->at(0).name, QStringLiteral("Docs Guide"));
    // Matches Docs Guide and Other GUIDE, so case does not count.
    const CollectorTestRun byKeyword =
        collectorTestCollect(collectorTestPage(page), {}, {}, QStringLiteral("guide"));
    ASSERT_TRUE(byKeyword.links.has_value());
    EXPECT_EQ(byKeyword.links->size(), 2);
}

TEST(WebsiteCollector, AGbkPageDeclaredOnlyByMetaGivesChineseNames)
{
    QStringEncoder gbk("GBK");
    const QByteArray page =
        "<html><head><meta charset=\"gbk\"></head><body><a href=\"https://cn.example/\">" +
        QByteArray(gbk(QStringLiteral("中文网站"))) + "</a></body></html>";
    // No headers are passed, which leaves the meta tag as the only charset declaration.
    const CollectorTestRun run = collectorTestCollect(HttpScript::response(200, page));
    ASSERT_TRUE(run.links.has_value());
    ASSERT_EQ(run.links->size(), 1);
    EXPECT_EQ(run.links->front().name, QStringLiteral("中文网站"));
}

TEST(WebsiteImportRuleTest, ValidatorsAndLinkKeys)
{
    // Blank text is valid because an empty domain means no filter. Surrounding blanks and upper
    // case are accepted too.
    for (const char* text : {"", "  ", "example.com", "a-b.example.co", " Docs.Example.COM "})
        EXPECT_TRUE(WebsiteImportRule::validDomain(QString::fromUtf8(text))) << text;
    // Refused in turn: a single label, a hyphen at either edge of a label, an empty label, an
    // underscore, a scheme and a trailing slash.
    for (const char* text : {"example", "-a.com", "a-.com", "a..com", "a_b.com", "http://a.com", "a.com/"})
        EXPECT_FALSE(WebsiteImportRule::validDomain(QString::fromUtf8(text))) << text;
    EXPECT_TRUE(WebsiteImportRule::validPathPrefix(QStringLiteral(" /docs")));
    EXPECT_TRUE(WebsiteImportRule::validPathPrefix(QStringLiteral("")));
    EXPECT_FALSE(WebsiteImportRule::validPathPrefix(QStringLiteral("docs")));
    // The key drops the fragment and gives a bare host the path /, so different spellings of one
    // address compare equal.
    EXPECT_EQ(WebsiteImportRule::linkKey(QUrl(QStringLiteral("https://a.example#x"))),
              QUrl(QStringLiteral("https://a.example/")));
}

TEST(WebsiteHtmlEncoding, SniffingOrder)
{
    // A byte order mark beats the transport charset, which comes before a meta declaration, and
    // the windows-1252 fallback is last. A declaration that does not count, such as one in a
    // comment, a content attribute without http-equiv or the unknown label bogus, leaves the byte
    // E9 to the fallback, which reads it as é.
    const struct {
        const char* name;
        QByteArray bytes;
        QByteArray transport;
        QString text;
    } cases[] = {
        {"bom wins", "\xEF\xBB\xBF<p>\xC3\xA9</p>", "windows-1252", QStringLiteral("<p>é</p>")},
        {"transport", "<p>\xE9</p>", "latin1", QStringLiteral("<p>é</p>")},
        {"meta", "<meta charset='koi8-r'><p>\xC1</p>", "", QStringLiteral("<meta charset='koi8-r'><p>а</p>")},
        {"http-equiv", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=big5\">\xA4\xA4", "",
         QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=big5\">中")},
        {"content without pragma", "<meta content=\"charset=big5\">\xE9", "",
         QStringLiteral("<meta content=\"charset=big5\">é")},
        {"meta in a comment", "<!-- <meta charset=gbk> -->\xE9", "",
         QStringLiteral("<!-- <meta charset=gbk> -->é")},
        {"utf-16 meta reads as utf-8", "<meta charset=utf-16>\xC3\xA9", "",
         QStringLiteral("<meta charset=utf-16>é")},
        {"fallback", "\xE9", "bogus", QStringLiteral("é")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeHtmlPage(c.bytes, c.transport, "windows-1252"), c.text);
    }
    EXPECT_EQ(htmlContentTypeCharset("text/html; Charset=\"Shift_JIS\""), QByteArray("Shift_JIS"));
    // Labels are trimmed, matched without regard to case and mapped from an alias to one canonical
    // name.
    EXPECT_EQ(htmlEncodingForLabel(" X-SJIS "), QByteArray("Shift_JIS"));
    EXPECT_FALSE(htmlEncodingForLabel("utf-7").has_value());
    // Beyond the first 1024 bytes a declaration is not seen.
    EXPECT_FALSE(htmlMetaPrescan(QByteArray(1024, ' ') + "<meta charset=gbk>").has_value());
}
