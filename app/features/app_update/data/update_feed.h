#pragma once

#include "features/app_update/data/update_transfer.h"
#include "features/app_update/domain/release_signature.h"
#include "features/app_update/domain/update_types.h"
#include "platform/http/http_client.h"

#include <QCoroTask>
#include <QList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace velk {

// The update feed: where it is, how to read it, and how to fetch a package that lies beside it.
// Sources are fixed at construction and tried in order. Nothing here holds state between calls,
// and the work of a call never touches the feed object after its first step, so a screen may go
// away while a transfer it cancelled winds down.
class UpdateFeed {
public:
    struct Options {
        // Candidate addresses in order; only https ones with a host and without user information,
        // query or fragment are kept, without repeats.
        QList<QUrl> candidates = builtInSources();
        // Tests hand in a client that trusts their certificate authority; TLS errors are never ignored.
        HttpClient client;
        UpdateTimeouts timeouts;
        ReleaseKey key = ReleaseKey::builtIn();
    };
    using Progress = std::function<void(qint64 received, qint64 total)>;

    UpdateFeed();
    explicit UpdateFeed(Options options);

    // The build's feed address and its alternative (empty unless configured).
    static QList<QUrl> builtInSources();
    const QList<QUrl>& sources() const { return m_sources; }

    // The newer release for the installation, or none. Throws UpdateFormatError, UpdateHttpError,
    // HttpError (transport and time-outs) or UpdateCancelled.
    QCoro::Task<std::optional<AppRelease>> check(UpdateTarget target,
                                                 std::shared_ptr<UpdateTransfer> transfer) const;

    // Downloads the package into a new folder under `root`, checking its size as it arrives and its
    // digest at the end, and returns the file's path. On any failure, a cancel included, the folder
    // is deleted before the error comes out. `onProgress` gets (0, size) when a source is tried and
    // (received, size) after every chunk written.
    QCoro::Task<QString> download(UpdatePackage package, QString root,
                                  std::shared_ptr<UpdateTransfer> transfer, Progress onProgress) const;

    // Runs the operation against each source in order until one succeeds. A cancel is passed on at
    // once; the last source's failure is passed on unchanged. No source: "Missing HTTPS update source".
    template <typename T>
    static QCoro::Task<T> trySources(QList<QUrl> sources, std::function<QCoro::Task<T>(QUrl)> operation);

private:
    QList<QUrl> m_sources;
    Options m_options;
};

} // namespace velk

#include "features/app_update/data/update_feed_sources.inc"
