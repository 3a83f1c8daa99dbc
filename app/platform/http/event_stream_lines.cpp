#include "platform/http/event_stream_lines.h"

namespace velk {

QList<QByteArray> EventStreamLineSplitter::push(QByteArrayView chunk)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    if (m_skipLineFeed && !chunk.isEmpty()) {
        m_skipLineFeed = false;
        if (chunk.front() == '\n')
            start = 1;
    }
    for (qsizetype i = start; i < chunk.size(); ++i) {
        const char c = chunk[i];
        if (c != '\n' && c != '\r')
            continue;
        m_pending.append(chunk.sliced(start, i - start));
        lines.append(std::exchange(m_pending, QByteArray()));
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
    if (start < chunk.size())
        m_pending.append(chunk.sliced(start));
    return lines;
}

std::optional<QByteArray> EventStreamLineSplitter::finish()
{
    m_skipLineFeed = false;
    if (m_pending.isEmpty())
        return std::nullopt;
    return std::exchange(m_pending, QByteArray());
}

} // namespace velk
