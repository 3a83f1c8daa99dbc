/*
 * Checks the text rules that link chat messages to dashboard tools, without a workspace or a
 * model. One group covers the prompt that offers the tools, another the scoring that recommends a
 * tool from the user's words, and the last the handling of a model's reply. The <velk-tool> tag
 * ties prompt and reply together: the chat prompt asks for it, isRoutedProposal() finds it at the
 * start, decode() reads the call inside it, and ToolTagHoldBack keeps it out of the streamed text.
 */
#include "features/assistant/domain/tool_planning.h"
#include "features/assistant/domain/tool_tag_hold_back.h"
#include "features/toolbox/presentation/shared/dashboard_tool_labels.h"
#include "l10n/app_localizations.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace velk;

namespace {

// Labels are fixed to English, so the expected recommendations do not depend on the language of
// the machine that runs the tests.
ToolPlanning::LabelFunction englishLabels()
{
    return [](DashboardTool tool) { return DashboardToolLabels::label(tool, englishLocalizations()); };
}

// Keeps the registry order, which decides between tools with equal scores.
QList<DashboardTool> everyTool()
{
    return QList<DashboardTool>(allDashboardTools().begin(), allDashboardTools().end());
}

// The bare call, which the tests below wrap in tags or fences as needed.
const QString calculatorCall = QStringLiteral(R"({"tool":"calculator","arguments":{"expression":"2+3"}})");

} // namespace

// Compares the written text and not parsed values, because the order of the keys is part of the
// rule.
TEST(ToolPlanning, ToolMapKeepsTheRegistryOrderAndRequiredBeforeOptional)
{
    // A sorting writer would put "optional" first; the prompt's example has it last.
    EXPECT_EQ(
        ToolPlanning::toolMap({DashboardTool::calculator, DashboardTool::checklist}),
        R"({"calculator":{"required":["expression"]},"checklist":{"required":["items"],"optional":["delaySeconds"]}})");
    // Tools without required arguments are never offered.
    EXPECT_EQ(ToolPlanning::toolMap({DashboardTool::stopwatch, DashboardTool::dice}),
              R"({"dice":{"required":["expression"]}})");
    // No tools still gives a valid empty object, not an empty string.
    EXPECT_EQ(ToolPlanning::toolMap({}), "{}");
}

TEST(ToolPlanning, ChatPromptWithDiceAndChecklistIsWordForWord)
{
    // Adjacent literals join without a separator, so a line break exists only where \n is written.
    // Some splits are needed: a hex escape takes every hex digit after it, so "\x93" directly
    // followed by "10" would be read as one longer escape. The upper limit of 31536000 seconds is
    // 365 days of 86400 seconds.
    const QString expected = QString::fromUtf8(
        "You are the assistant in Velk. "
        "If an enabled local tool can carry out the user's request, prefer proposing it\n"
        "over doing the task in chat, giving manual steps, or suggesting another app.\n"
        "Start the reply with <velk-tool> and use only this format:\n"
        "<velk-tool>{\"tool\":\"<tool id>\",\"arguments\":{\"<parameter>\":\"<value>\"}}</velk-tool>\n"
        "The app presents the proposal for confirmation. A proposal, even in the\n"
        "conversation history, does not mean the app ran the tool. If the user requests\n"
        "a supported action but an input is missing, ask for it in the user's language\n"
        "and use the conversation when the user provides it. Reply normally to general\n"
        "questions, explanations, and unsupported requests.\n"
        "\nUse at most one of these enabled local tools and only its declared arguments:\n"
        "{\"dice\":{\"required\":[\"expression\"]},\"checklist\":{\"required\":[\"items\"],\"optional\":["
        "\"delaySeconds\"]}}"
        "\nDo not invent inputs. Convert distances and consumption to km and L/100 km for\n"
        "fuel. Use ISO dates YYYY-MM-DD. Converter units: mm, cm, m, km, in, ft, yd, mi, nmi"
        ".\nText operations: trim, deduplicate, sort, count. JSON operations: format, compact.\n"
        "Calculator expressions support scientific functions such as sin, cos, tan, ln,\n"
        "log, sqrt, root(value, degree), nCr, nPr, ^, !, and pi. Trig defaults to degrees.\n"
        "Use rad(expression) for radians. Do not use Ans or rand().\n"
        "Dice expression examples: 1d6, 2d20kh1+3 (keep highest), 2d20kl1-2 (keep lowest). Use 1\xe2\x80\x93"
        "10 dice with one of these side counts: 4, 6, 8, 10, 12, 20, 100. The optional modifier ranges from "
        "-99 to "
        "+99.\n"
        "For a checklist, put newline-separated tasks in items. For an explicit \"remind\n"
        "me in N seconds/minutes/hours/days\" request, use the checklist with one item\n"
        "containing the reminder text and delaySeconds set to a whole number of seconds\n"
        "from 1 to 31536000. The delay starts when the\n"
        "user confirms. This creates an in-app reminder, shown when the app is open or\n"
        "on return to the app. Only relative one-time reminders are supported here.\n"
        "Do not substitute an unscheduled checklist item for an unsupported reminder.\n"
        "Example for "
        "\"\xe4\xb8\xa4\xe5\x88\x86\xe9\x92\x9f\xe5\x90\x8e\xe6\x8f\x90\xe9\x86\x92\xe6\x88\x91\xe5\x81\x9a"
        "\xe9\x94\xbb\xe7\x82\xbc\":\n"
        "<velk-tool>{\"tool\":\"checklist\",\"arguments\":{\"items\":"
        "\"\xe5\x81\x9a\xe9\x94\xbb\xe7\x82\xbc\","
        "\"delaySeconds\":\"120\"}}</velk-tool>\n"
        "Notes use the note's complete text.\n");
    EXPECT_EQ(ToolPlanning::instructions({DashboardTool::dice, DashboardTool::checklist}, false), expected);
}

TEST(ToolPlanning, PlanPromptAndOptionalParagraphs)
{
    // The second argument selects the plan form, which asks for a bare JSON object and gives {} as
    // the answer when nothing fits.
    const QString plan = ToolPlanning::instructions({DashboardTool::checklist}, true);
    EXPECT_TRUE(
        plan.startsWith("You are the assistant in Velk. Respond with one JSON object only: "
                        "{\"tool\":\"<tool id>\",\"arguments\":{\"<parameter>\":\"<value>\"}}. "
                        "Return {} if the task is unsupported or an input is missing.\nUse at most one"));
    // The checklist example has to follow the form that the prompt asks for: bare here, inside the
    // tags in the chat prompt below.
    EXPECT_TRUE(plan.contains(QString::fromUtf8(
        ":\n{\"tool\":\"checklist\",\"arguments\":{\"items\":\"\xe5\x81\x9a\xe9\x94\xbb\xe7\x82\xbc\","
        "\"delaySeconds\":\"120\"}}\nNotes use")));
    // A single tag anywhere in the plan prompt would contradict its request for JSON only.
    EXPECT_FALSE(plan.contains("<velk-tool>"));
    EXPECT_FALSE(plan.contains("Dice expression"));

    const QString chat = ToolPlanning::instructions({DashboardTool::checklist}, false);
    EXPECT_TRUE(chat.contains(QString::fromUtf8(":\n<velk-tool>{\"tool\":\"checklist\",\"arguments\":{"
                                                "\"items\":\"\xe5\x81\x9a\xe9\x94\xbb\xe7\x82\xbc\","
                                                "\"delaySeconds\":\"120\"}}</velk-tool>\nNotes use")));

    // Neither dice nor checklist offered: neither paragraph; a listed tool without required
    // arguments does not bring its paragraph either.
    const QString plain =
        ToolPlanning::instructions({DashboardTool::calculator, DashboardTool::notes}, false);
    EXPECT_FALSE(plain.contains("Dice expression"));
    EXPECT_FALSE(plain.contains("For a checklist"));
    // The notes sentence directly follows the calculator text, so an omitted paragraph leaves no
    // gap or blank line.
    EXPECT_TRUE(plain.endsWith("Do not use Ans or rand().\nNotes use the note's complete text.\n"));
}

TEST(ToolPlanning, RecommendationOverEnglishLabels)
{
    struct Case {
        const char* query;
        std::optional<DashboardTool> tool;
    };
    const std::vector<Case> cases{
        {"open the stopwatch", DashboardTool::stopwatch},
        {"  Open the Stopwatch!!  ", DashboardTool::stopwatch},
        {"open something to roll", DashboardTool::dice},
        {"please open the JSON tool!", DashboardTool::json},
        {"launch   the dice", DashboardTool::dice},
        // Keywords, labels and ids inside a longer request count only after an opening phrase.
        {"how do I roll for initiative", std::nullopt},
        {"Translate this text into French", std::nullopt},
        {"format this json please", std::nullopt},
        {"what are the notes of a C major chord", std::nullopt},
        {"open a stopwatch for laps", DashboardTool::stopwatch},
        // A keyword alone scores 3: the countdown comes first in the registry.
        {"open timer", DashboardTool::countdown},
        {"timer", DashboardTool::countdown},
        {"dice", DashboardTool::dice},
        // Part of a label, two code units or more.
        {"calc", DashboardTool::calculator},
        {"?!.", std::nullopt},
        {"open the", std::nullopt},
        // "opens" is no opening phrase and mentions nothing.
        {"opens", std::nullopt},
        // Only the last run of closing marks goes; the prefix is matched at the start only.
        {"the stopwatch?", std::nullopt},
    };
    const auto labels = englishLabels();
    for (const Case& c : cases) {
        // On equal scores the earlier tool wins: "open timer" fits both countdown and stopwatch,
        // and countdown comes first. The check after the loop leaves countdown out, and stopwatch
        // is then the answer.
        EXPECT_EQ(ToolPlanning::recommend(QString::fromUtf8(c.query), everyTool(), labels), c.tool)
            << c.query;
    }
    // Only the tools given take part.
    EXPECT_EQ(
        ToolPlanning::recommend("open timer", {DashboardTool::stopwatch, DashboardTool::calculator}, labels),
        DashboardTool::stopwatch);
}

// The scores form a ladder: 4 when the text is the label or id itself, 3 when it is a keyword, 2
// when one of these is mentioned after an opening phrase, 1 when it is part of the label, and 0
// otherwise.
TEST(ToolPlanning, ScoresOfEachRule)
{
    // The calculator's label differs from its id here, so "Calculator" can reach 4 only through
    // the id.
    const auto labels = [](DashboardTool tool) -> QString {
        switch (tool) {
        case DashboardTool::calculator:
            return QString::fromUtf8("\xe8\xae\xa1\xe7\xae\x97\xe5\x99\xa8"); // 计算器
        case DashboardTool::compass:
            // A label of one code unit shows that the minimum of two applies to partial matches
            // only; the whole label scores 4 at any length.
            return QString::fromUtf8("\xe7\xbd\x97"); // 罗
        default:
            return toolName(tool);
        }
    };
    struct Case {
        const char* query;
        DashboardTool tool;
        int score;
    };
    // "open some math" scores 2 and "some math" 0, so the opening phrase alone makes the
    // difference. "open jsonl" gets 0 because "json" must stand as a whole word.
    const std::vector<Case> cases{
        // 请打开计算器。: prefix and full stop removed, the label itself.
        {"\xe8\xaf\xb7\xe6\x89\x93\xe5\xbc\x80\xe8\xae\xa1\xe7\xae\x97\xe5\x99\xa8\xe3\x80\x82",
         DashboardTool::calculator, 4},
        {"Calculator", DashboardTool::calculator, 4},
        {"math", DashboardTool::calculator, 3},
        {"open some math", DashboardTool::calculator, 2},
        {"some math", DashboardTool::calculator, 0},
        {"open calculator now", DashboardTool::calculator, 2},
        {"calculator now", DashboardTool::calculator, 0},
        {"\xe8\xae\xa1\xe7\xae\x97", DashboardTool::calculator, 1}, // 计算
        {"\xe8\xae\xa1", DashboardTool::calculator, 0},             // 计: one code unit
        {"\xe7\xbd\x97", DashboardTool::compass, 4},                // 罗 is the whole label
        {"open jsonl", DashboardTool::json, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToolPlanning::score(QString::fromUtf8(c.query), c.tool, labels), c.score) << c.query;
}

TEST(ToolPlanning, MentionsWholeAsciiWordsAndAnyOtherText)
{
    EXPECT_TRUE(ToolPlanning::mentions("json tool", "json"));
    EXPECT_FALSE(ToolPlanning::mentions("jsonl tool", "json"));
    EXPECT_TRUE(ToolPlanning::mentions("a.b c", "a.b"));
    EXPECT_FALSE(ToolPlanning::mentions("axb c", "a.b")); // the dot is escaped
    EXPECT_TRUE(ToolPlanning::mentions("word count here", "word count"));
    // A term without ASCII letters is found anywhere in the text. Such writing has no spaces
    // between words, and an ASCII word boundary would never be found around the term.
    EXPECT_TRUE(ToolPlanning::mentions(QString::fromUtf8("打开骰子吧"), QString::fromUtf8("骰子")));
    // Word boundaries are ASCII: a letter with an accent is no word character.
    EXPECT_TRUE(ToolPlanning::mentions(QString::fromUtf8("\xc3\xa9json\xc3\xa9"), "json"));

    // The same answers as the pattern \b<escaped term>\b (without Unicode properties).
    const QList<std::pair<QString, QString>> pairs{
        {"use .net now", ".net"},   {"asp.net", ".net"},
        {"c++ code", "c++"},        {"xc++", "c++"},
        {"d20 d20x", "d20"},        {"a_b a", "a"},
        {"json", "json"},           {"", "json"},
        {"json-tool", "json"},      {"jso", "json"},
        {"text text", "text text"}, {QString::fromUtf8("\xc3\xa9t\xc3\xa9"), "t"}};
    for (const auto& [text, term] : pairs) {
        // The pattern serves as a reference for terms in ASCII. A boundary needs a word character
        // on exactly one side, which gives some odd results: ".net" is found in "asp.net" but not
        // in "use .net now", and "c++" is not found in "c++ code". In "a_b a" only the last "a"
        // counts, as the underscore is a word character.
        const QRegularExpression pattern("\\b" + QRegularExpression::escape(term) + "\\b");
        EXPECT_EQ(ToolPlanning::mentions(text, term), pattern.match(text).hasMatch())
            << text.toStdString() << " / " << term.toStdString();
    }
}

// Only white space may come before the tag, and the tag must be complete up to its ">". The
// closing tag is not required, so the question can be asked while a reply is still arriving.
TEST(ToolPlanning, RoutedProposalsStartWithTheTag)
{
    EXPECT_TRUE(ToolPlanning::isRoutedProposal(u" \n\t<velk-tool>{"));
    EXPECT_TRUE(ToolPlanning::isRoutedProposal(u"<velk-tool>"));
    EXPECT_FALSE(ToolPlanning::isRoutedProposal(u"<velk-tool"));
    EXPECT_FALSE(ToolPlanning::isRoutedProposal(u"Sure! <velk-tool>{}</velk-tool>"));
}

TEST(ToolPlanning, DecodesTaggedAndBareProposals)
{
    struct Case {
        const char* what;
        QString reply;
        bool tagged;
        bool proposal;
    };
    const QString tagged = "<velk-tool>" + calculatorCall + "</velk-tool>";
    // The flag has to match the form of the reply, so a tagged call is rejected when a bare one is
    // expected. One fence, plain or marked json, may surround the object, and nothing but white
    // space may follow it. The length limit counts the reply before trimming: padding up to
    // exactly maxReplyLength passes, and going beyond it fails even though the excess is only
    // spaces.
    const std::vector<Case> cases{
        {"tagged", tagged, true, true},
        {"white space around the tags", " \n" + tagged + "\n\t ", true, true},
        {"fenced body between the tags", "<velk-tool>```json\n" + calculatorCall + "\n```</velk-tool>", true,
         true},
        {"text after the close tag", tagged + " Done.", true, false},
        {"text before the open tag", "Sure! " + tagged, true, false},
        {"tags only", "<velk-tool></velk-tool>", true, false},
        {"bare object", calculatorCall, false, true},
        {"bare with tags", tagged, false, false},
        {"fenced json", "```json\n" + calculatorCall + "\n```\n", false, true},
        {"plain fence", "  ```" + calculatorCall + "```", false, true},
        {"fence marked js", "```js\n" + calculatorCall + "\n```", false, false},
        {"text after the fence", "```json\n" + calculatorCall + "\n```\nok", false, false},
        {"no tool", "{}", false, false},
        {"unknown tool", R"({"tool":"teleporter","arguments":{"x":"1"}})", false, false},
        {"not json", "{tool: calculator}", false, false},
        {"too long", calculatorCall + QString(ToolPlanning::maxReplyLength, u' '), false, false},
        {"just long enough",
         calculatorCall + QString(ToolPlanning::maxReplyLength - calculatorCall.size(), u' '), false, true},
    };
    for (const Case& c : cases) {
        const auto proposal = ToolPlanning::decode(c.reply, c.tagged);
        EXPECT_EQ(proposal.has_value(), c.proposal) << c.what;
        // Both conditions are needed: EXPECT_EQ does not stop the test, and an empty optional must
        // not be read after a mismatch.
        if (proposal && c.proposal) {
            EXPECT_EQ(proposal->tool(), DashboardTool::calculator) << c.what;
            EXPECT_EQ(proposal->argument(u"expression"), "2+3") << c.what;
        }
    }
}

TEST(ToolTagHoldBack, ShowsNothingOfATagAndLetsOtherTextThrough)
{
    struct Case {
        const char* what;
        QStringList pieces;
        QString shown;
        bool routed;
    };
    // Pieces are cut at arbitrary places, as a stream would do. With "<ve", "" and "x", the first
    // piece is held, the empty one decides nothing, and "x" rules out the tag, so "<vex" comes out
    // whole.
    const std::vector<Case> cases{
        {"tag after white space", {" \n<ve", "lk-tool>{", "\"tool\":1}</velk-tool>"}, "", true},
        {"tag split in single characters", {"<", "v", "elk-tool", ">"}, "", true},
        {"tag and more in one piece", {"<velk-tool>{\"a\":1}"}, "", true},
        {"start of the tag, then other text", {"<velk", " is"}, "<velk is", false},
        {"white space then text", {"  ", "\n", "Hi"}, "  \nHi", false},
        {"plain text", {"Hello", " world"}, "Hello world", false},
        {"tag later in the reply", {"Sure! ", "<velk-tool>"}, "Sure! <velk-tool>", false},
        {"empty pieces change nothing", {"<ve", "", "x"}, "<vex", false},
    };
    for (const Case& c : cases) {
        // Held characters and the routed flag carry over from piece to piece, so each case needs
        // its own object.
        ToolTagHoldBack holdBack;
        holdBack.watch();
        QString shown;
        for (const QString& piece : c.pieces)
            shown += holdBack.take(piece);
        // The comparison covers the joined output, so held characters must come out once, in
        // order, and before the text that released them.
        EXPECT_EQ(shown, c.shown) << c.what;
        EXPECT_EQ(holdBack.routed(), c.routed) << c.what;
    }

    // Without watch() nothing is held back or marked as routed, and even a complete tag passes
    // through unchanged.
    ToolTagHoldBack idle;
    EXPECT_EQ(idle.take("<velk-tool>"), "<velk-tool>");
    EXPECT_FALSE(idle.routed());
}
