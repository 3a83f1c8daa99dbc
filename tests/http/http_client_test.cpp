/*
 * Runs the HTTP client against local scripted servers and checks that an exchange yields either a
 * response or an error of the right kind. Typically a test sets a script for a path, shapes a
 * request from getRequest(), sends it with sendAndWait() and compares the outcome with what the
 * server recorded. Hooks on the request see the head and then the body chunks, and can stop,
 * cancel or throw. settle() gives unwanted activity time to show before a check that nothing
 * happened; waitUntil() polls for things that follow shortly, such as a closed connection.
 */
#include "http_test_support.h"

#include "platform/network_module/http_wire.h"
#include "support/packed_bodies.h"
#include "support/qt_message_capture.h"
#include "support/run_task.h"
#include "support/scripted_http_server.h"
#include "support/stalled_listeners.h"
#include "support/test_certificates.h"

#include <QLoggingCategory>
#include <QNetworkProxy>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace velk;
using namespace velk::test;
using namespace std::chrono_literals;

namespace {

constexpr qint64 kMiB = 1024 * 1024;

} // namespace

// An error status is still an answer: 404 or 500 fills outcome.response with its body like a 200
// does, and deciding what it means is left to the caller.
TEST(HttpClient, StatusesComeBackAsResponsesWithTheirBodies)
{
    struct Case {
        int status;
        QByteArray body;
    };
    // The row without a body checks that an empty answer is complete too, with a body count of 0.
    const Case cases[] = {{200, "fine"},        {404, "no such page"},       {500, "it broke"},
                          {401, "who are you"}, {400, "bad stream_options"}, {429, ""}};
    ScriptedHttpServer server;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // Each pass queues one script for the same path, and the request right after it takes that
        // script.
        server.queueScript("/page", HttpScript::response(c.status, c.body, {{"Content-Type", "text/plain"}}));
        const HttpOutcome outcome = sendAndWait(HttpClient(), getRequest(server.url("/page")));
        ASSERT_TRUE(outcome.response) << (outcome.error ? outcome.error->what() : "");
        EXPECT_EQ(outcome.response->status, c.status);
        EXPECT_EQ(outcome.response->body, c.body);
        EXPECT_EQ(outcome.response->bodyBytes, c.body.size());
        EXPECT_TRUE(outcome.response->complete);
        EXPECT_EQ(outcome.response->mediaType(), "text/plain");
    }
    // One request for each case, so a 429 or a 500 was not retried.
    EXPECT_EQ(server.requests().size(), std::size(cases));
}

TEST(HttpClient, RedirectsComeBackWithTheirLocationAndAreNeverFollowed)
{
    for (int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        ScriptedHttpServer server;
        server.setScript("/old", HttpScript::redirect(status, "/new?a=%20b"));
        server.setScript("/new", HttpScript::response(200, "followed"));
        const HttpOutcome outcome = sendAndWait(HttpClient(), getRequest(server.url("/old")));
        ASSERT_TRUE(outcome.response);
        EXPECT_EQ(outcome.response->status, status);
        EXPECT_TRUE(outcome.response->isRedirect());
        // The value arrives as it was sent: still relative, and with %20 not decoded.
        EXPECT_EQ(outcome.response->header("location"), QByteArray("/new?a=%20b"));
        EXPECT_EQ(outcome.response->body, "moved");
        // A followed redirect would show up as a second request a little later, so the server gets
        // time before its records are read.
        settle();
        EXPECT_EQ(server.requestLines(), QList<QByteArray>{"GET /old HTTP/1.1"});
        EXPECT_EQ(server.connectionCount(), 1);
    }
}

// Repeated fields arrive merged as Qt Network merged them: most are joined with ", ", but of several
// "location" fields only the last survives, so two locations look like one. This pins that
// behaviour; a caller that must refuse several locations cannot rely on this layer to see them.
TEST(HttpClient, OfSeveralLocationFieldsOnlyTheLastOneArrives)
{
    ScriptedHttpServer server;
    server.setScript("/twice", HttpScript().head(302, {{"Location", "/first"},
                                                       {"X-Note", "one"},
                                                       {"Location", "/second"},
                                                       {"X-Note", "two"},
                                                       {"Content-Length", "0"},
                                                       {"Connection", "close"}}));
    const HttpOutcome outcome = sendAndWait(HttpClient(), getRequest(server.url("/twice")));
    ASSERT_TRUE(outcome.response);
    EXPECT_EQ(outcome.response->header("location"), QByteArray("/second"));
    EXPECT_EQ(outcome.response->header("x-note"), QByteArray("one, two"));
    // header() returns a single value and could hide a second field, so the list itself is
    // counted.
    int locations = 0;
    for (const auto& [name, value] : outcome.response->headers)
        locations += name.compare("location", Qt::CaseInsensitive) == 0;
    EXPECT_EQ(locations, 1);
}

TEST(HttpClient, SendsTheMethodHeadersAndBodyAsGivenAndClosesTheConnection)
{
    ScriptedHttpServer server;
    server.setScript("/v1/chat/completions", HttpScript::response(200, "{}"));
    HttpRequest request = getRequest(server.url("/v1/chat/completions"));
    request.method = "POST";
    request.body = R"({"model":"m"})";
    request.withHeader("accept", "text/event-stream, application/json")
        .withHeader("authorization", "Bearer k")
        .withHeader("content-type", "application/json; charset=utf-8")
        .withHeader("accept-encoding", "identity");
    const HttpOutcome outcome = sendAndWait(HttpClient(), request);
    ASSERT_TRUE(outcome.response);
    ASSERT_EQ(server.requests().size(), 1);
    const RecordedHttpRequest seen = server.requests().first();
    EXPECT_EQ(seen.requestLine, "POST /v1/chat/completions HTTP/1.1");
    EXPECT_EQ(seen.body, request.body);
    EXPECT_EQ(seen.header("accept"), QByteArray("text/event-stream, application/json"));
    EXPECT_EQ(seen.header("authorization"), QByteArray("Bearer k"));
    EXPECT_EQ(seen.header("content-type"), QByteArray("application/json; charset=utf-8"));
    EXPECT_EQ(seen.header("accept-encoding"), QByteArray("identity"));
    // The test sets no such header: it comes from the request's closeConnection setting, which
    // another test turns off to get Keep-Alive.
    EXPECT_EQ(seen.header("connection"), QByteArray("close"));
    // The server learns of the close through its own event loop, some time after the client has
    // its outcome, so this polls instead of checking once.
    EXPECT_TRUE(waitUntil([&] { return server.openConnectionCount() == 0; }));
}

// The server keeps each connection open after answering, as a keep-alive server would: the
// client still drops it when the exchange ends and never reuses it for the next request.
// The exchange connects to the server itself: an application proxy (here one that refuses every
// connection) is never used.
TEST(HttpClient, NoProxyIsUsed)
{
    ScriptedHttpServer server;
    server.setScript("/direct", HttpScript::response(200, "direct"));
    // Were this proxy used, the exchange would fail, as the case counts on nothing answering at
    // that port.
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 1));
    const HttpOutcome outcome = sendAndWait(HttpClient(), getRequest(server.url("/direct")));
    // Cleared before the first assertion. The application proxy holds for the whole process, and a
    // failing ASSERT_TRUE returns at once, which would leave the proxy set for later tests.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    // The streamed message is evaluated only when the assertion fails, so error is dereferenced
    // only when there is no response.
    ASSERT_TRUE(outcome.response) << outcome.error->what();
    EXPECT_EQ(outcome.response->body, "direct");
    EXPECT_EQ(server.requestLines(), QList<QByteArray>{"GET /direct HTTP/1.1"});
}

TEST(HttpClient, EveryRequestOpensItsOwnConnectionAndDropsItAtTheEnd)
{
    ScriptedHttpServer server;
    // After its one byte of body the server hangs and does not close, so the close seen below must
    // come from the client.
    server.setScript("/a", HttpScript().head(200, {{"Content-Length", "1"}}).write("a").hang());
    const HttpClient client;
    HttpRequest request = getRequest(server.url("/a"));
    // This changes the header that is sent, but not what the client does with the connection after
    // the exchange.
    request.closeConnection = false;
    for (int i = 1; i <= 2; ++i) {
        const HttpOutcome outcome = sendAndWait(client, request);
        ASSERT_TRUE(outcome.response);
        EXPECT_EQ(outcome.response->body, "a");
        // The count grows by one with every request: a reused connection would leave it at 1 in
        // the second pass.
        EXPECT_EQ(server.connectionCount(), i);
        EXPECT_TRUE(waitUntil([&] { return server.openConnectionCount() == 0; }));
    }
    EXPECT_EQ(server.requests().first().header("connection"), QByteArray("Keep-Alive"));
}

TEST(HttpClient, AHeadRequestGetsTheHeadOnly)
{
    ScriptedHttpServer server;
    // Twelve bytes are declared and none are sent. In an answer to HEAD the length describes the
    // body a GET would bring, so the client must not wait for it or take the close for a body cut
    // short.
    server.setScript("/", HttpScript().head(404, {{"Content-Length", "12"}, {"Connection", "close"}}));
    HttpRequest request = getRequest(server.url("/"));
    request.method = "HEAD";
    const HttpOutcome outcome = sendAndWait(HttpClient(), request);
    ASSERT_TRUE(outcome.response);
    EXPECT_EQ(outcome.response->status, 404);
    EXPECT_EQ(outcome.response->declaredLength(), 12);
    EXPECT_TRUE(outcome.response->body.isEmpty());
    EXPECT_EQ(server.requestLines(), QList<QByteArray>{"HEAD / HTTP/1.1"});
}

TEST(HttpClient, AHeadHookCanEndTheExchangeBeforeTheBody)
{
    ScriptedHttpServer server;
    // The body would never end: only stopping at the head lets this finish.
    server.setScript("/feed", HttpScript().head(503, {{"Content-Length", "100"}}).write("partial").hang());
    HttpRequest request = getRequest(server.url("/feed"));
    // Filled by the hook, so it also proves that the hook ran; it stays empty if no head is
    // reported.
    std::optional<int> seenStatus;
    request.onHead = [&](const HttpResponseHead& head) {
        seenStatus = head.status;
        return head.status == 200 ? HttpFlow::proceed : HttpFlow::stop;
    };
    const HttpOutcome outcome = sendAndWait(HttpClient(), request);
    ASSERT_TRUE(outcome.response);
    EXPECT_EQ(seenStatus, 503);
    EXPECT_EQ(outcome.response->status, 503);
    // Stopping from a hook is a success, not an error. The missing rest of the body shows only in
    // complete being false, so callers that need a whole body have to look at it.
    EXPECT_FALSE(outcome.response->complete);
    EXPECT_EQ(outcome.response->declaredLength(), 100);
    EXPECT_TRUE(waitUntil([&] { return server.openConnectionCount() == 0; }));
}

TEST(HttpClient, ABodyCutShortIsANetworkFailureWithItsStatus)
{
    ScriptedHttpServer server;
    // The head declares 100 bytes, 40 follow, and then the server closes.
    server.setScript("/cut", HttpScript::closeMidBody(200, 100, QByteArray(40, 'x')));
    const HttpOutcome outcome = sendAndWait(HttpClient(), getRequest(server.url("/cut")));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind(), HttpErrorKind::network);
    // The head had arrived, so the failure carries its status. Failures before a complete head
    // carry none.
    EXPECT_EQ(outcome.error->status(), 200);
}

// Informational heads say how the answer is coming; the answer is the head after them. 101 ends
// HTTP on the connection, so it is the answer itself.
TEST(HttpClient, InformationalHeadsAreSkippedUntilTheFinalOne)
{
    struct Case {
        const char* name;
        HttpScript script;
        int status;
        QByteArray body;
    };
    // The pauses and the status line cut inside "Early" make the heads arrive over several reads,
    // so skipping one cannot rely on a whole head being there at once. In the 101 row the bytes
    // after the head are no body: the exchange is complete with an empty one although the server
    // hangs.
    const Case cases[] = {
        {"100 then 200", HttpScript().head(100, {}).then(HttpScript::response(200, "final")), 200, "final"},
        {"102 then 200", HttpScript().head(102, {}).pause(50).head(200, {{"Content-Length", "0"}}), 200, ""},
        {"103 with its hints, then 200 with a body",
         HttpScript()
             .head(103, {{"Link", "</style.css>; rel=preload"}})
             .head(200, {{"Content-Length", "4"}, {"Content-Type", "text/plain"}})
             .write("body"),
         200, "body"},
        {"several in a row, the last one cut into pieces",
         HttpScript()
             .head(100, {})
             .head(102, {})
             .write("HTTP/1.1 103 Ea")
             .pause(50)
             .write("rly Hints\r\n\r\n")
             .head(404, {{"Content-Length", "7"}})
             .write("missing"),
         404, "missing"},
        {"101 is the answer", HttpScript().head(101, {{"Upgrade", "websocket"}}).write("not HTTP").hang(),
         101, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHttpServer server;
        server.setScript("/", c.script);
        // Collects the status of every head that reaches the hook. One entry is expected, so
        // informational heads are not even reported.
        QList<int> heads;
        HttpRequest request = getRequest(server.url("/"));
        request.onHead = [&heads](const HttpResponseHead& head) {
            heads.append(head.status);
            return HttpFlow::proceed;
        };
        const HttpOutcome outcome = sendAndWait(HttpClient(), request);
        ASSERT_TRUE(outcome.response) << outcome.error->what();
        EXPECT_EQ(heads, QList<int>{c.status});
        EXPECT_EQ(outcome.response->status, c.status);
        EXPECT_EQ(outcome.response->body, c.body);
        EXPECT_TRUE(outcome.response->complete);
        // The hints came with the 103. Fields of a skipped head must not end up among those of the
        // final one.
        EXPECT_EQ(outcome.response->header("link"), std::nullopt);
    }
}

// A head past one of its bounds (a line, the number of lines, its size), or one that is not HTTP,
// fails as malformed without a status, however it is sent; a head at its bounds is read.
TEST(HttpClient, AHeadPastItsBoundsIsAMalformedResponse)
{
    // The sizes below are computed from these limits, so the cases stay right at or just past each
    // bound when a limit changes.
    const HttpHeadLimits limits;
    const QByteArray fillerName = "X-Filler: ";
    HttpScript manyLines;
    manyLines.write("HTTP/1.1 200 OK\r\n");
    for (int i = 0; i < 10000; ++i)
        manyLines.write("X-Line-" + QByteArray::number(i) + ": v\r\n");
    manyLines.write("Content-Length: 0\r\n\r\n");
    HttpScript tooBig;
    tooBig.write("HTTP/1.1 200 OK\r\n");
    // Every line is exactly lineBytes long without its line end, so no single line breaks a bound.
    // The loop goes on until the sum is past totalBytes, which leaves the head's size as the bound
    // that is broken.
    for (qsizetype sent = 0; sent <= limits.totalBytes; sent += limits.lineBytes)
        tooBig.write(fillerName + QByteArray(limits.lineBytes - fillerName.size(), 'f') + "\r\n");
    tooBig.write("Content-Length: 0\r\n\r\n");
    HttpScript oneLinePast;
    oneLinePast.write("HTTP/1.1 200 OK\r\n");
    // With <= the loop writes limits.lines + 1 fields, one more than allowed, each of them short.
    for (qsizetype i = 0; i <= limits.lines; ++i)
        oneLinePast.write("X-Line: v\r\n");
    oneLinePast.write("\r\n");

    struct Case {
        const char* name;
        HttpScript script;
    };
    // The name part of the filler is 10 bytes, so a value of lineBytes - 10 + 1 makes a line one
    // byte too long. The row with a 103 shows that the bounds hold for skipped heads too, even
    // with a good answer after it. The last rows are short heads that break the syntax, or whose
    // lengths contradict each other or are no valid number.
    const Case cases[] = {
        {"a field line of 1 MiB", HttpScript().write("HTTP/1.1 200 OK\r\nX-Big: " + QByteArray(kMiB, 'b') +
                                                     "\r\nContent-Length: 0\r\n\r\n")},
        {"a field line one byte past its bound",
         HttpScript().write("HTTP/1.1 200 OK\r\n" + fillerName +
                            QByteArray(limits.lineBytes - fillerName.size() + 1, 'b') + "\r\n\r\n")},
        {"a status line of 1 MiB", HttpScript().write("HTTP/1.1 200 " + QByteArray(kMiB, 'r') + "\r\n\r\n")},
        {"10,000 field lines", manyLines},
        {"one field line past the count", oneLinePast},
        {"lines within their bound past the head's size", tooBig},
        {"an informational head past its bound",
         HttpScript()
             .write("HTTP/1.1 103 Early Hints\r\nLink: " + QByteArray(kMiB, 'l') + "\r\n\r\n")
             .then(HttpScript::response(200, "late"))},
        {"not HTTP at all", HttpScript().write("SSH-2.0-OpenSSH_9.0\r\n\r\n")},
        {"a field line without a colon", HttpScript().write("HTTP/1.1 200 OK\r\nno colon here\r\n\r\n")},
        {"a bare CR inside a field", HttpScript().write("HTTP/1.1 200 OK\r\nX-A: one\rX-B: two\r\n\r\n")},
        {"lengths that disagree",
         HttpScript().write("HTTP/1.1 200 OK\r\nContent-Length: 4\r\nContent-Length: 5\r\n\r\nbody")},
        {"a length that is not a number",
         HttpScript().write("HTTP/1.1 200 OK\r\nContent-Length: -4\r\n\r\nbody")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHttpServer server;
        server.setScript("/", c.script);
        // Must stay false: a head is handed to the hook only once it has been read whole and
        // accepted.
        bool headSeen = false;
        HttpRequest request = getRequest(server.url("/"));
        request.onHead = [&headSeen](const HttpResponseHead&) {
            headSeen = true;
            return HttpFlow::proceed;
        };
        const HttpOutcome outcome = sendAndWait(HttpClient(), request);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->kind(), HttpErrorKind::malformedResponse) << outcome.error->what();
        // Most of these heads begin with a 200 status line, yet no status is reported, because the
        // head as a whole was not accepted.
        EXPECT_EQ(outcome.error->status(), std::nullopt);
        EXPECT_FALSE(headSeen);
        EXPECT_TRUE(waitUntil([&] { return server.openConnectionCount() == 0; }));
    }

    // A head that meets the bounds exactly: its longest line has lineBytes bytes and its fields
    // number limits.lines.
    HttpScript atBounds;
    atBounds.write("HTTP/1.1 200 OK\r\n");
    atBounds.write(fillerName + QByteArray(limits.lineBytes - fillerName.size(), 'f') + "\r\n");
    // Starting at 2 leaves room for the filler before and the length after: 1 + (lines - 2) + 1
    // fields. With a limit of 100 the loop would write 98.
    for (qsizetype i = 2; i < limits.lines; ++i)
        atBounds.write("X-Line: v\r\n");
    atBounds.write("Content-Length: 2\r\n\r\nok");
    ScriptedHttpServer server;
    server.setScript("/", atBounds);
    const HttpOutcome outcome = sendAndWait(HttpClient(), getRequest(server.url("/")));
    ASSERT_TRUE(outcome.response) << outcome.error->what();
    EXPECT_EQ(outcome.response->body, "ok");
    EXPECT_EQ(outcome.response->header("x-filler")->size(), limits.lineBytes - fillerName.size());
    // Repeated fields are joined with commas, so lines - 2 values have lines - 3 commas between
    // them: 98 values would have 97. This shows that none was dropped.
    EXPECT_EQ(outcome.response->header("x-line")->count(','), limits.lines - 3);
}

// A body ends where its framing says: its declared length, its last chunk, or the connection's
// close when it has neither. Framing that breaks or a connection that closes early is a network
// failure with the status that had arrived.
TEST(HttpClient, ABodyEndsWhereItsFramingSays)
{
    // body is empty when the exchange must fail. That differs from an empty QByteArray, which
    // means a success with nothing in the body.
    struct Case {
        const char* name;
        HttpScript script;
        std::optional<QByteArray> body;
    };
    const HttpHeaderList chunked = {{"Transfer-Encoding", "chunked"}, {"Connection", "close"}};
    // Chunk sizes are hexadecimal: "a" announces 10 bytes, of which 5 come before the close, and
    // "005", sent in two parts, is 5. An extension after the size and the trailers after the last
    // chunk are not part of the body. With a size of 3 the "lo" of "hello" stands where the
    // chunk's line end should be, so the framing is broken.
    const Case cases[] = {
        {"declared length", HttpScript::slowBody(200, {"hel", "lo"}, 20), "hello"},
        {"declared length, more sent after it",
         HttpScript().head(200, {{"Content-Length", "5"}}).write("helloTRAILING").hang(), "hello"},
        {"chunked, with extensions and trailers",
         HttpScript()
             .head(200, chunked)
             .write("5;name=value\r\nhello\r\n")
             .pause(20)
             .write("6\r\n world\r\n0\r\nX-Checksum: abc\r\n\r\n"),
         "hello world"},
        {"chunked, cut anywhere",
         HttpScript()
             .head(200, chunked)
             .write("00")
             .pause(20)
             .write("5\r")
             .pause(20)
             .write("\nhel")
             .pause(20)
             .write("lo\r")
             .pause(20)
             .write("\n0\r\n")
             .pause(20)
             .write("\r\n"),
         "hello"},
        {"until the connection closes", HttpScript::untilClose(200, "hello"), "hello"},
        {"until the connection closes, with nothing", HttpScript::untilClose(200, {}), ""},
        {"declared length cut short", HttpScript::closeMidBody(200, 100, "hello"), std::nullopt},
        {"chunked, closed before the last chunk", HttpScript().head(200, chunked).chunk("hello"),
         std::nullopt},
        {"chunked, closed inside a chunk", HttpScript().head(200, chunked).write("a\r\nhello"), std::nullopt},
        {"a chunk size that is not a number",
         HttpScript().head(200, chunked).write("zz\r\nhello\r\n0\r\n\r\n"), std::nullopt},
        {"a chunk longer than its size", HttpScript().head(200, chunked).write("3\r\nhello\r\n0\r\n\r\n"),
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both ways of taking a body run over the same scripts, since the end of the body and the
        // failures must not depend on whether a hook is set.
        for (const bool streamed : {false, true}) {
            SCOPED_TRACE(streamed ? "streamed" : "kept");
            ScriptedHttpServer server;
            server.setScript("/", c.script);
            HttpRequest request = getRequest(server.url("/"));
            QByteArray handedOn;
            if (streamed) {
                request.onChunk = [&handedOn](const QByteArray& chunk) {
                    handedOn += chunk;
                    return HttpFlow::proceed;
                };
            }
            const HttpOutcome outcome = sendAndWait(HttpClient(), request);
            if (!c.body) {
                ASSERT_TRUE(outcome.error);
                EXPECT_EQ(outcome.error->kind(), HttpErrorKind::network);
                EXPECT_EQ(outcome.error->status(), 200);
                continue;
            }
            ASSERT_TRUE(outcome.response) << outcome.error->what();
            EXPECT_TRUE(outcome.response->complete);
            // With a chunk hook the pieces are joined here; without one the response keeps the
            // body.
            EXPECT_EQ(streamed ? handedOn : outcome.response->body, *c.body);
            // The count is kept in both modes, so a caller that streams still learns the size.
            EXPECT_EQ(outcome.response->bodyBytes, c.body->size());
            EXPECT_TRUE(waitUntil([&] { return server.openConnectionCount() == 0; }));
        }
    }
}

TEST(HttpClient, ARefusedConnectionIsANetworkFailure)
{
    // The inner block lets the system pick a port and then destroys the server, so the number is a
    // real one on which nothing listens any more.
    quint16 port = 0;
    {
        ScriptedHttpServer gone;
        port = gone.port();
    }
    const HttpOutcome outcome =
        sendAndWait(HttpClient(), getRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port))));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind(), HttpErrorKind::network);
    // No head ever came, so there is no status to report.
    EXPECT_EQ(outcome.error->status(), std::nullopt);
}

TEST(HttpClient, OnlyHttpAndHttpsAddressesWithAHostAreSent)
{
    for (const char* address : {"file:///etc/hostname", "ftp://127.0.0.1/x", "http:///no-host",
                                "not an address", "data:text/plain,hello"}) {
        SCOPED_TRACE(address);
        const HttpOutcome outcome = sendAndWait(HttpClient(), getRequest(QUrl(QString::fromLatin1(address))));
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->kind(), HttpErrorKind::invalidAddress);
    }
}

TEST(HttpClient, AHeaderThatWouldSplitTheRequestIsRefusedBeforeSending)
{
    ScriptedHttpServer server;
    server.setScript("/", HttpScript::response(200));
    // The length 3 is given because a QByteArray made from a plain C string would stop at the NUL
    // and hold just "a". The rows put a line break or a NUL into a value, and a line feed, a colon
    // or nothing into a name.
    const std::pair<QByteArray, QByteArray> fields[] = {{"authorization", "Bearer k\r\nX-Injected: 1"},
                                                        {"x-value", QByteArray("a\0b", 3)},
                                                        {"x-line\nfeed", "v"},
                                                        {"x-colon:", "v"},
                                                        {"", "v"}};
    for (const auto& [name, value] : fields) {
        SCOPED_TRACE(name.toStdString());
        HttpRequest request = getRequest(server.url("/"));
        request.withHeader(name, value);
        const HttpOutcome outcome = sendAndWait(HttpClient(), request);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->kind(), HttpErrorKind::invalidHeader);
    }
    // The error alone does not show when the header was refused. After the wait, a connection
    // count of 0 shows that nothing had been opened for it.
    settle();
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST(HttpClient, ARequestWithoutAnOverallDeadlineOrWithANegativeBoundIsRefused)
{
    // Returns true only for std::invalid_argument; another exception, such as one from a failed
    // connect, counts as not refused. The request is taken by value because a coroutine keeps its
    // parameters in its own frame, where they last across suspensions.
    const auto refused = [](HttpRequest request) -> QCoro::Task<bool> {
        try {
            const HttpClient client;
            auto sendTask = client.send(std::move(request));
            co_await sendTask;
        } catch (const std::invalid_argument&) {
            co_return true;
        } catch (...) {
        }
        co_return false;
    };
    HttpRequest noDeadline = getRequest(QUrl("http://127.0.0.1:1/"));
    // Zero is refused for the overall deadline only: the table of deadlines in the next test
    // passes 0 for the head, idle and body ones, where it leaves them out.
    noDeadline.overallTimeout = 0ms;
    EXPECT_TRUE(QCoro::waitFor(refused(noDeadline)));
    HttpRequest negativeCap = getRequest(QUrl("http://127.0.0.1:1/"));
    negativeCap.maxBodyBytes = -1;
    EXPECT_TRUE(QCoro::waitFor(refused(negativeCap)));
    HttpRequest negativeConnect = getRequest(QUrl("http://127.0.0.1:1/"));
    negativeConnect.connectTimeout = -1ms;
    EXPECT_TRUE(QCoro::waitFor(refused(negativeConnect)));
    HttpRequest negativeBody = getRequest(QUrl("http://127.0.0.1:1/"));
    negativeBody.bodyTimeout = -1ms;
    EXPECT_TRUE(QCoro::waitFor(refused(negativeBody)));
    HttpRequest tooLong = getRequest(QUrl("http://127.0.0.1:1/"));
    // Thirty days are 2,592,000,000 ms, more than the 2,147,483,647 a signed 32-bit number can
    // hold, so there is an upper bound as well.
    tooLong.overallTimeout = std::chrono::hours(24 * 30);
    EXPECT_TRUE(QCoro::waitFor(refused(tooLong)));
}

// Each deadline ends the exchange with its own kind, no sooner than it is due. Every other deadline
// of a case is ten times later and has a kind of its own, so the kind tells which fired first
// without an upper bound on the wall clock (which a loaded machine overruns).
TEST(HttpClient, EachDeadlineIsReportedAsItselfWhenItPasses)
{
    ScriptedHttpServer server;
    server.setScript("/silent", HttpScript::neverAnswer());
    server.setScript("/quiet-body", HttpScript().head(200, {{"Content-Length", "10"}}).write("12345").hang());
    // Eight pieces with 200 ms between them need about 1,400 ms, well past the 600 ms allowed by
    // the cases that use this path.
    server.setScript("/slow-body", HttpScript::slowBody(200, {"a", "b", "c", "d", "e", "f", "g", "h"}, 200));
    SilentTcpServer silent;
    UnansweredListener unanswered;

    // A zero means that deadline is not set. due is the one expected to fire, and body comes last
    // with a default so that most rows can leave it out.
    struct Case {
        const char* name;
        QUrl url;
        std::chrono::milliseconds connect, head, idle, overall;
        HttpErrorKind kind;
        std::chrono::milliseconds due;
        std::chrono::milliseconds body{0};
    };
    // The connect deadline covers the TLS handshake too: a server that accepts the connection but
    // never answers the handshake still ends as connectTimeout. A body deadline that passes is
    // reported as deadline, the same kind as the overall one.
    const Case cases[] = {
        {"connect never completes", unanswered.url("http"), 600ms, 0ms, 0ms, 6000ms,
         HttpErrorKind::connectTimeout, 600ms},
        {"TLS handshake never answered", silent.url("https"), 600ms, 0ms, 0ms, 6000ms,
         HttpErrorKind::connectTimeout, 600ms},
        {"server accepts and never answers", server.url("/silent"), 6000ms, 0ms, 0ms, 600ms,
         HttpErrorKind::deadline, 600ms},
        {"head never comes", server.url("/silent"), 6000ms, 600ms, 0ms, 6000ms, HttpErrorKind::headTimeout,
         600ms},
        {"body goes quiet", server.url("/quiet-body"), 6000ms, 0ms, 600ms, 6000ms, HttpErrorKind::idleTimeout,
         600ms},
        {"slow body outlasts the whole exchange", server.url("/slow-body"), 6000ms, 0ms, 0ms, 600ms,
         HttpErrorKind::deadline, 600ms},
        {"slow body outlasts its body deadline", server.url("/slow-body"), 6000ms, 0ms, 0ms, 6000ms,
         HttpErrorKind::deadline, 600ms, 600ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest request = getRequest(c.url);
        request.connectTimeout = c.connect;
        request.headTimeout = c.head;
        request.idleTimeout = c.idle;
        request.overallTimeout = c.overall;
        request.bodyTimeout = c.body;
        const HttpOutcome outcome = sendAndWait(HttpClient(), request);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->kind(), c.kind) << outcome.error->what();
        EXPECT_TRUE(outcome.error->isTimeout());
        // The lower bound shows that the deadline did not fire early.
        EXPECT_GE(outcome.elapsedMs, c.due.count());
    }
}

TEST(HttpClient, TheBodyDeadlineStartsWithTheHead)
{
    ScriptedHttpServer server;
    // The head takes 900 ms and the body deadline is 600 ms. If that deadline ran from the start
    // of the request it would pass before the head came; counted from the head it has its full
    // time, and the body arrives in the same write.
    server.setScript("/late-head",
                     HttpScript().pause(900).write("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nbody"));
    HttpRequest request = getRequest(server.url("/late-head"));
    request.bodyTimeout = 600ms;
    const HttpOutcome outcome = sendAndWait(HttpClient(), request);
    ASSERT_TRUE(outcome.response) << outcome.error->what();
    EXPECT_EQ(outcome.response->body, "body");
}

TEST(HttpClient, ASteadyBodyOutlivesItsIdleDeadline)
{
    ScriptedHttpServer server;
    server.setScript("/steady", HttpScript::slowBody(200, {"a", "b", "c", "d", "e", "f"}, 50));
    HttpRequest request = getRequest(server.url("/steady"));
    request.idleTimeout = 3000ms;
    const HttpOutcome outcome = sendAndWait(HttpClient(), request);
    ASSERT_TRUE(outcome.response) << outcome.error->what();
    EXPECT_EQ(outcome.response->body, "abcdef");
}

TEST(HttpClient, ACallersCancelIsReportedAsACancelAndDropsTheConnection)
{
    ScriptedHttpServer server;
    server.setScript("/silent", HttpScript::neverAnswer());
    const HttpCancelToken cancel;
    // Two exchanges share one token, so a single cancel() has to end both.
    auto first = startSend(HttpClient(), getRequest(server.url("/silent")), cancel);
    auto second = startSend(HttpClient(), getRequest(server.url("/silent")), cancel);
    // Both requests must have reached the server first; otherwise the cancel could come before a
    // connection is open and would test the other case, further down.
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 2; }));
    cancel.cancel();
    ASSERT_TRUE(finishes(first));
    ASSERT_TRUE(finishes(second));
    for (const auto& outcome : {first, second}) {
        ASSERT_TRUE(outcome->error);
        EXPECT_EQ(outcome->error->kind(), HttpErrorKind::cancelled);
        // Callers that retry after timeouts can tell a cancel apart by this.
        EXPECT_FALSE(outcome->error->isTimeout());
    }
    EXPECT_TRUE(waitUntil([&] { return server.openConnectionCount() == 0; }));

    // A token that was cancelled before the send ends it before anything is opened.
    const HttpOutcome late = sendAndWait(HttpClient(), getRequest(server.url("/silent")), cancel);
    ASSERT_TRUE(late.error);
    EXPECT_EQ(late.error->kind(), HttpErrorKind::cancelled);
    settle();
    // Still the two connections from above: the send with the cancelled token opened none.
    EXPECT_EQ(server.connectionCount(), 2);
}

TEST(HttpClient, ABodyPastItsCapStopsWithinOneChunkOfIt)
{
    struct Case {
        const char* name;
        qint64 bytes;
        bool declared;
        bool streamed;
    };
    // The cap is 1 MiB throughout. The rows vary whether the size is declared and who takes the
    // body, and the last one goes over by a single byte.
    const Case cases[] = {{"2 MiB declared", 2 * kMiB, true, false},
                          {"2 MiB chunked", 2 * kMiB, false, false},
                          {"2 MiB declared, streamed to the caller", 2 * kMiB, true, true},
                          {"one byte over", kMiB + 1, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHttpServer server;
        server.setScript("/big", HttpScript::largeBody(c.bytes, c.declared));
        HttpRequest request = getRequest(server.url("/big"));
        request.maxBodyBytes = kMiB;
        qint64 handedOn = 0;
        if (c.streamed) {
            request.onChunk = [&](const QByteArray& chunk) {
                // The size of a chunk is bounded, so a hook can count on never getting more than
                // this at once.
                EXPECT_LE(chunk.size(), HttpClient::chunkBytes);
                handedOn += chunk.size();
                return HttpFlow::proceed;
            };
        }
        const HttpOutcome outcome = sendAndWait(HttpClient(), request);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->kind(), HttpErrorKind::tooLarge);
        EXPECT_EQ(outcome.error->status(), 200);
        // The count includes the chunk that went over the cap, so it lies above 1 MiB but by no
        // more than one chunk. With a body one byte over, the only value that fits is 1,048,577.
        EXPECT_GT(outcome.error->bodyBytes(), kMiB);
        EXPECT_LE(outcome.error->bodyBytes(), kMiB + HttpClient::chunkBytes);
        // The chunk that crosses the cap is counted but not handed on, so the hook never sees more
        // than the cap allows.
        EXPECT_LE(handedOn, kMiB);
    }
}

TEST(HttpClient, ABodyOfExactlyTheCapPasses)
{
    ScriptedHttpServer server;
    // Exactly 1,048,576 bytes, the same as the cap: the limit is inclusive, and only a byte more
    // is too large. Sent without a declared length, so the size is known only from counting.
    server.setScript("/exact", HttpScript::largeBody(kMiB, false));
    HttpRequest request = getRequest(server.url("/exact"));
    request.maxBodyBytes = kMiB;
    const HttpOutcome outcome = sendAndWait(HttpClient(), request);
    ASSERT_TRUE(outcome.response);
    EXPECT_EQ(outcome.response->body.size(), kMiB);
    EXPECT_TRUE(outcome.response->complete);
}

namespace {

// The coding is just a label on bytes that are sent as they are, which lets a test pair a coding
// with a body that does not match it.
HttpScript httpTestPacked(const QByteArray& coding, const QByteArray& packed)
{
    return HttpScript::response(200, packed, {{"Content-Encoding", coding}});
}

} // namespace

TEST(HttpClient, PackedBodiesArriveUnpackedAndCountedAsSuch)
{
    // 27 bytes repeated 5,000 times make 135,000, far more than the packed form, so a count of
    // packed bytes cannot be mistaken for one of unpacked bytes.
    const QByteArray text = QByteArray("Some text that packs well. ").repeated(5000);
    // An empty callersEncoding leaves the accept-encoding header to the client, which then also
    // unpacks the answer. "Deflate" with a capital shows that the coding's case does not matter,
    // and deflate is accepted with or without its zlib wrapper. An unknown coding does no harm
    // when the body is empty, as there is nothing to unpack.
    const struct {
        const char* name;
        HttpScript script;
        QByteArray callersEncoding;
        QByteArray body;
    } cases[] = {
        {"gzip", httpTestPacked("gzip", packBytes(text, PackedForm::gzip)), {}, text},
        {"x-gzip", httpTestPacked("x-gzip", packBytes(text, PackedForm::gzip)), {}, text},
        {"two gzip members",
         httpTestPacked("gzip", packBytes("one ", PackedForm::gzip) + packBytes("two", PackedForm::gzip)),
         {},
         "one two"},
        {"deflate in its zlib wrapper",
         httpTestPacked("Deflate", packBytes(text, PackedForm::zlib)),
         {},
         text},
        {"bare deflate", httpTestPacked("deflate", packBytes(text, PackedForm::rawDeflate)), {}, text},
        {"identity", httpTestPacked("identity", text), {}, text},
        {"an empty packed body", HttpScript::response(204, {}, {{"Content-Encoding", "gzip"}}), {}, {}},
        {"an empty body in a coding nobody knows",
         HttpScript::response(204, {}, {{"Content-Encoding", "br"}}),
         {},
         {}},
        {"the caller names an encoding and gets the bytes as they came",
         httpTestPacked("gzip", packBytes(text, PackedForm::gzip)), "gzip",
         packBytes(text, PackedForm::gzip)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool streamed : {false, true}) {
            SCOPED_TRACE(streamed ? "streamed" : "kept");
            ScriptedHttpServer server;
            server.setScript("/packed", c.script);
            HttpRequest request = getRequest(server.url("/packed"));
            if (!c.callersEncoding.isEmpty())
                request.withHeader("accept-encoding", c.callersEncoding);
            QByteArray handedOn;
            if (streamed) {
                request.onChunk = [&](const QByteArray& chunk) {
                    EXPECT_LE(chunk.size(), HttpClient::chunkBytes);
                    handedOn += chunk;
                    return HttpFlow::proceed;
                };
            }
            const HttpOutcome outcome = sendAndWait(HttpClient(), request);
            ASSERT_TRUE(outcome.response) << outcome.error->what();
            EXPECT_TRUE(outcome.response->complete);
            EXPECT_EQ(streamed ? handedOn : outcome.response->body, c.body);
            // Counts the bytes as delivered: 135,000 for the unpacked text, but the packed size
            // where the caller named the encoding itself.
            EXPECT_EQ(outcome.response->bodyBytes, c.body.size());
            ASSERT_EQ(server.requests().size(), 1);
            // The client offers only codings it can unpack. A header set by the caller replaces
            // that offer and is not added to it.
            EXPECT_EQ(server.requests().first().header("accept-encoding"),
                      c.callersEncoding.isEmpty() ? QByteArray("gzip, deflate") : c.callersEncoding);
        }
    }
}

// Some 64 KB on the wire that unpack to 64 MiB: the cap counts what a body unpacks to, so the
// exchange ends as too large once the cap is passed, long before any deadline.
TEST(HttpClient, APackedBodyPastItsCapIsTooLargeByWhatItUnpacksTo)
{
    const struct {
        const char* name;
        QByteArray coding;
        PackedForm form;
    } cases[] = {
        {"gzip", "gzip", PackedForm::gzip},
        {"deflate", "deflate", PackedForm::zlib},
        {"bare deflate", "deflate", PackedForm::rawDeflate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool streamed : {false, true}) {
            SCOPED_TRACE(streamed ? "streamed" : "kept");
            ScriptedHttpServer server;
            // 1,024 zero bytes taken 65,536 times are 67,108,864 bytes, 32 times the cap set
            // below.
            server.setScript(
                "/bomb", httpTestPacked(c.coding, packRepeated(QByteArray(1024, '\0'), 64 * 1024, c.form)));
            HttpRequest request = getRequest(server.url("/bomb"));
            request.maxBodyBytes = 2 * kMiB;
            request.overallTimeout = 8s;
            qint64 handedOn = 0;
            if (streamed) {
                request.onChunk = [&](const QByteArray& chunk) {
                    handedOn += chunk.size();
                    return HttpFlow::proceed;
                };
            }
            const HttpOutcome outcome = sendAndWait(HttpClient(), request);
            ASSERT_TRUE(outcome.error);
            EXPECT_EQ(outcome.error->kind(), HttpErrorKind::tooLarge);
            EXPECT_EQ(outcome.error->status(), 200);
            // Such a figure can only come from counting unpacked bytes, since what crosses the
            // wire stays far below 2 MiB. The upper bound shows that unpacking stopped within a
            // chunk of the cap and did not run to the end first.
            EXPECT_GT(outcome.error->bodyBytes(), 2 * kMiB);
            EXPECT_LE(outcome.error->bodyBytes(), 2 * kMiB + HttpClient::chunkBytes);
            EXPECT_LE(handedOn, 2 * kMiB);
        }
    }
}

namespace {

// Counts the events the application delivers, to any object of the thread.
class HttpTestEventCount : public QObject {
public:
    // A filter on the application object sees an event before its receiver does. The destructor
    // takes it off again, so each instance counts only during its own lifetime.
    HttpTestEventCount() { QCoreApplication::instance()->installEventFilter(this); }
    ~HttpTestEventCount() override { QCoreApplication::instance()->removeEventFilter(this); }
    qint64 count = 0;

protected:
    bool eventFilter(QObject*, QEvent*) override
    {
        ++count;
        // False lets the event go on to its receiver. True would swallow it, and the exchange
        // under test would come to a halt.
        return false;
    }
};

} // namespace

// However much of a body is there at once (a packed one unpacks to many chunks from one read),
// each chunk is handed on from an event of its own: other work runs in between.
TEST(HttpClient, ABodyThatIsThereAtOnceIsHandedOnAChunkAnEvent)
{
    // The packed body yields many chunks from little input, the plain one comes over the wire at
    // full size; both have to be handed on at the same measured pace.
    for (const QByteArray coding : {"gzip", "identity"}) {
        SCOPED_TRACE(coding.constData());
        const QByteArray body(kMiB, 'z');
        ScriptedHttpServer server;
        server.setScript("/body",
                         httpTestPacked(coding, coding == "gzip" ? packBytes(body, PackedForm::gzip) : body));
        HttpRequest request = getRequest(server.url("/body"));
        request.maxBodyBytes = 2 * kMiB;
        const HttpTestEventCount events;
        int chunks = 0;
        int chunksInTheSameEvent = 0;
        // Starts at -1, a value the count never has, so the first chunk is not taken for a second
        // one in the same event.
        qint64 lastEvent = -1;
        request.onChunk = [&](const QByteArray&) {
            ++chunks;
            // An unchanged count means that no event was delivered since the previous chunk, so
            // both came from one event.
            if (events.count == lastEvent)
                ++chunksInTheSameEvent;
            lastEvent = events.count;
            return HttpFlow::proceed;
        };
        const HttpOutcome outcome = sendAndWait(HttpClient(), request);
        ASSERT_TRUE(outcome.response);
        EXPECT_EQ(outcome.response->bodyBytes, kMiB);
        // No chunk is larger than chunkBytes, so 1 MiB needs at least this many. It also makes
        // sure there was more than a single large delivery to compare.
        EXPECT_GE(chunks, kMiB / HttpClient::chunkBytes);
        EXPECT_EQ(chunksInTheSameEvent, 0);
    }
}

TEST(HttpClient, APackedBodyThatDoesNotUnpackIsANetworkFailure)
{
    const QByteArray packed =
        packBytes(QByteArray("a body cut short before its end").repeated(100), PackedForm::gzip);
    // A gzip member ends with 8 bytes of checksum and length, so cutting off 6 leaves the data
    // whole and only its proof missing; that has to fail as well. Bytes after the end fail too,
    // unless they are another gzip member, as in the test of packed bodies above.
    const struct {
        const char* name;
        HttpScript script;
    } cases[] = {
        {"not gzip at all", httpTestPacked("gzip", "plain text, not packed")},
        {"cut before its end", httpTestPacked("gzip", packed.first(packed.size() - 6))},
        {"bytes after the end of a deflate stream",
         httpTestPacked("deflate", packBytes("fine", PackedForm::zlib) + "trailing")},
        {"bytes after the end of gzip members", httpTestPacked("gzip", packed + "trailing")},
        {"one byte of deflate", httpTestPacked("deflate", "x")},
        {"a coding nobody knows", httpTestPacked("br", "\x1b\x03\x00\xf8\xa5\x02")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHttpServer server;
        server.setScript("/broken", c.script);
        const HttpOutcome outcome = sendAndWait(HttpClient(), getRequest(server.url("/broken")));
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->kind(), HttpErrorKind::network);
        // The head itself was fine, so its status goes with the failure even though the body was
        // of no use.
        EXPECT_EQ(outcome.error->status(), 200);
    }
}

TEST(HttpClient, AnEventStreamArrivesChunkByChunkInOrder)
{
    ScriptedHttpServer server;
    // With true as the last argument the server holds each later event back until release() is
    // called, which the chunk hook does.
    server.setScript("/events", HttpScript::eventStream({"one", "two", "three"}, true));
    HttpRequest request = getRequest(server.url("/events"));
    QByteArray mediaType;
    QList<QByteArray> chunks;
    request.onHead = [&](const HttpResponseHead& head) {
        mediaType = head.mediaType();
        return HttpFlow::proceed;
    };
    request.onChunk = [&](const QByteArray& chunk) {
        chunks.append(chunk);
        server.release(); // the next event goes out only once this one has arrived
        return HttpFlow::proceed;
    };
    const HttpOutcome outcome = sendAndWait(HttpClient(), request);
    ASSERT_TRUE(outcome.response);
    EXPECT_TRUE(outcome.response->complete);
    EXPECT_EQ(mediaType, "text/event-stream");
    // Whole events match whole chunks here only because the server sends one at a time. In general
    // a chunk may hold part of an event or several of them.
    EXPECT_EQ(chunks, (QList<QByteArray>{"data: one\n\n", "data: two\n\n", "data: three\n\n"}));
    // With a chunk hook the response keeps no copy of the body; only the count remains, 11 + 11 +
    // 13 = 35 bytes.
    EXPECT_TRUE(outcome.response->body.isEmpty());
    EXPECT_EQ(outcome.response->bodyBytes, 11 + 11 + 13);
}

TEST(HttpClient, CancellingInsideAChunkCallbackEndsTheStreamThere)
{
    ScriptedHttpServer server;
    server.setScript("/events", HttpScript::eventStream({"one", "two", "three"}, true));
    const HttpCancelToken cancel;
    HttpRequest request = getRequest(server.url("/events"));
    QList<QByteArray> chunks;
    request.onChunk = [&](const QByteArray& chunk) {
        chunks.append(chunk);
        // The hook cancels and still returns proceed, so the cancel has to win over the return
        // value.
        if (chunks.size() == 2)
            cancel.cancel();
        // The server is let go on either way, so a third event is on its way when we stop.
        server.release();
        return HttpFlow::proceed;
    };
    const HttpOutcome outcome = sendAndWait(HttpClient(), request, cancel);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind(), HttpErrorKind::cancelled);
    // Leaves time for the third event to arrive, so the check below shows that it was dropped and
    // not merely late.
    settle();
    EXPECT_EQ(chunks, (QList<QByteArray>{"data: one\n\n", "data: two\n\n"}));
    EXPECT_TRUE(waitUntil([&] { return server.openConnectionCount() == 0; }));
}

TEST(HttpClient, AChunkCallbackCanStopTheStreamAsASuccess)
{
    ScriptedHttpServer server;
    server.setScript("/events", HttpScript::eventStream({"one", "[DONE]", "never read"}, true));
    HttpRequest request = getRequest(server.url("/events"));
    QList<QByteArray> chunks;
    request.onChunk = [&](const QByteArray& chunk) {
        chunks.append(chunk);
        server.release();
        // The chunk that makes the hook stop has already been delivered, so it is the last one in
        // the list.
        return chunk.contains("[DONE]") ? HttpFlow::stop : HttpFlow::proceed;
    };
    const HttpOutcome outcome = sendAndWait(HttpClient(), request);
    ASSERT_TRUE(outcome.response);
    // As with a stop at the head, the outcome is a response, and complete tells that the stream
    // was not read to its end.
    EXPECT_FALSE(outcome.response->complete);
    settle();
    // The hook released the next event before it stopped, yet that event never reaches it.
    EXPECT_EQ(chunks.size(), 2);
}

TEST(HttpClient, ASelfSignedServerFailsAsTlsUntilItsAuthorityIsTrusted)
{
    const TestCertificates certificates;
    ScriptedHttpsServer server(certificates);
    server.setScript("/secure", HttpScript::response(200, "over tls"));

    const HttpOutcome untrusted = sendAndWait(HttpClient(), getRequest(server.url("/secure")));
    ASSERT_TRUE(untrusted.error);
    EXPECT_EQ(untrusted.error->kind(), HttpErrorKind::tls);
    EXPECT_FALSE(untrusted.error->tlsErrors().isEmpty());
    // The handshake fails before the request is written, so neither its path nor its headers get
    // to a server that could not prove itself.
    EXPECT_TRUE(server.requests().isEmpty());

    // The authority is trusted through the options of this one client; the client used above stays
    // without it.
    const HttpClient trusting(HttpClient::Options{{certificates.authority().toPem()}});
    const HttpOutcome trusted = sendAndWait(trusting, getRequest(server.url("/secure")));
    ASSERT_TRUE(trusted.response) << trusted.error->what();
    EXPECT_EQ(trusted.response->status, 200);
    EXPECT_EQ(trusted.response->body, "over tls");
}

// The transport holds one chunk of body and reads the connection no further until it is taken:
// over TLS, too, a body many times that size arrives whole, declared or chunked.
TEST(HttpClient, ALargeBodyOverTlsArrivesWhole)
{
    const TestCertificates certificates;
    ScriptedHttpsServer server(certificates);
    const HttpClient trusting(HttpClient::Options{{certificates.authority().toPem()}});
    for (const bool declared : {true, false}) {
        SCOPED_TRACE(declared ? "declared" : "chunked");
        // 3 MiB + 17 is 3,145,745, an odd number, so no even chunk size divides it and the last
        // chunk is a short one.
        server.setScript("/large", HttpScript::largeBody(3 * kMiB + 17, declared));
        HttpRequest request = getRequest(server.url("/large"));
        // The cap has to lie above the body's size, or the exchange would end as tooLarge.
        request.maxBodyBytes = 4 * kMiB;
        const HttpOutcome outcome = sendAndWait(trusting, request);
        ASSERT_TRUE(outcome.response) << outcome.error->what();
        EXPECT_TRUE(outcome.response->complete);
        EXPECT_EQ(outcome.response->body, QByteArray(3 * kMiB + 17, 'x'));
    }
}

TEST(HttpClient, ATrustedCertificateForAnotherHostFailsAsTls)
{
    // The certificate names a host other than the one in the server's address. Its authority is
    // trusted below, which leaves the name as the reason for the failure.
    const TestCertificates certificates("DNS:elsewhere.test");
    ScriptedHttpsServer server(certificates);
    server.setScript("/secure", HttpScript::response(200, "over tls"));
    const HttpClient trusting(HttpClient::Options{{certificates.authority().toPem()}});
    const HttpOutcome outcome = sendAndWait(trusting, getRequest(server.url("/secure")));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind(), HttpErrorKind::tls);
    EXPECT_TRUE(outcome.error->tlsErrors().contains(QSslError::HostNameMismatch));
}

TEST(HttpClient, AFailureNamesItsKindStatusAndHostOnly)
{
    // The byte count 5 is kept in the error but does not appear in the text. Without a status, as
    // in the second error, that part of the message is left out.
    const HttpError error(HttpErrorKind::tooLarge, QStringLiteral("api.example.test"), 200, 5);
    EXPECT_STREQ(error.what(), "HTTP request failed: tooLarge (host api.example.test, status 200)");
    const HttpError early(HttpErrorKind::connectTimeout, QStringLiteral("127.0.0.1"));
    EXPECT_STREQ(early.what(), "HTTP request failed: connectTimeout (host 127.0.0.1)");
}

// Nothing that could carry a secret (user information, path, query, header or body) reaches the
// log or a failure's message, whatever way the exchange ends.
TEST(HttpClient, NoSecretReachesTheLogOrAFailure)
{
    // A Qt message handler is a plain function pointer, so the lambda below may capture nothing
    // and needs a static list. Being static, it keeps its content between runs in the same
    // process, hence the clear().
    static QStringList logged;
    logged.clear();
    // The debug lines too: they say where each exchange went.
    QLoggingCategory::setFilterRules(QStringLiteral("velk.*.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { logged.append(message); });

    const TestCertificates certificates;
    ScriptedHttpServer server;
    ScriptedHttpsServer tlsServer(certificates);
    server.setScript("/p-secret-path", HttpScript::response(404, "body-secret"));
    server.setScript("/silent", HttpScript::neverAnswer());
    server.setScript("/big", HttpScript::largeBody(4096, true));
    QStringList messages;
    // Every part of the request that could leak carries the word "secret", so one search in the
    // texts covers them all.
    const auto run = [&](QUrl url, std::chrono::milliseconds overall, qint64 cap) {
        url.setUserInfo(QStringLiteral("user-secret:password-secret"));
        HttpRequest request = getRequest(url);
        request.method = "POST";
        request.body = "body-secret";
        request.withHeader("authorization", "Bearer key-secret");
        request.overallTimeout = overall;
        request.maxBodyBytes = cap;
        const HttpOutcome outcome = sendAndWait(HttpClient(), request);
        if (outcome.error)
            messages.append(QString::fromStdString(outcome.error->what()));
    };
    // Four ways to end: an answer with status 404, a passed deadline, a body over its cap and an
    // untrusted certificate.
    run(server.url("/p-secret-path?q=query-secret"), 5000ms, 1024);
    run(server.url("/silent?q=query-secret"), 300ms, 1024);
    run(server.url("/big?q=query-secret"), 5000ms, 1024);
    run(tlsServer.url("/p-secret-path?q=query-secret"), 5000ms, 1024);
    // Handler and filter rules hold for the whole process, so both are put back before the results
    // are checked.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());

    // Without a single log line the search below would pass and prove nothing.
    EXPECT_FALSE(logged.isEmpty());
    // The 404 is a response and has no message; the other three runs fail and give one each.
    EXPECT_EQ(messages.size(), 3);
    for (const QString& text : messages + logged) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(text.contains(QLatin1String("secret")));
    }
    // Failures still have to be of use: the host is the one part of the address they name.
    for (const QString& text : messages)
        EXPECT_TRUE(text.contains(QLatin1String("host 127.0.0.1")));
}

// Stopping a reply that Qt's network thread has already failed (a status of 400 or more comes as
// an error queued behind the head) made Qt warn that the reply failed twice, once per request.
TEST(HttpClient, EndingAnExchangeEarlyLeavesQtSilent)
{
    ScriptedHttpServer server;
    server.setScript("/error", HttpScript::response(500, "{\"error\":\"busy\"}"));
    server.setScript("/missing", HttpScript::response(404, QByteArray(4096, 'm')));
    server.setScript("/stalled-error",
                     HttpScript().head(500, {{"Content-Length", "100"}}).write("par").hang());
    // With 400 ms between the pieces, a deadline of 300 ms falls while the body is still coming.
    server.setScript("/slow", HttpScript::slowBody(200, {"<rss>", "<channel>", "</channel>"}, 400));
    SilentTcpServer silent;
    // shape turns the common request into the one for the case, by setting a hook, a cap or a
    // deadline.
    struct Case {
        const char* name;
        QUrl url;
        std::function<void(HttpRequest&)> shape;
    };
    const Case cases[] = {
        {"a hook stops at an error head", server.url("/error"),
         [](HttpRequest& r) { r.onHead = [](const HttpResponseHead&) { return HttpFlow::stop; }; }},
        {"a hook throws at an error head", server.url("/error"),
         [](HttpRequest& r) {
             r.onHead = [](const HttpResponseHead&) -> HttpFlow { throw std::runtime_error("status"); };
         }},
        {"a hook stops in an error body", server.url("/missing"),
         [](HttpRequest& r) { r.onChunk = [](const QByteArray&) { return HttpFlow::stop; }; }},
        {"the cap is passed in an error body", server.url("/missing"),
         [](HttpRequest& r) { r.maxBodyBytes = 10; }},
        {"the deadline passes in an error body", server.url("/stalled-error"),
         [](HttpRequest& r) { r.overallTimeout = 300ms; }},
        {"the deadline passes in a slow body", server.url("/slow"),
         [](HttpRequest& r) { r.overallTimeout = 300ms; }},
        {"nothing comes before the deadline", silent.url(QStringLiteral("http")),
         [](HttpRequest& r) { r.overallTimeout = 300ms; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so a message is reported under the case that caused it.
        const QtMessageCapture capture;
        HttpRequest request = getRequest(c.url);
        c.shape(request);
        // How the exchange ends does not matter here, so standard exceptions are swallowed; only
        // Qt's messages are looked at.
        const auto run = [](HttpRequest request) -> QCoro::Task<> {
            try {
                const HttpClient client;
                auto sendTask = client.send(std::move(request));
                co_await sendTask;
            } catch (const std::exception&) {
            }
        };
        EXPECT_TRUE(completes(run(std::move(request))));
        // A warning may come from an event that is still queued when the exchange has ended, so
        // the queue gets time before the capture is read.
        settle();
        EXPECT_EQ(capture.taken(), QStringList());
    }
}

TEST(HttpClient, AnExceptionFromAHookEndsTheExchangeAndReachesTheCaller)
{
    ScriptedHttpServer server;
    server.setScript("/events", HttpScript::eventStream({"{", "never read"}, true));
    HttpRequest request = getRequest(server.url("/events"));
    int chunks = 0;
    // The return type has to be written out: a lambda that only throws would be deduced to return
    // void, which does not fit the hook.
    request.onChunk = [&](const QByteArray&) -> HttpFlow {
        ++chunks;
        // Lets the second event go before the exception leaves the hook, so there is something
        // that could wrongly be delivered afterwards.
        server.release();
        throw std::runtime_error("malformed event");
    };
    // Returns the text of the exception, or an empty string if none came. The hook's exception has
    // to arrive with its own type and text, so this catches std::runtime_error directly and does
    // not go through an outcome.
    const auto caught = [](HttpRequest request) -> QCoro::Task<QString> {
        try {
            const HttpClient client;
            auto sendTask = client.send(std::move(request));
            co_await sendTask;
        } catch (const std::runtime_error& error) {
            co_return QString::fromUtf8(error.what());
        }
        co_return QString();
    };
    EXPECT_EQ(QCoro::waitFor(caught(request)), QStringLiteral("malformed event"));
    settle();
    EXPECT_EQ(chunks, 1);
    EXPECT_TRUE(waitUntil([&] { return server.openConnectionCount() == 0; }));
}

// With velk.http's debug lines switched on, an exchange says where it went (scheme, host and port),
// its status, size and time, or how it failed; never the address's path or query or a header's value.
TEST(HttpClient, DebugLinesNameTheOriginButNeverThePathQueryOrKeys)
{
    ScriptedHttpServer server;
    server.setScript("/v1/private-path", HttpScript::response(200, "hello"));
    SilentTcpServer silent;
    // Unlike the secrets test, this switches on the debug lines of a single category.
    QLoggingCategory::setFilterRules(QStringLiteral("velk.http.debug=true"));
    QStringList lines;
    {
        const QtMessageCapture capture;
        HttpRequest answered = getRequest(server.url(QStringLiteral("/v1/private-path?key=private-key")));
        answered.withHeader("authorization", "Bearer private-token");
        EXPECT_EQ(sendAndWait(HttpClient(), answered).response->status, 200);
        HttpRequest unanswered =
            getRequest(silent.url(QStringLiteral("http"), QStringLiteral("/private?q=1")));
        unanswered.overallTimeout = 300ms;
        EXPECT_TRUE(sendAndWait(HttpClient(), unanswered).error);
        // Taken while the capture still exists; it ends with this block, before the lines are
        // compared.
        lines = capture.taken();
    }
    QLoggingCategory::setFilterRules(QString());
    // The origin has scheme, host and port. Both servers use the same host, so the port is what
    // tells their lines apart.
    const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    const QString silentOrigin = QStringLiteral("http://127.0.0.1:%1").arg(silent.port());
    const QString all = lines.join(u'\n');
    // This line is compared whole. The other two are matched only up to their time, which differs
    // from run to run.
    EXPECT_TRUE(lines.contains(QStringLiteral("GET %1: sending 0 bytes").arg(origin))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("GET %1: status 200, 5 bytes of body in ").arg(origin)))
        << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("GET %1: deadline after ").arg(silentOrigin)))
        << all.toStdString();
    // The path, the query and the authorization value all contain this word, so one search covers
    // them.
    EXPECT_FALSE(all.contains(QStringLiteral("private"))) << all.toStdString();
}

TEST(HttpClient, AHeadThatNeverEndsEndsAtTheDeadline)
{
    // Header lines trickle in within the head's bounds and the head never ends.
    HttpScript endless;
    endless.write("HTTP/1.1 200 OK\r\n");
    // A hundred fields with 20 ms after each take about 2,000 ms, so the deadline of 300 ms falls
    // in the middle of the head.
    for (int i = 0; i < 100; ++i)
        endless.write("X-Filler-" + QByteArray::number(i) + ": " + QByteArray(64, 'f') + "\r\n").pause(20);
    ScriptedHttpServer server;
    server.setScript("/endless-head", endless.hang());

    const QtMessageCapture capture;
    HttpRequest request = getRequest(server.url("/endless-head"));
    request.overallTimeout = 300ms;
    const HttpOutcome outcome = sendAndWait(HttpClient(), request);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind(), HttpErrorKind::deadline) << outcome.error->what();
    // The status line came first and said 200, but a status is reported only once the whole head
    // has been read.
    EXPECT_EQ(outcome.error->status(), std::nullopt);
    EXPECT_TRUE(waitUntil([&] { return server.openConnectionCount() == 0; }));
    settle();
    // Ending the exchange in the middle of a head must not make Qt print a warning either.
    EXPECT_EQ(capture.taken(), QStringList());
}

// A request that checks its addresses gets them before anything is connected: the address itself
// for an address, the lookup's answer for a name. A refusal connects nowhere; an accepted name is
// connected at the checked address only, still named as "Host" and against the certificate.
TEST(HttpClient, ACheckedRequestConnectsOnlyToTheAddressesItAccepted)
{
    // The certificate covers the address and one name. "other.test" is left out on purpose, for
    // the mismatch further down.
    const TestCertificates certificates("IP:127.0.0.1,DNS:files.test");
    ScriptedHttpsServer server(certificates);
    server.setScript("/file", HttpScript::response(200, "bytes"));
    // Keeps the server's port and path and replaces only the host, so every request below aims at
    // the same server under a different name.
    const auto at = [&server](const QString& host) {
        QUrl url = server.url("/file");
        url.setScheme("https");
        url.setHost(host);
        return url;
    };
    HttpClient client(HttpClient::Options{{certificates.authority().toPem()}});
    // "::1" first: where nothing listens there the next checked address is tried.
    client.setKnownHosts({{"files.test", {"::1", "127.0.0.1"}}, {"other.test", {"127.0.0.1"}}});

    QStringList seen;
    // Written in mixed case: the known host still has to be found, and the server sees the name in
    // lower case.
    HttpRequest named = getRequest(at("Files.TEST"));
    named.checkAddresses = [&seen](const QStringList& addresses) { seen = addresses; };
    const HttpOutcome reached = sendAndWait(client, named);
    ASSERT_TRUE(reached.response) << (reached.error ? reached.error->what() : "");
    EXPECT_EQ(reached.response->body, "bytes");
    // The check gets all addresses of the name at once and in their order, including the first
    // one, where the connection does not succeed.
    EXPECT_EQ(seen, (QStringList{"::1", "127.0.0.1"}));
    ASSERT_EQ(server.requests().size(), 1);
    // The header carries the name and not the address that was connected to. The port is part of
    // it because it is not the default one for https.
    EXPECT_EQ(server.requests()[0].header("host"), "files.test:" + QByteArray::number(server.port()));

    // An address in place of a name is checked as well, so a caller's rule cannot be passed by
    // leaving out the lookup.
    HttpRequest literal = getRequest(at("127.0.0.1"));
    literal.checkAddresses = [&seen](const QStringList& addresses) { seen = addresses; };
    EXPECT_TRUE(sendAndWait(client, literal).response);
    EXPECT_EQ(seen, QStringList{"127.0.0.1"});

    // The certificate does not name "other.test": pinning the address keeps the name's check.
    HttpRequest mismatched = getRequest(at("other.test"));
    mismatched.checkAddresses = [](const QStringList&) {};
    const HttpOutcome refusedByTls = sendAndWait(client, mismatched);
    ASSERT_TRUE(refusedByTls.error);
    EXPECT_EQ(refusedByTls.error->kind(), HttpErrorKind::tls);
    EXPECT_TRUE(refusedByTls.error->tlsErrors().contains(QSslError::HostNameMismatch));

    // The exchanges above have opened connections already, so the refusal is measured against this
    // count and not against 0.
    const int connections = server.connectionCount();
    HttpRequest refused = getRequest(at("files.test"));
    // A check refuses by throwing, and its exception reaches the caller of send() as it is, not
    // turned into an HTTP error.
    refused.checkAddresses = [](const QStringList&) { throw std::runtime_error("local address"); };
    // The lambda holds the client by reference. Both live until waitFor() has returned, so the
    // reference stays valid across the suspensions.
    const auto caught = [&client](HttpRequest request) -> QCoro::Task<QString> {
        try {
            auto sendTask = client.send(std::move(request));
            co_await sendTask;
        } catch (const std::runtime_error& error) {
            co_return QString::fromUtf8(error.what());
        }
        co_return QString();
    };
    EXPECT_EQ(QCoro::waitFor(caught(refused)), QStringLiteral("local address"));
    settle();
    EXPECT_EQ(server.connectionCount(), connections);
}
