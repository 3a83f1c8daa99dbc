/*
 * Checks the texts behind an I Ching result without building a widget. A reading made from line
 * sums is passed to IChingResultText with a theme and a locale, and the tests compare its titles,
 * its line-by-line summary and its JSON result. The sums are chosen for the branches of the
 * passage selection: one moving line, none, four, and six. The width rule for placing two cards
 * side by side is tested here as a plain function.
 */
#include "support/test_support.h"

#include "features/wisdom/domain/zhouyi.h"
#include "features/wisdom/presentation/iching_result_text.h"

#include <gtest/gtest.h>

namespace velk::test {
namespace {

// Sums run from the bottom line up, the same order in which the summary and lineValuesBottomFirst
// give them back.
IChingReading ichingTextReadingOf(std::initializer_list<int> sums)
{
    QList<IChingLine> lines;
    for (const int sum : sums)
        lines.append(ichingLineFromSum(sum));
    return IChingReading(lines);
}

// The summary is one string with a line break between its entries, so the tests address an entry
// by its index.
QStringList ichingSummaryLines(const IChingResultText& text)
{
    return text.summary().split(u'\n');
}

TEST(IChingResultText, OneMovingLineInEnglish)
{
    const IChingResultText text(ichingTextReadingOf({7, 9, 7, 7, 7, 7}), WisdomTheme::work,
                                QStringLiteral("en"));
    const QStringList lines = ichingSummaryLines(text);
    // Stops the test before at() is called with an index past the end, should the summary come out
    // shorter.
    ASSERT_GE(lines.size(), 9);
    EXPECT_EQ(lines.at(0), QStringLiteral("Primary hexagram · 1 · Qián"));
    EXPECT_EQ(lines.at(1), QStringLiteral("Six lines, bottom first · 7 / 9 / 7 / 7 / 7 / 7"));
    EXPECT_EQ(lines.at(2), QStringLiteral("Transformed hexagram · 13 · Tóng Rén"));
    // Line 4 is the judgment, line 5 the one moving line, line 6 the rule.
    EXPECT_TRUE(lines.at(4).startsWith(QStringLiteral("2 · 九二 · "))) << lines.at(4).toStdString();
    EXPECT_EQ(lines.at(5), QStringLiteral("One moving line. Read that line in the primary hexagram."));
    // One moving line selects one passage, that line's own text in the primary hexagram.
    ASSERT_EQ(text.selection().passages().size(), 1);
    EXPECT_EQ(text.evidenceTitle(text.selection().passages().first()), QStringLiteral("1 · Qián · 九二"));
    EXPECT_EQ(ichingTrigramLine(u"en", text.transformed()), QStringLiteral("☰ Heaven above · ☲ Fire below"));
    // The last line closes with the identifiers of the edition and of the selection rule, so a
    // copied summary tells which text and which rule it came from.
    EXPECT_TRUE(lines.last().endsWith(
        QStringLiteral(" · zhouyi-received-drask-1882-v1 · velk-iching-text-selection-1")));

    const JsonValue map = text.localResult();
    const std::vector<QString> keys{u"theme"_qs,
                                    u"primary"_qs,
                                    u"transformed"_qs,
                                    u"lineValuesBottomFirst"_qs,
                                    u"movingLinesBottomFirst"_qs,
                                    u"judgment"_qs,
                                    u"textSelectionRule"_qs,
                                    u"selectedPassages"_qs,
                                    u"reflection"_qs,
                                    u"reflectionHexagram"_qs,
                                    u"edition"_qs};
    // Compared as a sequence, so a change in the order of the keys fails here just as a missing
    // key does.
    EXPECT_EQ(map.keys(), keys);
    EXPECT_EQ(map["theme"].asString(), u"work"_qs);
    EXPECT_EQ(map["movingLinesBottomFirst"], JsonValue::array({2}));
    EXPECT_EQ(map["lineValuesBottomFirst"], JsonValue::array({7, 9, 7, 7, 7, 7}));
    // The selected passage belongs to the primary hexagram, so the reflection names 1 and not the
    // transformed 13.
    EXPECT_EQ(map["reflectionHexagram"].asInteger(), 1);
    EXPECT_EQ(map["transformed"].asInteger(), 13);
    EXPECT_EQ(map["edition"].asString(), u"zhouyi-received-drask-1882-v1"_qs);
    const JsonValue& passage = map["selectedPassages"].at(0);
    EXPECT_EQ(passage.keys(), (std::vector<QString>{u"hexagram"_qs, u"lineLabel"_qs, u"text"_qs}));
    EXPECT_EQ(passage["lineLabel"].asString(), u"九二"_qs);
}

TEST(IChingResultText, ChineseUisUseTheChineseNamesAndTheClassicalText)
{
    // Traditional and simplified UIs alike: the classical text is already in traditional characters.
    for (const QString& locale : QStringList{u"zh"_qs, u"zh_Hant"_qs}) {
        const IChingResultText text(ichingTextReadingOf({7, 9, 7, 7, 7, 7}), WisdomTheme::life, locale);
        EXPECT_EQ(text.evidenceTitle(text.selection().passages().first()), QStringLiteral("1 · 乾 · 九二"));
        EXPECT_EQ(ichingTrigramLine(locale, text.transformed()), QStringLiteral("☰ 乾上 · ☲ 離下"));
        // The passage in the JSON result follows the locale too, so the assistant receives the
        // language the user reads.
        EXPECT_EQ(text.localResult()["selectedPassages"].at(0)["text"].asString(),
                  text.selection().passages().first().text.zh);
    }
    // Any other language reads the translation and the pinyin.
    const IChingResultText french(ichingTextReadingOf({7, 9, 7, 7, 7, 7}), WisdomTheme::life, u"fr"_qs);
    EXPECT_EQ(french.hexagramTitle(french.primary()), QStringLiteral("1 · Qián"));
    EXPECT_EQ(french.localResult()["judgment"].asString(), Zhouyi::forNumber(1).judgment.en);
}

TEST(IChingResultText, NoMovingLine)
{
    const IChingResultText text(ichingTextReadingOf({8, 7, 8, 8, 7, 8}), WisdomTheme::life,
                                QStringLiteral("en"));
    const QStringList lines = ichingSummaryLines(text);
    EXPECT_EQ(lines.at(0), QStringLiteral("Primary hexagram · 29 · Kǎn"));
    // The entry that otherwise names the transformed hexagram stays in place with this text, so
    // the later entries keep their index.
    EXPECT_EQ(lines.at(2), QStringLiteral("No moving lines"));
    EXPECT_EQ(text.reflections().size(), 1);
    // With no line to read, the passage is the judgment of the whole hexagram, and the title says
    // so where a line label would stand.
    EXPECT_EQ(text.evidenceTitle(text.selection().passages().first()), QStringLiteral("29 · Kǎn · Judgment"));
    const JsonValue map = text.localResult();
    EXPECT_EQ(map["primary"].asInteger(), 29);
    // Without a moving line the transformed hexagram equals the primary one, so the key holds 29
    // again and not null.
    EXPECT_EQ(map["transformed"].asInteger(), 29);
    EXPECT_EQ(map["movingLinesBottomFirst"], JsonValue::array({}));
    // A judgment belongs to no single line, hence null rather than an empty string.
    EXPECT_TRUE(map["selectedPassages"].at(0)["lineLabel"].isNull());
}

TEST(IChingResultText, FirstReflectionFollowsTheFirstPassage)
{
    struct Case {
        std::initializer_list<int> sums;
        int reflectionHexagram;
        const char* firstTitle;
    };
    const Case cases[] = {
        {{9, 7, 6, 8, 9, 6}, 18, "Transformed reflection"}, // four lines move: the transformed hexagram
        {{9, 9, 9, 9, 9, 9}, 1, "Primary reflection"},      // all six yang move: 用九 of hexagram 1
        {{8, 7, 8, 8, 7, 8}, 29, "Primary reflection"},
    };
    for (const Case& c : cases) {
        const IChingResultText text(ichingTextReadingOf(c.sums), WisdomTheme::life, QStringLiteral("en"));
        // Guards the first() below, which needs a list with something in it.
        ASSERT_FALSE(text.reflections().isEmpty());
        EXPECT_EQ(text.reflections().first().title, QString::fromUtf8(c.firstTitle));
        EXPECT_EQ(text.localResult()["reflectionHexagram"].asInteger(), c.reflectionHexagram);
    }
    const IChingResultText allYang(ichingTextReadingOf({9, 9, 9, 9, 9, 9}), WisdomTheme::life,
                                   QStringLiteral("en"));
    EXPECT_EQ(allYang.evidenceTitle(allYang.selection().passages().first()),
              QStringLiteral("1 · Qián · 用九"));
    // Six moving yang lines turn into six yin lines, hexagram 2, yet the passage read is still the
    // one of hexagram 1.
    EXPECT_EQ(allYang.transformed().number(), 2);
}

TEST(IChingResultText, SideBySideFromFourHundredThirtyTwoPerTextScale)
{
    struct Case {
        qreal width;
        qreal scale;
        bool sideBySide;
    };
    // The width needed is 432 times the scale. At scale 2 that is 864, so 720 stacks the cards
    // although it would be ample at scale 1.
    const Case cases[] = {
        {432, 1, true}, {431, 1, false}, {648, 1.5, true}, {647, 1.5, false}, {720, 2, false}};
    for (const Case& c : cases)
        EXPECT_EQ(ichingCardsSideBySide(c.width, c.scale), c.sideBySide) << c.width << " at " << c.scale;
}

} // namespace
} // namespace velk::test
