/*
 * Streams the bytes of a dropped item as chunks that coroutines pull one at a time. DropByteStream
 * holds a source and forwards to it; one source reads a local file on worker threads, the other
 * asks the native side over the method channel. Both open on the first next(), and both answer
 * none on later calls once they have ended, failed or been cancelled. A cancel may arrive while a
 * reply is awaited, so the content source looks at its state again after opening and after
 * reading.
 */
#include "tarvel/presentation/drop_byte_stream.h"

#include "tarvel/presentation/drop_channel_call.h"

#include <QCoroFuture>
#include <QFile>
#include <QtConcurrent>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace velk::tarvel {

using engine::EncodableMap;
using engine::EncodableValue;

DropByteStream::DropByteStream(std::shared_ptr<DropByteSource> source) : m_source(std::move(source)) {}

DropByteStream::~DropByteStream()
{
    cancel();
}

DropByteStream& DropByteStream::operator=(DropByteStream&& other) noexcept
{
    // Without this test a self-assignment would cancel the source and then move a null pointer
    // back, ending the stream.
    if (this != &other) {
        cancel();
        m_source = std::move(other.m_source);
    }
    return *this;
}

QCoro::Task<std::optional<QByteArray>> DropByteStream::next()
{
    // The source is held by this call, so the stream may go while a chunk is on its way.
    std::shared_ptr<DropByteSource> source = m_source;
    if (!source)
        co_return std::nullopt;
    auto chunk = source->next();
    co_return co_await chunk;
}

void DropByteStream::cancel()
{
    if (m_source)
        m_source->cancel();
    // Letting go of the source makes a second cancel() do nothing and later next() calls answer
    // none. A next() that is already waiting holds its own reference.
    m_source.reset();
}

// Takes the stream by value, so the coroutine frame owns it: when a read throws, destroying that
// parameter cancels the source, and the bytes gathered so far are lost. An empty stream gives an
// empty array.
QCoro::Task<QByteArray> readAllDropBytes(DropByteStream stream)
{
    QByteArray all;
    while (true) {
        auto next = stream.next();
        const std::optional<QByteArray> chunk = co_await next;
        if (!chunk)
            break;
        all.append(*chunk);
    }
    co_return all;
}

namespace {

constexpr qint64 kLocalChunkSize = 65536;

// A file handle that threads may pass between them (a QFile belongs to the thread that made it).
class LocalFileHandle {
public:
    explicit LocalFileHandle(QString path) : m_path(std::move(path)) {}
    ~LocalFileHandle()
    {
        if (m_file)
            std::fclose(m_file);
    }

    // Runs on a worker thread; one call at a time.
    QByteArray readChunk()
    {
        // Opened on the first read, so building the source touches no file and a missing one is
        // reported by next().
        if (!m_file) {
            m_file = std::fopen(QFile::encodeName(m_path).constData(), "rb");
            if (!m_file)
                throw std::runtime_error(QStringLiteral("Cannot open %1: %2")
                                             .arg(m_path, QString::fromLocal8Bit(std::strerror(errno)))
                                             .toStdString());
        }
        QByteArray chunk(kLocalChunkSize, Qt::Uninitialized);
        const size_t got = std::fread(chunk.data(), 1, size_t(chunk.size()), m_file);
        // A short count means either the end of the file or an error, and only ferror tells them
        // apart; a plain end goes on with what was read.
        if (got < size_t(chunk.size()) && std::ferror(m_file))
            throw std::runtime_error(QStringLiteral("Cannot read %1").arg(m_path).toStdString());
        // A file of 150000 bytes gives chunks of 65536, 65536 and 18928 bytes, then an empty one,
        // which next() takes as the end.
        chunk.truncate(qsizetype(got));
        return chunk;
    }

private:
    QString m_path;
    std::FILE* m_file = nullptr;
};

// Gives out a file's chunks, reading each on the thread pool. m_handle doubles as the state: null
// means ended, failed or cancelled. The object must outlive a pending next(), which may reset
// m_handle after the await; DropByteStream::next() sees to that by holding the source.
class LocalFileByteSource : public DropByteSource {
public:
    explicit LocalFileByteSource(QString path) : m_handle(std::make_shared<LocalFileHandle>(std::move(path)))
    {
    }

    QCoro::Task<std::optional<QByteArray>> next() override
    {
        // A copy, so that a cancel() during the read only drops the member; the file is closed
        // when the last holder, here or in the job, lets go. The chunk being read is still
        // returned.
        std::shared_ptr<LocalFileHandle> handle = m_handle;
        if (!handle)
            co_return std::nullopt;
        // Failures cross the thread as a text, then end the stream here.
        struct Read {
            QByteArray bytes;
            QString failure;
        };
        QFuture<Read> job = QtConcurrent::run([handle]() -> Read {
            try {
                return {handle->readChunk(), {}};
            } catch (const std::exception& error) {
                return {{}, QString::fromUtf8(error.what())};
            }
        });
        const Read read = co_await job;
        if (!read.failure.isEmpty()) {
            m_handle.reset();
            throw std::runtime_error(read.failure.toStdString());
        }
        if (read.bytes.isEmpty()) {
            m_handle.reset();
            co_return std::nullopt;
        }
        co_return read.bytes;
    }

    void cancel() override { m_handle.reset(); }

private:
    std::shared_ptr<LocalFileHandle> m_handle;
};

EncodableValue contentChannelInteger(qint64 value)
{
    // The standard codec sends integers that fit in 32 bits as such.
    if (value >= std::numeric_limits<std::int32_t>::min() &&
        value <= std::numeric_limits<std::int32_t>::max())
        return EncodableValue(std::int32_t(value));
    return EncodableValue(std::int64_t(value));
}

EncodableValue contentChannelMap(std::initializer_list<std::pair<const char*, EncodableValue>> entries)
{
    EncodableMap map;
    for (const auto& [key, value] : entries)
        map.emplace_back(EncodableValue(key), value);
    return map;
}

// Arguments of the content calls, built outside the coroutines: GCC 12 trips over string literals
// in braced lists inside them. For the same reason every awaited task is a named local first
// (temporaries of a co_await expression may be destroyed twice).
EncodableValue openStreamArguments(const QString& uri)
{
    return contentChannelMap({{"uri", EncodableValue(uri)}, {"start", contentChannelInteger(0)}});
}

EncodableValue streamIdArguments(const QString& streamId)
{
    return contentChannelMap({{"streamId", EncodableValue(streamId)}});
}

EncodableValue readChunkArguments(const QString& streamId)
{
    return contentChannelMap(
        {{"streamId", EncodableValue(streamId)}, {"length", contentChannelInteger(kContentChunkSize)}});
}

// The two bounds are sized apart: at offset 2147221504 the start still goes as 32 bits, while the
// end, 2147483648, goes as 64.
EncodableValue readRangeArguments(const QString& uri, qint64 offset)
{
    return contentChannelMap({{"uri", EncodableValue(uri)},
                              {"start", contentChannelInteger(offset)},
                              {"end", contentChannelInteger(offset + kContentChunkSize)}});
}

// A reply of bytes, or none for a reply without a value; anything else is a failure of the call.
std::optional<QByteArray> contentReplyBytes(const EncodableValue& reply, const QString& method)
{
    if (reply.isNull())
        return std::nullopt;
    if (!reply.is<QByteArray>())
        throw DropChannelError(QStringLiteral("bad_reply"),
                               QStringLiteral("%1 answered with no bytes").arg(method));
    return reply.as<QByteArray>();
}

// A state machine: idle until the first next(), then streaming if openContentStream gave an id,
// else ranges, and finally done, which is never left. A cancel() can set done while a call is
// awaited, so resumed code must look at the state before setting another. The object must be owned
// by a shared_ptr, or shared_from_this() in next() throws.
class ContentUriByteSource : public DropByteSource,
                             public std::enable_shared_from_this<ContentUriByteSource> {
public:
    ContentUriByteSource(QString uri, std::shared_ptr<engine::MethodChannel> channel)
        : m_uri(std::move(uri)), m_channel(std::move(channel))
    {
    }

    QCoro::Task<std::optional<QByteArray>> next() override
    {
        // Kept alive by this call, whatever happens to the stream meanwhile.
        auto self = shared_from_this();
        auto step = self->step();
        co_return co_await step;
    }

    void cancel() override
    {
        // Only streaming has an id to close. In ranges nothing is sent, and a second cancel()
        // finds the state done and sends nothing either.
        if (m_state == State::streaming && m_channel) {
            // Nobody waits for the answer of a cancel.
            m_channel->invokeMethod(QStringLiteral("closeContentStream"), streamIdArguments(m_streamId));
        }
        m_state = State::done;
    }

private:
    enum class State { idle, streaming, ranges, done };

    QCoro::Task<std::optional<QByteArray>> step()
    {
        // These tests are not an else chain: open() changes the state, so the first next() goes on
        // to read its first chunk in the same call.
        if (m_state == State::idle) {
            auto opening = open();
            co_await opening;
        }
        if (m_state == State::streaming) {
            auto read = readStreamChunk();
            co_return co_await read;
        }
        if (m_state == State::ranges) {
            auto read = readRange();
            co_return co_await read;
        }
        co_return std::nullopt;
    }

    QCoro::Task<> open()
    {
        EncodableValue id;
        try {
            auto call =
                invokeDropChannel(m_channel, QStringLiteral("openContentStream"), openStreamArguments(m_uri));
            id = co_await call;
        } catch (const DropChannelNotImplemented&) {
            // A native side without streams is no failure; the null id leads to ranges below, as
            // an empty or non-text id does.
            id = EncodableValue();
        } catch (...) {
            m_state = State::done;
            throw;
        }
        if (m_state != State::idle)
            co_return; // cancelled meanwhile
        if (id.is<QString>() && !id.as<QString>().isEmpty()) {
            m_streamId = id.as<QString>();
            m_state = State::streaming;
        } else {
            m_state = State::ranges;
        }
    }

    QCoro::Task<std::optional<QByteArray>> readStreamChunk()
    {
        // The previous chunk was below 262144 bytes and so the final one: after a chunk of 1000
        // bytes, this call closes the stream without asking for more.
        if (m_lastWasShort) {
            auto closing = close();
            co_await closing;
            co_return std::nullopt;
        }
        std::optional<QByteArray> chunk;
        // Kept aside because C++ does not allow co_await inside a catch handler, and close() has
        // to be awaited before the failure goes on.
        std::exception_ptr readFailure;
        try {
            auto call = invokeDropChannel(m_channel, QStringLiteral("readContentStreamChunk"),
                                          readChunkArguments(m_streamId));
            const EncodableValue reply = co_await call;
            chunk = contentReplyBytes(reply, QStringLiteral("readContentStreamChunk"));
        } catch (...) {
            readFailure = std::current_exception();
        }
        if (readFailure) {
            // The close goes first; its own failure (other than not implemented) wins.
            auto closing = close();
            co_await closing;
            std::rethrow_exception(readFailure);
        }
        if (m_state != State::streaming)
            co_return std::nullopt; // cancelled meanwhile; the cancel closed it
        if (!chunk || chunk->isEmpty()) {
            auto closing = close();
            co_await closing;
            co_return std::nullopt;
        }
        m_lastWasShort = chunk->size() < kContentChunkSize;
        co_return chunk;
    }

    // Ends the native stream once; a not-implemented close is fine, any other failure is thrown.
    QCoro::Task<> close()
    {
        if (m_state != State::streaming)
            co_return;
        // Set before the await, so that a cancel() during the close does not send a second
        // closeContentStream.
        m_state = State::done;
        try {
            auto call = invokeDropChannel(m_channel, QStringLiteral("closeContentStream"),
                                          streamIdArguments(m_streamId));
            co_await call;
        } catch (const DropChannelNotImplemented&) {
        }
    }

    QCoro::Task<std::optional<QByteArray>> readRange()
    {
        std::optional<QByteArray> reply;
        try {
            auto call = invokeDropChannel(m_channel, QStringLiteral("readContentUri"),
                                          readRangeArguments(m_uri, m_offset));
            const EncodableValue value = co_await call;
            reply = contentReplyBytes(value, QStringLiteral("readContentUri"));
        } catch (...) {
            m_state = State::done;
            throw;
        }
        if (m_state != State::ranges)
            co_return std::nullopt;
        if (!reply || reply->isEmpty()) {
            m_state = State::done;
            co_return std::nullopt;
        }
        if (reply->size() > kContentChunkSize) {
            // The native side sent the whole content: what lies past the offset is the rest.
            m_state = State::done;
            if (m_offset >= reply->size())
                co_return std::nullopt;
            // With m_offset 262144 and a reply of 300000 bytes, the last 37856 are returned.
            co_return reply->mid(qsizetype(m_offset));
        }
        // Content of 600000 bytes is asked for at 0, 262144 and 524288; the last reply has 75712
        // bytes, below the chunk size, so it ends the source without another call.
        m_offset += reply->size();
        if (reply->size() < kContentChunkSize)
            m_state = State::done;
        co_return reply;
    }

    QString m_uri;
    std::shared_ptr<engine::MethodChannel> m_channel;
    State m_state = State::idle;
    QString m_streamId;
    qint64 m_offset = 0;
    bool m_lastWasShort = false;
};

} // namespace

std::shared_ptr<DropByteSource> localFileByteSource(QString path)
{
    return std::make_shared<LocalFileByteSource>(std::move(path));
}

std::shared_ptr<DropByteSource> contentUriByteSource(QString uri,
                                                     std::shared_ptr<engine::MethodChannel> channel)
{
    return std::make_shared<ContentUriByteSource>(std::move(uri), std::move(channel));
}

} // namespace velk::tarvel
