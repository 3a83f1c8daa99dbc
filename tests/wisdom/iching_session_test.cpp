/*
 * Checks how a coin-throw session is written to JSON and read back. Sessions with zero to six
 * throws go through encode and restore and must come back equal, and hand-written records probe
 * what restore tolerates and what it refuses. A record is accepted or refused as a whole: any bad
 * part gives no session. The helpers below build records that differ from a good one in a chosen
 * field.
 */
#include "features/wisdom/domain/iching_session.h"

#include <gtest/gtest.h>

using namespace velk;

namespace {

QString sessionText(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

const CoinThrow yinYangYang(CoinFace::yin, CoinFace::yang, CoinFace::yang);

TEST(IChingSession, EncodesKeysInOrder)
{
    const IChingSession session(sessionText("Which path?"), WisdomTheme::money, {yinYangYang});
    // The text is compared exactly, so key order and the lack of spaces count too. Yin is written
    // as 2 and yang as 3.
    EXPECT_EQ(session.encode(),
              sessionText(R"({"question":"Which path?","theme":"money","throws":[[2,3,3]]})"));
}

TEST(IChingSession, RoundTripsZeroToSixThrows)
{
    QList<CoinThrow> throws;
    const CoinThrow pattern[] = {
        {CoinFace::yang, CoinFace::yin, CoinFace::yin},   {CoinFace::yin, CoinFace::yin, CoinFace::yin},
        {CoinFace::yang, CoinFace::yang, CoinFace::yang}, yinYangYang,
        {CoinFace::yin, CoinFace::yang, CoinFace::yin},   {CoinFace::yang, CoinFace::yang, CoinFace::yin},
    };
    // The session is built before the next throw is appended, so it holds exactly count throws.
    // The last round appends nothing, as pattern has six entries, and only that round has a full
    // reading.
    for (int count = 0; count <= 6; ++count) {
        const IChingSession session(sessionText("What can I do to move forward? 👨‍👩‍👧"),
                                    WisdomTheme::life, throws);
        const auto restored = IChingSession::restore(session.encode());
        ASSERT_TRUE(restored) << count;
        EXPECT_EQ(*restored, session) << count;
        EXPECT_EQ(restored->reading().has_value(), count == 6);
        if (count < 6)
            throws.append(pattern[count]);
    }
}

TEST(IChingSession, RestoreTrimsTheQuestionAndIgnoresOtherKeys)
{
    // In this raw string \t and \n are JSON escapes, so they become white space only after
    // parsing, and trimming has to come after that. The throws add up to 3+2+2=7, young yang, and
    // 2+2+2=6, old yin.
    const auto restored = IChingSession::restore(sessionText(
        R"({"extra":1,"question":"\t Which path? \n","theme":"work","throws":[[3,2,2],[2,2,2]]})"));
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->question(), sessionText("Which path?"));
    EXPECT_EQ(restored->theme(), WisdomTheme::work);
    ASSERT_EQ(restored->throws().size(), 2);
    EXPECT_EQ(restored->throws()[0].line(), IChingLine::youngYang);
    EXPECT_EQ(restored->throws()[1].line(), IChingLine::oldYin);
}

QString questionOf(int graphemes, const QString& unit)
{
    QString text;
    for (int i = 0; i < graphemes; ++i)
        text += unit;
    return text;
}

QString record(const QString& question, const QString& theme = sessionText("\"work\""),
               const QString& throws = sessionText("[[2,3,3]]"))
{
    // The values go in as raw JSON, so callers must quote strings themselves and can also pass a
    // wrong type, such as the number 7 for the question.
    return QStringLiteral(R"({"question":%1,"theme":%2,"throws":%3})").arg(question, theme, throws);
}

TEST(IChingSession, QuestionLimitCountsGraphemes)
{
    const QString family =
        sessionText("👨‍👩‍👧"); // five code points, one user-perceived character
    const auto quoted = [](const QString& text) { return sessionText("\"") + text + sessionText("\""); };
    EXPECT_TRUE(IChingSession::restore(record(quoted(questionOf(280, sessionText("a"))))));
    // One family takes eight UTF-16 units, so 280 of them make 2240 units and still pass. A limit
    // on units or code points would refuse this text, while 281 plain letters must fail.
    EXPECT_TRUE(IChingSession::restore(record(quoted(questionOf(280, family)))));
    EXPECT_FALSE(IChingSession::restore(record(quoted(questionOf(281, sessionText("a"))))));
    EXPECT_FALSE(IChingSession::restore(record(quoted(questionOf(281, family)))));
}

TEST(IChingSession, MalformedRecordsRestoreAsNone)
{
    // Most cases change one field of a good record. A face must be written as the integer 2 or 3:
    // comparing by value alone would let 3.0 through. A good first throw does not rescue a bad
    // second one, and seven throws are one more than a reading holds.
    const struct {
        const char* why;
        QString text;
    } cases[] = {
        {"a throw of two faces",
         record(sessionText("\"q\""), sessionText("\"work\""), sessionText("[[2,3]]"))},
        {"a throw of four faces",
         record(sessionText("\"q\""), sessionText("\"work\""), sessionText("[[2,3,3,2]]"))},
        {"a face 1", record(sessionText("\"q\""), sessionText("\"work\""), sessionText("[[1,3,3]]"))},
        {"a face 4", record(sessionText("\"q\""), sessionText("\"work\""), sessionText("[[2,4,3]]"))},
        {"a face \"2\"", record(sessionText("\"q\""), sessionText("\"work\""), sessionText("[[\"2\",3,3]]"))},
        {"a face 3.0", record(sessionText("\"q\""), sessionText("\"work\""), sessionText("[[2,3,3.0]]"))},
        {"a face 2.5", record(sessionText("\"q\""), sessionText("\"work\""), sessionText("[[2,3,2.5]]"))},
        {"the first throw good, the second bad",
         record(sessionText("\"q\""), sessionText("\"work\""), sessionText("[[2,3,3],[2,3]]"))},
        {"seven throws", record(sessionText("\"q\""), sessionText("\"work\""),
                                sessionText("[[2,2,2],[2,2,2],[2,2,2],[2,2,2],[2,2,2],[2,2,2],[2,2,2]]"))},
        {"throws not an array", record(sessionText("\"q\""), sessionText("\"work\""), sessionText("{}"))},
        {"a question of white space", record(sessionText("\" \\t\\n \""))},
        {"an empty question", record(sessionText("\"\""))},
        {"a question that is a number", record(sessionText("7"))},
        {"the theme wealth", record(sessionText("\"q\""), sessionText("\"wealth\""))},
        {"the theme Work", record(sessionText("\"q\""), sessionText("\"Work\""))},
        {"no theme", sessionText(R"({"question":"q","throws":[]})")},
        {"a top-level array", sessionText(R"([{"question":"q","theme":"work","throws":[]}])")},
        {"a truncated text", sessionText(R"({"question":"q","theme":"work","throws":[[2,3)")},
        {"not JSON", sessionText("question=q")},
        {"an empty text", sessionText("")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IChingSession::restore(c.text), std::nullopt) << c.why;
    EXPECT_EQ(IChingSession::restore(std::nullopt), std::nullopt);
}

} // namespace
