#pragma once

#include "platform/http/http_request.h"
#include "support/test_certificates.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QUrl>

#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace velk::test {

// What a test server saw of one request.
struct RecordedHttpRequest {
    QByteArray requestLine; // "GET /path?query HTTP/1.1"
    QByteArray method;
    QByteArray target;
    HttpHeaderList headers;
    QByteArray body;

    // By case-insensitive name; none when absent.
    std::optional<QByteArray> header(QByteArrayView name) const;
};

// The server's side of one exchange, as steps run in order. Bytes are written exactly as given,
// so a script can send repeated or malformed fields; a script that does not end in hang() closes
// the connection when its steps are done.
class HttpScript {
public:
    struct Step {
        enum class Kind { write, pause, waitForRelease, hang };
        Kind kind = Kind::write;
        QByteArray bytes;
        int ms = 0;
    };

    HttpScript& write(QByteArray bytes);
    // The status line, the fields as given, and the blank line.
    HttpScript& head(int status, const HttpHeaderList& headers);
    // One piece of a chunked body, and the last (empty) piece.
    HttpScript& chunk(const QByteArray& data);
    HttpScript& lastChunk();
    HttpScript& pause(int ms);
    // Waits until the test calls ScriptedHttpServer::release(): pacing without timing.
    HttpScript& waitForRelease();
    // Keeps the connection open and says nothing more.
    HttpScript& hang();
    // The steps of `next` after these (an informational head before a whole response).
    HttpScript& then(const HttpScript& next);

    // A whole response with "content-length" and "connection: close" added after `headers`.
    static HttpScript response(int status, QByteArray body = {}, HttpHeaderList headers = {});
    // A body with neither a length nor chunks: it ends where the connection closes.
    static HttpScript untilClose(int status, QByteArray body);
    static HttpScript redirect(int status, const QByteArray& location);
    // The declared body sent in pieces with a pause after each.
    static HttpScript slowBody(int status, const QList<QByteArray>& pieces, int pauseMs);
    // A chunked body, one chunk per piece, with a pause after each.
    static HttpScript chunked(int status, const QList<QByteArray>& pieces, int pauseMs,
                              HttpHeaderList headers = {});
    // "text/event-stream", chunked, one event per chunk ("data: <event>\n\n"); when gated, each event
    // after the first waits for a release.
    static HttpScript eventStream(const QList<QByteArray>& events, bool gated);
    // Reads the request and never answers.
    static HttpScript neverAnswer();
    // Declares `declaredLength` bytes, sends `sent`, then closes.
    static HttpScript closeMidBody(int status, qint64 declaredLength, const QByteArray& sent);
    // A 200 body of `bytes` filler bytes, with or without a declared length.
    static HttpScript largeBody(qint64 bytes, bool declareLength);

    const QList<Step>& steps() const { return m_steps; }

private:
    QList<Step> m_steps;
};

// A scripted HTTP/1.1 server on 127.0.0.1 with an ephemeral port, on the test's event loop. Each
// request gets the next queued script for its path, else the path's standing script, else a 404.
// It counts connections, keeps what each request looked like, and never reads anything from
// outside the test.
class ScriptedHttpServer : public QObject {
    Q_OBJECT
public:
    explicit ScriptedHttpServer(QObject* parent = nullptr);
    ~ScriptedHttpServer() override;

    quint16 port() const;
    // "http://127.0.0.1:<port>" followed by the path (and query) as given.
    QUrl url(const QString& pathAndQuery = QStringLiteral("/")) const;

    // `path` is the request target without its query.
    void setScript(const QByteArray& path, HttpScript script);
    void queueScript(const QByteArray& path, HttpScript script);

    // Connections accepted so far, and those still open (neither side has closed them).
    int connectionCount() const;
    int openConnectionCount() const;
    QList<QByteArray> requestLines() const;
    QList<RecordedHttpRequest> requests() const;

    // Lets `times` waits of waitForRelease() go on (now or when they are reached).
    void release(int times = 1);

protected:
    ScriptedHttpServer(std::unique_ptr<QTcpServer> listener, QString scheme, QObject* parent);

private:
    struct Connection;
    void accept(QTcpSocket* socket);
    void readFrom(Connection* connection);
    void runSteps(Connection* connection);
    void dropConnection(Connection* connection);
    HttpScript scriptFor(const QByteArray& target);

    std::unique_ptr<QTcpServer> m_listener;
    QString m_scheme;
    QList<std::pair<QByteArray, HttpScript>> m_queued;
    QList<std::pair<QByteArray, HttpScript>> m_standing;
    QList<RecordedHttpRequest> m_requests;
    QList<Connection*> m_all;
    QList<Connection*> m_open;
    QList<Connection*> m_waiting;
    int m_connections = 0;
    int m_releases = 0;
};

// The same server behind TLS (QSslServer) with the test certificates; only clients that trust
// `certificates.authority()` accept it.
class ScriptedHttpsServer : public ScriptedHttpServer {
    Q_OBJECT
public:
    explicit ScriptedHttpsServer(const TestCertificates& certificates, QObject* parent = nullptr);
};

} // namespace velk::test
