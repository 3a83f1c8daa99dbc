#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>
#include <optional>

namespace velk {

// Undoes a response's content coding a bounded piece at a time: a body of a megabyte on the wire
// may unpack to gigabytes, so nothing here ever unpacks more than it is asked for in one call, and
// what the caller counts against its cap is the unpacked bytes.
class HttpContentDecoder {
public:
    enum class Coding {
        gzip,
        // "deflate": zlib's wrapper as the standard says, or the bare stream some servers send.
        deflate,
        // Anything else: refuses the first byte of a body (a body that is empty stays fine).
        unknown,
    };

    // The coding a "content-encoding" value names; none for identity (no coding at all).
    static std::optional<Coding> codingOf(QByteArrayView contentEncoding);

    explicit HttpContentDecoder(Coding coding);
    ~HttpContentDecoder();
    HttpContentDecoder(const HttpContentDecoder&) = delete;
    HttpContentDecoder& operator=(const HttpContentDecoder&) = delete;

    // Whether the coded bytes given so far are used up and no unpacked byte is waiting: only then
    // is more fed.
    bool wantsInput() const;
    void feed(QByteArrayView coded);
    // Up to `maxBytes` unpacked bytes; empty when more coded bytes are needed or the coding ended.
    QByteArray take(qint64 maxBytes);
    // The coded bytes were damaged, or came after the end of the coding.
    bool failed() const { return m_failed; }
    // At the end of the body: whether it ended where the coding does (or held no byte at all).
    bool complete() const;

private:
    bool start();

    struct Stream;
    Coding m_coding;
    std::unique_ptr<Stream> m_stream;
    QByteArray m_input;
    bool m_started = false;
    bool m_sawInput = false;
    bool m_ended = false;
    bool m_outputPending = false;
    bool m_failed = false;
};

} // namespace velk
