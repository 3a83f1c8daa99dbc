/*
 * Checks WebsiteArticleClient in three layers: the address rule, the text taken out of a page, and
 * whole fetches. The first two tests call static functions with no network. The others script a
 * ScriptedHttpServer per path and run fetch() against it. A fetch can end with a text, with an
 * empty optional when the page is refused or has no usable text, or with an error, which here only
 * the cancel test expects.
 */
#include "support/run_task.h"

#include "features/web_directory/data/website_article_client.h"
#include "support/held_pools.h"
#include "support/scripted_http_server.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

using namespace velk;
using namespace velk::test;

namespace {

// The nav text lies outside the article, so a result with "menu" in it would mean that the whole
// body was read. The two paragraphs should come out joined by a blank line.
const QByteArray articleClientTestPage =
    "<html><body><nav>menu</nav><article><p>Hello</p><p>World</p></article></body></html>";

// The encoder call gives a lazy result that refers to the encoder. Returning QByteArray does the
// encoding while the encoder still exists; an auto return type would leave that reference
// dangling. GBK has to be supported by the Qt build in use.
QByteArray articleClientTestGbk(const QString& text)
{
    QStringEncoder encoder("GBK");
    return encoder(text);
}

} // namespace

TEST(WebsiteArticleClient, PreviewRule)
{
    // The host is compared by whole labels from the right: developer.apple.com is refused, but
    // notapple.com and apple.com.example pass. Letter case and a trailing dot make no difference.
    // A user name, a scheme other than http or https, or an empty host is refused as well.
    const struct {
        const char* address;
        bool allowed;
    } cases[] = {
        {"https://news.example.org/a", true},
        {"http://news.example.org/a", true},
        {"https://www.apple.com/newsroom/x", false},
        {"https://apple.com/", false},
        {"https://APPLE.com./", false},
        {"https://developer.apple.com/", false},
        {"https://notapple.com/", true},
        {"https://apple.com.example/", true},
        {"https://user@news.example.org/", false},
        {"ftp://news.example.org/", false},
        {"https:///path", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(WebsiteArticleClient::allowsPreview(QUrl(QString::fromUtf8(c.address))), c.allowed);
    }
}

TEST(WebsiteArticleClient, FindsTheArticleBySelectorGroups)
{
    // The order of the selector groups decides, not the order in the page: entry-content wins
    // although an article stands before it. A container that yields no text is passed over for the
    // next group, as with the article that has no paragraphs. List items, quotes and preformatted
    // text count as text; script content does not.
    const struct {
        const char* html;
        std::optional<QString> text;
    } cases[] = {
        {"<article><p>First</p></article><div class=\"x entry-content\"><p>Entry</p></div>",
         QStringLiteral("Entry")},
        {"<article>No paragraphs here</article><main><p>Main text</p></main>", QStringLiteral("Main text")},
        {"<div role=\"main\"><ul><li>a</li></ul></div>", QStringLiteral("a")},
        {"<div itemprop=\"articleBody\"><p></p></div><article><blockquote>q</blockquote></article>",
         QStringLiteral("q")},
        {"<div id=\"article_content\"><pre>code</pre></div>", QStringLiteral("code")},
        {"<div><p>no container</p></div>", std::nullopt},
        {"<article><p><script>x()</script></p></article>", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(WebsiteArticleClient::parse(QString::fromUtf8(c.html)), c.text);
    }
}

TEST(WebsiteArticleClient, FetchesAndDecodesPages)
{
    const QString chinese = QStringLiteral("你好，世界");
    // Sent without a content-type header, so the meta tag is all that names the encoding.
    const QByteArray gbkHead = "<html><head><meta charset=\"gbk\"></head><body><article><p>";
    // The same page passes without a content type but not as JSON. One byte over maxPageBytes is
    // the smallest size refused, whether or not the length is declared. The bad byte becomes
    // U+FFFD instead of costing the whole page; its literal is split because "\xffb" would read as
    // one hex escape.
    const struct {
        const char* name;
        HttpScript script;
        std::optional<QString> text;
    } cases[] = {
        {"html",
         HttpScript::response(200, articleClientTestPage, {{"content-type", "text/html; charset=utf-8"}}),
         QStringLiteral("Hello\n\nWorld")},
        {"no content type", HttpScript::response(200, articleClientTestPage),
         QStringLiteral("Hello\n\nWorld")},
        {"json", HttpScript::response(200, articleClientTestPage, {{"content-type", "application/json"}}),
         std::nullopt},
        {"not found", HttpScript::response(404, articleClientTestPage, {{"content-type", "text/html"}}),
         std::nullopt},
        {"too large", HttpScript::largeBody(WebsiteArticleClient::maxPageBytes + 1, false), std::nullopt},
        {"declared too large", HttpScript::largeBody(WebsiteArticleClient::maxPageBytes + 1, true),
         std::nullopt},
        {"gbk by header",
         HttpScript::response(200, "<article><p>" + articleClientTestGbk(chinese) + "</p></article>",
                              {{"content-type", "text/html; charset=GBK"}}),
         chinese},
        {"gbk by meta", HttpScript::response(200, gbkHead + articleClientTestGbk(chinese) + "</p></article>"),
         chinese},
        {"bad utf-8",
         HttpScript::response(200, "<article><p>a\xff"
                                   "b</p></article>"),
         QStringLiteral("a\uFFFDb")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHttpServer server;
        server.queueScript("/a", c.script);
        WebsiteArticleClient client;
        const auto outcome = runTask(client.fetch(server.url(QStringLiteral("/a"))));
        ASSERT_TRUE(outcome.done);
        // A refused page, such as the 404 or the JSON one, is an empty value and not an error.
        ASSERT_FALSE(outcome.error);
        EXPECT_EQ(*outcome.value, c.text);
    }
}

TEST(WebsiteArticleClient, FollowsFiveRedirectsButNotSix)
{
    // With 5, /r0 to /r4 redirect and /r5 gives the page. With 6, /r5 redirects too and that hop
    // is not taken, so /r6 is never requested.
    for (const int redirects : {5, 6}) {
        SCOPED_TRACE(redirects);
        ScriptedHttpServer server;
        for (int i = 0; i < redirects; ++i)
            server.queueScript("/r" + QByteArray::number(i),
                               HttpScript::redirect(302, "/r" + QByteArray::number(i + 1)));
        server.queueScript("/r" + QByteArray::number(redirects),
                           HttpScript::response(200, articleClientTestPage));
        WebsiteArticleClient client;
        const auto outcome = runTask(client.fetch(server.url(QStringLiteral("/r0"))));
        ASSERT_FALSE(outcome.error);
        EXPECT_EQ(outcome.value->has_value(), redirects == 5);
        // Six in both cases: the first request plus five followed redirects.
        EXPECT_EQ(server.requests().size(), 6);
        EXPECT_EQ(server.requests().front().header("accept"), QByteArray("text/html, application/xhtml+xml"));
    }
}

TEST(WebsiteArticleClient, ARedirectToARefusedAddressEndsWithNothing)
{
    // One address for each kind of refusal: a user name, a scheme, an excluded host. Redirect
    // targets have to pass the same checks as a starting address.
    for (const char* location : {"http://user@127.0.0.1/", "ftp://127.0.0.1/x", "https://www.apple.com/"}) {
        SCOPED_TRACE(location);
        ScriptedHttpServer server;
        server.queueScript("/a", HttpScript::redirect(301, location));
        WebsiteArticleClient client;
        const auto outcome = runTask(client.fetch(server.url(QStringLiteral("/a"))));
        ASSERT_FALSE(outcome.error);
        EXPECT_FALSE(outcome.value->has_value());
        EXPECT_EQ(server.requests().size(), 1);
    }
}

TEST(WebsiteArticleClient, CancelFailsTheRunningFetch)
{
    ScriptedHttpServer server;
    server.setScript("/stall", HttpScript::neverAnswer());
    WebsiteArticleClient client;
    const auto running = startTask(client.fetch(server.url(QStringLiteral("/stall"))));
    // Without this wait, cancel() could come before the request has reached the server, and no
    // running fetch would be tested.
    waitUntil([&] { return server.connectionCount() == 1; });
    client.cancel();
    waitUntil([&] { return running->done; });
    EXPECT_TRUE(running->error);
}

TEST(WebsiteArticleClient, APageNested160000DeepParsesInTimeWhileOtherWorkHoldsThePools)
{
    // About 1.76 MB of nested tags, which has to stay within maxPageBytes or the result would be
    // empty. A parser or tree walk that recursed once per level would need 160,000 stack frames.
    QByteArray page = "<html><body><article><p>Intro</p>";
    for (int i = 0; i < 160000; ++i)
        page += "<div>";
    page += "<p>Deep</p>";
    for (int i = 0; i < 160000; ++i)
        page += "</div>";
    page += "</article></body></html>";
    ScriptedHttpServer server;
    server.queueScript("/a", HttpScript::response(200, page, {{"content-type", "text/html"}}));

    // Held until the fetch has ended, so the parse cannot depend on getting a turn in those pools.
    HeldPools held;
    WebsiteArticleClient client;
    const auto outcome = runTask(client.fetch(server.url(QStringLiteral("/a"))));
    held.release();
    ASSERT_TRUE(outcome.done);
    ASSERT_FALSE(outcome.error) << errorMessage(outcome.error);
    EXPECT_EQ(*outcome.value, std::optional<QString>(QStringLiteral("Intro\n\nDeep")));
}
