#pragma once

#include "features/ai/domain/assistant_artifact.h"
#include "platform/http/http_cancel_token.h"
#include "platform/http/http_client.h"

#include <QByteArray>
#include <QCoroTask>
#include <QUrl>

#include <memory>
#include <optional>
#include <stdexcept>

namespace velk {

// A download the transfer refused (an address it may not fetch, a status other than 200, too
// many bytes, a bad redirect). Carries no message: callers show their own text.
class ArtifactTransferError : public std::runtime_error {
public:
    ArtifactTransferError() : std::runtime_error("") {}
};

// Fetches the bytes of a reply artifact into memory, for preview or saving. Redirects are
// followed by hand (at most four), never down from HTTPS to HTTP and never from another host onto
// the model's own; no authorization header is ever sent; the limit holds while the body streams
// in. Writes nothing to disk.
class ArtifactTransfer {
public:
    static constexpr qint64 defaultLimit = 104'857'600;
    static constexpr int maxRedirects = 4;
    static constexpr std::chrono::seconds connectTimeout{15};
    static constexpr std::chrono::seconds overallTimeout{120};

    explicit ArtifactTransfer(QUrl endpoint, HttpClient http = HttpClient());

    // Throws ArtifactTransferError for what the rules refuse, HttpError for the network's own
    // failures (a cancel, a time-out after 120 s). A data address is measured before it is decoded.
    QCoro::Task<QByteArray> read(AssistantArtifact artifact, qint64 limit = defaultLimit);
    // Ends the running download; the transfer can read again afterwards.
    void cancel();

private:
    struct State;
    static QCoro::Task<QByteArray> download(std::shared_ptr<State> state, HttpCancelToken token, QUrl address,
                                            qint64 limit);

    std::shared_ptr<State> m_state;
};

} // namespace velk
