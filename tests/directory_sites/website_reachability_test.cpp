/*
 * Checks the probe that tells whether a website's server can be reached. check() reduces an
 * address to its origin, sends one HEAD request there and yields true for any HTTP status. A
 * refused connection, a failed TLS handshake, a timeout or a cancel yields false as a normal
 * value, not as an error. The tests run it against local servers, and runTask() drives a check to
 * its end while startTask() leaves it running so that it can be cancelled.
 */
#include "support/run_task.h"

#include "features/web_directory/data/website_reachability.h"
#include "support/scripted_http_server.h"
#include "support/stalled_listeners.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace velk;
using namespace velk::test;

TEST(WebsiteReachability, AnyStatusMeansTheOriginAnswered)
{
    ScriptedHttpServer server;
    const struct {
        int status;
    } cases[] = {{200}, {301}, {404}, {500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // The script is queued for "/" although the address checked is "/page", because the probe
        // drops the path. Each round queues its own answer.
        server.queueScript("/", HttpScript::response(c.status, "body"));
        WebsiteReachability reachability;
        const auto outcome = runTask(reachability.check(server.url(QStringLiteral("/page"))));
        ASSERT_TRUE(outcome.done);
        ASSERT_FALSE(outcome.error);
        // Even a 404 or 500 counts as reachable, since a server had to be there to send it.
        EXPECT_TRUE(*outcome.value);
    }
}

TEST(WebsiteReachability, ProbesTheOriginOnlyWithHead)
{
    ScriptedHttpServer server;
    server.queueScript("/", HttpScript::response(200));
    WebsiteReachability reachability;
    const QUrl address(QStringLiteral("http://127.0.0.1:%1/a/b?c=1#d").arg(server.port()));
    const auto outcome = runTask(reachability.check(address));
    ASSERT_FALSE(outcome.error);
    EXPECT_TRUE(*outcome.value);
    ASSERT_EQ(server.requests().size(), 1);
    // The path /a/b, the query and the fragment are all gone from the request; only host and port
    // of the address are used.
    EXPECT_EQ(server.requests().front().requestLine, QByteArray("HEAD / HTTP/1.1"));
}

TEST(WebsiteReachability, ATlsHandshakeWithAPlainPortFails)
{
    // A plain HTTP peer that answers at once, so the handshake fails on its reply rather than
    // running into the time limit.
    QTcpServer plain;
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost));
    QObject::connect(&plain, &QTcpServer::newConnection, [&plain] {
        // Takes every waiting connection until the server returns null.
        while (QTcpSocket* socket = plain.nextPendingConnection()) {
            socket->write("HTTP/1.1 400 Bad Request\r\ncontent-length: 0\r\n\r\n");
            // Closes only after the pending bytes are written, so the reply above still goes out.
            socket->disconnectFromHost();
        }
    });
    WebsiteReachability reachability;
    const auto outcome =
        runTask(reachability.check(QUrl(QStringLiteral("https://127.0.0.1:%1/x").arg(plain.serverPort()))));
    ASSERT_TRUE(outcome.done);
    // A failed handshake is an answer to the question, so it arrives as the value false and the
    // error stays empty.
    ASSERT_FALSE(outcome.error);
    EXPECT_FALSE(*outcome.value);
}

TEST(WebsiteReachability, ARefusedConnectionIsUnreachable)
{
    quint16 port = 0;
    {
        // The server is only there to obtain a port number. It is destroyed at the end of this
        // scope, so nothing of this test listens on the port when the probe connects.
        ScriptedHttpServer closed;
        port = closed.port();
    }
    WebsiteReachability reachability;
    const auto outcome = runTask(reachability.check(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port))));
    ASSERT_FALSE(outcome.error);
    EXPECT_FALSE(*outcome.value);
}

TEST(WebsiteReachability, TheProbeIsAHeadToTheOriginBoundedByTheLimit)
{
    // Only builds the request, so nothing is sent. The port 8443 belongs to the origin and is
    // kept, while path, query and fragment go.
    const HttpRequest probe =
        WebsiteReachability::probeRequest(QUrl(QStringLiteral("https://news.example:8443/a/b?c=1#d")));
    EXPECT_EQ(probe.method, "HEAD");
    EXPECT_EQ(probe.url, QUrl(QStringLiteral("https://news.example:8443")));
    EXPECT_EQ(probe.connectTimeout, std::chrono::milliseconds(4000));
    EXPECT_EQ(probe.overallTimeout, std::chrono::milliseconds(4000));
    // A reply to HEAD carries no body, so no room for one is needed.
    EXPECT_EQ(probe.maxBodyBytes, 0);
}

TEST(WebsiteReachability, ASilentServerIsUnreachableAfterTheLimit)
{
    SilentTcpServer server;
    // The limit's own length is checked above; here a short one ends the probe the same way.
    WebsiteReachability reachability(HttpClient(), std::chrono::milliseconds(60));
    const auto outcome = runTask(reachability.check(server.url(QStringLiteral("http"))));
    ASSERT_TRUE(outcome.done);
    ASSERT_FALSE(outcome.error);
    EXPECT_FALSE(*outcome.value);
    // The connection was made, so the false above comes from the missing reply and not from a
    // refusal.
    EXPECT_EQ(server.connectionCount(), 1);
    // The probe's socket is closed; the server hears of it once its own events run.
    EXPECT_TRUE(waitUntil([&] { return server.openConnectionCount() == 0; }));
}

TEST(WebsiteReachability, CancelDropsEveryRunningProbe)
{
    SilentTcpServer server;
    WebsiteReachability reachability;
    const auto first = startTask(reachability.check(server.url(QStringLiteral("http"))));
    const auto second =
        startTask(reachability.check(server.url(QStringLiteral("http"), QStringLiteral("/other"))));
    // Both probes must have reached the server first, or the cancel could hit one that has not
    // connected yet.
    ASSERT_TRUE(waitUntil([&] { return server.connectionCount() == 2; }));
    reachability.cancel();
    // Cancelled checks still finish, with the value false, so code waiting for them does not hang.
    ASSERT_TRUE(waitUntil([&] { return first->done && second->done; }));
    EXPECT_FALSE(*first->value);
    EXPECT_FALSE(*second->value);

    // Later probes run again.
    ScriptedHttpServer answering;
    answering.queueScript("/", HttpScript::response(204));
    // The same object is used again on purpose: a cancel ends the probes running at that moment
    // and does not block later ones.
    const auto later = runTask(reachability.check(answering.url()));
    EXPECT_TRUE(*later.value);
}
