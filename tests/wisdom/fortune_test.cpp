/*
 * Checks the fortune sign deck from two sides: the draws it hands out and the texts on its signs.
 * A draw comes from a date or from a scripted random source, is encoded to a short text, and must
 * come back equal when restored. The last test walks the deck beside a table of expected columns,
 * then checks the layout and script of each text. Both the expected draws and the table rely on
 * each sign's position in the deck.
 */
#include "core/system/secure_random.h"
#include "features/wisdom/domain/fortune_sign.h"
#include "features/wisdom/domain/zhouyi.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace velk;

namespace {

// In a unity build the joined files share one anonymous namespace, so a helper like this needs a
// different name in each test file.
QString fortuneText(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Encoded draws start with this prefix and go on with mode, sign id and date, split by slashes. A
// free draw has no date but keeps the final slash, as in free/m01/.
const QString S = fortuneText("velk-wisdom-signs-1/");

TEST(FortuneDeck, DailySignIsTheSameEverywhere)
{
    const QDate day(2025, 7, 6);
    // The seed takes only the date's text. 2992821471 modulo 18 is 9, the zero-based index of p01,
    // so a change to the hash or to the deck's length or order can change the sign of a given day.
    EXPECT_EQ(FortuneDeck::dailySeed(fortuneText("2025-07-06")), 2992821471u);
    const FortuneDraw draw = FortuneDeck::daily(day);
    EXPECT_EQ(draw.sign.id, fortuneText("p01"));
    EXPECT_EQ(FortuneDeck::signs().indexOf(draw.sign) + 1, 10);
    EXPECT_EQ(draw.mode, FortuneMode::daily);
    EXPECT_EQ(draw.date, fortuneText("2025-07-06"));
    EXPECT_EQ(FortuneDeck::encode(draw), S + fortuneText("daily/p01/2025-07-06"));
    EXPECT_EQ(FortuneDeck::restore(FortuneDeck::encode(draw), day), draw);
    // The text itself is still well formed; it gives none because the day passed in no longer
    // matches its date.
    EXPECT_EQ(FortuneDeck::restore(FortuneDeck::encode(draw), day.addDays(1)), std::nullopt);
}

TEST(FortuneDeck, RestoreAcceptsOnlyWhatItWrites)
{
    const QDate day(2025, 7, 6);
    const auto freeM01 = FortuneDeck::restore(S + fortuneText("free/m01/"), day);
    ASSERT_TRUE(freeM01);
    EXPECT_EQ(freeM01->mode, FortuneMode::free);
    EXPECT_EQ(freeM01->date, std::nullopt);
    EXPECT_EQ(freeM01->sign.id, fortuneText("m01"));
    // A free draw carries no date, so the day passed in has no effect on it.
    EXPECT_EQ(FortuneDeck::restore(S + fortuneText("free/m01/"), QDate(1999, 1, 1)), freeM01);
    EXPECT_EQ(FortuneDeck::encode(*freeM01), S + fortuneText("free/m01/"));

    // The first text is well formed and names a real sign, but that day's sign is p01, so the id
    // has to be checked against the date. The others have a date on a free draw, another prefix,
    // an unknown mode or id, a field too many, a missing final slash, no fields at all, or a daily
    // draw without its date.
    for (const QString& text :
         {S + fortuneText("daily/w01/2025-07-06"), S + fortuneText("free/m01/2025-07-06"),
          fortuneText("velk-wisdom-signs-2/free/m01/"), S + fortuneText("lucky/m01/"),
          S + fortuneText("free/x09/"), S + fortuneText("daily/p01/2025-07-06/x"),
          S + fortuneText("free/m01"), fortuneText(""), fortuneText("/"), S + fortuneText("daily/p01/")})
        EXPECT_EQ(FortuneDeck::restore(text, day), std::nullopt) << text.toStdString();
    EXPECT_EQ(FortuneDeck::restore(std::nullopt, day), std::nullopt);
}

TEST(FortuneDeck, FreeDrawsStayInTheirPool)
{
    // One number is used per draw. Study has three signs, so 0, 1 and 2 give s01 to s03 and 3
    // wraps round to s01. The 17 is left for the draw without a theme, whose pool is the whole
    // deck, and picks its last sign.
    ScriptedRandom random({0, 1, 2, 3, 17});
    QStringList ids;
    for (int i = 0; i < 4; ++i)
        ids.append(FortuneDeck::draw(random, WisdomTheme::study).sign.id);
    EXPECT_EQ(ids,
              (QStringList{fortuneText("s01"), fortuneText("s02"), fortuneText("s03"), fortuneText("s01")}));
    const FortuneDraw last = FortuneDeck::draw(random);
    EXPECT_EQ(last.sign.id, fortuneText("l03"));
    EXPECT_EQ(last.mode, FortuneMode::free);
    EXPECT_EQ(last.date, std::nullopt);
}

// Guards the deck's texts against slips in their identifying columns and their form.
TEST(FortuneDeck, SignsKeepTheirColumnsAndForm)
{
    using T = Trigram;
    const struct {
        const char* id;
        WisdomTheme theme;
        const char* titleEn;
        const char* titleZh;
        Trigram lower;
        Trigram upper;
        const char* hant;
        const char* zh;
    } columns[] = {
        {"w01", WisdomTheme::work, "The first plank", "第一块木板", T::thunder, T::water, "水雷屯", "水雷屯"},
        {"w02", WisdomTheme::work, "The open desk", "桌留一角", T::mountain, T::earth, "地山謙", "地山谦"},
        {"w03", WisdomTheme::work, "The lantern", "同照一灯", T::fire, T::heaven, "天火同人", "天火同人"},
        {"m01", WisdomTheme::money, "The useful basket", "物有其用", T::thunder, T::mountain, "山雷頤",
         "山雷颐"},
        {"m02", WisdomTheme::money, "A little reserve", "一盏余茶", T::lake, T::water, "水澤節", "水泽节"},
        {"m03", WisdomTheme::money, "Judgment at dawn", "观时定夺", T::heaven, T::mountain, "山天大畜",
         "山天大畜"},
        {"r01", WisdomTheme::love, "A chair beside yours", "身旁有座", T::lake, T::earth, "地澤臨", "地泽临"},
        {"r02", WisdomTheme::love, "The familiar cup", "熟杯添温", T::lake, T::wind, "風澤中孚", "风泽中孚"},
        {"r03", WisdomTheme::love, "Room to breathe", "各自有风", T::mountain, T::wind, "風山漸", "风山渐"},
        {"p01", WisdomTheme::people, "A gap in the conversation", "话间有隙", T::mountain, T::mountain,
         "艮為山", "艮为山"},
        {"p02", WisdomTheme::people, "A well-marked path", "小径有界", T::lake, T::heaven, "天澤履",
         "天泽履"},
        {"p03", WisdomTheme::people, "A small knock", "轻叩一声", T::earth, T::thunder, "雷地豫", "雷地豫"},
        {"s01", WisdomTheme::study, "The blank page", "翻到空白页", T::earth, T::fire, "火地晉", "火地晋"},
        {"s02", WisdomTheme::study, "A better question", "先问一处", T::water, T::mountain, "山水蒙",
         "山水蒙"},
        {"s03", WisdomTheme::study, "Repeating steps", "回走半程", T::thunder, T::earth, "地雷復", "地雷复"},
        {"l01", WisdomTheme::life, "The threshold", "门槛片刻", T::water, T::water, "坎為水", "坎为水"},
        {"l02", WisdomTheme::life, "Make one corner kind", "整理一隅", T::wind, T::mountain, "山風蠱",
         "山风蛊"},
        {"l03", WisdomTheme::life, "The evening window", "晚窗留白", T::fire, T::earth, "地火明夷",
         "地火明夷"},
    };
    const auto& signs = FortuneDeck::signs();
    // Fatal on purpose of the loop below, which uses the deck's size to index columns; a longer
    // deck would read past the table. Rows must stay in deck order.
    ASSERT_EQ(signs.size(), 18);

    // The second half of each table pair is the traditional form. 著 is taken out because it is
    // also a correct simplified character, so keeping it would reject good text.
    QSet<QChar> traditionalForms;
    for (const auto& [from, to] : wisdomTraditionalTable())
        traditionalForms.insert(QChar(to));
    traditionalForms.remove(QChar(u'著'));
    const auto holdsTraditional = [&](const QString& text) {
        return std::any_of(text.begin(), text.end(), [&](QChar c) { return traditionalForms.contains(c); });
    };
    const auto isHan = [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; };

    for (qsizetype i = 0; i < signs.size(); ++i) {
        const FortuneSign& sign = signs[i];
        const auto& c = columns[i];
        const std::string at = c.id;
        EXPECT_EQ(sign.id, fortuneText(c.id)) << at;
        EXPECT_EQ(sign.theme, c.theme) << at;
        EXPECT_EQ(sign.title, (BilingualText{fortuneText(c.titleEn), fortuneText(c.titleZh)})) << at;
        // Hexagram takes the lower trigram first, while the names put the upper one first: w01 is
        // built from thunder and water but reads 水雷屯, water then thunder.
        EXPECT_EQ(sign.hexagram, Hexagram(c.lower, c.upper)) << at;
        EXPECT_EQ(sign.hexagramName.en,
                  trigramTitle(c.upper).en + fortuneText(" over ") + trigramTitle(c.lower).en)
            << at;
        EXPECT_EQ(sign.hexagramName.hant, fortuneText(c.hant)) << at;
        EXPECT_EQ(sign.hexagramName.zh, fortuneText(c.zh)) << at;
        EXPECT_TRUE(sign.hexagramName.hant.contains(Zhouyi::forNumber(sign.hexagram.number()).name.zh)) << at;

        const QStringList en = sign.verse.en.split(u'\n');
        const QStringList hant = sign.verse.hant.split(u'\n');
        const QStringList zh = sign.verse.zh.split(u'\n');
        ASSERT_EQ(en.size(), 4) << at;
        ASSERT_EQ(hant.size(), 4) << at;
        ASSERT_EQ(zh.size(), 4) << at;
        for (int line = 0; line < 4; ++line) {
            EXPECT_GE(en[line].size(), 30) << at << " " << line;
            EXPECT_LE(en[line].size(), 60) << at << " " << line;
            for (const QString& chinese : {hant[line], zh[line]}) {
                // Seven Han characters and one closing mark make eight. The check is fatal because
                // end() - 1 and back() need text that is not empty.
                ASSERT_EQ(chinese.size(), 8) << at << " " << chinese.toStdString();
                EXPECT_TRUE(std::all_of(chinese.begin(), chinese.end() - 1, isHan))
                    << at << " " << chinese.toStdString();
                EXPECT_TRUE(chinese.back() == u'，' || chinese.back() == u'。')
                    << at << " " << chinese.toStdString();
            }
        }
        // Both scripts must have their punctuation at the same index. The sizes are asserted first
        // because one counter indexes both texts.
        for (const auto& [traditional, simplified] :
             {std::pair{sign.verse.hant, sign.verse.zh}, std::pair{sign.image.hant, sign.image.zh}}) {
            ASSERT_EQ(traditional.size(), simplified.size()) << at;
            for (qsizetype k = 0; k < traditional.size(); ++k)
                EXPECT_EQ(isHan(traditional[k]), isHan(simplified[k])) << at << " at " << k;
        }
        for (const QString& simplified :
             {sign.title.zh, sign.verse.zh, sign.meaning.zh, sign.action.zh, sign.image.zh})
            EXPECT_FALSE(holdsTraditional(simplified)) << at << ": " << simplified.toStdString();
        for (const QString& english :
             {sign.title.en, sign.verse.en, sign.meaning.en, sign.action.en, sign.image.en})
            EXPECT_FALSE(std::any_of(english.begin(), english.end(), isHan)) << at;
    }

    // The form checks above cannot see a change of wording, so one sign is pinned word for word.
    const FortuneSign& first = signs.first();
    EXPECT_EQ(first.verse.en,
              fortuneText(
                  "Spring thunder lingers; the river swells.\nThe shoal lies quiet, with no way across.\nLay "
                  "the first plank where the bank is firm.\nFrom here a bridge can span the current."));
    EXPECT_EQ(first.verse.hant,
              fortuneText("春雷未歇水初生，\n淺渚無人渡不成。\n先向岸頭安一板，\n來日長橋自此橫。"));
    EXPECT_EQ(first.verse.zh,
              fortuneText("春雷未歇水初生，\n浅渚无人渡不成。\n先向岸头安一板，\n来日长桥自此横。"));
    EXPECT_EQ(
        first.meaning,
        (BilingualText{fortuneText("Large tasks become approachable when you choose a clear starting point."),
                       fortuneText("大任务有了清楚的起点，就容易靠近。")}));
    EXPECT_EQ(first.action, (BilingualText{fortuneText("Name the smallest deliverable you can finish today."),
                                           fortuneText("写下今天能完成的最小交付。")}));
    EXPECT_EQ(first.image,
              (BilingualTextHant{fortuneText("Thunder stirs beneath the water. In a difficult beginning, "
                                             "find a firm place for the first plank."),
                                 fortuneText("雷動於水下，起步未穩。先尋一處能落腳的岸，再架橋過水。"),
                                 fortuneText("雷动于水下，起步未稳。先寻一处能落脚的岸，再架桥过水。")}));
}

} // namespace
