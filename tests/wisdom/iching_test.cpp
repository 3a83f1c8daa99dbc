/*
 * Follows an I Ching reading from coin flips to the text shown for it. Three flips add up to a
 * line, six lines listed from the bottom form a primary hexagram, and flipping the moving lines
 * gives the transformed one. The number of moving lines then decides which passages, which rule
 * sentence and which reflections are selected. Further tests check the tables these steps rely on:
 * the hexagram numbering, the Zhouyi texts and the reflections.
 */
#include "core/system/secure_random.h"
#include "features/wisdom/domain/iching.h"
#include "features/wisdom/domain/iching_reflections.h"
#include "features/wisdom/domain/iching_text_selection.h"
#include "features/wisdom/domain/wisdom_errors.h"
#include "features/wisdom/domain/zhouyi.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace velk;

namespace {

QString ichingText(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Lists the lines from the bottom up, as IChingReading expects. A sum outside 6 to 9 throws before
// a reading is built.
QList<IChingLine> linesOf(std::initializer_list<int> sums)
{
    QList<IChingLine> lines;
    for (const int sum : sums)
        lines.append(ichingLineFromSum(sum));
    return lines;
}

TEST(CoinThrow, FacesSumToTheLine)
{
    // Yin counts 2 and yang 3, so the sum runs from 6 to 9. For example {0, 1, 0} is 2+3+2=7,
    // young yang, and {1, 0, 1} is 3+2+3=8, young yin. Mixed flips appear in several orders
    // because the line depends only on the sum.
    const struct {
        QList<quint32> flips; // 0 yin, 1 yang
        IChingLine line;
    } cases[] = {
        {{0, 0, 0}, IChingLine::oldYin},    {{1, 1, 1}, IChingLine::oldYang},
        {{0, 1, 0}, IChingLine::youngYang}, {{1, 0, 0}, IChingLine::youngYang},
        {{0, 0, 1}, IChingLine::youngYang}, {{1, 0, 1}, IChingLine::youngYin},
        {{1, 1, 0}, IChingLine::youngYin},
    };
    for (const auto& c : cases) {
        ScriptedRandom random(c.flips);
        const CoinThrow coinThrow = CoinThrow::roll(random);
        EXPECT_EQ(coinThrow.line(), c.line) << c.flips[0] << c.flips[1] << c.flips[2];
        QList<CoinFace> expectedFaces;
        for (const quint32 flip : c.flips)
            expectedFaces.append(flip ? CoinFace::yang : CoinFace::yin);
        // Unlike the line, the list of faces keeps the order of the flips.
        EXPECT_EQ(coinThrow.coins(), expectedFaces);
    }
    EXPECT_EQ(ichingLineValue(IChingLine::oldYin), 6);
    EXPECT_TRUE(ichingLineIsChanging(IChingLine::oldYin));
    EXPECT_FALSE(ichingLineIsYang(IChingLine::oldYin));
    EXPECT_EQ(ichingLineValue(IChingLine::oldYang), 9);
    EXPECT_TRUE(ichingLineIsChanging(IChingLine::oldYang) && ichingLineIsYang(IChingLine::oldYang));
    EXPECT_EQ(ichingLineTitle(IChingLine::youngYin),
              (BilingualText{ichingText("Young yin"), ichingText("少阴")}));
}

TEST(IChingReading, RangeAndArgumentErrors)
{
    try {
        // Caught by hand rather than with EXPECT_THROW, so that the message, the argument name and
        // the value can be read. The value is the number of lines given, here five.
        IChingReading reading(linesOf({7, 7, 7, 7, 7}));
        FAIL() << "five lines were accepted";
    } catch (const WisdomArgumentError& error) {
        EXPECT_EQ(error.message(), ichingText("Expected six bottom-first lines."));
        EXPECT_EQ(error.name(), ichingText("lines"));
        EXPECT_EQ(error.value(), 5);
    }
    // Each call sits just past an end of its range: sums 6 to 9, hexagram masks 0 to 63, positions
    // 0 to 5 and, at the upper end, trigram masks 0 to 7.
    EXPECT_THROW(ichingLineFromSum(5), WisdomRangeError);
    EXPECT_THROW(ichingLineFromSum(10), WisdomRangeError);
    EXPECT_THROW(Hexagram::fromMask(-1), WisdomRangeError);
    EXPECT_THROW(Hexagram::fromMask(64), WisdomRangeError);
    EXPECT_THROW(Hexagram::fromMask(0).yangAt(6), WisdomRangeError);
    EXPECT_THROW(Hexagram::fromMask(0).yangAt(-1), WisdomRangeError);
    EXPECT_THROW(trigramFromMask(8), WisdomRangeError);
}

TEST(Hexagram, KingWenTableCoversEveryNumberOnce)
{
    QSet<int> seen;
    // Bit 0 of the mask is the bottom line and bit 5 the top one, with a set bit for yang. Mask 13
    // is 1+4+8, so positions 0, 2 and 3 are yang. Going from mask to number and back must return
    // the same hexagram.
    for (int mask = 0; mask < 64; ++mask) {
        const Hexagram hexagram = Hexagram::fromMask(mask);
        EXPECT_EQ(hexagram.mask(), mask);
        EXPECT_EQ(Hexagram::fromNumber(hexagram.number()), hexagram);
        for (int position = 0; position < 6; ++position)
            EXPECT_EQ(hexagram.yangAt(position), (mask >> position & 1) != 0);
        seen.insert(hexagram.number());
    }
    // Sixty-four different whole numbers with 1 as the smallest and 64 as the largest can only be
    // 1 to 64, once each.
    EXPECT_EQ(seen.size(), 64);
    EXPECT_EQ(*std::min_element(seen.begin(), seen.end()), 1);
    EXPECT_EQ(*std::max_element(seen.begin(), seen.end()), 64);
    EXPECT_EQ(trigramSymbol(Trigram::heaven), ichingText("☰"));
    EXPECT_EQ(trigramSymbol(Trigram::earth), ichingText("☷"));
    EXPECT_EQ(trigramTitle(Trigram::lake).zh, ichingText("兌"));
    EXPECT_EQ(trigramTitle(Trigram::fire).zh, ichingText("離"));
}

TEST(IChingReading, HexagramsOfWorkedExamples)
{
    // Yang at positions 1 and 2: wind below, earth above.
    const IChingReading rising(linesOf({8, 7, 7, 8, 8, 8}));
    EXPECT_EQ(rising.primary().lower(), Trigram::wind);
    EXPECT_EQ(rising.primary().upper(), Trigram::earth);
    EXPECT_EQ(rising.primary().number(), 46);
    // With nothing moving, the transformed hexagram is still present and equals the primary one.
    EXPECT_TRUE(rising.moving().isEmpty());
    EXPECT_EQ(rising.transformed(), rising.primary());

    // Yang at positions 0, 2 and 3 gives 1+4+8=13. The 9 at position 2 turns to yin and the 6 at
    // position 5 to yang, so the transformed mask is 13-4+32=41. Positions count from zero, unlike
    // the Chinese line labels.
    const IChingReading mixed(linesOf({7, 8, 9, 7, 8, 6}));
    EXPECT_EQ(mixed.primary().mask(), 13);
    EXPECT_EQ(mixed.primary().number(), 55);
    EXPECT_EQ(mixed.moving(), (QList<int>{2, 5}));
    EXPECT_EQ(mixed.transformed().mask(), 41);
    EXPECT_EQ(mixed.transformed().number(), 21);

    // All bits flip here, from mask 63 to mask 0.
    const IChingReading allOld(linesOf({9, 9, 9, 9, 9, 9}));
    EXPECT_EQ(allOld.primary().number(), 1);
    EXPECT_EQ(allOld.transformed().number(), 2);
    EXPECT_EQ(allOld.moving(), (QList<int>{0, 1, 2, 3, 4, 5}));
}

struct ReadingCase {
    // An initializer_list only refers to its numbers. They live as long as the array of cases
    // initialised from these braces, so a ReadingCase must not be copied out to outlive it.
    std::initializer_list<int> sums;
    int primary;
    int transformed;
    QList<QPair<int, const char*>> passages; // hexagram, label ("" for the judgment)
    QList<int> reflections;
    const char* ruleEn;
};

TEST(IChingTextSelection, PassagesRuleAndReflectionsByMovingCount)
{
    // The cases run from no moving line to six, with three for six. The order of passages matters:
    // two moving lines are read from the upper one down, so 六五 comes before 初九, while with four
    // moving lines the two unchanged ones are read from the lower one up. When all six move,
    // hexagrams 1 and 2 have a statement of their own, and 17 falls back to the judgment of 18.
    const ReadingCase cases[] = {
        {{8, 7, 8, 8, 7, 8},
         29,
         29,
         {{29, ""}},
         {29},
         "No moving lines. Read the primary hexagram judgment."},
        {{7, 9, 7, 7, 7, 7},
         1,
         13,
         {{1, "九二"}},
         {1, 13},
         "One moving line. Read that line in the primary hexagram."},
        {{9, 7, 8, 8, 6, 7},
         41,
         59,
         {{41, "六五"}, {41, "初九"}},
         {41, 59},
         "Two moving lines. Read both in the primary hexagram, starting with the upper line."},
        {{9, 8, 6, 7, 9, 8},
         17,
         62,
         {{17, ""}, {62, ""}},
         {17, 62},
         "Three moving lines. Read the two judgments side by side."},
        {{9, 7, 6, 8, 9, 6},
         60,
         18,
         {{18, "九二"}, {18, "六四"}},
         {18, 60},
         "Four moving lines. Read the two unchanged lines in the transformed hexagram, starting with the "
         "lower line."},
        {{6, 6, 9, 9, 7, 6},
         31,
         61,
         {{61, "九五"}},
         {61, 31},
         "Five moving lines. Read the one unchanged line in the transformed hexagram."},
        {{6, 6, 6, 6, 6, 6},
         2,
         1,
         {{2, "用六"}},
         {2, 1},
         "All six lines move. Read the special statement for Qian or Kun."},
        {{9, 9, 9, 9, 9, 9},
         1,
         2,
         {{1, "用九"}},
         {1, 2},
         "All six lines move. Read the special statement for Qian or Kun."},
        {{9, 6, 6, 9, 9, 6},
         17,
         18,
         {{18, ""}},
         {18, 17},
         "All six lines move. Read the transformed hexagram judgment."},
    };
    for (const auto& c : cases) {
        const IChingReading reading(linesOf(c.sums));
        const std::string at = std::to_string(c.primary) + "/" + std::to_string(c.transformed);
        EXPECT_EQ(reading.primary().number(), c.primary) << at;
        EXPECT_EQ(reading.transformed().number(), c.transformed) << at;
        const IChingTextSelection selection(reading);
        // Fatal, because the loop indexes the selection with the size of the expected list.
        ASSERT_EQ(selection.passages().size(), c.passages.size()) << at;
        for (qsizetype i = 0; i < c.passages.size(); ++i) {
            const SelectedPassage& passage = selection.passages()[i];
            const auto [hexagram, label] = c.passages[i];
            EXPECT_EQ(passage.hexagram, hexagram) << at << " #" << i;
            const ZhouyiPassage& source = Zhouyi::forNumber(hexagram);
            // A judgment belongs to the whole hexagram, so its passage must carry no line label,
            // and its text is compared in both languages.
            if (*label == '\0') {
                EXPECT_EQ(passage.lineLabel, std::nullopt) << at;
                EXPECT_EQ(passage.text, source.judgment) << at;
            } else {
                EXPECT_EQ(passage.lineLabel, ichingText(label)) << at << " #" << i;
                // The statements 用九 and 用六 are held in extra, apart from the six lines. For them
                // the search below finds no line and expected stays empty, so the comparison has
                // to take the text from extra instead.
                const bool extra = source.extra && source.extra->label == ichingText(label);
                QString expected;
                for (const ZhouyiLine& line : source.lines) {
                    if (line.label == ichingText(label))
                        expected = line.text.en;
                }
                EXPECT_EQ(passage.text.en, extra ? source.extra->text.en : expected) << at;
            }
        }
        // The hexagram that supplies the first passage comes first here as well: 17 before 62 with
        // three moving lines, but 18 before 60 with four. With no moving lines both hexagrams are
        // the same, and the number appears once.
        EXPECT_EQ(selection.reflectionNumbers(), c.reflections) << at;
        EXPECT_EQ(selection.rule().en, ichingText(c.ruleEn)) << at;
    }
}

TEST(IChingTextSelection, RuleSentencesInChinese)
{
    EXPECT_EQ(IChingTextSelection(IChingReading(linesOf({9, 8, 6, 7, 9, 8}))).rule().zh,
              ichingText("三爻动，对读本卦和之卦的卦辞。"));
    EXPECT_EQ(IChingTextSelection(IChingReading(linesOf({7, 7, 7, 7, 7, 7}))).rule().zh,
              ichingText("无动爻，读本卦卦辞。"));
    EXPECT_EQ(IChingTextSelection(IChingReading(linesOf({6, 6, 6, 6, 6, 6}))).rule().zh,
              ichingText("乾或坤六爻皆动，分别取用九或用六。"));
}

TEST(Zhouyi, NumbersOutsideTheTableThrow)
{
    EXPECT_THROW(Zhouyi::forNumber(0), WisdomRangeError);
    EXPECT_THROW(Zhouyi::forNumber(65), WisdomRangeError);
    EXPECT_EQ(Zhouyi::forNumber(1).name, (BilingualText{ichingText("Qián"), ichingText("乾")}));
    EXPECT_EQ(Zhouyi::forNumber(64).name, (BilingualText{ichingText("Wèi Jì"), ichingText("未濟")}));
    // Only hexagrams 1 and 2 have the extra statement, so code that reads extra must check for it
    // first.
    for (int number = 1; number <= 64; ++number)
        EXPECT_EQ(Zhouyi::forNumber(number).extra.has_value(), number <= 2) << number;
    EXPECT_EQ(Zhouyi::forNumber(1).extra->label, ichingText("用九"));
    EXPECT_EQ(Zhouyi::forNumber(2).extra->label, ichingText("用六"));
    EXPECT_EQ(Zhouyi::forNumber(1).lines.first().text.zh, ichingText("潛龍勿用。"));
}

TEST(Zhouyi, SourceLinksAreHttps)
{
    // Taking these addresses works only while the functions return references; returning a QUrl by
    // value would not compile here.
    for (const QUrl* url : {&Zhouyi::originalSource(), &Zhouyi::englishSource(), &Zhouyi::transcription(),
                            &Zhouyi::changingLineRules()}) {
        EXPECT_TRUE(url->isValid()) << url->toString().toStdString();
        EXPECT_EQ(url->scheme(), ichingText("https"));
        EXPECT_FALSE(url->host().isEmpty());
    }
    // QUrl::path() decodes percent escapes by default, so the Chinese paths can be compared as
    // plain text.
    EXPECT_EQ(Zhouyi::originalSource().path(), ichingText("/wiki/周易"));
    EXPECT_EQ(Zhouyi::englishSource().path(), ichingText("/book-of-changes"));
    EXPECT_EQ(Zhouyi::transcription().path(), ichingText("/fortunes/iching/book"));
    EXPECT_EQ(Zhouyi::changingLineRules().path(), ichingText("/zh-hant/易學啟蒙通釋_(四庫全書本)/卷下"));
}

TEST(IChingReflections, SixtyFourDistinctWithTheGivenRows)
{
    const auto& reflections = ichingReflections();
    ASSERT_EQ(reflections.size(), 64);
    const struct {
        int number;
        const char* en;
        const char* zh;
    } given[] = {
        {1, "Put a good idea into practice when you have the resources to sustain it.",
         "把一个好想法落到实处，也留足能坚持下去的力量。"},
        {2, "Pay attention to what the situation needs and offer practical support.",
         "看看眼前真正缺什么，再给出具体的支持。"},
        {3, "A difficult beginning is easier when you gather help and take one step at a time.",
         "开头难时，先找愿意帮忙的人，一步一步来。"},
        {29, "In repeated difficulty, keep hold of one dependable routine or ally.",
         "反复遇到难处时，抓住一个可靠的习惯或一位可以求助的人。"},
        {52, "Find a place to stop and give yourself permission to stay still for a moment.",
         "给自己找个停下来的地方，允许片刻的安静。"},
        {63, "A finished task still benefits from a careful handoff and a final check.",
         "收尾之后，再认真交接、检查一次，成果才更稳。"},
        {64, "When a change is nearly ready, check the last few details before crossing over.",
         "快过关时，把最后几个细节核实一遍再迈步。"},
    };
    // Hexagram numbers start at 1, so 0 and 65 below are the nearest values outside the table.
    for (const auto& g : given)
        EXPECT_EQ(ichingReflection(g.number), (BilingualText{ichingText(g.en), ichingText(g.zh)}))
            << g.number;
    EXPECT_THROW(ichingReflection(0), WisdomRangeError);
    EXPECT_THROW(ichingReflection(65), WisdomRangeError);

    // Sets drop duplicates, so a final size of 64 shows that no sentence is used twice in either
    // language.
    QSet<QString> english;
    QSet<QString> chinese;
    QSet<QChar> traditionalForms;
    for (const auto& [from, to] : wisdomTraditionalTable())
        traditionalForms.insert(QChar(to));
    traditionalForms.remove(QChar(u'著')); // also a simplified character in its own right
    for (qsizetype i = 0; i < reflections.size(); ++i) {
        const BilingualText& reflection = reflections[i];
        // The list is indexed from 0 but hexagrams count from 1, hence i + 1 in the messages.
        EXPECT_FALSE(reflection.en.isEmpty() || reflection.zh.isEmpty()) << i + 1;
        english.insert(reflection.en);
        chinese.insert(reflection.zh);
        for (const QChar c : reflection.zh)
            EXPECT_FALSE(traditionalForms.contains(c))
                << "reflection " << i + 1 << " holds " << QString(c).toStdString();
    }
    EXPECT_EQ(english.size(), 64);
    EXPECT_EQ(chinese.size(), 64);
}

} // namespace
