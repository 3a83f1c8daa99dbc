/*
 * Fetches the release feed and the packages it names, trying each usable source in turn. A check
 * collects the feed in memory and passes it to readAppRelease() with the key. A download makes one
 * folder, then streams the package into a file there while counting and hashing it. Both run
 * through UpdateTransfer::request(), whose hooks enforce the limits by throwing. The coroutines
 * work on copies and shared state, because the feed object may be gone before they end.
 */
#include "features/app_update/data/update_feed.h"

#include "app_update_build_settings.h"
#include "features/app_update/data/update_download_folder.h"
#include "features/app_update/domain/release_reader.h"
#include "features/app_update/domain/update_errors.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace velk {

namespace {

// An empty address is invalid and so drops out here, which is how an alternative that was not
// configured disappears from the list.
bool updateFeedUsableSource(const QUrl& url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() &&
           url.userInfo().isEmpty() && !url.hasQuery() && !url.hasFragment();
}

// What a download has written so far; shared by the request's hooks.
struct UpdateDownloadState {
    QFile file;
    // Fed with each chunk as it is written, so the finished file need not be read again.
    QCryptographicHash digest{QCryptographicHash::Sha256};
    qint64 received = 0;
};

// Reads the feed only after the whole body has arrived. The body is shared with the chunk hook,
// which fills it while this coroutine waits.
QCoro::Task<std::optional<AppRelease>> updateFeedCheckSource(QUrl source, UpdateTarget target,
                                                             std::shared_ptr<UpdateTransfer> transfer,
                                                             HttpClient client, UpdateTimeouts timeouts,
                                                             ReleaseKey key)
{
    auto body = std::make_shared<QByteArray>();
    UpdateRequest request;
    request.url = source;
    request.bodyTimeout = timeouts.feedBody;
    request.chunkGap = timeouts.feedChunkGap;
    // The transport's cap lies one chunk above the feed's limit, so the hook below gets to refuse
    // first, with UpdateFormatError.
    request.maxBodyBytes = kUpdateFeedMaxBytes + HttpClient::chunkBytes;
    request.onChunk = [body](const QByteArray& chunk) {
        // Tested before appending, so the buffer never grows past the limit; a feed of exactly the
        // limit still passes.
        if (body->size() + chunk.size() > kUpdateFeedMaxBytes)
            throw UpdateFormatError("Update feed is too large");
        body->append(chunk);
    };
    QCoro::Task<HttpResponse> fetching =
        UpdateTransfer::request(transfer, client, timeouts, std::move(request));
    co_await std::move(fetching);
    co_return readAppRelease(*body, target, key);
}

QCoro::Task<QString> updateFeedDownloadSource(QUrl source, UpdatePackage package, QString path,
                                              std::shared_ptr<UpdateTransfer> transfer, HttpClient client,
                                              UpdateTimeouts timeouts, UpdateFeed::Progress onProgress)
{
    // Sets the progress back to zero when an earlier source failed partway.
    if (onProgress)
        onProgress(0, package.size);
    auto state = std::make_shared<UpdateDownloadState>();
    state->file.setFileName(path);
    UpdateRequest request;
    // A relative path is resolved against the feed's address: a feed at /a/feed.json and the path
    // b.bin give /a/b.bin.
    request.url = source.resolved(QUrl(package.path));
    request.chunkGap = timeouts.downloadChunkGap;
    // The hooks stop at the first excess chunk; this only keeps the transport from holding more.
    request.maxBodyBytes = package.size + HttpClient::chunkBytes;
    request.onHead = [state, size = package.size](const HttpResponseHead& head) {
        // A response without a declared length passes here; the count in onChunk and the check at
        // the end cover it. The file is opened only after this test, and truncating it removes
        // what an earlier source left at the same path.
        const std::optional<qint64> declared = head.declaredLength();
        if (declared && *declared != size)
            throw UpdateFormatError("Unexpected update size");
        if (!state->file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw UpdateStateError("Update file cannot be written");
    };
    request.onChunk = [state, size = package.size, onProgress](const QByteArray& chunk) {
        // Counted before writing, so excess never reaches the file: with a size of 1000, 600 bytes
        // received and a chunk of 500, the count becomes 1100 and the request ends with 600 bytes
        // in the file.
        state->received += chunk.size();
        if (state->received > size)
            throw UpdateFormatError("Update too large");
        if (state->file.write(chunk) != chunk.size())
            throw UpdateStateError("Update file cannot be written");
        state->digest.addData(chunk);
        if (onProgress)
            onProgress(state->received, size);
    };

    // The failure is kept rather than thrown on at once, so that the file is closed in either case
    // before another source reopens the path or the folder is deleted.
    std::exception_ptr failure;
    try {
        QCoro::Task<HttpResponse> fetching =
            UpdateTransfer::request(transfer, client, timeouts, std::move(request));
        co_await std::move(fetching);
    } catch (...) {
        failure = std::current_exception();
    }
    // The file is not open if the request ended before onHead opened it. Buffered data may fail to
    // reach the disk only at the flush, so its result counts as a write error.
    const bool flushed = !state->file.isOpen() || state->file.flush();
    state->file.close();
    if (failure)
        std::rethrow_exception(failure);
    if (!flushed)
        throw UpdateStateError("Update file cannot be written");
    // Catches a body that ended early as well as altered content. toHex() gives lowercase digits
    // and the comparison is exact, so package.sha256 must be lowercase too.
    if (state->received != package.size ||
        QString::fromLatin1(state->digest.result().toHex()) != package.sha256)
        throw UpdateFormatError("Update integrity check failed");
    co_return path;
}

} // namespace

UpdateFeed::UpdateFeed() : UpdateFeed(Options()) {}

UpdateFeed::UpdateFeed(Options options) : m_options(std::move(options))
{
    // Keeps the first of equal addresses, so the order of the candidates stays the order of
    // trying.
    for (const QUrl& candidate : m_options.candidates) {
        if (updateFeedUsableSource(candidate) && !m_sources.contains(candidate))
            m_sources.append(candidate);
    }
}

QList<QUrl> UpdateFeed::builtInSources()
{
    return {QUrl(QString::fromUtf8(app_update_build_settings::kFeedUrl), QUrl::StrictMode),
            QUrl(QString::fromUtf8(app_update_build_settings::kFeedAlternativeUrl), QUrl::StrictMode)};
}

QCoro::Task<std::optional<AppRelease>> UpdateFeed::check(UpdateTarget target,
                                                         std::shared_ptr<UpdateTransfer> transfer) const
{
    // Captures copies of the options instead of this, since the operation may run for a later
    // source after the feed is gone.
    std::function<QCoro::Task<std::optional<AppRelease>>(QUrl)> operation =
        [target, transfer, client = m_options.client, timeouts = m_options.timeouts,
         key = m_options.key](QUrl source) {
            return updateFeedCheckSource(std::move(source), target, transfer, client, timeouts, key);
        };
    return trySources<std::optional<AppRelease>>(m_sources, std::move(operation));
}

QCoro::Task<QString> UpdateFeed::download(UpdatePackage package, QString root,
                                          std::shared_ptr<UpdateTransfer> transfer, Progress onProgress) const
{
    const QList<QUrl> sources = m_sources;
    const HttpClient client = m_options.client;
    const UpdateTimeouts timeouts = m_options.timeouts;
    // From here on nothing of `this` is used: the feed may be gone before the download ends.
    const QString folder = makeUpdateDownloadFolder(root);
    const QString path = QDir(folder).filePath(package.fileName);
    std::function<QCoro::Task<QString>(QUrl)> operation = [package, path, transfer, client, timeouts,
                                                           onProgress](QUrl source) {
        return updateFeedDownloadSource(std::move(source), package, path, transfer, client, timeouts,
                                        onProgress);
    };
    std::exception_ptr failure;
    QString file;
    try {
        QCoro::Task<QString> trying = trySources<QString>(sources, std::move(operation));
        file = co_await std::move(trying);
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached once no further source will be tried. On success the folder stays, and removing it
    // later is up to the caller or a pruning.
    if (failure) {
        deleteUpdateDirectory(folder);
        std::rethrow_exception(failure);
    }
    co_return file;
}

} // namespace velk
