#pragma once

#include "platform/http/http_cancel_token.h"
#include "platform/http/http_content_decoder.h"
#include "platform/http/http_error.h"
#include "platform/http/http_request.h"
#include "platform/http/http_response.h"
#include "platform/network_module/qt_network.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <exception>
#include <memory>
#include <optional>

namespace velk {

class QtHttpTransport;

// One running request, driven by its reply's signals, its five deadlines and its cancel token.
// Whatever ends it (the body's end, a hook, a deadline, the cap, a cancel, a failure) ends it once:
// the reply is aborted, which drops its connection, and `ended` is emitted. Internal to HttpClient.
class HttpExchange : public QObject {
    Q_OBJECT
public:
    HttpExchange(HttpRequest request, HttpCancelToken cancel, QList<QByteArray> extraCaPem,
                 QHash<QString, QStringList> knownHosts = {});
    ~HttpExchange() override;

    void start();
    bool hasEnded() const { return m_ended; }
    // The response, or throws the HttpError that ended the exchange. Only after the end.
    HttpResponse takeResult();

signals:
    void ended();

private:
    void connectionUp();
    void headArrived();
    void bodyArrived();
    // Hands on at most one chunk of body (reading a few coded chunks for it at most) and leaves
    // the rest to a later turn of the event loop: a body that is all there at once, or that
    // unpacks to gigabytes, never holds the thread for more than a slice.
    void readSlice();
    // The next chunk of body as the caller gets it (unpacked), or an empty one when none is ready
    // within this slice's reads.
    QByteArray nextChunk(int& reads);
    bool bodyWaiting() const;
    void deliver(const QByteArray& chunk);
    void replyFinished();
    void bodyEnded();
    void succeed(bool complete);
    void fail(HttpErrorKind kind);
    void finish();
    // Aborts the reply when it still runs and deletes it; nothing it had queued arrives after.
    void stopReply();
    // Sends the request, to `address` alone when one is given.
    void open(const QString& address);
    void addressesFound(const QStringList& addresses);
    bool retryNextAddress(QtHttpTransportEnd end);
    void tlsErrorReported(int error);
    // Runs a caller's hook; an exception from it ends the exchange and is passed on by takeResult.
    template <typename Hook, typename Argument> HttpFlow callHook(const Hook& hook, const Argument& argument);
    std::optional<int> statusSoFar() const;
    // Whether a success's body ended before the length its head declared.
    bool endsShort() const;

    HttpRequest m_request;
    HttpCancelToken m_cancel;
    QList<QByteArray> m_extraCaPem;
    quint64 m_cancelSubscription = 0;

    QHash<QString, QStringList> m_knownHosts;
    // The running lookup of the host's addresses; deleting it drops its answer.
    std::unique_ptr<QObject> m_lookup;
    // The checked addresses of a pinned exchange, and the next one to try.
    QStringList m_addresses;
    qsizetype m_nextAddress = 0;
    std::unique_ptr<QtHttpTransport> m_transport;
    QTimer m_connectTimer;
    QTimer m_headTimer;
    QTimer m_idleTimer;
    QTimer m_bodyTimer;
    QTimer m_overallTimer;

    struct ReplySignal;
    int m_replySignals = 0;
    bool m_connected = false;
    bool m_headSeen = false;
    bool m_ended = false;
    // The reply finished; what it still holds is read before the exchange ends.
    bool m_replyDone = false;
    bool m_sliceQueued = false;
    // We asked for gzip or deflate ourselves (the caller named no encoding) and undo it here.
    bool m_decodes = false;
    // The body's bytes as they came off the connection (before any unpacking).
    qint64 m_rawBytes = 0;
    std::optional<HttpContentDecoder> m_decoder;
    HttpResponse m_response;
    QList<QSslError::SslError> m_tlsErrors;
    std::optional<HttpError> m_error;
    std::exception_ptr m_hookFailure;
};

} // namespace velk
