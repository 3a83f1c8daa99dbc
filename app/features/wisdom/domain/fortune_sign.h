#pragma once

#include "features/wisdom/domain/iching.h"
#include "features/wisdom/domain/wisdom_text.h"
#include "features/wisdom/domain/wisdom_theme.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace velk {

class SecureRandom;

// A text in English, Traditional and Simplified Chinese, for verses and images whose traditional
// form is written out rather than converted.
struct BilingualTextHant {
    QString en;
    QString hant;
    QString zh;

    bool operator==(const BilingualTextHant&) const = default;
};

// One of the eighteen wisdom signs (slips) of the daily fortune tool.
struct FortuneSign {
    QString id; // the theme's letter and a two-digit number: "w01" ... "l03"
    WisdomTheme theme;
    BilingualText title;
    BilingualTextHant verse; // four lines separated by "\n"
    BilingualText meaning;
    BilingualText action;
    Hexagram hexagram;
    BilingualTextHant hexagramName; // "Upper over Lower" / the classical name
    BilingualTextHant image;

    bool operator==(const FortuneSign&) const = default;
};

enum class FortuneMode { daily, free };

// "daily", "free".
QString fortuneModeName(FortuneMode mode);

// One draw: the sign of a calendar day (with its key) or a free draw (without a date).
struct FortuneDraw {
    std::optional<QString> date;
    FortuneMode mode;
    FortuneSign sign;

    bool operator==(const FortuneDraw&) const = default;
};

class FortuneDeck {
public:
    // Names the deck and the stored form of a draw.
    static QString edition() { return QStringLiteral("velk-wisdom-signs-1"); }

    // The eighteen signs, three per theme; position + 1 is the slip number.
    static const QList<FortuneSign>& signs();

    // editorialSeed of "velk-wisdom-signs-1/" + the date key.
    static quint32 dailySeed(const QString& dateKey);
    // The sign of the local calendar day; the same on every device.
    static FortuneDraw daily(QDate date);
    // A free draw from the whole deck (no theme) or from the theme's three signs.
    static FortuneDraw draw(SecureRandom& random, std::optional<WisdomTheme> theme = std::nullopt);

    // "velk-wisdom-signs-1/daily/s01/2025-01-01", "velk-wisdom-signs-1/free/r02/".
    static QString encode(const FortuneDraw& draw);
    // The draw a stored text holds, as it counts on the local day `date`: a free draw on any day,
    // a daily draw only on its own day and while it is still that day's sign. None otherwise.
    static std::optional<FortuneDraw> restore(const std::optional<QString>& text, QDate date);
};

} // namespace velk
