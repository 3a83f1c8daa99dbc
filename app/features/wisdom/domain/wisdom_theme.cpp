/*
 * Gives the life themes their stored names and their bilingual titles. Reading a name back runs
 * the naming switch over allWisdomThemes and compares, so writing and reading share one list of
 * spellings.
 */
#include "features/wisdom/domain/wisdom_theme.h"

namespace velk {

QString wisdomThemeName(WisdomTheme theme)
{
    switch (theme) {
    case WisdomTheme::work:
        return QStringLiteral("work");
    case WisdomTheme::money:
        return QStringLiteral("money");
    case WisdomTheme::love:
        return QStringLiteral("love");
    case WisdomTheme::people:
        return QStringLiteral("people");
    case WisdomTheme::study:
        return QStringLiteral("study");
    case WisdomTheme::life:
        return QStringLiteral("life");
    }
    // Reached only by a value that is no enumerator, such as one cast from an integer; the result
    // is a null string.
    return {};
}

std::optional<WisdomTheme> wisdomThemeFromName(QStringView name)
{
    // A theme left out of allWisdomThemes could be written by name but not read back, so the array
    // must hold the full enum.
    for (const WisdomTheme theme : allWisdomThemes) {
        if (name == wisdomThemeName(theme))
            return theme;
    }
    return std::nullopt;
}

BilingualText wisdomThemeTitle(WisdomTheme theme)
{
    switch (theme) {
    case WisdomTheme::work:
        return {QStringLiteral("Work"), QStringLiteral("工作")};
    case WisdomTheme::money:
        return {QStringLiteral("Money"), QStringLiteral("财富")};
    case WisdomTheme::love:
        return {QStringLiteral("Love"), QStringLiteral("感情")};
    case WisdomTheme::people:
        return {QStringLiteral("Relationships"), QStringLiteral("人际")};
    case WisdomTheme::study:
        return {QStringLiteral("Learning"), QStringLiteral("学习")};
    case WisdomTheme::life:
        return {QStringLiteral("Daily life"), QStringLiteral("生活")};
    }
    return {};
}

} // namespace velk
