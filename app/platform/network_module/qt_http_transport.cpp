#include "platform/network_module/http_wire.h"
#include "platform/network_module/qt_network.h"

#include <QNetworkProxy>
#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QTcpSocket>

#include <algorithm>
#include <memory>
#include <utility>

namespace velk {

namespace {

// Bytes taken off the socket at once.
constexpr qint64 qtHttpReadBytes = 64 * 1024;

bool qtHttpSameName(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The request line and head as they go out. The fields that frame the message (host, length,
// connection) are ours; of the caller's, a later one of a name replaces an earlier one.
QByteArray qtHttpRequestHead(const QtHttpTransportRequest& request, bool tls)
{
    QUrl target = request.url;
    QUrl::FormattingOptions format =
        QUrl::FormattingOptions(QUrl::RemoveScheme) | QUrl::RemoveAuthority | QUrl::RemoveFragment;
    if (target.path().isEmpty())
        target.setPath(QStringLiteral("/"));
    else
        format |= QUrl::NormalizePathSegments;
    QByteArray head = request.method + ' ' + target.toEncoded(format) + " HTTP/1.1\r\n";

    const int defaultPort = tls ? 443 : 80;
    const int port = request.url.port(defaultPort);
    const QString host = request.url.host(QUrl::EncodeUnicode);
    QByteArray hostField = (host.contains(u':') ? u'[' + host + u']' : host).toUtf8();
    if (port != defaultPort)
        hostField += ':' + QByteArray::number(port);
    head += "Host: " + hostField + "\r\n";

    HttpHeaderList fields;
    for (const auto& field : request.headers) {
        const QByteArray& name = field.first;
        if (qtHttpSameName(name, "host") || qtHttpSameName(name, "content-length") ||
            qtHttpSameName(name, "transfer-encoding") || qtHttpSameName(name, "connection"))
            continue;
        fields.removeIf([&name](const auto& given) { return qtHttpSameName(given.first, name); });
        fields.append(field);
    }
    // What Qt Network sent for us before; some services turn away a request without one.
    if (std::none_of(fields.cbegin(), fields.cend(),
                     [](const auto& field) { return qtHttpSameName(field.first, "user-agent"); }))
        fields.emplaceBack("User-Agent", "Mozilla/5.0");
    fields.emplaceBack("Connection", request.closeConnection ? "close" : "Keep-Alive");
    if (!request.body.isEmpty() || request.method == "POST" || request.method == "PUT" ||
        request.method == "PATCH")
        fields.emplaceBack("Content-Length", QByteArray::number(request.body.size()));
    for (const auto& [name, value] : fields)
        head += name + ": " + value + "\r\n";
    head += "\r\n";
    return head;
}

// The system's authorities are read once, and only when a request trusts more than they do:
// adding authorities to a configuration turns off Qt's loading of the system's on demand.
const QList<QSslCertificate>& qtHttpSystemAuthorities()
{
    static const QList<QSslCertificate> authorities = QSslConfiguration::systemCaCertificates();
    return authorities;
}

// One HTTP/1.1 exchange over a socket of its own: the request goes out whole once the connection
// (and TLS) is up; heads are read with their bounds, informational ones skipped; the body is
// unframed into a buffer of at most `readBufferBytes`, and the socket is read no further while that
// is full. Events are called only from the socket's signals or from a queued call, never from
// inside read().
class QtSocketHttpTransport final : public QtHttpTransport {
public:
    QtSocketHttpTransport(const QtHttpTransportRequest& request, QtHttpTransportEvents events)
        : m_events(std::move(events)), m_method(request.method), m_readBufferBytes(request.readBufferBytes)
    {
        const bool tls = request.url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
        m_requestBytes = qtHttpRequestHead(request, tls) + request.body;
        const QString host = request.url.host();
        const QString address = request.connectAddress.isEmpty() ? host : request.connectAddress;
        const quint16 port = quint16(request.url.port(tls ? 443 : 80));

        QSslSocket* tlsSocket = nullptr;
        if (tls) {
            tlsSocket = new QSslSocket;
            m_socket.reset(tlsSocket);
        } else {
            m_socket = std::make_unique<QTcpSocket>();
        }
        m_socket->setProxy(QNetworkProxy::NoProxy);
        // Unread bytes stay with the system once this much waits in the socket.
        m_socket->setReadBufferSize(m_readBufferBytes);
        QObject::connect(m_socket.get(), &QAbstractSocket::readyRead, &m_context,
                         [this] { socketReadable(); });
        QObject::connect(m_socket.get(), &QAbstractSocket::disconnected, &m_context, [this] {
            m_closed = true;
            socketReadable();
        });
        QObject::connect(m_socket.get(), &QAbstractSocket::errorOccurred, &m_context,
                         [this](QAbstractSocket::SocketError error) { socketFailed(error); });

        if (!tlsSocket) {
            QObject::connect(m_socket.get(), &QAbstractSocket::connected, &m_context,
                             [this] { connectionUp(); });
            m_socket->connectToHost(address, port);
            return;
        }
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        if (!request.extraCaPem.isEmpty()) {
            configuration.addCaCertificates(qtHttpSystemAuthorities());
            for (const QByteArray& pem : request.extraCaPem)
                configuration.addCaCertificates(QSslCertificate::fromData(pem, QSsl::Pem));
        }
        configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
        tlsSocket->setSslConfiguration(configuration);
        QObject::connect(tlsSocket, &QSslSocket::encrypted, &m_context, [this] { connectionUp(); });
        QObject::connect(tlsSocket, &QSslSocket::sslErrors, &m_context,
                         [this](const QList<QSslError>& errors) {
                             // Reported to tell the caller why; never ignored, so the handshake fails.
                             for (const QSslError& error : errors) {
                                 if (!m_silenced)
                                     m_events.tlsError(int(error.error()));
                             }
                         });
        // The name is what the certificate must hold and what the server is told (SNI), whatever
        // address is connected to.
        tlsSocket->connectToHostEncrypted(address, port, host);
    }

    ~QtSocketHttpTransport() override
    {
        silence();
        m_socket->abort();
    }

    std::optional<QtHttpTransportHead> head() const override
    {
        if (!m_head)
            return std::nullopt;
        return QtHttpTransportHead{m_head->status, m_head->reason, httpMergedFields(m_head->fields)};
    }

    qint64 bytesAvailable() const override { return m_body.size(); }

    QByteArray read(qint64 maxBytes) override
    {
        const qint64 size = std::min<qint64>(maxBytes, m_body.size());
        QByteArray taken = m_body.first(size);
        m_body.remove(0, size);
        // Room was made: what waits in the socket comes on, and an end it reaches is told on the
        // next turn of the event loop.
        const bool endedBefore = m_end.has_value();
        pump();
        if (!endedBefore && m_end)
            QMetaObject::invokeMethod(
                &m_context, [this] { announce(); }, Qt::QueuedConnection);
        return taken;
    }

    QtHttpTransportEnd end() const override { return m_end.value_or(QtHttpTransportEnd::failed); }

    void silence() override
    {
        m_silenced = true;
        QObject::disconnect(m_socket.get(), nullptr, &m_context, nullptr);
    }

private:
    enum class Phase { connecting, head, body, done };

    void connectionUp()
    {
        if (m_phase != Phase::connecting)
            return;
        m_phase = Phase::head;
        m_socket->write(m_requestBytes);
        m_requestBytes.clear();
        if (!m_silenced)
            m_events.connected();
        socketReadable();
    }

    void socketReadable()
    {
        pump();
        announce();
    }

    void socketFailed(QAbstractSocket::SocketError error)
    {
        if (m_end)
            return;
        if (error == QAbstractSocket::SslHandshakeFailedError) {
            finish(QtHttpTransportEnd::tlsHandshake);
        } else if (error == QAbstractSocket::RemoteHostClosedError) {
            m_closed = true;
            pump();
        } else if (m_phase == Phase::connecting) {
            finish(QtHttpTransportEnd::failed);
        } else {
            m_closed = true;
            m_broken = true;
            pump();
        }
        announce();
    }

    // Moves bytes from the socket through the head reader and the body's framing while the body
    // buffer has room, and settles the end once the connection closed with nothing left to read.
    void pump()
    {
        while (!m_end && (m_phase == Phase::head || m_phase == Phase::body)) {
            if (m_phase == Phase::body && m_readBufferBytes > 0 && m_body.size() >= m_readBufferBytes)
                return;
            if (m_raw.isEmpty()) {
                m_raw = m_socket->read(qtHttpReadBytes);
                if (m_raw.isEmpty())
                    break;
            }
            if (m_phase == Phase::head)
                takeHead();
            else
                takeBody();
        }
        if (m_end || !m_closed || !m_raw.isEmpty() || m_socket->bytesAvailable() > 0)
            return;
        if (m_phase == Phase::body && m_framing.kind == HttpBodyFraming::Kind::untilClose && !m_broken)
            finish(QtHttpTransportEnd::success);
        else
            finish(QtHttpTransportEnd::failed);
    }

    void takeHead()
    {
        m_raw.remove(0, m_headReader.feed(m_raw));
        if (m_headReader.state() == HttpHeadReader::State::needMore)
            return;
        if (m_headReader.state() == HttpHeadReader::State::malformed) {
            finish(QtHttpTransportEnd::malformed);
            return;
        }
        const HttpWireHead& head = m_headReader.head();
        if (head.isInterim()) {
            // 100, 102, 103 and the like say how the answer is coming; the answer comes after.
            m_headReader = HttpHeadReader();
            return;
        }
        m_framing = httpBodyFraming(m_method, head);
        if (m_framing.kind == HttpBodyFraming::Kind::malformed) {
            finish(QtHttpTransportEnd::malformed);
            return;
        }
        m_head = head;
        m_phase = Phase::body;
        if (m_framing.kind == HttpBodyFraming::Kind::none ||
            (m_framing.kind == HttpBodyFraming::Kind::length && m_framing.length == 0))
            finish(QtHttpTransportEnd::success);
    }

    void takeBody()
    {
        const qsizetype room =
            m_readBufferBytes > 0 ? qsizetype(m_readBufferBytes) - m_body.size() : m_raw.size();
        switch (m_framing.kind) {
        case HttpBodyFraming::Kind::length: {
            const qsizetype taken = qsizetype(std::min<qint64>({m_framing.length, m_raw.size(), room}));
            m_body.append(m_raw.first(taken));
            m_raw.remove(0, taken);
            m_framing.length -= taken;
            if (m_framing.length == 0)
                finish(QtHttpTransportEnd::success);
            break;
        }
        case HttpBodyFraming::Kind::chunked:
            m_raw.remove(0, m_chunked.feed(m_raw, m_body, room));
            if (m_chunked.state() == HttpChunkedReader::State::done)
                finish(QtHttpTransportEnd::success);
            else if (m_chunked.state() == HttpChunkedReader::State::malformed)
                finish(QtHttpTransportEnd::failed);
            break;
        default: {
            const qsizetype taken = std::min(m_raw.size(), room);
            m_body.append(m_raw.first(taken));
            m_raw.remove(0, taken);
            break;
        }
        }
    }

    // Whatever ended the exchange, the connection goes at once. Its signals go first: aborting
    // may report the close from inside, where an event would reach the caller inside read().
    void finish(QtHttpTransportEnd end)
    {
        m_end = end;
        m_phase = Phase::done;
        m_raw.clear();
        QObject::disconnect(m_socket.get(), nullptr, &m_context, nullptr);
        m_socket->abort();
    }

    void announce()
    {
        if (m_head && !m_headAnnounced && !m_silenced) {
            m_headAnnounced = true;
            m_events.headChanged();
        }
        if (!m_body.isEmpty() && !m_silenced)
            m_events.readable();
        if (m_end && !m_endAnnounced && !m_silenced) {
            m_endAnnounced = true;
            m_events.finished();
        }
    }

    QtHttpTransportEvents m_events;
    QByteArray m_method;
    qint64 m_readBufferBytes;
    QByteArray m_requestBytes;
    // Receives the socket's signals; disconnecting it silences them all.
    QObject m_context;
    std::unique_ptr<QTcpSocket> m_socket;
    Phase m_phase = Phase::connecting;
    // Read off the socket and not yet through the head reader or the framing.
    QByteArray m_raw;
    HttpHeadReader m_headReader;
    std::optional<HttpWireHead> m_head;
    HttpBodyFraming m_framing;
    HttpChunkedReader m_chunked;
    QByteArray m_body;
    // The peer closed the connection, or it failed (`m_broken`) after it was up.
    bool m_closed = false;
    bool m_broken = false;
    std::optional<QtHttpTransportEnd> m_end;
    bool m_silenced = false;
    bool m_headAnnounced = false;
    bool m_endAnnounced = false;
};

} // namespace

} // namespace velk

velk::QtHttpTransport* velk_http_transport_start(const velk::QtHttpTransportRequest* request,
                                                 velk::QtHttpTransportEvents* events)
{
    return new velk::QtSocketHttpTransport(*request, std::move(*events));
}
