#include "platform/http/http_exchange.h"

#include "platform/http/http_client.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

#include <algorithm>
#include <utility>

namespace velk {

namespace {

// Reply errors that only restate an HTTP status: the response itself is still the answer.
bool httpExchangeStatusError(QNetworkReply::NetworkError error)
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

bool httpExchangeAddressUsable(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

// Qt writes header fields as given, so a line break in one would start a field (or a request) of
// its own.
bool httpExchangeHeadersSafe(const HttpHeaderList& headers)
{
    const auto safe = [](const QByteArray& text) {
        return !text.contains('\r') && !text.contains('\n') && !text.contains('\0');
    };
    for (const auto& [name, value] : headers) {
        if (name.isEmpty() || !safe(name) || !safe(value) || name.contains(':'))
            return false;
    }
    return true;
}

void httpExchangeArm(QTimer& timer, std::chrono::milliseconds interval)
{
    timer.setSingleShot(true);
    // Deadlines are reported as such: they must never fire early.
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(interval);
}

// A reply that already failed has given up its connection and finishes by itself; aborting it
// as well only makes Qt warn that the reply failed twice. Deleting it at once also drops what
// Qt's network thread has already queued for it: an error queued before the abort (a status of
// 400 or more comes as one) would otherwise arrive after it and fail the reply a second time.
void httpExchangeStop(QNetworkReply* reply)
{
    if (reply->isRunning() && reply->error() == QNetworkReply::NoError)
        reply->abort();
    delete reply;
}

} // namespace

// Marks the time spent inside a slot of the reply's signals: the reply may not be deleted there.
struct HttpExchange::ReplySignal {
    explicit ReplySignal(HttpExchange& exchange) : m_exchange(exchange) { ++m_exchange.m_replySignals; }
    ~ReplySignal() { --m_exchange.m_replySignals; }
    ReplySignal(const ReplySignal&) = delete;
    ReplySignal& operator=(const ReplySignal&) = delete;

private:
    HttpExchange& m_exchange;
};

template <typename Hook, typename Argument>
HttpFlow HttpExchange::callHook(const Hook& hook, const Argument& argument)
{
    try {
        return hook(argument);
    } catch (...) {
        // Thrown through Qt's signal delivery it would end the program; the caller gets it instead.
        if (!m_ended) {
            m_hookFailure = std::current_exception();
            finish();
        }
        return HttpFlow::stop;
    }
}

HttpExchange::HttpExchange(HttpRequest request, HttpCancelToken cancel, const QList<QSslCertificate>& extraCa)
    : m_request(std::move(request)), m_cancel(std::move(cancel)), m_extraCa(extraCa)
{
    httpExchangeArm(m_connectTimer, m_request.connectTimeout);
    httpExchangeArm(m_headTimer, m_request.headTimeout);
    httpExchangeArm(m_idleTimer, m_request.idleTimeout);
    httpExchangeArm(m_bodyTimer, m_request.bodyTimeout);
    httpExchangeArm(m_overallTimer, m_request.overallTimeout);
    connect(&m_connectTimer, &QTimer::timeout, this, [this] { fail(HttpErrorKind::connectTimeout); });
    connect(&m_headTimer, &QTimer::timeout, this, [this] { fail(HttpErrorKind::headTimeout); });
    connect(&m_idleTimer, &QTimer::timeout, this, [this] { fail(HttpErrorKind::idleTimeout); });
    connect(&m_bodyTimer, &QTimer::timeout, this, [this] { fail(HttpErrorKind::deadline); });
    connect(&m_overallTimer, &QTimer::timeout, this, [this] { fail(HttpErrorKind::deadline); });
}

HttpExchange::~HttpExchange()
{
    m_cancel.unsubscribe(m_cancelSubscription);
    stopReply();
}

void HttpExchange::stopReply()
{
    if (!m_reply)
        return;
    disconnect(m_reply, nullptr, this, nullptr);
    httpExchangeStop(std::exchange(m_reply, nullptr));
}

void HttpExchange::start()
{
    if (!httpExchangeAddressUsable(m_request.url)) {
        fail(HttpErrorKind::invalidAddress);
        return;
    }
    if (!httpExchangeHeadersSafe(m_request.headers)) {
        fail(HttpErrorKind::invalidHeader);
        return;
    }
    m_cancelSubscription = m_cancel.subscribe([this] { fail(HttpErrorKind::cancelled); });
    if (m_ended)
        return;

    QNetworkRequest request(m_request.url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    for (const auto& [name, value] : m_request.headers)
        request.setRawHeader(name, value);
    if (m_request.closeConnection) {
        request.setRawHeader("Connection", "close");
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    }
    if (!m_extraCa.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_extraCa);
        request.setSslConfiguration(tls);
    }

    m_manager = new QNetworkAccessManager(this);
    const QByteArray method = m_request.method.toUpper();
    if (method == "HEAD")
        m_reply = m_manager->head(request);
    else if (method == "GET" && m_request.body.isEmpty())
        m_reply = m_manager->get(request);
    else
        m_reply = m_manager->sendCustomRequest(request, method, m_request.body);
    // Bounds what Qt holds for us between reads, so a large body never piles up unread.
    m_reply->setReadBufferSize(HttpClient::chunkBytes);

    const bool tls = m_request.url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    if (tls)
        connect(m_reply, &QNetworkReply::encrypted, this, &HttpExchange::connectionUp);
    else
        connect(m_reply, &QNetworkReply::requestSent, this, &HttpExchange::connectionUp);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &HttpExchange::headArrived);
    connect(m_reply, &QNetworkReply::readyRead, this, &HttpExchange::bodyArrived);
    connect(m_reply, &QNetworkReply::finished, this, &HttpExchange::replyFinished);
    connect(m_reply, &QNetworkReply::sslErrors, this, [this](const QList<QSslError>& errors) {
        const ReplySignal inSignal(*this);
        // Recorded to tell the caller why; never ignored, so Qt goes on to fail the handshake.
        for (const QSslError& error : errors)
            m_tlsErrors.append(error.error());
    });

    if (m_request.connectTimeout.count() > 0)
        m_connectTimer.start();
    m_overallTimer.start();
}

void HttpExchange::connectionUp()
{
    const ReplySignal inSignal(*this);
    if (m_ended || m_connected)
        return;
    m_connected = true;
    m_connectTimer.stop();
    if (!m_headSeen && m_request.headTimeout.count() > 0)
        m_headTimer.start();
}

void HttpExchange::headArrived()
{
    const ReplySignal inSignal(*this);
    if (m_ended || m_headSeen)
        return;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    connectionUp();
    m_headSeen = true;
    m_headTimer.stop();
    m_response.status = status.toInt();
    m_response.reason = m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    for (const auto& pair : m_reply->rawHeaderPairs())
        m_response.headers.emplaceBack(pair.first, pair.second);
    m_response.url = m_request.url;
    if (m_request.idleTimeout.count() > 0)
        m_idleTimer.start();
    if (m_request.bodyTimeout.count() > 0)
        m_bodyTimer.start();
    if (m_request.onHead && callHook(m_request.onHead, m_response) == HttpFlow::stop && !m_ended)
        succeed(false);
}

void HttpExchange::bodyArrived()
{
    const ReplySignal inSignal(*this);
    if (m_ended)
        return;
    if (!m_headSeen) {
        headArrived();
        if (m_ended || !m_headSeen)
            return;
    }
    while (!m_ended && m_reply->bytesAvailable() > 0) {
        const QByteArray chunk = m_reply->read(std::min(m_reply->bytesAvailable(), HttpClient::chunkBytes));
        if (chunk.isEmpty())
            break;
        m_response.bodyBytes += chunk.size();
        // The chunk that passes the cap is dropped here: held bytes never exceed the cap.
        if (m_response.bodyBytes > m_request.maxBodyBytes) {
            fail(HttpErrorKind::tooLarge);
            return;
        }
        if (m_request.idleTimeout.count() > 0)
            m_idleTimer.start();
        if (m_request.onChunk) {
            if (callHook(m_request.onChunk, chunk) == HttpFlow::stop && !m_ended)
                succeed(false);
        } else {
            m_response.body.append(chunk);
        }
    }
}

void HttpExchange::replyFinished()
{
    const ReplySignal inSignal(*this);
    if (m_ended)
        return;
    headArrived();
    if (m_ended)
        return;
    bodyArrived();
    if (m_ended)
        return;
    const QNetworkReply::NetworkError error = m_reply->error();
    if (error == QNetworkReply::NoError || (m_headSeen && httpExchangeStatusError(error))) {
        succeed(true);
        return;
    }
    if (!m_tlsErrors.isEmpty() || error == QNetworkReply::SslHandshakeFailedError)
        fail(HttpErrorKind::tls);
    else
        fail(HttpErrorKind::network);
}

std::optional<int> HttpExchange::statusSoFar() const
{
    return m_headSeen ? std::optional<int>(m_response.status) : std::nullopt;
}

void HttpExchange::succeed(bool complete)
{
    if (m_ended)
        return;
    m_response.complete = complete;
    finish();
}

void HttpExchange::fail(HttpErrorKind kind)
{
    if (m_ended)
        return;
    m_error.emplace(kind, m_request.url.host(), statusSoFar(), m_response.bodyBytes, m_tlsErrors);
    finish();
}

void HttpExchange::finish()
{
    m_ended = true;
    m_connectTimer.stop();
    m_headTimer.stop();
    m_idleTimer.stop();
    m_bodyTimer.stop();
    m_overallTimer.stop();
    m_cancel.unsubscribe(m_cancelSubscription);
    m_cancelSubscription = 0;
    // Aborting drops the connection at once, whatever state the exchange was in; from inside one
    // of the reply's own signals that waits until the signal is done.
    if (m_reply && m_replySignals > 0) {
        disconnect(m_reply, nullptr, this, nullptr);
        QMetaObject::invokeMethod(this, &HttpExchange::stopReply, Qt::QueuedConnection);
    } else {
        stopReply();
    }
    emit ended();
}

HttpResponse HttpExchange::takeResult()
{
    if (m_hookFailure)
        std::rethrow_exception(m_hookFailure);
    if (m_error)
        throw *m_error;
    return std::move(m_response);
}

} // namespace velk
