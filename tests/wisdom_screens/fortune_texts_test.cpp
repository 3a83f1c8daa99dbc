/*
 * Checks the texts and measurements behind the fortune page without building any widget. A
 * FortuneDraw comes from FortuneDeck::daily() or is put together by hand, then goes with a locale
 * name through fortuneResultTexts() for display or fortuneLocalResult() for the interpretation
 * data. The last tests cover the two functions that decide whether a verse fits as couplets. Dates
 * and locales are passed in, so the results do not depend on a clock or a language setting.
 */
#include "features/wisdom/domain/wisdom_content.h"
#include "features/wisdom/domain/zhouyi.h"
#include "features/wisdom/presentation/fortune_content.h"
#include "features/wisdom/presentation/fortune_slip.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetricsF>

using namespace velk;

namespace {

// Decodes the literals explicitly as UTF-8, so that the middle dots, tone marks and Chinese text
// compare correctly.
QString fortuneU(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Hands out a reference into the deck rather than a copy. An unknown id throws, so a mistyped id
// fails at the lookup instead of testing some other sign.
const FortuneSign& fortuneSignById(const QString& id)
{
    for (const FortuneSign& sign : FortuneDeck::signs()) {
        if (sign.id == id)
            return sign;
    }
    throw std::runtime_error("no such sign");
}

TEST(FortuneTexts, DailyDrawShowsHowItWasChosen)
{
    const FortuneDraw draw = FortuneDeck::daily(QDate(2025, 6, 5));
    const FortuneResultTexts t = fortuneResultTexts(draw, u"en");
    EXPECT_EQ(t.slipNumber, 6);
    EXPECT_EQ(t.slipLine, fortuneU("Slip 6 of 18"));
    EXPECT_EQ(t.header, fortuneU("Slip 6 of 18 · Money · 2025-06-05"));
    EXPECT_EQ(t.seedLine, fortuneU("FNV-1a(velk-wisdom-signs-1/2025-06-05) = 669885251"));
    EXPECT_EQ(t.slipRule, fortuneU("669885251 % 18 + 1 = 6"));
    EXPECT_EQ(t.deckId, fortuneU("velk-wisdom-signs-1 · ") + draw.sign.id);
    EXPECT_EQ(t.sourceLink, fortuneU("Zhouyi source · 26 · Dà Chù"));
    EXPECT_EQ(t.passageNumber, 26);
    EXPECT_TRUE(t.basis.startsWith(fortuneU("The local calendar date and deck version select one slip.")));
    EXPECT_EQ(FortuneDeck::encode(draw), fortuneU("velk-wisdom-signs-1/daily/m03/2025-06-05"));
}

// Nine parts become twelve lines because the verse alone fills four: 9 - 1 + 4 = 12. The verse
// takes indexes 3 to 6, so the image line follows at 7.
TEST(FortuneTexts, ResultBarTextHasNineLinesWithTheVerseAsFour)
{
    const FortuneDraw draw = FortuneDeck::daily(QDate(2025, 6, 5));
    const FortuneResultTexts t = fortuneResultTexts(draw, u"en");
    const QStringList lines = t.resultText().split(QLatin1Char('\n'));
    // Has to stop the test on a mismatch, since the at() calls below need all twelve entries.
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines.at(0), t.title);
    EXPECT_EQ(lines.at(1), t.header);
    EXPECT_EQ(lines.at(2), t.imagery);
    EXPECT_EQ(lines.mid(3, 4).join(QLatin1Char('\n')), t.verse);
    EXPECT_EQ(lines.at(7), t.image);
    EXPECT_EQ(lines.at(8), t.meaning);
    EXPECT_EQ(lines.at(9), t.action);
    EXPECT_EQ(lines.at(10), fortuneU("Velk original wisdom signs · Edition 1 · velk-wisdom-signs-1 · m03"));
    EXPECT_EQ(lines.at(11), t.basis);
}

// Without a date there is nothing to hash, so both calculation lines are empty and the header ends
// at the theme. The number 13 is the sign's place in the whole deck, not in its theme.
TEST(FortuneTexts, FreeDrawHasNoDateAndNoHashLines)
{
    const FortuneDraw draw{std::nullopt, FortuneMode::free, fortuneSignById(fortuneU("s01"))};
    const FortuneResultTexts t = fortuneResultTexts(draw, u"en");
    EXPECT_EQ(t.header, fortuneU("Slip 13 of 18 · Learning"));
    EXPECT_TRUE(t.seedLine.isEmpty());
    EXPECT_TRUE(t.slipRule.isEmpty());
    EXPECT_TRUE(t.basis.startsWith(fortuneU("Each slip in the chosen theme pool has the same chance.")));
}

// Traditional Chinese draws on two sources. Verse, image and hexagram name have their own
// traditional text in the sign, while meaning, action and the slip line are converted from the
// simplified text by wisdomTraditional(). Swapping the two could change the wording.
TEST(FortuneTexts, TraditionalChineseUsesTheSignsOwnTraditionalTexts)
{
    const FortuneSign& sign = fortuneSignById(fortuneU("s01"));
    const FortuneDraw draw{std::nullopt, FortuneMode::free, sign};
    const FortuneResultTexts hant = fortuneResultTexts(draw, u"zh_Hant");
    EXPECT_EQ(hant.title, fortuneU("翻到空白頁"));
    EXPECT_EQ(hant.verse, sign.verse.hant);
    EXPECT_EQ(hant.image, sign.image.hant);
    EXPECT_EQ(hant.imagery, fortuneU("周易取象 · ") + sign.hexagramName.hant);
    EXPECT_EQ(hant.meaning, wisdomTraditional(sign.meaning.zh));
    EXPECT_EQ(hant.action, wisdomTraditional(sign.action.zh));
    EXPECT_EQ(hant.slipLine, wisdomTraditional(fortuneU("第 13 签，共 18 签")));

    const FortuneResultTexts zh = fortuneResultTexts(draw, u"zh");
    EXPECT_EQ(zh.verse, sign.verse.zh);
    EXPECT_EQ(zh.image, sign.image.zh);
    EXPECT_EQ(zh.slipLine, fortuneU("第 13 签，共 18 签"));
    EXPECT_EQ(zh.passageImage, Zhouyi::forNumber(sign.hexagram.number()).image.zh);
    const FortuneResultTexts en = fortuneResultTexts(draw, u"en");
    EXPECT_EQ(en.passageImage, Zhouyi::forNumber(sign.hexagram.number()).image.en);
}

TEST(FortuneTexts, TextChoiceByLocaleName)
{
    // The fields run English, traditional, simplified. Plain zh gets the simplified text, and
    // languages other than Chinese, such as de and ar, fall back to English.
    const BilingualTextHant text{fortuneU("E"), fortuneU("T"), fortuneU("S")};
    const struct {
        const char16_t* locale;
        const char* expected;
    } cases[] = {{u"en", "E"},      {u"de", "E"},      {u"zh", "S"},
                 {u"zh_Hans", "S"}, {u"zh_Hant", "T"}, {u"ar", "E"}};
    for (const auto& c : cases)
        EXPECT_EQ(fortuneText(QStringView(c.locale), text), fortuneU(c.expected))
            << QString::fromUtf16(c.locale).toStdString();
}

TEST(FortuneTexts, InterpretationMapKeepsItsKeyOrder)
{
    const FortuneDraw daily = FortuneDeck::daily(QDate(2025, 6, 5));
    const JsonValue result = fortuneLocalResult(daily, u"zh_Hant");
    // Compared as a vector, so a changed order fails as well as a missing or extra key.
    EXPECT_EQ(result.keys(), (std::vector<QString>{fortuneU("mode"), fortuneU("date"), fortuneU("id"),
                                                   fortuneU("theme"), fortuneU("edition"), fortuneU("verse"),
                                                   fortuneU("meaning"), fortuneU("action")}));
    EXPECT_EQ(result["mode"].asString(), fortuneU("daily"));
    EXPECT_EQ(result["date"].asString(), fortuneU("2025-06-05"));
    EXPECT_EQ(result["id"].asString(), fortuneU("m03"));
    EXPECT_EQ(result["theme"].asString(), fortuneU("money"));
    EXPECT_EQ(result["edition"].asString(), fortuneU("velk-wisdom-signs-1"));
    EXPECT_EQ(result["verse"].asString(), daily.sign.verse.hant);
    EXPECT_EQ(result["meaning"].asString(), wisdomTraditional(daily.sign.meaning.zh));

    const FortuneDraw free{std::nullopt, FortuneMode::free, daily.sign};
    // The date key is left out entirely rather than stored empty, which takes the eight keys down
    // to seven.
    EXPECT_EQ(fortuneLocalResult(free, u"en").keys().size(), 7u) << "a free draw has no date";
    EXPECT_EQ(fortuneLocalResult(free, u"en")["mode"].asString(), fortuneU("free"));
}

// Two lines of 100 and the gap of 12 need exactly 212, and that width is still enough; 211 is one
// too few. The second pair repeats this with 150, giving 312.
TEST(FortuneVerseLayout, CoupletsNeedTwoLinesAndTheGap)
{
    EXPECT_TRUE(fortuneVerseFitsCouplets(100, 212));
    EXPECT_FALSE(fortuneVerseFitsCouplets(100, 211));
    EXPECT_TRUE(fortuneVerseFitsCouplets(150, 312));
    EXPECT_FALSE(fortuneVerseFitsCouplets(150, 311));
}

TEST(FortuneVerseLayout, WidestLineIsMeasuredAndRoundedUp)
{
    QFont font;
    font.setPixelSize(14);
    // The widest line stands second among four, so measuring just the first or last line, or the
    // verse as a single string, would give another width.
    const QString verse = fortuneU("short\na much longer line of verse\nmid line\nx");
    const qreal widest = QFontMetricsF(font).horizontalAdvance(fortuneU("a much longer line of verse"));
    // Rounding up keeps the result from falling below the real width: a line measuring 170.3
    // counts as 171.
    EXPECT_EQ(fortuneVerseLineWidth(verse, font), std::ceil(widest));
    QFont larger = font;
    larger.setPixelSize(21);
    EXPECT_GT(fortuneVerseLineWidth(verse, larger), fortuneVerseLineWidth(verse, font));
}

} // namespace
