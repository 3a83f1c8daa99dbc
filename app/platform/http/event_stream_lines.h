#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

namespace velk {

// Splits an event stream's bytes into lines as they arrive: a line ends at a line feed, a carriage
// return, or a carriage return followed by a line feed, also when the two land in different
// chunks. Works on bytes, so UTF-8 decoding (strict or not) stays with the reader of the lines;
// the two end bytes never occur inside a multi-byte UTF-8 sequence. Holds only the unfinished line,
// in the pieces it came in: they are joined once, when the line ends, so a line that never ends
// (a stream of one endless line up to the body's cap) costs no copying however long it grows.
class EventStreamLineSplitter {
public:
    // The lines completed by this chunk, without their line ends, in order.
    QList<QByteArray> push(QByteArrayView chunk);
    // At the end of the stream: the last line when the stream did not end with a line end.
    std::optional<QByteArray> finish();
    // Bytes of the unfinished line held so far.
    qsizetype pendingBytes() const { return m_pendingBytes; }

private:
    // The unfinished line with `tail` added, and nothing held after.
    QByteArray takeLine(QByteArrayView tail);

    QList<QByteArray> m_pending;
    qsizetype m_pendingBytes = 0;
    // The last chunk ended in a carriage return, so a line feed opening the next one belongs to it.
    bool m_skipLineFeed = false;
};

} // namespace velk
