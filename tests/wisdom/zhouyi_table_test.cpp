/*
 * Parses the classical text as JSON and checks it against independent sources: name lists written
 * out here, the lines computed from each hexagram's number, the wording of the translation and the
 * simplified-to-traditional table. A fixture parses the text anew for each test, and the tests
 * then walk the 64 rows by hexagram number. The shape test describes the layout that the others
 * index into without checking it again, so its failures are the ones to read first.
 */
#include "core/json/json_value.h"
#include "features/wisdom/domain/iching.h"
#include "features/wisdom/domain/wisdom_text.h"
#include "features/wisdom/domain/zhouyi_text.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

using namespace velk;

// Guards the transcribed classical text against slips: shape, labels against the hexagram lines,
// the translation's own habits, the character set of each language and the overall size.

namespace {

QString tableText(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Entry n - 1 belongs to hexagram n. Some names contain a space, so the comma is the separator. Lǚ
// stands at both 10 and 56, which means that a pinyin name alone does not identify a hexagram.
const QStringList pinyinNames = tableText("Qián,Kūn,Zhūn,Méng,Xū,Sòng,Shī,Bǐ,Xiǎo Chù,Lǚ,Tài,Pǐ,Tóng Rén,Dà "
                                          "Yǒu,Qiān,Yù,Suí,Gǔ,Lín,Guān,Shì Kè,Bì,Bō,Fù,"
                                          "Wú Wàng,Dà Chù,Yí,Dà Guò,Kǎn,Lí,Xián,Héng,Dùn,Dà Zhuàng,Jìn,Míng "
                                          "Yí,Jiā Rén,Kuí,Jiǎn,Xiè,Sǔn,Yì,Guài,Gòu,Cuì,"
                                          "Shēng,Kùn,Jǐng,Gé,Dǐng,Zhèn,Gèn,Jiàn,Guī "
                                          "Mèi,Fēng,Lǚ,Xùn,Duì,Huàn,Jié,Zhōng Fú,Xiǎo Guò,Jì Jì,Wèi Jì")
                                    .split(u',');
const QStringList chineseNames = tableText("乾,坤,屯,蒙,需,訟,師,比,小畜,履,泰,否,同人,大有,謙,豫,隨,蠱,臨,"
                                           "觀,噬嗑,賁,剝,復,无妄,大畜,頤,大過,坎,離,咸,恆,"
                                           "遯,大壯,晉,明夷,家人,睽,蹇,解,損,益,夬,姤,萃,升,困,井,革,鼎,震,"
                                           "艮,漸,歸妹,豐,旅,巽,兌,渙,節,中孚,小過,既濟,未濟")
                                     .split(u',');

// Simplified forms of the conversion table that the received text itself writes: 无 and 于 are
// its habitual forms, 后 is "sovereign" in three Images, 里 the distance in 震驚百里, and 机 the
// stool of 渙奔其机.
const QString receivedSimplifiedForms = tableText("无于后里机");

bool isHan(QChar c)
{
    // Tests one UTF-16 unit against two ranges of the BMP. Half of a surrogate pair lies outside
    // both, so a character beyond the BMP counts as not Han and makes isChineseText fail.
    const char16_t unit = c.unicode();
    return (unit >= 0x4E00 && unit <= 0x9FFF) || (unit >= 0x3400 && unit <= 0x4DBF);
}

bool isChineseText(const QString& text)
{
    // Apart from Han characters only these seven full-width marks may occur. A space, a Latin
    // letter or an ASCII comma is enough to reject the text, and so is an empty text.
    for (const QChar c : text) {
        if (!isHan(c) && !QStringLiteral("，。；：！？、").contains(c))
            return false;
    }
    return !text.isEmpty();
}

bool holdsHan(const QString& text)
{
    return std::any_of(text.begin(), text.end(), isHan);
}

bool isTrimmedText(const JsonValue& value)
{
    // A value that is not a string fails here as well, so callers need no separate type check.
    const auto text = value.asString();
    return text && !text->isEmpty() && text->trimmed() == *text;
}

class ZhouyiTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto parsed = JsonValue::parse(zhouyiText());
        // A fatal failure in SetUp keeps the test body from running, so the tests can take the
        // table to be an array.
        ASSERT_TRUE(parsed && parsed->isArray());
        table = *parsed;
    }
    JsonValue table;
};

TEST_F(ZhouyiTable, ShapeNamesAndFirstLine)
{
    ASSERT_EQ(table.size(), 64);
    // The 64 rows account for 64 line feeds and the lines of the two brackets for the other two. A
    // row broken over two lines changes the count even though the JSON stays valid.
    EXPECT_EQ(zhouyiText().count(QChar(u'\n')), 66) << "one row per line between the brackets";
    for (int n = 1; n <= 64; ++n) {
        const JsonValue& row = table.at(n - 1);
        ASSERT_TRUE(row.isArray()) << n;
        // Hexagrams 1 and 2 have a sixth cell, for the extra statements 用九 and 用六. The sizes are
        // asserted, not merely expected, because the code below indexes by them.
        ASSERT_EQ(row.size(), n <= 2 ? 6 : 5) << n;
        EXPECT_EQ(row.at(0).asString(), chineseNames[n - 1]) << n;
        EXPECT_EQ(row.at(1).asString(), pinyinNames[n - 1]) << n;
        // Cells 2 and 3 are pairs of Chinese and English.
        for (const int pair : {2, 3}) {
            ASSERT_EQ(row.at(pair).size(), 2) << n;
            EXPECT_TRUE(isTrimmedText(row.at(pair).at(0)) && isTrimmedText(row.at(pair).at(1))) << n;
        }
        ASSERT_EQ(row.at(4).size(), 6) << n;
        // A line is a triple of label, Chinese and English, and the six lines run from the bottom
        // of the hexagram to the top.
        for (const JsonValue& line : row.at(4).values()) {
            ASSERT_EQ(line.size(), 3) << n;
            for (int i = 0; i < 3; ++i)
                EXPECT_TRUE(isTrimmedText(line.at(i))) << n;
        }
    }
    EXPECT_EQ(
        table.at(0).at(4).at(0).toCompactString(),
        tableText(
            R"(["初九","潛龍勿用。","In the first (or lowest) NINE, undivided, (we see its subject as) the dragon lying hid (in the deep). It is not the time for active doing."])"));
    EXPECT_EQ(table.at(0).at(5).at(0).asString(), tableText("用九"));
    EXPECT_EQ(table.at(1).at(5).at(0).asString(), tableText("用六"));
}

TEST_F(ZhouyiTable, LabelsFollowTheHexagramLines)
{
    const QString places = tableText("初二三四五上");
    for (int n = 1; n <= 64; ++n) {
        // Bit i of the mask is line i + 1 counted from the bottom, and a set bit stands for a
        // nine. The labels are thus checked against the computed hexagram, not against a second
        // copy of the text.
        const int mask = Hexagram::fromNumber(n).mask();
        for (int i = 0; i < 6; ++i) {
            const QString number = (mask >> i & 1) ? tableText("九") : tableText("六");
            // The first and last lines put the place before the number, the four between them put
            // the number first. A nine in the first line gives 初九, in the second 九二 and in the
            // sixth 上九.
            const QString expected = i == 0   ? places[0] + number
                                     : i == 5 ? places[5] + number
                                              : number + places[i];
            EXPECT_EQ(table.at(n - 1).at(4).at(i).at(0).asString(), expected) << n << " line " << i + 1;
        }
    }
}

TEST_F(ZhouyiTable, TranslationNamesEachLineByNumberAndPlace)
{
    // The first "<place> NINE|SIX" in each statement; Legge sometimes opens with a clause
    // ("From the first SIX", "(To the subject of) the fourth NINE"), never with another line.
    static const QRegularExpression lineName(tableText(
        R"(\b(first|second|third|fourth|fifth|sixth|topmost)(?: \(or (?:lowest|topmost)\))? (NINE|SIX)\b)"));
    const QStringList placeWords{tableText("first"), tableText("second"), tableText("third"),
                                 tableText("fourth"), tableText("fifth")};
    for (int n = 1; n <= 64; ++n) {
        const JsonValue& row = table.at(n - 1);
        for (int i = 0; i < 6; ++i) {
            // The dereferences count on string cells, which is what the shape test establishes.
            const QString label = *row.at(4).at(i).at(0).asString();
            const QString english = *row.at(4).at(i).at(2).asString();
            // Group 1 is the place and group 2 the number: "In the first (or lowest) NINE" yields
            // "first" and "NINE". The optional bracket has to be part of the pattern, or this
            // opening would not match.
            const auto match = lineName.match(english);
            ASSERT_TRUE(match.hasMatch()) << n << " line " << i + 1;
            EXPECT_EQ(match.captured(2),
                      label.contains(tableText("九")) ? tableText("NINE") : tableText("SIX"))
                << n << " line " << i + 1;
            // The sixth line may be called "sixth" or "topmost". For the lines below it one word
            // is accepted, so "topmost" there is an error.
            if (i < 5)
                EXPECT_EQ(match.captured(1), placeWords[i]) << n << " line " << i + 1;
            else
                EXPECT_TRUE(match.captured(1) == tableText("sixth") ||
                            match.captured(1) == tableText("topmost"))
                    << n;
        }
    }
    // The extra statements of hexagrams 1 and 2 speak of the number without a place, so the
    // pattern above cannot be used on them.
    EXPECT_TRUE(table.at(0).at(5).at(2).asString()->contains(tableText("the number NINE")));
    EXPECT_TRUE(table.at(1).at(5).at(2).asString()->contains(tableText("the number SIX")));
}

TEST_F(ZhouyiTable, EachLanguageKeepsToItsScript)
{
    // The keys of the table are forms that the conversion would replace. One of them in the
    // traditional text points to a slip, unless it is listed in receivedSimplifiedForms.
    QSet<QChar> simplifiedKeys;
    for (const auto& [from, to] : wisdomTraditionalTable())
        simplifiedKeys.insert(QChar(from));
    QSet<QString> englishStatements;
    int statements = 0;
    for (int n = 1; n <= 64; ++n) {
        const JsonValue& row = table.at(n - 1);
        QList<QPair<QString, QString>> texts; // Chinese, English
        texts.append({*row.at(2).at(0).asString(), *row.at(2).at(1).asString()});
        texts.append({*row.at(3).at(0).asString(), *row.at(3).at(1).asString()});
        // The name and the labels have no English beside them, so they skip the list of pairs and
        // join the script check directly.
        QStringList chineseOnly{*row.at(0).asString()};
        for (const JsonValue& line : row.at(4).values()) {
            texts.append({*line.at(1).asString(), *line.at(2).asString()});
            chineseOnly.append(*line.at(0).asString());
        }
        if (row.size() == 6) {
            texts.append({*row.at(5).at(1).asString(), *row.at(5).at(2).asString()});
            chineseOnly.append(*row.at(5).at(0).asString());
        }
        for (const auto& [chinese, english] : texts) {
            chineseOnly.append(chinese);
            EXPECT_FALSE(holdsHan(english)) << n << ": " << english.toStdString();
            // Equal strings collapse in the set while the counter goes on, so a translation pasted
            // into two places makes the totals differ. With 8 statements in each of 64 rows and 2
            // extra ones, both should reach 514.
            englishStatements.insert(english);
            ++statements;
        }
        for (const QString& chinese : chineseOnly) {
            EXPECT_TRUE(isChineseText(chinese)) << n << ": " << chinese.toStdString();
            for (const QChar c : chinese) {
                if (simplifiedKeys.contains(c)) {
                    EXPECT_TRUE(receivedSimplifiedForms.contains(c)) << n << ": " << QString(c).toStdString();
                }
            }
        }
    }
    EXPECT_EQ(englishStatements.size(), statements) << "two statements share their English";
}

TEST_F(ZhouyiTable, SizeMatchesTheEdition)
{
    // The size counts UTF-16 units. Five percent allows roughly 105871 to 117015, enough for small
    // corrections but not for a large missing or repeated passage.
    const double size = double(zhouyiText().size());
    EXPECT_NEAR(size, 111443.0, 111443.0 * 0.05);
}

} // namespace
