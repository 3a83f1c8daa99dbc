#pragma once

#include "platform/http/http_request.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

// The bytes of an HTTP/1.1 response as they come off a connection: its heads, how its body is
// framed, and a chunked body. Plain code over bytes, with nothing of Qt Network, so each piece can
// be fed any input on its own.

namespace velk {

// Bounds of one head (and of a chunked body's trailer section). A head past one of them is
// malformed, whatever follows.
struct HttpHeadLimits {
    // One line (the status line or a field line) without its line end.
    qsizetype lineBytes = 64 * 1024;
    // Field lines, continuation lines included.
    qsizetype lines = 256;
    // The whole head, line ends and the closing blank line included.
    qsizetype totalBytes = 256 * 1024;
};

struct HttpWireHead {
    int status = 0;
    QByteArray reason;
    // As they came, in order: repeated fields are not merged.
    HttpHeaderList fields;

    // An informational head that another head follows (every 1xx but 101, which ends HTTP here).
    bool isInterim() const { return status >= 100 && status <= 199 && status != 101; }
};

// Reads one head: "HTTP/1.x" with a three-digit status and a reason, field lines of a token name,
// a colon and a value, and a blank line. Lines end with CRLF or LF; a line that starts with a
// space or tab continues the field before it (joined with one space). Bytes are taken up to the
// end of the head and no further, so what follows stays with the caller. Once the state is done
// or malformed it stays so and takes nothing more.
class HttpHeadReader {
public:
    enum class State { needMore, done, malformed };

    // Without a status line the reader takes field lines alone (a chunked body's trailers).
    explicit HttpHeadReader(HttpHeadLimits limits = {}, bool statusLine = true);

    // Takes bytes up to the end of the head; returns how many it took.
    qsizetype feed(QByteArrayView bytes);
    State state() const { return m_state; }
    // Complete once the state is done.
    const HttpWireHead& head() const { return m_head; }

private:
    void takeLine(QByteArrayView line);
    void takeStatusLine(QByteArrayView line);
    void takeFieldLine(QByteArrayView line);

    HttpHeadLimits m_limits;
    State m_state = State::needMore;
    bool m_statusLineDue;
    QByteArray m_line;
    qsizetype m_total = 0;
    qsizetype m_lines = 0;
    HttpWireHead m_head;
};

// How a response's body is delimited, from the request's method and the final head.
struct HttpBodyFraming {
    enum class Kind { none, length, chunked, untilClose, malformed };
    Kind kind = Kind::none;
    qint64 length = 0;
};

// No body for HEAD, 1xx, 204 and 304; chunked when "transfer-encoding" ends with chunked, until
// the connection closes with any other coding; else "content-length" (several values must agree,
// anything but plain digits is malformed); else until the connection closes.
HttpBodyFraming httpBodyFraming(QByteArrayView method, const HttpWireHead& head);

// Undoes a chunked body: hexadecimal chunk sizes (extensions after ';' ignored), each chunk's
// data and its line end, the last chunk, and trailer fields read with the head's bounds and
// dropped. A size line is bounded like a head line.
class HttpChunkedReader {
public:
    enum class State { body, done, malformed };

    explicit HttpChunkedReader(HttpHeadLimits limits = {});

    // Takes bytes and appends at most `room` bytes of body to `out`; returns how many bytes it
    // took. With no room it still takes framing bytes that give no body.
    qsizetype feed(QByteArrayView bytes, QByteArray& out, qsizetype room);
    State state() const { return m_state; }

private:
    enum class Step { size, data, dataEnd, trailers };

    qsizetype takeSizeLine(QByteArrayView bytes);
    qsizetype takeDataEnd(QByteArrayView bytes);

    HttpHeadLimits m_limits;
    State m_state = State::body;
    Step m_step = Step::size;
    QByteArray m_line;
    qint64 m_left = 0;
    HttpHeadReader m_trailers;
};

// The fields of a head for callers that look them up by name, merged the way Qt Network hands
// them over: a repeated field's values joined in order with ", " ("set-cookie" with a line
// feed), except "location", of which only the last is kept. The first spelling of a name stays.
HttpHeaderList httpMergedFields(const HttpHeaderList& fields);

} // namespace velk
