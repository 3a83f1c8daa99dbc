#pragma once

#include "platform/http/http_cancel_token.h"
#include "platform/http/http_client.h"

#include <QCoroTask>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

namespace velk {

// The network deadlines of the updater. Qt has no separate time-out for opening a request, so
// the connect deadline covers the connection and the TLS handshake and the head deadline the
// wait after the request went out.
struct UpdateTimeouts {
    std::chrono::milliseconds connect{8000};
    std::chrono::milliseconds head{12000};
    // The feed's body in all, and its longest gap between chunks.
    std::chrono::milliseconds feedBody{20000};
    std::chrono::milliseconds feedChunkGap{12000};
    // A download has no overall limit, only this longest gap between chunks.
    std::chrono::milliseconds downloadChunkGap{25000};
};

// One GET of the updater and how its body is read.
struct UpdateRequest {
    QUrl url;
    // Bounds reading the body once the head is in; zero for none.
    std::chrono::milliseconds bodyTimeout{0};
    std::chrono::milliseconds chunkGap{0};
    // What the transport holds at most; the handlers enforce the real limits with their own errors.
    qint64 maxBodyBytes = 0;
    // After the status was found to be 200; may throw to end the request.
    std::function<void(const HttpResponseHead&)> onHead;
    std::function<void(const QByteArray&)> onChunk;
};

// One cancellable network operation of the updater: a check or a download, made new for each.
// Cancelling is for good and force-closes the request in flight; whatever that request then
// fails with, and a result that comes in after the cancel, become UpdateCancelled.
class UpdateTransfer {
public:
    bool cancelled() const { return m_cancelled; }
    // True while a request of this transfer is open.
    bool hasClient() const { return m_open > 0; }
    // Callable at any time, also after the transfer has ended.
    void cancel();

    // One GET with redirects off and "accept-encoding: identity". A status other than 200 throws
    // UpdateHttpError; transport failures and time-outs come out as HttpError.
    static QCoro::Task<HttpResponse> request(std::shared_ptr<UpdateTransfer> transfer, HttpClient client,
                                             UpdateTimeouts timeouts, UpdateRequest request);

private:
    HttpCancelToken m_token;
    bool m_cancelled = false;
    int m_open = 0;
};

} // namespace velk
