#pragma once

#include "features/wisdom/domain/wisdom_text.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace velk {

// One labelled statement: a line (初九, 六二, ..., 上六) or the all-lines-moving statement (用九, 用六).
struct ZhouyiLine {
    QString label;
    BilingualText text;

    bool operator==(const ZhouyiLine&) const = default;
};

// One hexagram's classical text: `name.en` is the pinyin with tone marks, `name.zh` the name in
// traditional characters; `zh` holds the received Chinese text and `en` the 1882 translation.
struct ZhouyiPassage {
    BilingualText name;
    BilingualText judgment;
    BilingualText image;
    QList<ZhouyiLine> lines;         // six, bottom first
    std::optional<ZhouyiLine> extra; // hexagrams 1 and 2 only
};

// The classical text of the 64 hexagrams and the pages it comes from.
class Zhouyi {
public:
    // Names this text everywhere it is quoted (the result text, the AI interpretation).
    static QString editionId() { return QStringLiteral("zhouyi-received-drask-1882-v1"); }

    // The passage of hexagram `number` (King Wen); throws WisdomRangeError outside 1 to 64. The
    // first call decodes the whole table once; later calls only index it.
    static const ZhouyiPassage& forNumber(int number);

    // The Chinese text, the English translation, the digital edition the table was transcribed
    // from, and the changing-line rules.
    static const QUrl& originalSource();
    static const QUrl& englishSource();
    static const QUrl& transcription();
    static const QUrl& changingLineRules();
};

} // namespace velk
