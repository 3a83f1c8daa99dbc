#pragma once

#include "engine/method_channel.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace velk::tarvel {

// Where a stream's chunks come from. Opened by the first next(); cancel() releases what was opened.
class DropByteSource {
public:
    virtual ~DropByteSource() = default;
    // The next chunk, or none at the end; throws the stream's failure (and then ends).
    virtual QCoro::Task<std::optional<QByteArray>> next() = 0;
    virtual void cancel() = 0;
};

// A lazy stream of a dropped item's bytes: nothing is opened before the first next(). Dropping
// the stream before its end cancels it. Calls to next() must not overlap.
class DropByteStream {
public:
    explicit DropByteStream(std::shared_ptr<DropByteSource> source);
    ~DropByteStream();
    DropByteStream(DropByteStream&&) noexcept = default;
    DropByteStream& operator=(DropByteStream&&) noexcept;
    DropByteStream(const DropByteStream&) = delete;
    DropByteStream& operator=(const DropByteStream&) = delete;

    QCoro::Task<std::optional<QByteArray>> next();
    void cancel();

private:
    std::shared_ptr<DropByteSource> m_source;
};

// Reads the whole stream; throws its failure.
QCoro::Task<QByteArray> readAllDropBytes(DropByteStream stream);

// A local file read in chunks off the UI thread; failures name the path.
std::shared_ptr<DropByteSource> localFileByteSource(QString path);

// The bytes behind a content URI, read over the drop channel in chunks of 262144 bytes: through a
// native stream when one opens, else by ranges.
std::shared_ptr<DropByteSource> contentUriByteSource(QString uri,
                                                     std::shared_ptr<engine::MethodChannel> channel);

inline constexpr qint64 kContentChunkSize = 262144;

} // namespace velk::tarvel
