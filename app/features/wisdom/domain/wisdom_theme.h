#pragma once

#include "features/wisdom/domain/wisdom_text.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace velk {

// The six life themes the I Ching, fortune and zodiac tools share; stored by member name.
enum class WisdomTheme { work, money, love, people, study, life };

inline constexpr std::array<WisdomTheme, 6> allWisdomThemes{WisdomTheme::work,  WisdomTheme::money,
                                                            WisdomTheme::love,  WisdomTheme::people,
                                                            WisdomTheme::study, WisdomTheme::life};

// "work", "money", ...
QString wisdomThemeName(WisdomTheme theme);
// The theme whose member name is exactly the text (case matters); none for anything else.
std::optional<WisdomTheme> wisdomThemeFromName(QStringView name);
BilingualText wisdomThemeTitle(WisdomTheme theme);

} // namespace velk
