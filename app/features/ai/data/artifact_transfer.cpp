/*
 * Turns an artifact's address into bytes, either by decoding a base64 data address in place or by
 * a GET over HTTP. read() registers a cancel token in the shared State, awaits download() and
 * clears the token again on success and failure alike. download() sends one request per hop under
 * a single deadline; hooks on the request check the connected addresses, the response head and the
 * body size, and a redirect goes back to the top of the loop, where its target is checked like the
 * first address.
 */
#include "features/ai/data/artifact_transfer.h"

#include "features/ai/domain/model_endpoint_resolver.h"
#include "platform/http/http_error.h"
#include "platform/http/http_redirect.h"

#include <QDeadlineTimer>

#include <limits>

namespace velk {

// Held by shared_ptr and copied into the running coroutines, so a download can finish after its
// ArtifactTransfer is gone.
struct ArtifactTransfer::State {
    QUrl endpoint;
    HttpClient http;
    // The running download's cancellation; none between downloads.
    std::optional<HttpCancelToken> current;
    // Number of the latest download, by which an ending one tells whether `current` is still its
    // own.
    quint64 currentId = 0;
};

namespace {

[[noreturn]] void artifactTransferRefuse()
{
    throw ArtifactTransferError();
}

} // namespace

ArtifactTransfer::ArtifactTransfer(QUrl endpoint, HttpClient http)
    : m_state(std::make_shared<State>(State{std::move(endpoint), std::move(http), std::nullopt}))
{
}

void ArtifactTransfer::cancel()
{
    if (m_state->current)
        m_state->current->cancel();
}

QCoro::Task<QByteArray> ArtifactTransfer::read(AssistantArtifact artifact, qint64 limit)
{
    if (artifact.uri.scheme() == u"data") {
        const QByteArray encoded = artifact.uri.toEncoded();
        const qsizetype comma = encoded.indexOf(',');
        if (comma < 0 || limit < 0)
            artifactTransferRefuse();
        const qsizetype length = encoded.size() - comma - 1;
        // Base64 spends 4 characters on 3 bytes: a limit of 10 allows 4 * ((10 + 2) / 3) = 16
        // characters, and a longer text is refused before any decoding.
        if (length > 4 * ((limit + 2) / 3))
            artifactTransferRefuse();
        const auto decoded = QByteArray::fromBase64Encoding(
            QByteArray::fromPercentEncoding(encoded.mid(comma + 1)), QByteArray::AbortOnBase64DecodingErrors);
        // The length check rounds up to whole groups (16 characters can carry 12 bytes against a
        // limit of 10), so the decoded size is checked as well.
        if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok || decoded.decoded.size() > limit)
            artifactTransferRefuse();
        co_return decoded.decoded;
    }
    // A second read replaces the current one, so cancel() stops only the latest.
    const HttpCancelToken token;
    m_state->current = token;
    const quint64 id = ++m_state->currentId;
    auto state = m_state;
    QByteArray bytes;
    std::exception_ptr failure;
    try {
        auto downloading = download(state, token, artifact.uri, limit);
        bytes = co_await std::move(downloading);
    } catch (...) {
        failure = std::current_exception();
    }
    token.cancel(); // nothing of this download stays open
    // If read 1 ends after read 2 has started, its id 1 no longer matches currentId 2, and read
    // 2's token stays in place for cancel().
    if (state->currentId == id)
        state->current.reset();
    if (failure)
        std::rethrow_exception(failure);
    co_return bytes;
}

QCoro::Task<QByteArray> ArtifactTransfer::download(std::shared_ptr<State> state, HttpCancelToken token,
                                                   QUrl address, qint64 limit)
{
    // One deadline for the whole chain of redirects: if the first hop takes 50 s, the next request
    // gets the remaining 70 s.
    const QDeadlineTimer deadline(
        std::chrono::duration_cast<std::chrono::milliseconds>(overallTimeout).count(), Qt::PreciseTimer);
    for (int hop = 0;; ++hop) {
        // Hop 0 is the artifact's own address and hops 1 to 4 are redirects; a fifth redirect is
        // refused here before it is requested.
        if (hop > maxRedirects)
            artifactTransferRefuse();
        if (!AssistantArtifact::validRemote(address, state->endpoint))
            artifactTransferRefuse();
        HttpRequest request;
        request.method = QByteArrayLiteral("GET");
        request.url = address;
        // Byte counts are bytes on the wire; no authorization header, ever.
        request.withHeader("accept-encoding", "identity");
        request.connectTimeout = connectTimeout;
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            throw HttpError(HttpErrorKind::deadline, address.host());
        request.overallTimeout = std::chrono::milliseconds(left);
        // The HTTP layer's cap sits a chunk past ours, so our own check is what fails first.
        request.maxBodyBytes = limit > std::numeric_limits<qint64>::max() - HttpClient::chunkBytes - 1
                                   ? std::numeric_limits<qint64>::max()
                                   : limit + HttpClient::chunkBytes + 1;
        // Created anew for each hop and shared with the hooks, which are moved away with the
        // request while the results are read below.
        auto redirect = std::make_shared<bool>(false);
        auto location = std::make_shared<std::optional<QByteArray>>();
        auto body = std::make_shared<QByteArray>();
        // Where the connection really goes: a name that leads to a local address is as local as
        // the address, so it must be the model service's own origin too.
        request.checkAddresses = [address, endpoint = state->endpoint](const QStringList& addresses) {
            for (const QString& connected : addresses) {
                if (ModelEndpointResolver::isLocalHost(connected) &&
                    !AssistantArtifact::sameOrigin(address, endpoint))
                    artifactTransferRefuse();
            }
        };
        request.onHead = [redirect, location, limit](const HttpResponseHead& head) {
            const int status = head.status;
            if (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) {
                *redirect = true;
                *location = head.header("location");
                return HttpFlow::stop;
            }
            if (status != 200)
                artifactTransferRefuse();
            // Refuses early on the declared length; a reply that declares none is still held to
            // the limit chunk by chunk.
            if (const auto declared = head.declaredLength(); declared && *declared > limit)
                artifactTransferRefuse();
            return HttpFlow::proceed;
        };
        request.onChunk = [body, limit](const QByteArray& chunk) {
            // Checked before appending, so the buffer does not grow past the limit.
            if (body->size() + chunk.size() > limit)
                artifactTransferRefuse();
            body->append(chunk);
            return HttpFlow::proceed;
        };
        auto sending = state->http.send(std::move(request), token);
        co_await std::move(sending);
        if (!*redirect)
            co_return *body;
        const std::optional<QUrl> target = httpRedirectTarget(address, *location);
        if (!target)
            artifactTransferRefuse();
        if (address.scheme() == u"https" && target->scheme() != u"https")
            artifactTransferRefuse();
        // Redirects within one host pass this check, as do those leaving the model's host;
        // arriving at the model's host from elsewhere does not.
        if (target->host() != address.host() && target->host() == state->endpoint.host())
            artifactTransferRefuse();
        address = *target;
    }
}

} // namespace velk
