/*
 * Checks the wisdom AI without its page: how a reply's text is parsed, how the messages are put
 * together, and how WisdomAi loads a model and explains a result over a backend. A context and the
 * earlier turns become role and content messages, the backend's answer goes through the parser,
 * and the parsed reply can be written back as JSON for the next request. The fake backend reads
 * its shared state at each call, so a test can change the outcome between calls. finishTask() is
 * used where a result is expected, runTask() where the error itself is looked at.
 */
#include "core/json/json_error.h"
#include "fake_wisdom_ai.h"
#include "features/ai/data/model_settings_store.h"
#include "features/wisdom/application/wisdom_ai.h"
#include "features/wisdom/application/wisdom_ai_model_services.h"
#include "platform/in_memory_preferences_store.h"
#include "support/in_memory_secure_store.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

using test::FakeWisdomAiState;

// A reply object whose fields are given as JSON texts.
QString replyObject(const QString& summary, const QString& steps, const QString& reflection)
{
    // The fields go in unquoted, so a case can put a number or a list where a text belongs.
    // Passing all three to one arg() call fills them in a single pass, so a percent sign and digit
    // inside a field is left alone.
    return QStringLiteral("{\"summary\":%1,\"steps\":%2,\"reflection\":%3}").arg(summary, steps, reflection);
}

QString quoted(const QString& s)
{
    // Adds the quotes without escaping, so `s` must not hold a quote, a backslash or a line break.
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// Runs a table of replies through the parser, with pairs on both sides of each limit. The limits
// are one to three steps of up to 480 characters, a summary of 1200, a reflection of 280 and a
// whole reply of 8000.
TEST(WisdomReplyParsing, AcceptsOrNamesWhatIsWrong)
{
    const QString ok = replyObject(quoted("Calm."), QStringLiteral("[\"Walk\"]"), quoted("Why?"));
    const QString a481(481, u'a');
    const QString a480(480, u'a');
    struct Case {
        const char* what;
        QString text;
        // The word json stands for a JsonFormatError, where the text is not JSON at all; other
        // texts are the exact message of a WisdomReplyError.
        QString error; // empty: accepted
    };
    // A wrong set of keys is told apart by number: a fourth key breaks the structure, while three
    // keys with one misnamed fail as a field. Fields are measured after trimming, so 1200 letters
    // between spaces pass. The whole reply is measured before it: 8001 - ok.size() added spaces
    // make it too long although they carry nothing.
    const QList<Case> cases{
        {"bare object", ok, {}},
        {"json fence", QStringLiteral("```json\n") + ok + QStringLiteral("\n```"), {}},
        {"JSON fence in capitals", QStringLiteral("```JSON\n") + ok + QStringLiteral("\n```"), {}},
        {"bare fence", QStringLiteral("```\n") + ok + QStringLiteral("\n```"), {}},
        {"white space around", QStringLiteral("  \n") + ok + QStringLiteral("\n\t "), {}},
        {"fence then more text", QStringLiteral("```json\n") + ok + QStringLiteral("\n```\nHope it helps"),
         QStringLiteral("json")},
        {"prose before", QStringLiteral("Here you go: ") + ok, QStringLiteral("json")},
        {"steps as text", replyObject(quoted("s"), quoted("a"), quoted("r")),
         QStringLiteral("Invalid interpretation structure")},
        {"a fourth key", ok.chopped(1) + QStringLiteral(",\"mood\":\"ok\"}"),
         QStringLiteral("Invalid interpretation structure")},
        {"an array", QStringLiteral("[1,2,3]"), QStringLiteral("Invalid interpretation structure")},
        {"no steps", replyObject(quoted("s"), QStringLiteral("[]"), quoted("r")),
         QStringLiteral("Invalid number of suggested steps")},
        {"four steps", replyObject(quoted("s"), QStringLiteral("[\"a\",\"b\",\"c\",\"d\"]"), quoted("r")),
         QStringLiteral("Invalid number of suggested steps")},
        {"three steps", replyObject(quoted("s"), QStringLiteral("[\"a\",\"b\",\"c\"]"), quoted("r")), {}},
        {"step of 481", replyObject(quoted("s"), QStringLiteral("[\"%1\"]").arg(a481), quoted("r")),
         QStringLiteral("Invalid interpretation field")},
        {"step of 480", replyObject(quoted("s"), QStringLiteral("[\"%1\"]").arg(a480), quoted("r")), {}},
        {"step of spaces", replyObject(quoted("s"), QStringLiteral("[\"   \"]"), quoted("r")),
         QStringLiteral("Invalid interpretation field")},
        {"step a number", replyObject(quoted("s"), QStringLiteral("[3]"), quoted("r")),
         QStringLiteral("Invalid interpretation field")},
        {"summary 1200 after trimming",
         replyObject(quoted(QStringLiteral("  ") + QString(1200, u'b') + QStringLiteral("  ")),
                     QStringLiteral("[\"a\"]"), quoted("r")),
         {}},
        {"summary 1201", replyObject(quoted(QString(1201, u'b')), QStringLiteral("[\"a\"]"), quoted("r")),
         QStringLiteral("Invalid interpretation field")},
        {"reflection 280",
         replyObject(quoted("s"), QStringLiteral("[\"a\"]"), quoted(QString(280, u'c'))),
         {}},
        {"reflection 281", replyObject(quoted("s"), QStringLiteral("[\"a\"]"), quoted(QString(281, u'c'))),
         QStringLiteral("Invalid interpretation field")},
        {"summary a number", replyObject(QStringLiteral("5"), QStringLiteral("[\"a\"]"), quoted("r")),
         QStringLiteral("Invalid interpretation field")},
        {"summary empty", replyObject(quoted(""), QStringLiteral("[\"a\"]"), quoted("r")),
         QStringLiteral("Invalid interpretation field")},
        {"reflection missing", QStringLiteral("{\"summary\":\"s\",\"steps\":[\"a\"],\"other\":\"r\"}"),
         QStringLiteral("Invalid interpretation field")},
        {"8001 units", ok + QString(8001 - ok.size(), u' '), QStringLiteral("Reply too long")},
        {"8000 units", ok + QString(8000 - ok.size(), u' '), {}},
    };
    for (const Case& c : cases) {
        // An exception of another type is not caught here and fails the test. A refused reply
        // never reaches the check in the try block, so that check only has to report a reply
        // accepted by mistake.
        try {
            const WisdomInterpretationReply reply = WisdomInterpretationReply::parse(c.text);
            EXPECT_TRUE(c.error.isEmpty()) << c.what << " was accepted";
        } catch (const JsonFormatError&) {
            EXPECT_EQ(c.error, QStringLiteral("json")) << c.what;
        } catch (const WisdomReplyError& error) {
            EXPECT_EQ(error.message(), c.error) << c.what;
        }
    }
}

// The keys arrive in reverse order and the texts with spaces around them, one an ideographic
// space. The texts come out trimmed, with the blank line inside the summary kept, and are written
// back in the fixed order summary, steps, reflection.
TEST(WisdomReplyParsing, KeepsTrimmedTextsAndWritesThemBackInOrder)
{
    const WisdomInterpretationReply reply = WisdomInterpretationReply::parse(
        QStringLiteral("```json\n{\"reflection\":\" Why now? \",\"steps\":[\" **Rest** \",\"Call a "
                       "friend\"],\"summary\":\"\\u3000Calm.\\n\\nSteady.\\n\"}\n```"));
    EXPECT_EQ(reply.summary(), QStringLiteral("Calm.\n\nSteady."));
    EXPECT_EQ(reply.steps(), (QStringList{QStringLiteral("**Rest**"), QStringLiteral("Call a friend")}));
    EXPECT_EQ(reply.reflection(), QStringLiteral("Why now?"));
    EXPECT_EQ(reply.toJsonText(),
              QStringLiteral("{\"summary\":\"Calm.\\n\\nSteady.\",\"steps\":[\"**Rest**\",\"Call a friend\"],"
                             "\"reflection\":\"Why now?\"}"));
}

TEST(WisdomAiMessages, SystemInstructionIsThirteenLines)
{
    const QString text = WisdomAi::systemInstruction();
    ASSERT_TRUE(text.endsWith(u'\n'));
    // The closing line break is taken off first, or the split would give a fourteenth, empty line.
    const QStringList lines = text.chopped(1).split(u'\n');
    ASSERT_EQ(lines.size(), 13);
    EXPECT_EQ(
        lines[0],
        QStringLiteral("You provide optional personal reflection about a result already generated in Velk."));
    EXPECT_EQ(lines[8], QStringLiteral("Return only a JSON object with exactly three fields:"));
    EXPECT_EQ(
        lines[9],
        QStringLiteral(
            "{\"summary\":\"concise interpretation\",\"steps\":[\"one to three brief optional actions\"],"
            "\"reflection\":\"one open-ended follow-up question\"}."));
    // Backslash and n, twice: written out, not line breaks.
    EXPECT_EQ(lines[10],
              QStringLiteral("Use one to three short paragraphs in summary, with blank lines encoded as ") +
                  QStringLiteral("\\n\\n"));
    // Four characters, not two: a backslash and an n, both twice.
    EXPECT_EQ(lines[10].right(4), QString::fromLatin1("\\n\\n"));
    EXPECT_EQ(lines[11],
              QStringLiteral(
                  "inside the JSON string. In summary and steps, use **bold** sparingly for key phrases."));
    EXPECT_EQ(lines[12],
              QStringLiteral(
                  "Write each step without a number or bullet. The app provides headings and numbering."));
}

TEST(WisdomAiMessages, ContextKeepsItsKeyOrderAndTheQuestionOnlyWhenAsked)
{
    WisdomAiContext zodiac;
    zodiac.interpretation = WisdomInterpretation::zodiac;
    // Neither alphabetical nor sorted in another way, so the encoded text shows that the keys keep
    // the order they were given in.
    zodiac.localResult = JsonValue::object({{QStringLiteral("sign"), "gemini"},
                                            {QStringLiteral("date"), "2026-12-14"},
                                            {QStringLiteral("edition"), 3}});
    // The question is asked for here, but the context has none, so no question key is written.
    EXPECT_EQ(zodiac.encode(QStringLiteral("zh_Hant"), true),
              QStringLiteral("{\"scene\":\"ZODIAC_INTERPRETATION\",\"language\":\"zh_Hant\","
                             "\"localResult\":{\"sign\":\"gemini\",\"date\":\"2026-12-14\",\"edition\":3}}"));

    WisdomAiContext iching;
    iching.interpretation = WisdomInterpretation::iChing;
    iching.localResult = JsonValue::object({{QStringLiteral("primary"), 1}});
    iching.question = QStringLiteral("Should I \"move\"?");
    // The quotes inside the question have to be escaped, or they would end the JSON string early.
    EXPECT_EQ(iching.encode(QStringLiteral("en"), true),
              QStringLiteral(
                  "{\"scene\":\"I_CHING_INTERPRETATION\",\"language\":\"en\",\"localResult\":{\"primary\":1},"
                  "\"question\":\"Should I \\\"move\\\"?\"}"));
    // The question is there but not asked for: it must not leave the app without the user's
    // consent.
    EXPECT_FALSE(iching.encode(QStringLiteral("en"), false).contains(QStringLiteral("question")));
    EXPECT_EQ(wisdomInterpretationScene(WisdomInterpretation::dailySign),
              QStringLiteral("DAILY_SIGN_INTERPRETATION"));
}

// Makes a turn whose texts all carry its number: turnFor(2, true) has question q2, summary s2,
// step a2 and reflection r2. That way a message can be traced to its turn.
WisdomAiTurn turnFor(int n, bool withQuestion)
{
    const WisdomInterpretationReply reply = WisdomInterpretationReply::parse(
        QStringLiteral("{\"summary\":\"s%1\",\"steps\":[\"a%1\"],\"reflection\":\"r%1\"}").arg(n));
    return WisdomAiTurn{withQuestion ? std::optional<QString>(QStringLiteral("q%1").arg(n)) : std::nullopt,
                        WisdomAiResult{reply, std::nullopt}};
}

TEST(WisdomAiMessages, AFollowUpCarriesOnlyTheLastThreeTurns)
{
    // Turn 1 has no question, like the first interpretation of a real conversation.
    const QList<WisdomAiTurn> turns{turnFor(1, false), turnFor(2, true), turnFor(3, true), turnFor(4, true)};
    WisdomAiContext context;
    // Four turns go in and three come through, so the count is 2 opening messages + 3 x 2 for the
    // turns + 1 follow-up = 9.
    const QList<JsonValue> messages = WisdomAi::messages(
        context, QStringLiteral("q5"), false, QStringLiteral("en"), WisdomAi::earlierMessages(turns));
    // Shortens each message to its role and a few letters. For JSON content, splitting at the
    // quotes makes piece 3 the first key's value: the scene for the context, the summary for an
    // answer. Other content gives its first two letters, so the system instruction becomes Yo.
    QStringList shape;
    for (const JsonValue& m : messages) {
        ASSERT_EQ(m.keys(), (std::vector<QString>{QStringLiteral("role"), QStringLiteral("content")}));
        const QString content = *m["content"].asString();
        shape << *m["role"].asString() + QLatin1Char(':') +
                     (content.startsWith(u'{') ? content.section(u'"', 3, 3) : content.left(2));
    }
    // The system and context messages first; turn 1 is left out; the new follow-up last.
    EXPECT_EQ(shape, (QStringList{QStringLiteral("system:Yo"), QStringLiteral("user:ZODIAC_INTERPRETATION"),
                                  QStringLiteral("user:q2"), QStringLiteral("assistant:s2"),
                                  QStringLiteral("user:q3"), QStringLiteral("assistant:s3"),
                                  QStringLiteral("user:q4"), QStringLiteral("assistant:s4"),
                                  QStringLiteral("user:q5")}));
    // An earlier answer goes back to the model as the full JSON object it was asked for, not as
    // the text shown on the card.
    EXPECT_EQ(*messages[3]["content"].asString(),
              QStringLiteral("{\"summary\":\"s2\",\"steps\":[\"a2\"],\"reflection\":\"r2\"}"));
    // The first request: the two opening messages only.
    EXPECT_EQ(WisdomAi::messages(context, std::nullopt, false, QStringLiteral("en"), {}).size(), 2);
}

// Takes one WisdomAi through changing settings, so each loadModel() has to read them afresh. A
// default that cannot be used gives an empty result, and only a failed read gives an error.
TEST(WisdomAi, LoadsOnlyAUsableDefaultModel)
{
    auto state = std::make_shared<FakeWisdomAiState>();
    WisdomAi ai(std::make_unique<test::FakeWisdomAiBackend>(state));
    const CustomModel good = test::fakeWisdomModel();
    CustomModel invalid = test::fakeWisdomModel(QStringLiteral("bad"));
    // A name of spaces only counts as missing and makes the model invalid.
    invalid.name = QStringLiteral("  ");
    CustomModel image = test::fakeWisdomModel(QStringLiteral("img"));
    image.endpoint = QStringLiteral("https://models.example.com/v1/images/generations");
    struct Case {
        const char* what;
        ModelSettings settings;
        bool expected;
    };
    const QList<Case> cases{
        {"usable default", ModelSettings({good}, good.id), true},
        // Settings always name a default once they hold a model: the first, unless told otherwise.
        {"first model by default", ModelSettings({good}), true},
        {"an image model first", ModelSettings({image, good}), false},
        {"invalid default", ModelSettings({good, invalid}, invalid.id), false},
        {"image default", ModelSettings({good, image}, image.id), false},
        {"nothing stored", ModelSettings(), false},
    };
    for (const Case& c : cases) {
        state->settings = c.settings;
        const auto model = test::finishTask(ai.loadModel());
        EXPECT_EQ(model.has_value(), c.expected) << c.what;
        if (model) {
            // When something is loaded it must be the usable model, not just any entry of the
            // list.
            EXPECT_EQ(model->id, good.id);
        }
    }
    state->failLoad = true;
    const auto failed = test::runTask(ai.loadModel());
    EXPECT_TRUE(failed.done);
    // The failure has to reach the caller, so that the page can tell unreadable settings from
    // settings without a model.
    EXPECT_TRUE(failed.error);
}

TEST(WisdomAi, ExplainsWithTheLocaleAndParsesTheReply)
{
    auto state = std::make_shared<FakeWisdomAiState>();
    state->defaultOutcome.content = test::validWisdomReply();
    WisdomAi ai(std::make_unique<test::FakeWisdomAiBackend>(state));
    WisdomAiContext context;
    context.interpretation = WisdomInterpretation::dailySign;
    context.question = QStringLiteral("Job?");
    // No follow-up and no earlier messages make this a first request; `true` asks for the saved
    // question to be included.
    const WisdomAiResult result = test::finishTask(
        ai.explain(test::fakeWisdomModel(), context, std::nullopt, true, QStringLiteral("zh"), {}));
    EXPECT_EQ(result.reply.steps().size(), 2);
    // The figures reported by the service travel with the parsed reply in one result.
    ASSERT_TRUE(result.usage.has_value());
    EXPECT_EQ(result.usage->model, QStringLiteral("reported-model"));
    ASSERT_EQ(state->requests.size(), 1);
    // The locale passed in ends up in the context, and a context without a local result writes an
    // empty object rather than leaving the key out.
    EXPECT_EQ(*state->requests[0][1]["content"].asString(),
              QStringLiteral("{\"scene\":\"DAILY_SIGN_INTERPRETATION\",\"language\":\"zh\",\"localResult\":{}"
                             ",\"question\":\"Job?\"}"));

    // The request itself succeeds here; it is the parsing that fails, and explain() passes the
    // parser's exception on with its type unchanged.
    state->defaultOutcome.content = QStringLiteral("Sorry, I cannot.");
    const auto bad = test::runTask(
        ai.explain(test::fakeWisdomModel(), context, std::nullopt, false, QStringLiteral("en"), {}));
    // Rethrowing an empty exception pointer is undefined, so the error must be there before the
    // next line.
    ASSERT_TRUE(bad.error);
    EXPECT_THROW(std::rethrow_exception(bad.error), JsonFormatError);
}

// Uses the application's own backend instead of the fake one. The store that saves the settings
// and the factory are given the same secure store, so loading finds the model only if both agree
// on where and how it is kept.
TEST(WisdomAi, TheApplicationsServicesReadTheKeyringsSettings)
{
    auto secure = std::make_shared<test::InMemorySecureStore>();
    const CustomModel model = test::fakeWisdomModel();
    // The save has to be complete before anything is loaded, or the backend would find no
    // settings.
    ASSERT_TRUE(test::completes(ModelSettingsStore(secure).save(ModelSettings({model}, model.id))));
    const WisdomAiBackendFactory factory =
        modelServicesWisdomAiFactory(secure, HttpClient(), std::make_shared<InMemoryPreferencesStore>());
    WisdomAi ai(factory());
    const auto loaded = test::finishTask(ai.loadModel());
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->id, model.id);
    // Nothing in flight: a cancel is harmless.
    ai.cancel();

    // Without services configured, loading fails rather than pretending there is no model.
    WisdomAi missing(nullptr);
    // An error and not an empty result, even though there is no backend to ask.
    EXPECT_TRUE(test::runTask(missing.loadModel()).error);
}

} // namespace
} // namespace velk
