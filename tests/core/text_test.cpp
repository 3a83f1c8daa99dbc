#include "core/text/capped_transfer.h"
#include "core/text/limited_text.h"
#include "core/text/text_measures.h"

#include <QList>

#include <gtest/gtest.h>

using namespace velk;

namespace {
const QString family = QString::fromUtf8("👨‍👩‍👧‍👦"); // ZWJ sequence
const QString flag = QString::fromUtf8("🇯🇵");                          // regional indicator pair
const QString eAcute = QString::fromUtf8("e\u0301");                   // combining mark
const QString thumbs = QString::fromUtf8("👍🏽");                  // skin-tone modifier
} // namespace

TEST(TextMeasures, CountsGraphemesAndCodePoints)
{
    const struct {
        QString text;
        qsizetype graphemes;
        qsizetype codePoints;
    } cases[] = {
        {"", 0, 0},       {"abc", 3, 3},
        {family, 1, 7},   {flag, 1, 2},
        {eAcute, 1, 2},   {thumbs + " ok\n", 5, 6},
        {"a\r\nb", 3, 4}, {QString(QChar(0xD800)), 1, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(graphemeCount(c.text), c.graphemes) << c.text.toStdString();
        EXPECT_EQ(codePointCount(c.text), c.codePoints) << c.text.toStdString();
    }
    EXPECT_EQ(previousGraphemeBoundary(QString("a") + family, 1 + family.size()), 1);
    EXPECT_EQ(previousGraphemeBoundary(QString("a\r\n"), 3), 1);
    EXPECT_EQ(leftGraphemes(flag + flag + "x", 2), flag + flag);
}

TEST(TextMeasures, TrimmingAndWordSplittingUseTheirOwnWhiteSpace)
{
    EXPECT_EQ(trimWhiteSpace(u"\uFEFF\u0085 a b\u3000\t"), u"a b");
    EXPECT_TRUE(isBlank(u" \u00A0\u2028"));
    EXPECT_FALSE(isBlank(u" \u200B ")); // zero width space is no white space
    // U+0085 splits nothing when counting words, U+FEFF does.
    EXPECT_EQ(wordCount(u"a\u0085b"), 1);
    EXPECT_EQ(wordCount(u"a\uFEFFb c\u00A0d"), 4);
    EXPECT_EQ(wordCount(u"  "), 0);
    EXPECT_EQ(wordCount(QString::fromUtf8("你好世界")), 1);
}

TEST(TextMeasures, ALongRunIsOnePastTheLongestWithoutWhiteSpace)
{
    const struct {
        QString text;
        bool holds;
    } cases[] = {
        {"", false},         {"abc", false},          {"abcd", true},   {"ab cd ef", false},
        {"abc\nabc", false}, {"abc\u3000abc", false}, {"x abcd", true}, {QString(4, u'\u00A0'), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(holdsLongRun(c.text, 3), c.holds) << c.text.toStdString();
}

TEST(LimitedText, KeepsEditsWithinTheLimitAndCutsOnlyTheInsertedPiece)
{
    const struct {
        QString before;
        QString after;
        qsizetype limit;
        QString text;
        qsizetype cursor;
        bool limited;
    } cases[] = {
        {"ab", "abc", 3, "abc", 3, false},
        {"abc", "abcd", 3, "abc", 3, true},  // refused
        {"ad", "abcxd", 4, "abcd", 3, true}, // pasted "bcx" cut to "bc"
        {"ab", QString("a") + family + family + "b", 3, QString("a") + family + "b", 1 + family.size(), true},
        {"xy", QString("x") + flag + flag + "y", 3, QString("x") + flag + "y", 1 + flag.size(), true},
        {"abcdef", "abcdefg", 4, "abcdef", 6, true}, // already above: growing is refused
        {"abcdef", "abcde", 4, "abcde", 5, false},   // shrinking is always taken
        {"abc", "aXYc", 3, "aXc", 2, true},          // a replaced selection keeps what fits
    };
    for (const auto& c : cases) {
        const LimitedEdit edit = limitEdit(c.before, c.after, c.limit);
        EXPECT_EQ(edit.text, c.text) << c.after.toStdString();
        EXPECT_EQ(edit.cursor, c.cursor) << c.after.toStdString();
        EXPECT_EQ(edit.limited, c.limited) << c.after.toStdString();
    }
}

// A paste or drop is cut to the room the limit leaves before it goes in: only whole characters,
// the selection it replaces counts as room, and a text already past the limit may not grow.
TEST(LimitedText, AnInsertionKeepsTheWholeCharactersThatFit)
{
    const struct {
        const char* what;
        QString current;
        qsizetype selectionStart;
        qsizetype selectionEnd;
        QString inserted;
        qsizetype limit;
        qsizetype fits;
    } cases[] = {
        {"fits whole", "ab", 2, 2, "cd", 4, 2},
        {"cut to the room", "ab", 1, 1, "cdef", 4, 2},
        {"no room", "abcd", 4, 4, "e", 4, 0},
        {"the selection is room", "abcd", 1, 3, "xyz", 4, 2},
        {"a joined emoji is one character", "a", 1, 1, family + family, 2, family.size()},
        {"a flag is never split", "", 0, 0, flag + flag + flag, 2, 2 * flag.size()},
        {"past the limit: may replace, not grow", "abcdef", 0, 2, "xyz", 4, 2},
        {"past the limit without a selection", "abcdef", 6, 6, "x", 4, 0},
        {"selection ends given backwards", "abcd", 3, 1, "xyz", 4, 2},
        {"offsets past the text", "ab", 9, 9, "cde", 4, 2},
        {"far past the limit", "", 0, 0, QString(1 << 20, u'w'), 16000, 16000},
        {"a long character past the stretch looked at", "", 0, 0,
         u'a' + QString(200000, QChar(0x0301)) + u'b', 1, 200001},
        {"characters of several units past the first stretch", "", 0, 0, flag.repeated(1000), 100,
         100 * flag.size()},
        {"marks running over the first stretch's end", "", 0, 0,
         QString(99, u'a') + u'e' + QString(70, QChar(0x0301)) + "zz", 100, 170},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fittingInsertion(c.current, c.selectionStart, c.selectionEnd, c.inserted, c.limit), c.fits);
    }
    // In code points a surrogate pair stays whole too.
    EXPECT_EQ(fittingInsertion(u"a", 1, 1, thumbs + thumbs, 3, TextLimitUnit::codePoints), thumbs.size());
}

TEST(LimitedText, AJoiningMarkCountsWithItsBase)
{
    // A combining mark typed after "e" at the limit joins the last character: it fits.
    EXPECT_EQ(limitEdit(u"abe", QString("ab") + eAcute, 3).text, QString("ab") + eAcute);
    // In code points it does not.
    const LimitedEdit points =
        limitEdit(u"abe", QString::fromUtf8("abe\u0301"), 3, TextLimitUnit::codePoints);
    EXPECT_EQ(points.text, "abe");
    EXPECT_TRUE(points.limited);
    // A surrogate pair is never split.
    const LimitedEdit pair = limitEdit(u"a", QString("a") + thumbs, 2, TextLimitUnit::codePoints);
    EXPECT_EQ(pair.text, QString("a") + thumbs.left(2));
}

// Pieces from another program are kept up to the cap and no further; a character the cap splits is
// left out rather than shown broken.
TEST(CappedTransfer, KeepsPiecesUpToTheCap)
{
    const QByteArray snowman = QByteArray("\xE2\x98\x83");
    const struct {
        const char* name;
        qsizetype cap;
        QList<QByteArray> pieces;
        bool wantsMore; // what the last append said
        bool cut;
        QString text;
    } cases[] = {
        {"fits", 10, {"abc", "def"}, true, false, "abcdef"},
        {"exactly the cap", 6, {"abc", "def"}, false, false, "abcdef"},
        {"past the cap", 4, {"abc", "def"}, false, true, "abcd"},
        {"nothing after a cut", 4, {"abcdef", "gh"}, false, true, "abcd"},
        {"an empty piece", 4, {"ab", ""}, true, false, "ab"},
        {"a character split by the cap", 4, {"ab" + snowman}, false, true, "ab"},
        {"a character whole at the cap", 5, {"ab" + snowman, "x"}, false, true, "ab\u2603"},
        {"a character split between pieces", 10, {"a\xE2\x98", "\x83z"}, true, false, "a\u2603z"},
        {"no cap", 0, {"a"}, false, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CappedTransfer transfer(c.cap);
        bool more = true;
        for (const QByteArray& piece : c.pieces)
            more = transfer.append(piece);
        EXPECT_EQ(more, c.wantsMore);
        EXPECT_EQ(transfer.cut(), c.cut);
        EXPECT_LE(transfer.size(), c.cap);
        EXPECT_EQ(transfer.text(CappedTransfer::Encoding::utf8), c.text);
    }
    CappedTransfer latin(8);
    latin.append("caf\xE9");
    EXPECT_EQ(latin.text(CappedTransfer::Encoding::latin1), QString::fromUtf8("café"));
}

TEST(CappedTransfer, FindsTheEndOfTheLastWholeCharacter)
{
    const struct {
        QByteArray bytes;
        qsizetype whole;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"a\xC3", 1},
        {"a\xC3\xA9", 3},
        {"a\xF0\x9F", 1},
        {"a\xF0\x9F\x99", 1},
        {"a\xF0\x9F\x99\x82", 5},
        {"\x80\x80\x80\x80\x80", 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wholeUtf8Length(c.bytes), c.whole) << c.bytes.toHex().toStdString();
}
