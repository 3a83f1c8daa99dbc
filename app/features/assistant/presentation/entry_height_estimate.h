#pragma once

#include "features/assistant/application/assistant_chat.h"

#include <QFontMetrics>

namespace velk {

// The height an entry of the conversation is given before its row was ever built at the column's
// width: worked out from its text and parts alone, without widgets, so a chat of hundreds of
// entries is placed without building them. The live reply (no message) takes none.
class EntryHeightEstimate {
public:
    static constexpr int kTimeHeight = 48;
    static constexpr int kCardHeight = 96;
    // The gap above an entry and its actions row.
    static constexpr int kChrome = 12 + 48;
    static constexpr int kAttachments = 96;
    // A text counts at most this many lines, however long.
    static constexpr int kMostLines = 100000;

    explicit EntryHeightEstimate(const QFontMetrics& metrics) : m_metrics(metrics) {}

    int of(const Message* message, bool showsTime, int width) const;

private:
    QFontMetrics m_metrics;
};

} // namespace velk
