/*
 * Checks which addresses, redirects and sizes ArtifactTransfer accepts, and that it can be used
 * again after a cancel. transferRead runs one read to its end and returns an outcome holding
 * either an error or the bytes. The scripted servers run on this machine, so the endpoint given to
 * each ArtifactTransfer matters: it decides which local addresses may be read. Request and
 * connection counts show whether a refusal came before or after the server was reached.
 */
#include "features/ai/data/artifact_transfer.h"
#include "platform/http/http_error.h"

#include "support/run_task.h"
#include "support/scripted_http_server.h"
#include "support/test_certificates.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace velk;
using namespace velk::test;

namespace {

AssistantArtifact transferArtifact(const QUrl& uri)
{
    return AssistantArtifact{uri, QStringLiteral("a.bin"), AssistantArtifactKind::file, std::nullopt};
}

// Tests that are not about size leave the limit at its default.
TaskOutcome<QByteArray> transferRead(ArtifactTransfer& transfer, const QUrl& uri,
                                     qint64 limit = ArtifactTransfer::defaultLimit)
{
    return runTask(transfer.read(transferArtifact(uri), limit));
}

} // namespace

TEST(ArtifactTransfer, FollowsFourRedirectsButNotAFifth)
{
    ScriptedHttpServer server;
    // Builds the chain /r0 to /r5, with 302 at even steps and 307 at odd ones, so both kinds of
    // redirect are followed.
    for (int i = 0; i < 5; ++i)
        server.setScript("/r" + QByteArray::number(i),
                         HttpScript::redirect(i % 2 ? 307 : 302, "/r" + QByteArray::number(i + 1)));
    server.setScript("/r5", HttpScript::response(200, "bytes"));
    ArtifactTransfer transfer(server.url("/v1/chat/completions"));
    const auto four = transferRead(transfer, server.url("/r1"));
    ASSERT_FALSE(four.error) << errorMessage(four.error);
    EXPECT_EQ(*four.value, "bytes");
    // Starting at /r1 takes four redirects, which makes five requests: /r1, /r2, /r3, /r4 and /r5.
    EXPECT_EQ(server.requests().size(), 5);
    // Checked on every hop, not just the first: no credentials are sent, and the body is asked for
    // without compression.
    for (const auto& request : server.requests()) {
        EXPECT_FALSE(request.header("authorization").has_value());
        EXPECT_EQ(request.header("accept-encoding"), "identity");
    }
    EXPECT_TRUE(raised<ArtifactTransferError>(transferRead(transfer, server.url("/r0")).error));
    // Starting at /r0 adds five requests, /r0 to /r4. The fifth redirect is refused before /r5 is
    // asked for again, so the total is 10 and not 11.
    EXPECT_EQ(server.requests().size(), 10);
}

TEST(ArtifactTransfer, RefusesStatusesSizesAndRedirectsThatBreakTheRules)
{
    ScriptedHttpServer server;
    const QUrl endpoint = server.url("/v1/chat/completions");
    server.setScript("/missing", HttpScript::response(404, "no"));
    server.setScript("/big", HttpScript::largeBody(2000, true));
    server.setScript("/streamed", HttpScript::largeBody(2000, false));
    server.setScript("/exact", HttpScript::largeBody(1000, true));
    // A redirect without a Location header, written by hand because it gives no address to follow.
    server.setScript("/nowhere", HttpScript().write(
                                     "HTTP/1.1 302 Found\r\ncontent-length: 0\r\nconnection: close\r\n\r\n"));
    server.setScript("/public-http", HttpScript::redirect(302, "http://public.example/x"));
    server.setScript(
        "/onto-model",
        HttpScript::redirect(302, server.url("/x").toString().replace("127.0.0.1", "localhost").toUtf8()));
    ArtifactTransfer transfer(endpoint);
    // With a limit of 1000, both bodies of 2000 bytes are too large; the other paths fail on their
    // status or their redirect.
    for (const char* path : {"/missing", "/big", "/streamed", "/nowhere", "/public-http"})
        EXPECT_TRUE(raised<ArtifactTransferError>(transferRead(transfer, server.url(path), 1000).error))
            << path;
    // The limit is inclusive: a body of exactly 1000 bytes passes.
    const auto exact = transferRead(transfer, server.url("/exact"), 1000);
    ASSERT_FALSE(exact.error) << errorMessage(exact.error);
    EXPECT_EQ(exact.value->size(), 1000);
    // Plain http to a public host is refused as the first address too, not only as the target of a
    // redirect.
    EXPECT_TRUE(
        raised<ArtifactTransferError>(transferRead(transfer, QUrl("http://public.example/a.png")).error));
}

TEST(ArtifactTransfer, ARedirectFromAnotherHostOntoTheModelsHostFails)
{
    ScriptedHttpServer server;
    // The artifact is on "localhost"; the model speaks at "127.0.0.1", the same server.
    server.setScript("/hop", HttpScript::redirect(302, server.url("/x").toString().toUtf8()));
    // This page answers normally, so a transfer that followed the redirect would succeed and the
    // test would fail.
    server.setScript("/x", HttpScript::response(200, "model bytes"));
    QUrl endpoint = server.url("/v1/chat/completions");
    QUrl start = server.url("/hop");
    start.setHost("localhost");
    // Local artifacts must be on the endpoint's host, so the model is reached through "localhost"
    // for the first request to pass and its redirect lands on another local name.
    ArtifactTransfer viaName(QUrl(endpoint.toString().replace("127.0.0.1", "localhost")));
    EXPECT_TRUE(raised<ArtifactTransferError>(transferRead(viaName, start).error));
}

TEST(ArtifactTransfer, HttpsNeverFallsToHttpEvenLocally)
{
    const TestCertificates certificates;
    ScriptedHttpsServer tls(certificates);
    ScriptedHttpServer plain;
    tls.setScript("/down", HttpScript::redirect(302, plain.url("/x").toString().toUtf8()));
    plain.setScript("/x", HttpScript::response(200, "x"));
    QUrl start = tls.url("/down");
    start.setScheme("https");
    QUrl endpoint = tls.url("/v1/chat/completions");
    endpoint.setScheme("https");
    // The client gets the test authority's certificate. Without it the TLS handshake could fail
    // first, and the test would pass without reaching the redirect.
    ArtifactTransfer transfer(endpoint, HttpClient(HttpClient::Options{{certificates.authority().toPem()}}));
    EXPECT_TRUE(raised<ArtifactTransferError>(transferRead(transfer, start).error));
    // No connection at all shows that the redirect was refused before the plain server was
    // contacted.
    EXPECT_EQ(plain.connectionCount(), 0);
}

TEST(ArtifactTransfer, DataAddressesAreMeasuredThenDecoded)
{
    // A data address carries its own content, so this endpoint is never contacted.
    ArtifactTransfer transfer(QUrl("https://api.example.com/v1/chat/completions"));
    // 999 bytes become 1332 base64 characters. Reading them passes at a limit of 999 and fails at
    // 998, so the limit counts decoded bytes, not the length of the address.
    const QByteArray payload(999, 'z');
    const QUrl exact("data:application/octet-stream;base64," + QString::fromLatin1(payload.toBase64()));
    const auto read = transferRead(transfer, exact, 999);
    ASSERT_FALSE(read.error) << errorMessage(read.error);
    EXPECT_EQ(*read.value, payload);
    EXPECT_TRUE(raised<ArtifactTransferError>(transferRead(transfer, exact, 998).error));
    // 4000 base64 characters stand for 3000 bytes, well over the limit of 999.
    EXPECT_TRUE(raised<ArtifactTransferError>(
        transferRead(transfer, QUrl("data:text/plain;base64," + QString(4000, u'A')), 999).error));
}

TEST(ArtifactTransfer, AReadAfterCancelWorks)
{
    ScriptedHttpServer server;
    // The head promises 10 bytes and the script then waits, which keeps the read unfinished until
    // it is cancelled.
    server.queueScript("/slow", HttpScript().head(200, {{"content-length", "10"}}).waitForRelease());
    server.setScript("/ok", HttpScript::response(200, "fine"));
    ArtifactTransfer transfer(server.url("/v1/chat/completions"));
    auto pending = startTask(transfer.read(transferArtifact(server.url("/slow"))));
    // Wait until the request has reached the server, so that cancel() meets a read in progress and
    // not one that has yet to start.
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    transfer.cancel();
    ASSERT_TRUE(waitUntil([&] { return pending->done; }));
    EXPECT_TRUE(raised<HttpError>(pending->error));
    const auto again = transferRead(transfer, server.url("/ok"));
    ASSERT_FALSE(again.error) << errorMessage(again.error);
    EXPECT_EQ(*again.value, "fine");
    // Let go of the script that is still waiting for /slow.
    server.release();
}

// Where the connection really goes decides: the unspecified addresses and a public-looking name
// that leads to a loopback address are refused before anything connects, unless the name is the
// model service's own origin.
TEST(ArtifactTransfer, ANameThatLeadsToALocalAddressIsRefusedUnlessItIsTheModels)
{
    // The certificate covers both test names, so a refusal of files.test cannot come from a name
    // mismatch.
    const TestCertificates certificates("IP:127.0.0.1,DNS:files.test,DNS:models.test");
    ScriptedHttpsServer server(certificates);
    server.setScript("/a.png", HttpScript::response(200, "png bytes"));
    // Only the host changes; port and path stay those of the one server, so each address would
    // reach it if a connection were made.
    const auto at = [&server](const QString& host) {
        QUrl url = server.url("/a.png");
        url.setScheme("https");
        url.setHost(host);
        return url;
    };
    HttpClient client(HttpClient::Options{{certificates.authority().toPem()}});
    client.setKnownHosts({{"files.test", {"127.0.0.1"}}, {"models.test", {"127.0.0.1"}}});

    ArtifactTransfer cloud(QUrl("https://api.example.com/v1/chat/completions"), client);
    for (const QString& host :
         {QStringLiteral("0.0.0.0"), QStringLiteral("::"), QStringLiteral("files.test")})
        EXPECT_TRUE(raised<ArtifactTransferError>(transferRead(cloud, at(host)).error)) << host.toStdString();
    // All three hosts were turned away without a single connection, not after a failed request.
    EXPECT_EQ(server.connectionCount(), 0);

    // Now the endpoint itself is on models.test, so the same loopback address is allowed under
    // that name.
    QUrl endpoint = at("models.test");
    endpoint.setPath("/v1/chat/completions");
    ArtifactTransfer own(endpoint, client);
    const auto read = transferRead(own, at("models.test"));
    ASSERT_FALSE(read.error) << errorMessage(read.error);
    EXPECT_EQ(*read.value, "png bytes");
    // Another name of the same machine is not the model's origin.
    EXPECT_TRUE(raised<ArtifactTransferError>(transferRead(own, at("files.test")).error));
    // The one request is the read from models.test; the one for files.test never reached the
    // server.
    EXPECT_EQ(server.requests().size(), 1);
}
