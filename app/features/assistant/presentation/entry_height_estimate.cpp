/*
 * Guesses a row's height by counting wrapped text lines, assuming text fills four fifths of the
 * column.
 */
#include "features/assistant/presentation/entry_height_estimate.h"

#include <QStringView>

#include <algorithm>

namespace velk {

int EntryHeightEstimate::of(const Message* message, bool showsTime, int width) const
{
    if (!message)
        return 0;
    const int time = showsTime ? kTimeHeight : 0;
    if (message->recommendedTool || message->proposal)
        return time + kCardHeight;
    const int perLine = std::max(1, int(width * 0.8) / std::max(1, m_metrics.averageCharWidth()));
    qsizetype lines = 0;
    // An empty paragraph still counts as one line; at 40 characters per line, a paragraph of 85
    // gives 1 + 2 = 3.
    for (const QStringView paragraph : QStringView(message->text).split(u'\n'))
        lines += 1 + paragraph.size() / perLine;
    const int attachments = message->attachments.isEmpty() ? 0 : kAttachments;
    return time + kChrome + attachments +
           int(std::min<qsizetype>(lines, kMostLines)) * m_metrics.lineSpacing();
}

} // namespace velk
