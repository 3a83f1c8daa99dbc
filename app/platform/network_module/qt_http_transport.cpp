#include "platform/network_module/qt_network.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QThread>

#include <atomic>
#include <memory>
#include <utility>

namespace velk {

namespace {

// Reply errors that only restate an HTTP status: the response itself is still the answer.
bool qtHttpStatusError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ContentReSendError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return true;
    default:
        return false;
    }
}

// Managers torn down so far on the thread that used them, and on the teardown thread.
std::atomic<int> qtHttpTeardownsOnCaller{0};
std::atomic<int> qtHttpTeardownsElsewhere{0};

// Where network access managers are torn down. Deleting one waits, up to 5 s, for Qt's HTTP thread
// to stop, and a server that never finishes its head keeps that thread busy: the wait belongs on a
// thread of its own, never on the caller's. One thread for the run, so a burst of ended exchanges
// costs no burst of threads.
QThread* qtHttpTeardownThread()
{
    // Lives as long as the process: a manager still being torn down at exit goes with it.
    static QThread* const thread = [] {
        auto* created = new QThread;
        created->setObjectName(QStringLiteral("velk http teardown"));
        created->start();
        return created;
    }();
    return thread;
}

class QtNetworkHttpTransport final : public QtHttpTransport {
public:
    QtNetworkHttpTransport(const QtHttpTransportRequest& request, QtHttpTransportEvents events)
        : m_events(std::move(events))
    {
        QUrl target = request.url;
        if (!request.connectAddress.isEmpty()) {
            // Pinned: the checked address is the one connected to, so a second lookup cannot lead
            // elsewhere. The name still goes out as "Host" and is what the certificate must name.
            target.setHost(request.connectAddress);
            m_manager->setProxy(QNetworkProxy::NoProxy);
        }
        QNetworkRequest outgoing(target);
        if (!request.connectAddress.isEmpty()) {
            const int port = request.url.port();
            const QString host = request.url.host(QUrl::EncodeUnicode);
            const QString named = host.contains(u':') ? u'[' + host + u']' : host;
            outgoing.setRawHeader("Host",
                                  (port >= 0 ? named + u':' + QString::number(port) : named).toUtf8());
            outgoing.setPeerVerifyName(request.url.host());
            // HTTP/2 would name the pinned address as the authority.
            outgoing.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        }
        outgoing.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                              QNetworkRequest::ManualRedirectPolicy);
        outgoing.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        outgoing.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        outgoing.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        outgoing.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        for (const auto& [name, value] : request.headers)
            outgoing.setRawHeader(name, value);
        if (request.closeConnection) {
            outgoing.setRawHeader("Connection", "close");
            outgoing.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        }
        if (!request.extraCaPem.isEmpty()) {
            QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
            for (const QByteArray& pem : request.extraCaPem)
                tls.addCaCertificates(QSslCertificate::fromData(pem, QSsl::Pem));
            outgoing.setSslConfiguration(tls);
        }

        const QThread* caller = QThread::currentThread();
        QObject::connect(m_manager, &QObject::destroyed, [caller] {
            (QThread::currentThread() == caller ? qtHttpTeardownsOnCaller : qtHttpTeardownsElsewhere)
                .fetch_add(1);
        });
        if (request.method == "HEAD")
            m_reply = m_manager->head(outgoing);
        else if (request.method == "GET" && request.body.isEmpty())
            m_reply = m_manager->get(outgoing);
        else
            m_reply = m_manager->sendCustomRequest(outgoing, request.method, request.body);
        m_reply->setReadBufferSize(request.readBufferBytes);

        const bool tls = request.url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
        const auto connected = [this] { m_events.connected(); };
        if (tls)
            QObject::connect(m_reply, &QNetworkReply::encrypted, &m_context, connected);
        else
            QObject::connect(m_reply, &QNetworkReply::requestSent, &m_context, connected);
        QObject::connect(m_reply, &QNetworkReply::metaDataChanged, &m_context,
                         [this] { m_events.headChanged(); });
        QObject::connect(m_reply, &QNetworkReply::readyRead, &m_context, [this] { m_events.readable(); });
        QObject::connect(m_reply, &QNetworkReply::finished, &m_context, [this] { m_events.finished(); });
        QObject::connect(m_reply, &QNetworkReply::sslErrors, &m_context,
                         [this](const QList<QSslError>& errors) {
                             // Reported to tell the caller why; never ignored, so Qt goes on to fail the
                             // handshake.
                             for (const QSslError& error : errors)
                                 m_events.tlsError(int(error.error()));
                         });
    }

    // A reply that already failed has given up its connection and finishes by itself; aborting it
    // as well only makes Qt warn that the reply failed twice. Deleting it at once also drops what
    // Qt's network thread has already queued for it: an error queued before the abort (a status of
    // 400 or more comes as one) would otherwise arrive after it and fail the reply a second time.
    // The manager goes to the teardown thread, where its end may wait for Qt's HTTP thread.
    ~QtNetworkHttpTransport() override
    {
        silence();
        if (m_reply->isRunning() && m_reply->error() == QNetworkReply::NoError)
            m_reply->abort();
        delete m_reply;
        m_manager->moveToThread(qtHttpTeardownThread());
        m_manager->deleteLater();
    }

    std::optional<QtHttpTransportHead> head() const override
    {
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            return std::nullopt;
        QtHttpTransportHead head;
        head.status = status.toInt();
        head.reason = m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
        for (const auto& pair : m_reply->rawHeaderPairs())
            head.headers.emplaceBack(pair.first, pair.second);
        return head;
    }

    qint64 bytesAvailable() const override { return m_reply->bytesAvailable(); }

    QByteArray read(qint64 maxBytes) override { return m_reply->read(maxBytes); }

    QtHttpTransportEnd end() const override
    {
        const QNetworkReply::NetworkError error = m_reply->error();
        if (error == QNetworkReply::NoError)
            return QtHttpTransportEnd::success;
        if (qtHttpStatusError(error))
            return QtHttpTransportEnd::statusError;
        if (error == QNetworkReply::SslHandshakeFailedError)
            return QtHttpTransportEnd::tlsHandshake;
        return QtHttpTransportEnd::failed;
    }

    void silence() override { QObject::disconnect(m_reply, nullptr, &m_context, nullptr); }

private:
    QtHttpTransportEvents m_events;
    // Receives the reply's signals; disconnecting it silences them all.
    QObject m_context;
    QNetworkAccessManager* m_manager = new QNetworkAccessManager;
    QNetworkReply* m_reply = nullptr;
};

} // namespace

} // namespace velk

void velk_http_transport_teardowns(int* onCaller, int* elsewhere)
{
    *onCaller = velk::qtHttpTeardownsOnCaller.load();
    *elsewhere = velk::qtHttpTeardownsElsewhere.load();
}

velk::QtHttpTransport* velk_http_transport_start(const velk::QtHttpTransportRequest* request,
                                                 velk::QtHttpTransportEvents* events)
{
    return new velk::QtNetworkHttpTransport(*request, std::move(*events));
}
