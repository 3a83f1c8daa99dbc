#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <utility>

namespace velk {

// A wisdom text written twice: in English and in Simplified Chinese. Traditional Chinese is made
// from the simplified text when it is shown, never stored.
struct BilingualText {
    QString en;
    QString zh;

    bool operator==(const BilingualText&) const = default;
};

// The text of the pair for a catalog locale name ("en", "zh", "zh_Hant", ...): English unless the
// name begins with "zh"; then the simplified text, converted to traditional characters when the
// name holds "Hant".
QString wisdomLocaleText(QStringView localeName, const BilingualText& text);
// The same for the catalog in force.
QString wisdomText(const BilingualText& text);

// Simplified to traditional, one UTF-16 unit at a time and without regard to the word around it;
// units that are not in the table (Latin, digits, traditional characters, surrogate halves of
// characters beyond the BMP) stay as they are.
QString wisdomTraditional(QStringView text);

// The conversion table, ordered by the simplified character.
using WisdomTraditionalPair = std::pair<char16_t, char16_t>;
const std::array<WisdomTraditionalPair, 257>& wisdomTraditionalTable();

} // namespace velk
