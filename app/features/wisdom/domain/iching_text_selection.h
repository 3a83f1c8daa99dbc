#pragma once

#include "features/wisdom/domain/iching.h"
#include "features/wisdom/domain/wisdom_text.h"

#include <QList>
#include <QString>

#include <optional>

namespace velk {

// One passage a reading puts first: a judgment (no label) or a labelled statement of a hexagram.
struct SelectedPassage {
    int hexagram = 0; // King Wen number
    std::optional<QString> lineLabel;
    BilingualText text;

    bool operator==(const SelectedPassage&) const = default;
};

// Which classical passages a reading is read by, after the changing-line rules of the Yi Xue
// Qi Meng, keyed by the number of moving lines; and the sentence that says which rule applied.
class IChingTextSelection {
public:
    static QString ruleId() { return QStringLiteral("velk-iching-text-selection-1"); }

    explicit IChingTextSelection(const IChingReading& reading);

    // One or two passages, in reading order.
    const QList<SelectedPassage>& passages() const { return m_passages; }
    const BilingualText& rule() const { return m_rule; }
    // The hexagrams whose reflections the reading shows, in order and without repeats: the first
    // passage's hexagram, the primary, then the transformed when a line moves.
    const QList<int>& reflectionNumbers() const { return m_reflectionNumbers; }

    // The statement of line `position` (0 to 5) of hexagram `hexagram`.
    static SelectedPassage line(int hexagram, int position);
    // The judgment of hexagram `hexagram`.
    static SelectedPassage judgment(int hexagram);

private:
    QList<SelectedPassage> m_passages;
    BilingualText m_rule;
    QList<int> m_reflectionNumbers;
};

} // namespace velk
