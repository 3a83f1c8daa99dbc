/*
 * Cuts incoming chunks at line ends and carries the unfinished rest over to the next call. push()
 * completes lines through takeLine(), which joins the held pieces with the piece that ends the
 * line; finish() hands out what remains after the last chunk.
 */
#include "platform/http/event_stream_lines.h"

#include <utility>

namespace velk {

QList<QByteArray> EventStreamLineSplitter::push(QByteArrayView chunk)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    // An empty chunk leaves the flag set, so "a\r", "", "\nb" still gives one line "a" and no
    // empty line after it.
    if (m_skipLineFeed && !chunk.isEmpty()) {
        m_skipLineFeed = false;
        if (chunk.front() == '\n')
            start = 1;
    }
    for (qsizetype i = start; i < chunk.size(); ++i) {
        const char c = chunk[i];
        if (c != '\n' && c != '\r')
            continue;
        lines.append(takeLine(chunk.sliced(start, i - start)));
        if (c == '\r') {
            if (i + 1 < chunk.size()) {
                if (chunk[i + 1] == '\n')
                    ++i;
            } else {
                m_skipLineFeed = true;
            }
        }
        start = i + 1;
    }
    if (start < chunk.size()) {
        m_pending.append(chunk.sliced(start).toByteArray());
        m_pendingBytes += chunk.size() - start;
    }
    return lines;
}

QByteArray EventStreamLineSplitter::takeLine(QByteArrayView tail)
{
    if (m_pending.isEmpty())
        return tail.toByteArray();
    QByteArray line;
    line.reserve(m_pendingBytes + tail.size());
    for (const QByteArray& piece : std::as_const(m_pending))
        line.append(piece);
    line.append(tail);
    m_pending.clear();
    m_pendingBytes = 0;
    return line;
}

std::optional<QByteArray> EventStreamLineSplitter::finish()
{
    m_skipLineFeed = false;
    // Held pieces are never empty, so an empty list means no unfinished line.
    if (m_pending.isEmpty())
        return std::nullopt;
    return takeLine({});
}

} // namespace velk
