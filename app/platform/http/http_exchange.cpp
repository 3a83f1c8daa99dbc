#include "platform/http/http_exchange.h"

#include "core/system/on_demand_library.h"
#include "core/text/ip_literal.h"
#include "platform/http/http_client.h"
#include "platform/qt_network.h"

#include <algorithm>
#include <utility>

namespace velk {

namespace {

bool httpExchangeAddressUsable(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

// Header fields go out as given, so a line break in one would start a field (or a request) of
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

bool httpExchangeNamesEncoding(const HttpHeaderList& headers)
{
    return std::any_of(headers.cbegin(), headers.cend(), [](const auto& field) {
        return field.first.compare("accept-encoding", Qt::CaseInsensitive) == 0;
    });
}

// Coded chunks read in one slice at most, whatever they unpack to.
constexpr int httpExchangeReadsPerSlice = 4;

void httpExchangeArm(QTimer& timer, std::chrono::milliseconds interval)
{
    timer.setSingleShot(true);
    // Deadlines are reported as such: they must never fire early.
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(interval);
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

HttpExchange::HttpExchange(HttpRequest request, HttpCancelToken cancel, QList<QByteArray> extraCaPem,
                           QHash<QString, QStringList> knownHosts)
    : m_request(std::move(request)), m_cancel(std::move(cancel)), m_extraCaPem(std::move(extraCaPem)),
      m_knownHosts(std::move(knownHosts))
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
    m_lookup.reset();
    // Deleting the transport drops its connection at once.
    m_transport.reset();
}

void HttpExchange::tlsErrorReported(int error)
{
    const ReplySignal inSignal(*this);
    // Recorded to tell the caller why; the transport never ignores them.
    m_tlsErrors.append(QSslError::SslError(error));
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

    const QtNetwork* network = qtNetwork();
    if (!network) {
        // A damaged installation, not the address: the user is told so.
        reportMissingModule();
        fail(HttpErrorKind::network);
        return;
    }
    // The deadlines hold from here, the lookup of the host's addresses included.
    if (m_request.connectTimeout.count() > 0)
        m_connectTimer.start();
    m_overallTimer.start();
    if (!m_request.checkAddresses) {
        open(QString());
        return;
    }
    const QString host = m_request.url.host();
    if (parseIpv4DottedQuad(host) || parseIpv6Literal(host)) {
        addressesFound({host});
        return;
    }
    if (const auto known = m_knownHosts.constFind(host.toLower()); known != m_knownHosts.constEnd()) {
        addressesFound(*known);
        return;
    }
    std::function<void(const QStringList&)> found = [this](const QStringList& addresses) {
        addressesFound(addresses);
    };
    m_lookup.reset(network->velk_lookup_host(&host, &found));
}

void HttpExchange::addressesFound(const QStringList& addresses)
{
    // Called from inside the lookup's own answer: it goes once that is done.
    if (m_lookup)
        m_lookup.release()->deleteLater();
    if (m_ended)
        return;
    if (addresses.isEmpty()) {
        fail(HttpErrorKind::network);
        return;
    }
    try {
        m_request.checkAddresses(addresses);
    } catch (...) {
        m_hookFailure = std::current_exception();
        finish();
        return;
    }
    m_addresses = addresses;
    m_nextAddress = 1;
    open(addresses.first());
}

bool HttpExchange::retryNextAddress(QtHttpTransportEnd end)
{
    // A pinned connection that was never up (refused, unreachable) goes on to the next checked
    // address, as a lookup's own connect would; once anything came back, or TLS failed, it ends.
    if (m_connected || m_headSeen || !m_tlsErrors.isEmpty() || end != QtHttpTransportEnd::failed ||
        m_nextAddress >= m_addresses.size())
        return false;
    m_transport->silence();
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_ended)
                return;
            m_transport.reset();
            m_replyDone = false;
            m_sliceQueued = false;
            open(m_addresses.at(m_nextAddress++));
        },
        Qt::QueuedConnection);
    return true;
}

void HttpExchange::open(const QString& address)
{
    const QtNetwork* network = qtNetwork();
    QtHttpTransportRequest outgoing;
    outgoing.connectAddress = address;
    outgoing.method = m_request.method.toUpper();
    outgoing.url = m_request.url;
    outgoing.headers = m_request.headers;
    // Unpacked here a chunk at a time, so a body that unpacks to gigabytes stays within reach of
    // the cap and of the slices.
    if (!httpExchangeNamesEncoding(m_request.headers)) {
        outgoing.headers.emplaceBack("Accept-Encoding", "gzip, deflate");
        m_decodes = true;
    }
    outgoing.body = m_request.body;
    outgoing.closeConnection = m_request.closeConnection;
    outgoing.extraCaPem = m_extraCaPem;
    // Bounds what the transport holds for us between reads, so a large body never piles up unread.
    outgoing.readBufferBytes = HttpClient::chunkBytes;
    QtHttpTransportEvents events;
    events.connected = [this] { connectionUp(); };
    events.headChanged = [this] { headArrived(); };
    events.readable = [this] { bodyArrived(); };
    events.finished = [this] { replyFinished(); };
    events.tlsError = [this](int error) { tlsErrorReported(error); };
    m_transport.reset(network->velk_http_transport_start(&outgoing, &events));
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
    std::optional<QtHttpTransportHead> head = m_transport->head();
    if (!head)
        return;
    connectionUp();
    m_headSeen = true;
    m_headTimer.stop();
    m_response.status = head->status;
    m_response.reason = std::move(head->reason);
    m_response.headers = std::move(head->headers);
    m_response.url = m_request.url;
    if (m_request.idleTimeout.count() > 0)
        m_idleTimer.start();
    if (m_request.bodyTimeout.count() > 0)
        m_bodyTimer.start();
    if (m_decodes) {
        if (const auto coding =
                HttpContentDecoder::codingOf(m_response.header("content-encoding").value_or("")))
            m_decoder.emplace(*coding);
    }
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
    if (!m_sliceQueued)
        readSlice();
}

void HttpExchange::readSlice()
{
    m_sliceQueued = false;
    if (m_ended)
        return;
    if (m_headSeen) {
        int reads = 0;
        const QByteArray chunk = nextChunk(reads);
        if (!chunk.isEmpty())
            deliver(chunk);
        if (m_ended)
            return;
        if (bodyWaiting()) {
            m_sliceQueued = true;
            QMetaObject::invokeMethod(this, &HttpExchange::readSlice, Qt::QueuedConnection);
            return;
        }
    }
    if (m_replyDone)
        bodyEnded();
}

QByteArray HttpExchange::nextChunk(int& reads)
{
    for (;;) {
        if (m_decoder && !m_decoder->wantsInput()) {
            QByteArray chunk = m_decoder->take(HttpClient::chunkBytes);
            // Damaged, or stuck without giving anything: either way the body cannot be read.
            if (m_decoder->failed() || (chunk.isEmpty() && !m_decoder->wantsInput())) {
                fail(HttpErrorKind::network);
                return {};
            }
            if (!chunk.isEmpty())
                return chunk;
        }
        const qint64 available = m_transport->bytesAvailable();
        if (reads >= httpExchangeReadsPerSlice || available <= 0)
            return {};
        QByteArray raw = m_transport->read(std::min(available, HttpClient::chunkBytes));
        ++reads;
        if (raw.isEmpty())
            return {};
        m_rawBytes += raw.size();
        if (!m_decoder)
            return raw;
        m_decoder->feed(raw);
        if (m_decoder->failed()) {
            fail(HttpErrorKind::network);
            return {};
        }
    }
}

bool HttpExchange::bodyWaiting() const
{
    return m_transport->bytesAvailable() > 0 || (m_decoder && !m_decoder->wantsInput());
}

void HttpExchange::deliver(const QByteArray& chunk)
{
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

void HttpExchange::replyFinished()
{
    const ReplySignal inSignal(*this);
    if (m_ended)
        return;
    headArrived();
    if (m_ended)
        return;
    m_replyDone = true;
    if (!m_sliceQueued)
        readSlice();
}

void HttpExchange::bodyEnded()
{
    const QtHttpTransportEnd end = m_transport->end();
    if (end == QtHttpTransportEnd::success) {
        // A coded body cut short, or with bytes after its end, is as broken as a short one. The
        // declared length is checked again here although the transport frames the body by it.
        if ((m_decoder && !m_decoder->complete()) || endsShort())
            fail(HttpErrorKind::network);
        else
            succeed(true);
        return;
    }
    if (end == QtHttpTransportEnd::malformed) {
        fail(HttpErrorKind::malformedResponse);
        return;
    }
    if (retryNextAddress(end))
        return;
    if (!m_tlsErrors.isEmpty() || end == QtHttpTransportEnd::tlsHandshake)
        fail(HttpErrorKind::tls);
    else
        fail(HttpErrorKind::network);
}

bool HttpExchange::endsShort() const
{
    if (!m_response.isSuccess() || m_response.status == 204 ||
        m_request.method.compare("HEAD", Qt::CaseInsensitive) == 0)
        return false;
    const std::optional<qint64> declared = m_response.declaredLength();
    return declared && m_rawBytes < *declared;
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
    if (m_transport && m_replySignals > 0) {
        m_transport->silence();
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
