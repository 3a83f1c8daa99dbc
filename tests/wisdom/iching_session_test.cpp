#include "features/wisdom/domain/iching_session.h"

#include <gtest/gtest.h>

using namespace velk;

namespace {

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

const CoinThrow yinYangYang(CoinFace::yin, CoinFace::yang, CoinFace::yang);

TEST(IChingSession, EncodesKeysInOrder)
{
    const IChingSession session(u("Which path?"), WisdomTheme::money, {yinYangYang});
    EXPECT_EQ(session.encode(), u(R"({"question":"Which path?","theme":"money","throws":[[2,3,3]]})"));
}

TEST(IChingSession, RoundTripsZeroToSixThrows)
{
    QList<CoinThrow> throws;
    const CoinThrow pattern[] = {
        {CoinFace::yang, CoinFace::yin, CoinFace::yin}, {CoinFace::yin, CoinFace::yin, CoinFace::yin},
        {CoinFace::yang, CoinFace::yang, CoinFace::yang}, yinYangYang,
        {CoinFace::yin, CoinFace::yang, CoinFace::yin}, {CoinFace::yang, CoinFace::yang, CoinFace::yin},
    };
    for (int count = 0; count <= 6; ++count) {
        const IChingSession session(u("What can I do to move forward? 👨‍👩‍👧"), WisdomTheme::life, throws);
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
    const auto restored = IChingSession::restore(
        u(R"({"extra":1,"question":"\t Which path? \n","theme":"work","throws":[[3,2,2],[2,2,2]]})"));
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->question(), u("Which path?"));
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

QString record(const QString& question, const QString& theme = u("\"work\""), const QString& throws = u("[[2,3,3]]"))
{
    return QStringLiteral(R"({"question":%1,"theme":%2,"throws":%3})").arg(question, theme, throws);
}

TEST(IChingSession, QuestionLimitCountsGraphemes)
{
    const QString family = u("👨‍👩‍👧"); // five code points, one user-perceived character
    const auto quoted = [](const QString& text) { return u("\"") + text + u("\""); };
    EXPECT_TRUE(IChingSession::restore(record(quoted(questionOf(280, u("a"))))));
    EXPECT_TRUE(IChingSession::restore(record(quoted(questionOf(280, family)))));
    EXPECT_FALSE(IChingSession::restore(record(quoted(questionOf(281, u("a"))))));
    EXPECT_FALSE(IChingSession::restore(record(quoted(questionOf(281, family)))));
}

TEST(IChingSession, MalformedRecordsRestoreAsNone)
{
    const struct {
        const char* why;
        QString text;
    } cases[] = {
        {"a throw of two faces", record(u("\"q\""), u("\"work\""), u("[[2,3]]"))},
        {"a throw of four faces", record(u("\"q\""), u("\"work\""), u("[[2,3,3,2]]"))},
        {"a face 1", record(u("\"q\""), u("\"work\""), u("[[1,3,3]]"))},
        {"a face 4", record(u("\"q\""), u("\"work\""), u("[[2,4,3]]"))},
        {"a face \"2\"", record(u("\"q\""), u("\"work\""), u("[[\"2\",3,3]]"))},
        {"a face 3.0", record(u("\"q\""), u("\"work\""), u("[[2,3,3.0]]"))},
        {"a face 2.5", record(u("\"q\""), u("\"work\""), u("[[2,3,2.5]]"))},
        {"the first throw good, the second bad", record(u("\"q\""), u("\"work\""), u("[[2,3,3],[2,3]]"))},
        {"seven throws", record(u("\"q\""), u("\"work\""), u("[[2,2,2],[2,2,2],[2,2,2],[2,2,2],[2,2,2],[2,2,2],[2,2,2]]"))},
        {"throws not an array", record(u("\"q\""), u("\"work\""), u("{}"))},
        {"a question of white space", record(u("\" \\t\\n \""))},
        {"an empty question", record(u("\"\""))},
        {"a question that is a number", record(u("7"))},
        {"the theme wealth", record(u("\"q\""), u("\"wealth\""))},
        {"the theme Work", record(u("\"q\""), u("\"Work\""))},
        {"no theme", u(R"({"question":"q","throws":[]})")},
        {"a top-level array", u(R"([{"question":"q","theme":"work","throws":[]}])")},
        {"a truncated text", u(R"({"question":"q","theme":"work","throws":[[2,3)")},
        {"not JSON", u("question=q")},
        {"an empty text", u("")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IChingSession::restore(c.text), std::nullopt) << c.why;
    EXPECT_EQ(IChingSession::restore(std::nullopt), std::nullopt);
}

} // namespace
