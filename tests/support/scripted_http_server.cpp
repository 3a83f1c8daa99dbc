/*
 * Answers HTTP/1.1 requests on the loopback interface with scripted steps and records what was
 * asked. HttpScript builds a list of steps (bytes, pauses, gates, hangs); the server reads one
 * request per connection, picks a script by path and plays it until the steps run out, then closes
 * the connection. A pause resumes from a timer and a gate from release(), both re-entering
 * runSteps at the stored step. Everything runs on the event loop, so a test must keep it turning,
 * and a script has to be set before its request arrives, or the answer is a 404.
 */
#include "support/scripted_http_server.h"

#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace velk::test {

namespace {

// Statuses not listed get the filler word "Status", so a script can send any number.
QByteArray scriptedReason(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 101:
        return "Switching Protocols";
    case 102:
        return "Processing";
    case 103:
        return "Early Hints";
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// Names compare without regard to case, and the first match wins when a header is repeated.
std::optional<QByteArray> scriptedHeader(const HttpHeaderList& headers, QByteArrayView name)
{
    for (const auto& [key, value] : headers) {
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

} // namespace

std::optional<QByteArray> RecordedHttpRequest::header(QByteArrayView name) const
{
    return scriptedHeader(headers, name);
}

HttpScript& HttpScript::write(QByteArray bytes)
{
    m_steps.append({Step::Kind::write, std::move(bytes), 0});
    return *this;
}

HttpScript& HttpScript::head(int status, const HttpHeaderList& headers)
{
    QByteArray text = "HTTP/1.1 " + QByteArray::number(status) + ' ' + scriptedReason(status) + "\r\n";
    for (const auto& [name, value] : headers)
        text += name + ": " + value + "\r\n";
    text += "\r\n";
    return write(text);
}

HttpScript& HttpScript::chunk(const QByteArray& data)
{
    // The size line is hexadecimal: 26 bytes of data are announced as "1a". Empty data would give
    // "0", which is the chunk that ends the body.
    return write(QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n");
}

HttpScript& HttpScript::lastChunk()
{
    return write("0\r\n\r\n");
}

HttpScript& HttpScript::pause(int ms)
{
    m_steps.append({Step::Kind::pause, {}, ms});
    return *this;
}

HttpScript& HttpScript::waitForRelease()
{
    m_steps.append({Step::Kind::waitForRelease, {}, 0});
    return *this;
}

HttpScript& HttpScript::hang()
{
    m_steps.append({Step::Kind::hang, {}, 0});
    return *this;
}

HttpScript& HttpScript::then(const HttpScript& next)
{
    // Copies the other script's steps onto the end, so the gates and pauses in it keep their
    // order.
    m_steps.append(next.m_steps);
    return *this;
}

HttpScript HttpScript::response(int status, QByteArray body, HttpHeaderList headers)
{
    // The length is taken before the body is moved into the script below.
    headers.emplaceBack("Content-Length", QByteArray::number(body.size()));
    headers.emplaceBack("Connection", "close");
    HttpScript script;
    script.head(status, headers);
    if (!body.isEmpty())
        script.write(std::move(body));
    return script;
}

// Declares no length, so the client learns where the body ends from the close that follows the
// last step.
HttpScript HttpScript::untilClose(int status, QByteArray body)
{
    HttpScript script;
    script.head(status, {{"Connection", "close"}});
    if (!body.isEmpty())
        script.write(std::move(body));
    return script;
}

HttpScript HttpScript::redirect(int status, const QByteArray& location)
{
    return response(status, "moved", {{"Location", location}});
}

HttpScript HttpScript::slowBody(int status, const QList<QByteArray>& pieces, int pauseMs)
{
    qint64 length = 0;
    for (const QByteArray& piece : pieces)
        length += piece.size();
    HttpScript script;
    script.head(status, {{"Content-Length", QByteArray::number(length)}, {"Connection", "close"}});
    // The pause follows the last piece too, so the connection closes pauseMs after the whole body
    // was sent.
    for (const QByteArray& piece : pieces)
        script.write(piece).pause(pauseMs);
    return script;
}

HttpScript HttpScript::chunked(int status, const QList<QByteArray>& pieces, int pauseMs,
                               HttpHeaderList headers)
{
    headers.emplaceBack("Transfer-Encoding", "chunked");
    headers.emplaceBack("Connection", "close");
    HttpScript script;
    script.head(status, headers);
    for (const QByteArray& piece : pieces)
        script.chunk(piece).pause(pauseMs);
    script.lastChunk();
    return script;
}

HttpScript HttpScript::eventStream(const QList<QByteArray>& events, bool gated)
{
    HttpScript script;
    script.head(200, {{"Content-Type", "text/event-stream"},
                      {"Cache-Control", "no-cache"},
                      {"Transfer-Encoding", "chunked"},
                      {"Connection", "close"}});
    for (qsizetype i = 0; i < events.size(); ++i) {
        // The first event goes out at once and each later one waits for its own release: three
        // gated events need two releases. The closing chunk follows the last event without a gate.
        if (gated && i > 0)
            script.waitForRelease();
        script.chunk("data: " + events[i] + "\n\n");
    }
    script.lastChunk();
    return script;
}

HttpScript HttpScript::neverAnswer()
{
    HttpScript script;
    script.hang();
    return script;
}

// With declaredLength larger than the bytes sent, the close after the last step cuts the body
// short.
HttpScript HttpScript::closeMidBody(int status, qint64 declaredLength, const QByteArray& sent)
{
    HttpScript script;
    script.head(status, {{"Content-Length", QByteArray::number(declaredLength)}, {"Connection", "close"}});
    script.write(sent);
    return script;
}

HttpScript HttpScript::largeBody(qint64 bytes, bool declareLength)
{
    HttpScript script;
    if (declareLength) {
        script.head(200, {{"Content-Length", QByteArray::number(bytes)}, {"Connection", "close"}});
        script.write(QByteArray(bytes, 'x'));
        return script;
    }
    // Without a declared length the body is chunked, in 256 KiB pieces.
    script.head(200, {{"Transfer-Encoding", "chunked"}, {"Connection", "close"}});
    constexpr qint64 piece = 256 * 1024;
    // The last piece carries the remainder: 600 KiB goes out as 256, 256 and 88 KiB.
    for (qint64 sent = 0; sent < bytes; sent += piece)
        script.chunk(QByteArray(std::min(piece, bytes - sent), 'x'));
    script.lastChunk();
    return script;
}

// The state of one accepted socket. It outlives the socket and is freed only in the server's
// destructor, because pause timers hold a plain pointer to it and check `closed` when they fire.
struct ScriptedHttpServer::Connection {
    QTcpSocket* socket = nullptr;
    QByteArray buffer;
    bool requestRead = false;
    bool closed = false;
    HttpScript script;
    // Index of the next step to run; it stays put on a hang.
    qsizetype step = 0;
};

ScriptedHttpServer::ScriptedHttpServer(QObject* parent)
    : ScriptedHttpServer(std::make_unique<QTcpServer>(), QStringLiteral("http"), parent)
{
}

ScriptedHttpServer::ScriptedHttpServer(std::unique_ptr<QTcpServer> listener, QString scheme, QObject* parent)
    : QObject(parent), m_listener(std::move(listener)), m_scheme(std::move(scheme))
{
    // This signal comes once a connection is in the pending queue, which for a QSslServer is after
    // the TLS handshake. The loop drains the queue, as several may be waiting.
    connect(m_listener.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (m_listener->hasPendingConnections())
            accept(m_listener->nextPendingConnection());
    });
    // Port 0 lets the system choose a free one, so servers can run side by side; port() tells
    // which.
    if (!m_listener->listen(QHostAddress::LocalHost, 0))
        qFatal("test HTTP server could not listen");
}

ScriptedHttpServer::~ScriptedHttpServer()
{
    for (Connection* connection : std::as_const(m_open)) {
        // Disconnected first, since abort() emits disconnected, and dropConnection would then
        // change m_open during this loop.
        disconnect(connection->socket, nullptr, this, nullptr);
        connection->socket->abort();
    }
    m_listener.reset();
    for (Connection* connection : std::as_const(m_all))
        delete connection;
}

quint16 ScriptedHttpServer::port() const
{
    return m_listener->serverPort();
}

QUrl ScriptedHttpServer::url(const QString& pathAndQuery) const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(m_scheme).arg(port()).arg(pathAndQuery));
}

void ScriptedHttpServer::setScript(const QByteArray& path, HttpScript script)
{
    // A path has one standing script: setting it again replaces the old one for requests that come
    // later.
    for (auto& entry : m_standing) {
        if (entry.first == path) {
            entry.second = std::move(script);
            return;
        }
    }
    m_standing.emplaceBack(path, std::move(script));
}

void ScriptedHttpServer::queueScript(const QByteArray& path, HttpScript script)
{
    // Scripts queued for the same path add up and are used once each, in the order queued.
    m_queued.emplaceBack(path, std::move(script));
}

int ScriptedHttpServer::connectionCount() const
{
    return m_connections;
}
int ScriptedHttpServer::openConnectionCount() const
{
    return int(m_open.size());
}

QList<QByteArray> ScriptedHttpServer::requestLines() const
{
    QList<QByteArray> lines;
    for (const RecordedHttpRequest& request : m_requests)
        lines.append(request.requestLine);
    return lines;
}

QList<RecordedHttpRequest> ScriptedHttpServer::requests() const
{
    return m_requests;
}

// Releases are counted, not lost: with one connection waiting, release(2) resumes it and keeps
// one, which the next gate reached takes without waiting.
void ScriptedHttpServer::release(int times)
{
    m_releases += times;
    while (m_releases > 0 && !m_waiting.isEmpty()) {
        Connection* connection = m_waiting.takeFirst();
        if (connection->closed)
            continue;
        // Taken off before the script resumes, since runSteps may reach another gate and spend
        // from the same count.
        --m_releases;
        runSteps(connection);
    }
}

void ScriptedHttpServer::accept(QTcpSocket* socket)
{
    ++m_connections;
    auto* connection = new Connection;
    connection->socket = socket;
    m_all.append(connection);
    m_open.append(connection);
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket, &QTcpSocket::readyRead, this, [this, connection] { readFrom(connection); });
    connect(socket, &QTcpSocket::disconnected, this, [this, connection] { dropConnection(connection); });
    // Bytes that came in before readyRead was connected would otherwise stay unread until more
    // arrived.
    if (socket->bytesAvailable() > 0)
        readFrom(connection);
}

void ScriptedHttpServer::readFrom(Connection* connection)
{
    if (connection->closed)
        return;
    connection->buffer += connection->socket->readAll();
    // The request is already answered by its script; later bytes are only drained into the buffer.
    if (connection->requestRead)
        return;
    const qsizetype headEnd = connection->buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    RecordedHttpRequest request;
    // Splitting at the line feed leaves a carriage return on the lines, which trimmed() removes.
    const QList<QByteArray> lines = connection->buffer.left(headEnd).split('\n');
    request.requestLine = lines.value(0).trimmed();
    const QList<QByteArray> parts = request.requestLine.split(' ');
    request.method = parts.value(0);
    request.target = parts.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.emplaceBack(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
    }
    const qint64 length = request.header("content-length").value_or("0").toLongLong();
    // The 4 is the blank line's "\r\n\r\n". With the body still incomplete nothing is recorded,
    // and the head is parsed anew when more bytes arrive.
    if (connection->buffer.size() < headEnd + 4 + length)
        return;
    request.body = connection->buffer.mid(headEnd + 4, length);
    connection->requestRead = true;
    m_requests.append(request);
    connection->script = scriptFor(request.target);
    runSteps(connection);
}

HttpScript ScriptedHttpServer::scriptFor(const QByteArray& target)
{
    // The query does not count in the match: "/a?x=1" finds the script for "/a".
    const QByteArray path = target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
    // Queued scripts come before the standing one, which serves again once the queue for that path
    // is used up.
    for (qsizetype i = 0; i < m_queued.size(); ++i) {
        if (m_queued[i].first == path)
            return m_queued.takeAt(i).second;
    }
    for (const auto& entry : std::as_const(m_standing)) {
        if (entry.first == path)
            return entry.second;
    }
    return HttpScript::response(404, "no script for this path");
}

// Plays steps until one has to wait. Steps that wait for a timer or a release advance the index
// before returning, so the next call goes on behind them.
void ScriptedHttpServer::runSteps(Connection* connection)
{
    const QList<HttpScript::Step>& steps = connection->script.steps();
    while (!connection->closed && connection->step < steps.size()) {
        const HttpScript::Step& step = steps[connection->step];
        switch (step.kind) {
        case HttpScript::Step::Kind::write:
            connection->socket->write(step.bytes);
            ++connection->step;
            break;
        case HttpScript::Step::Kind::pause:
            ++connection->step;
            QTimer::singleShot(step.ms, this, [this, connection] { runSteps(connection); });
            return;
        case HttpScript::Step::Kind::waitForRelease:
            ++connection->step;
            if (m_releases > 0) {
                --m_releases;
                // Leaves only the switch: a release given earlier opens this gate and the loop
                // goes on.
                break;
            }
            m_waiting.append(connection);
            return;
        case HttpScript::Step::Kind::hang:
            // Returns without a close, so the connection stays open until the client drops it or
            // the server is destroyed.
            return;
        }
    }
    // Bytes still queued in the socket are sent before it closes.
    if (!connection->closed)
        connection->socket->disconnectFromHost();
}

void ScriptedHttpServer::dropConnection(Connection* connection)
{
    if (connection->closed)
        return;
    connection->closed = true;
    m_open.removeOne(connection);
    m_waiting.removeAll(connection);
    // Deferred, because this runs inside a signal of that same socket.
    connection->socket->deleteLater();
}

// The lambda runs before the base constructor, so the certificates are in place when the listener
// starts to listen.
ScriptedHttpsServer::ScriptedHttpsServer(const TestCertificates& certificates, QObject* parent)
    : ScriptedHttpServer(
          [&certificates] {
              auto listener = std::make_unique<QSslServer>();
              listener->setSslConfiguration(certificates.serverConfiguration());
              return std::unique_ptr<QTcpServer>(std::move(listener));
          }(),
          QStringLiteral("https"), parent)
{
}

} // namespace velk::test
