/*
 * Fetches feeds from a scripted local HTTP server and checks the entries read or the error a fetch
 * ends with. Each test queues an answer, runs client.fetch as a task and inspects its outcome,
 * which carries either a value or an exception. Refused answers and unreadable feeds surface as
 * WebsiteFeedFormatError with a fixed message, while cancelling and timing out surface as
 * HttpError. The last tests cover declared encodings and a very deep title read while the thread
 * pools are busy.
 */
#include "support/run_task.h"

#include "features/web_directory/data/website_feed_client.h"
#include "platform/http/http_error.h"
#include "support/held_pools.h"
#include "support/packed_bodies.h"
#include "support/scripted_http_server.h"

#include <gtest/gtest.h>

using namespace velk;
using namespace velk::test;

namespace {

// The link is relative on purpose, so that a test can see it resolved against the feed's own
// address.
const QByteArray feedClientTestRss =
    "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><item><title>Hello</title>"
    "<link>/posts/1</link></item></channel></rss>";

// The fixed message of the format error a fetch ended with, or the empty text.
std::string feedClientTestMessage(const std::exception_ptr& error)
{
    try {
        // The pointer must hold an exception, since rethrowing a null one is undefined.
        std::rethrow_exception(error);
    } catch (const WebsiteFeedFormatError& formatError) {
        return formatError.what();
    } catch (...) {
        return {};
    }
}

} // namespace

TEST(WebsiteFeedClient, ReadsAFeedAndAsksForFeedTypes)
{
    ScriptedHttpServer server;
    server.queueScript(
        "/rss.xml", HttpScript::response(200, feedClientTestRss, {{"content-type", "application/rss+xml"}}));
    WebsiteFeedClient client;
    const auto outcome = runTask(client.fetch(server.url(QStringLiteral("/rss.xml"))));
    ASSERT_TRUE(outcome.done);
    ASSERT_FALSE(outcome.error);
    ASSERT_EQ(outcome.value->size(), 1);
    // The relative /posts/1 comes back as an absolute address on the test server.
    EXPECT_EQ(outcome.value->front().address(),
              server.url(QStringLiteral("/posts/1")).toString(QUrl::FullyEncoded));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().front().header("accept"),
              QByteArray("application/rss+xml, application/atom+xml, application/xml, text/xml"));
}

TEST(WebsiteFeedClient, StatusSizeAndEncodingFailures)
{
    // The redirect is not followed but reported as unavailable, and the 404 carries a valid feed,
    // so the status alone decides. An oversized body is unavailable when its length is declared
    // and too large when the excess shows only while reading. The gzip case packs a 1024-byte
    // block repeated 65,536 times, 64 MiB in all, so the limit has to count unpacked bytes.
    const struct {
        const char* name;
        HttpScript script;
        std::string message;
    } cases[] = {
        {"redirect", HttpScript::redirect(301, "/elsewhere"), "Feed unavailable"},
        {"not found", HttpScript::response(404, feedClientTestRss), "Feed unavailable"},
        {"declared too long", HttpScript::largeBody(WebsiteFeedClient::maxBodyBytes + 1, true),
         "Feed unavailable"},
        {"undeclared too long", HttpScript::largeBody(WebsiteFeedClient::maxBodyBytes + 1, false),
         "Feed too large"},
        {"not utf-8",
         HttpScript::response(200, "<rss><channel><item><title>\xff\xfe</title></item></channel></rss>"),
         "Invalid feed encoding"},
        {"not a feed", HttpScript::response(200, "<html><body>x</body></html>"), "Invalid feed"},
        {"packed small, unpacked past the limit",
         HttpScript::response(200, packRepeated(QByteArray(1024, '\0'), 64 * 1024, PackedForm::gzip),
                              {{"content-encoding", "gzip"}}),
         "Feed too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHttpServer server;
        server.queueScript("/rss.xml", c.script);
        WebsiteFeedClient client;
        const auto outcome = runTask(client.fetch(server.url(QStringLiteral("/rss.xml"))));
        ASSERT_TRUE(outcome.done);
        ASSERT_TRUE(outcome.error);
        // An exception of another type yields an empty message, which matches no case here and so
        // fails the check.
        EXPECT_EQ(feedClientTestMessage(outcome.error), c.message);
    }
}

TEST(WebsiteFeedClient, ABodyOfExactlyTheLimitIsRead)
{
    ScriptedHttpServer server;
    QByteArray body = feedClientTestRss;
    // Blanks after the root element are legal XML, so padding changes the size but not the feed.
    // The body ends exactly at maxBodyBytes; one byte more is refused in the test above.
    body.append(QByteArray(WebsiteFeedClient::maxBodyBytes - body.size(), ' '));
    server.queueScript("/rss.xml", HttpScript::response(200, body));
    WebsiteFeedClient client;
    const auto outcome = runTask(client.fetch(server.url(QStringLiteral("/rss.xml"))));
    ASSERT_FALSE(outcome.error);
    EXPECT_EQ(outcome.value->size(), 1);
}

TEST(WebsiteFeedClient, CancelEndsEveryRunningFetchAndLaterFetchesRun)
{
    ScriptedHttpServer server;
    server.setScript("/stall", HttpScript::neverAnswer());
    server.queueScript("/rss.xml", HttpScript::response(200, feedClientTestRss));
    WebsiteFeedClient client;
    const auto first = startTask(client.fetch(server.url(QStringLiteral("/stall"))));
    const auto second = startTask(client.fetch(server.url(QStringLiteral("/stall"))));
    // Both requests must have reached the server before the cancel, or it might hit a fetch that
    // is not yet waiting for its answer.
    waitUntil([&] { return server.connectionCount() == 2; });
    client.cancel();
    waitUntil([&] { return first->done && second->done; });
    for (const auto& outcome : {first, second}) {
        ASSERT_TRUE(outcome->error);
        try {
            std::rethrow_exception(outcome->error);
        } catch (const HttpError& error) {
            // The kind is checked as well, because a timeout is also an HttpError and would
            // otherwise pass for a cancel.
            EXPECT_EQ(error.kind(), HttpErrorKind::cancelled);
        } catch (...) {
            ADD_FAILURE() << "not an HTTP error";
        }
    }
    // The same client is used again, so cancel() must end only the fetches running at that moment
    // and leave no lasting cancelled state.
    const auto later = runTask(client.fetch(server.url(QStringLiteral("/rss.xml"))));
    ASSERT_FALSE(later.error);
    EXPECT_EQ(later.value->size(), 1);
}

TEST(WebsiteFeedClient, AStalledServerTimesOut)
{
    // Runs into the real 8 s limit: a stall can only end by the deadline, never early.
    ScriptedHttpServer server;
    server.setScript("/stall", HttpScript::neverAnswer());
    WebsiteFeedClient client;
    const auto outcome = runTask(client.fetch(server.url(QStringLiteral("/stall"))));
    ASSERT_TRUE(outcome.error);
    try {
        std::rethrow_exception(outcome.error);
    } catch (const HttpError& error) {
        EXPECT_TRUE(error.isTimeout());
    } catch (...) {
        ADD_FAILURE() << "not an HTTP error";
    }
}

TEST(WebsiteFeedClient, ReadsFeedsInTheEncodingTheyDeclare)
{
    // The bytes E9 and E8 stand alone here, which is invalid in UTF-8, so the title comes out
    // right only if the declared encoding is used. It is declared once in the XML prolog and twice
    // in the HTTP header, the last time with a gzip body that has to be unpacked before decoding.
    const struct {
        const char* what;
        QByteArray body;
        QByteArray contentType;
        bool packed = false;
    } cases[] = {
        {"declared ISO-8859-1",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><rss><channel><item><title>Caf\xe9 cr\xe8me</title>"
         "<link>/a</link></item></channel></rss>",
         "application/rss+xml"},
        {"HTTP charset",
         "<rss><channel><item><title>Caf\xe9 cr\xe8me</title><link>/a</link></item></channel></rss>",
         "application/rss+xml; charset=\"iso-8859-1\""},
        {"HTTP charset, packed",
         "<rss><channel><item><title>Caf\xe9 cr\xe8me</title><link>/a</link></item></channel></rss>",
         "application/rss+xml; charset=\"iso-8859-1\"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedHttpServer server;
        HttpHeaderList headers{{"content-type", c.contentType}};
        // Sent only with a packed body, since the header tells the client to unpack.
        if (c.packed)
            headers.emplaceBack("content-encoding", "gzip");
        server.queueScript(
            "/rss.xml",
            HttpScript::response(200, c.packed ? packBytes(c.body, PackedForm::gzip) : c.body, headers));
        WebsiteFeedClient client;
        const auto outcome = runTask(client.fetch(server.url(QStringLiteral("/rss.xml"))));
        ASSERT_TRUE(outcome.done);
        // The streamed message is evaluated only when the assertion fails, so the helper is never
        // handed a null error here.
        ASSERT_FALSE(outcome.error) << feedClientTestMessage(outcome.error);
        ASSERT_EQ(outcome.value->size(), 1);
        EXPECT_EQ(outcome.value->front().title, QString::fromUtf8("Caf\xc3\xa9 cr\xc3\xa8me"));
    }
}

TEST(WebsiteFeedClient, ADeepTitleParsesInTimeWhileOtherWorkHoldsThePools)
{
    // A title 40,000 elements deep, fetched while every thread of the application's pool and one
    // of the parse pool are busy: the feed still reads within its limit.
    QString title;
    // Each pass adds two opening tags that are never closed. They are escaped, so the XML reader
    // sees plain title text, and they turn into nested elements only when the title is read as
    // HTML.
    for (int i = 0; i < 40000; ++i)
        title += QStringLiteral("&lt;i&gt;&lt;span&gt;");
    title += QStringLiteral("Deep");
    const QByteArray feed =
        "<rss><channel><item><link>/a</link><title>" + title.toUtf8() + "</title></item></channel></rss>";
    ScriptedHttpServer server;
    server.queueScript("/rss.xml", HttpScript::response(200, feed));

    // Taken only after the server is scripted and just before the fetch, so that the whole fetch
    // runs under load.
    HeldPools held;
    WebsiteFeedClient client;
    const auto outcome = runTask(client.fetch(server.url(QStringLiteral("/rss.xml"))));
    // Let go before the checks, because a failing ASSERT returns from the test at once.
    held.release();
    ASSERT_TRUE(outcome.done);
    ASSERT_FALSE(outcome.error) << errorMessage(outcome.error);
    ASSERT_EQ(outcome.value->size(), 1);
    // All the tags are gone and only the innermost text is left as the title.
    EXPECT_EQ(outcome.value->front().title, QStringLiteral("Deep"));
}
