/*
 * Pins how a bilingual pair becomes the text for a locale, how simplified Chinese is turned into
 * traditional, and how themes map to names and back. The conversion is tested twice: on whole
 * strings, and then on the table itself, whose structure the string cases cannot prove.
 */
#include "features/wisdom/domain/wisdom_text.h"
#include "features/wisdom/domain/wisdom_theme.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace velk;

namespace {

QString textOf(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

TEST(WisdomText, LocaleNamePicksTheText)
{
    const BilingualText people = wisdomThemeTitle(WisdomTheme::people);
    ASSERT_EQ(people, (BilingualText{textOf("Relationships"), textOf("人际")}));
    // The pair holds only English and simplified text, so the zh_Hant answer has to come out of
    // the conversion. Languages other than Chinese fall back to English.
    const struct {
        const char* locale;
        const char* expected;
    } cases[] = {
        {"zh_Hant", "人際"},     {"zh", "人际"},          {"zh_Hans", "人际"},
        {"en", "Relationships"}, {"fr", "Relationships"}, {"ar", "Relationships"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wisdomLocaleText(textOf(c.locale), people), textOf(c.expected)) << c.locale;
}

TEST(WisdomText, TraditionalConvertsUnitByUnit)
{
    const struct {
        const char* simplified;
        const char* traditional;
    } cases[] = {
        {"三爻动，对读本卦和之卦的卦辞。", "三爻動，對讀本卦和之卦的卦辭。"},
        {"后台里的复习", "後臺裡的復習"},
        // Characters beyond the BMP are two units, neither of them a key.
        {"😀后", "😀後"},
        {"按阳历生日查看每日与每周的生活建议。", "按陽歷生日查看每日與每周的生活建議。"},
        {"Latin 123, 已是繁體", "Latin 123, 已是繁體"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wisdomTraditional(textOf(c.simplified)), textOf(c.traditional)) << c.simplified;
}

TEST(WisdomText, TableIsAOneWayMapOfBmpCharacters)
{
    // Strictly rising keys rule out duplicates and allow a binary search. As no value is also a
    // key, converting a text twice gives the same result as converting it once.
    const auto& table = wisdomTraditionalTable();
    ASSERT_EQ(table.size(), 257u);
    QSet<char16_t> keys;
    for (const auto& [from, to] : table)
        keys.insert(from);
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto [from, to] = table[i];
        EXPECT_NE(from, to) << i;
        EXPECT_FALSE(keys.contains(to)) << "value is also a key at " << i;
        EXPECT_FALSE(QChar::isSurrogate(from) || QChar::isSurrogate(to)) << i;
        if (i > 0) {
            EXPECT_LT(table[i - 1].first, from) << i;
        }
    }
}

TEST(WisdomTheme, NamesRoundTripAndAreCaseSensitive)
{
    for (const WisdomTheme theme : allWisdomThemes)
        EXPECT_EQ(wisdomThemeFromName(wisdomThemeName(theme)), theme);
    // Unknown names, wrong capitals and the empty string give no theme instead of a default.
    EXPECT_EQ(wisdomThemeFromName(textOf("Work")), std::nullopt);
    EXPECT_EQ(wisdomThemeFromName(textOf("wealth")), std::nullopt);
    EXPECT_EQ(wisdomThemeFromName(textOf("")), std::nullopt);
}

} // namespace
