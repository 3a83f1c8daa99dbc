/*
 * Checks how a JSON tool call becomes a ToolProposal and what text the proposal gives when run.
 * parse does the refusing: it checks the tool name, the exact set of argument names and the
 * values, and gives nothing if one of them is wrong. An accepted proposal must then give a result
 * from execute, and resultOf fails the test if it does not. Most per-tool tests are tables passed
 * to expectResults, which takes each JSON text through both steps. Dice are the exception, as
 * their result changes from run to run.
 */
#include "features/toolbox/domain/proposal/tool_proposal.h"

#include "core/json/json_value.h"
#include "core/system/secure_random.h"

#include <gtest/gtest.h>

#include <set>

namespace velk {
namespace {

using namespace std::chrono_literals;

using Members = std::initializer_list<std::pair<QString, JsonValue>>;

// Builds the call directly, without JSON text: members keep the order given here, and long strings
// need no escaping.
JsonValue call(const QString& tool, Members arguments)
{
    return JsonValue::object({{"tool", tool}, {"arguments", JsonValue::object(arguments)}});
}

// Text that is not valid JSON fails the test instead of passing as a refusal, so a typo in a case
// cannot hide behind EXPECT_FALSE.
std::optional<ToolProposal> fromText(const QString& json)
{
    const auto value = JsonValue::parse(json);
    EXPECT_TRUE(value.has_value()) << json.toStdString();
    return value ? ToolProposal::parse(*value) : std::nullopt;
}

// The result that a proposal gives, or none when parse refuses the call.
std::optional<QString> resultOf(const JsonValue& value)
{
    const auto proposal = ToolProposal::parse(value);
    if (!proposal)
        return std::nullopt;
    // By this point parse has accepted the call, so an empty result breaks the promise between the
    // two steps. Without the check below it would look the same as a refusal.
    const auto result = proposal->execute();
    EXPECT_TRUE(result.has_value()) << "accepted by parse, but no result when run";
    return result;
}

// The quotes keep a result whose text is none apart from no result at all, and the failure message
// shows both sides readably.
std::string show(const std::optional<QString>& text)
{
    // Quoted by QString: GCC 12 at -O3 warns falsely on "..." + std::string&&.
    return text ? QStringLiteral("\"%1\"").arg(*text).toStdString() : std::string("none");
}

struct TextCase {
    const char* json;
    std::optional<QString> expected; // none: parse refuses the call
};

// Compares the shown forms, so a refusal where a text was expected is reported as none against the
// quoted text.
void expectResults(const std::vector<TextCase>& cases)
{
    for (const TextCase& c : cases) {
        const auto value = JsonValue::parse(QString::fromUtf8(c.json));
        // ASSERT leaves only this helper: the remaining cases of the table are skipped, while the
        // calling test carries on after the call.
        ASSERT_TRUE(value.has_value()) << c.json;
        EXPECT_EQ(show(resultOf(*value)), show(c.expected)) << c.json;
    }
}

// Most cases differ from an acceptable call in one respect, so that each refusal points to a
// single rule. Tool and argument names are compared exactly, with no trimming or change of case.
TEST(ToolProposalTest, RefusesCallsThatAreNotToolCalls)
{
    const char* cases[] = {
        // not an object, or no usable tool
        R"([])",
        R"("calculator")",
        R"(null)",
        R"({})",
        R"({"arguments":{"expression":"1+1"}})",
        R"({"tool":42,"arguments":{"expression":"1+1"}})",
        R"({"tool":"Calculator","arguments":{"expression":"1+1"}})",
        R"({"tool":"calculator ","arguments":{"expression":"1+1"}})",
        R"({"tool":"nope","arguments":{}})",
        // tools that take no arguments, even with an empty argument object
        R"({"tool":"countdown","arguments":{}})",
        R"({"tool":"qr","arguments":{}})",
        R"({"tool":"stopwatch","arguments":{"text":"a"}})",
        R"({"tool":"randomDraw","arguments":{"items":"a\nb"}})",
        // arguments missing or not an object
        R"({"tool":"calculator"})",
        R"({"tool":"calculator","arguments":null})",
        R"({"tool":"calculator","arguments":"1+1"})",
        R"({"tool":"calculator","arguments":[["expression","1+1"]]})",
        // a required name missing, or a name the tool does not declare
        R"({"tool":"calculator","arguments":{}})",
        R"({"tool":"calculator","arguments":{"expression":"1+1","extra":"x"}})",
        R"({"tool":"calculator","arguments":{"Expression":"1+1"}})",
        R"({"tool":"converter","arguments":{"value":"10","from":"mi"}})",
        R"({"tool":"notes","arguments":{"text":"a","delaySeconds":"60"}})",
        // values that are not strings or numbers
        R"({"tool":"notes","arguments":{"text":true}})",
        R"({"tool":"notes","arguments":{"text":null}})",
        R"({"tool":"notes","arguments":{"text":["a"]}})",
        R"({"tool":"notes","arguments":{"text":{"a":"b"}}})",
        // blank texts, by the same white space that trimming removes
        R"({"tool":"notes","arguments":{"text":""}})",
        R"({"tool":"notes","arguments":{"text":"   "}})",
        R"({"tool":"notes","arguments":{"text":"\t\r\n\u3000\u00a0\ufeff\u2028"}})",
        // a number beyond the double range has no decimal text
        R"({"tool":"notes","arguments":{"text":1e400}})",
    };
    // Each text must still be sound JSON, the one with 1e400 included, because fromText fails the
    // test when the JSON parser refuses it.
    for (const char* json : cases)
        EXPECT_FALSE(fromText(QString::fromUtf8(json)).has_value()) << json;
}

TEST(ToolProposalTest, RefusesDeeplyNestedValuesWithoutWalkingThem)
{
    // Deep enough that one stack frame per level could exhaust the stack. Both refusals can be
    // decided from the outermost value: an array is neither a text or number argument nor a call
    // object.
    const int depth = 100000;
    const auto deep = JsonValue::parse(QString(depth, u'[') + QString(depth, u']'));
    ASSERT_TRUE(deep);
    EXPECT_FALSE(ToolProposal::parse(call("notes", {{"text", *deep}})));
    EXPECT_FALSE(ToolProposal::parse(*deep));
}

TEST(ToolProposalTest, IgnoresOtherKeysOfTheOuterObject)
{
    // Unknown keys next to tool and arguments are ignored, whereas an unknown name inside
    // arguments refuses the call.
    const auto proposal = fromText(R"({"id":7,"tool":"notes","arguments":{"text":"hi"},"why":[1]})");
    ASSERT_TRUE(proposal);
    EXPECT_EQ(proposal->tool(), DashboardTool::notes);
}

TEST(ToolProposalTest, NumbersBecomeTheirDecimalText)
{
    struct Case {
        const char* number;
        const char* text;
    };
    // An integer within 64 bits keeps its digits. A literal with a point or an exponent is a
    // double, and its text shows that: 1e3 gives 1000.0, not 1000. Exponents appear for very large
    // and very small values, so 0.000001 stays plain while 1e-7 does not.
    const Case cases[] = {
        {"42", "42"},
        {"-7", "-7"},
        {"1e3", "1000.0"},
        {"2.5", "2.5"},
        {"1.0", "1.0"},
        {"0.1", "0.1"},
        {"1e21", "1e+21"},
        {"1e-7", "1e-7"},
        {"0.000001", "0.000001"},
        {"9223372036854775807", "9223372036854775807"},
        // past 64 bits a number is a double like any other
        {"12345678901234567890", "12345678901234567000.0"},
    };
    for (const Case& c : cases) {
        // The number is spliced into JSON text so that it passes through the parser, which decides
        // between integer and double; a JsonValue built from a C++ number would skip that step.
        const auto proposal =
            fromText(QString::fromUtf8(R"({"tool":"notes","arguments":{"text":)") + c.number + "}}");
        ASSERT_TRUE(proposal) << c.number;
        EXPECT_EQ(proposal->argument(u"text"), QString::fromUtf8(c.text)) << c.number;
        EXPECT_EQ(proposal->execute(), QString::fromUtf8(c.text)) << c.number;
    }
}

TEST(ToolProposalTest, KeepsArgumentsInTheModelsOrderAndUntrimmed)
{
    const auto proposal =
        ToolProposal::parse(call("converter", {{"to", "km"}, {"value", " 10\n"}, {"from", "mi"}}));
    ASSERT_TRUE(proposal);
    // The order is that of the call, not the value, from, to order used elsewhere, and the white
    // space around 10 is still there.
    const ToolProposal::Arguments expected{{"to", "km"}, {"value", " 10\n"}, {"from", "mi"}};
    EXPECT_EQ(proposal->arguments(), expected);
    EXPECT_EQ(proposal->argument(u"value"), " 10\n");
    EXPECT_EQ(proposal->argument(u"price"), std::nullopt);
    // Units are symbols and are not trimmed; only the number may carry white space.
    EXPECT_FALSE(ToolProposal::parse(call("converter", {{"value", "10"}, {"from", "mi"}, {"to", " km"}})));
    // Trimming happens on use: the stored argument stays \" 10\\n\", yet it converts as 10 ×
    // 1.609344 = 16.09344.
    EXPECT_EQ(proposal->execute(), "16.09344 km");
}

TEST(ToolProposalTest, LimitsEveryArgumentTo16000CodeUnitsBeforeTrimming)
{
    // Notes is a handy probe for the limit, because it adds no rule on length or form beyond
    // refusing blank text.
    const auto notes = [](const QString& text) {
        return ToolProposal::parse(call("notes", {{"text", text}}));
    };

    EXPECT_TRUE(notes(QString(16000, u'a')));
    EXPECT_FALSE(notes(QString(16001, u'a')));
    // Counted in UTF-16 units: 8000 emoji are 16000 units.
    QString emoji;
    for (int i = 0; i < 8000; ++i)
        emoji += QString::fromUtf8("\xF0\x9F\x98\x80");
    // Confirms the set-up: each emoji is a surrogate pair, so 8000 of them fill the limit exactly
    // and one more letter exceeds it.
    ASSERT_EQ(emoji.size(), 16000);
    EXPECT_TRUE(notes(emoji));
    EXPECT_FALSE(notes(emoji + u'a'));
    // The white space around the text counts too.
    EXPECT_TRUE(notes(u'a' + QString(15999, u' ')));
    // One letter and 16000 spaces make 16001 units. Trimming first would leave a single letter and
    // let the call through.
    EXPECT_FALSE(notes(u'a' + QString(16000, u' ')));
    // The note keeps the text as the model wrote it.
    const auto proposal = notes("  line one\r\nline two  ");
    // ASSERT, since the next line dereferences the proposal.
    ASSERT_TRUE(proposal);
    EXPECT_EQ(proposal->execute(), "  line one\r\nline two  ");
    // The limit holds for every argument, not only for texts that a tool keeps.
    EXPECT_FALSE(ToolProposal::parse(
        call("converter", {{"value", QString(16001, u'1')}, {"from", "m"}, {"to", "km"}})));
}

TEST(ToolProposalTest, Calculator)
{
    // 12 × 3 − 4 ÷ 2 is 36 − 2 = 34, so the typographic signs follow the usual precedence, and
    // sin(30) = 0.5 means that angles are in degrees. The two cases with a call in the expression
    // need the R"j( form, because their text contains the )" that would end a plain raw string.
    expectResults({
        {R"({"tool":"calculator","arguments":{"expression":"128 + 64"}})", "192"},
        {R"({"tool":"calculator","arguments":{"expression":"12 × 3 − 4 ÷ 2"}})", "34"},
        {R"j({"tool":"calculator","arguments":{"expression":"sin(30)"}})j", "0.5"},
        {R"({"tool":"calculator","arguments":{"expression":42}})", "42"},
        // errors are no result
        {R"({"tool":"calculator","arguments":{"expression":"1/0"}})", std::nullopt},
        {R"({"tool":"calculator","arguments":{"expression":"2 +"}})", std::nullopt},
        {R"({"tool":"calculator","arguments":{"expression":"ans + 1"}})", std::nullopt},
        // no random source in a proposal
        {R"j({"tool":"calculator","arguments":{"expression":"rand()"}})j", std::nullopt},
    });
    // The evaluator's own length bound applies: 256 UTF-16 units at most.
    const QString sum256 = "11" + QString("+1").repeated(127);
    // Two digits and 127 times \"+1\" make 2 + 254 = 256 units, and the sum is 11 + 127 = 138.
    ASSERT_EQ(sum256.size(), 256);
    EXPECT_EQ(resultOf(call("calculator", {{"expression", sum256}})), "138");
    // Ends in +11, so it is still a sound expression of 257 units and can be refused for its
    // length alone.
    const QString longSum = sum256 + "1";
    EXPECT_FALSE(ToolProposal::parse(call("calculator", {{"expression", longSum}})));
}

TEST(ToolProposalTest, Converter)
{
    // The number may come as JSON text or as a JSON number, with the same result. In the last case
    // both the input and the units are fine, but 1e306 nmi is 1.852e312 mm, beyond the largest
    // double of about 1.8e308, so parse has to notice the overflow of the result.
    expectResults({
        {R"({"tool":"converter","arguments":{"value":"10","from":"mi","to":"km"}})", "16.09344 km"},
        {R"({"tool":"converter","arguments":{"value":10,"from":"mi","to":"km"}})", "16.09344 km"},
        {R"({"tool":"converter","arguments":{"value":"1","from":"nmi","to":"m"}})", "1852 m"},
        {R"({"tool":"converter","arguments":{"value":"-2.5","from":"m","to":"cm"}})", "-250 cm"},
        {R"({"tool":"converter","arguments":{"value":"5","from":"km","to":"km"}})", "5 km"},
        // unreadable numbers
        {R"({"tool":"converter","arguments":{"value":"1e400","from":"m","to":"km"}})", std::nullopt},
        {R"({"tool":"converter","arguments":{"value":"ten","from":"m","to":"km"}})", std::nullopt},
        {R"({"tool":"converter","arguments":{"value":"0x10","from":"m","to":"km"}})", std::nullopt},
        {R"({"tool":"converter","arguments":{"value":"1,5","from":"m","to":"km"}})", std::nullopt},
        {R"({"tool":"converter","arguments":{"value":"NaN","from":"m","to":"km"}})", std::nullopt},
        {R"({"tool":"converter","arguments":{"value":"Infinity","from":"m","to":"km"}})", std::nullopt},
        {R"({"tool":"converter","arguments":{"value":"10 km","from":"m","to":"km"}})", std::nullopt},
        // unknown units: symbols are exact
        {R"({"tool":"converter","arguments":{"value":"10","from":"mi","to":"KM"}})", std::nullopt},
        {R"({"tool":"converter","arguments":{"value":"10","from":"miles","to":"km"}})", std::nullopt},
        // a result beyond the double range
        {R"({"tool":"converter","arguments":{"value":"1e306","from":"nmi","to":"mm"}})", std::nullopt},
    });
}

TEST(ToolProposalTest, DateDifference)
{
    // The result is end minus start in days, negative when end comes first. From 28 February to 1
    // March is 2 days in 2024, a leap year, and 1 day in 2023. The long span covers 301 years: 301
    // × 365 + 73 leap days = 109938 days, less one because the first day is not counted, gives
    // 109937. Leap years leave out 1900, 2100 and 2200 but keep 2000.
    expectResults({
        {R"({"tool":"dateDifference","arguments":{"start":"2024-02-28","end":"2024-03-01"}})", "2"},
        {R"({"tool":"dateDifference","arguments":{"start":"2024-03-01","end":"2024-02-28"}})", "-2"},
        {R"({"tool":"dateDifference","arguments":{"start":"2023-02-28","end":"2023-03-01"}})", "1"},
        {R"({"tool":"dateDifference","arguments":{"start":"2024-05-05","end":"2024-05-05"}})", "0"},
        {R"({"tool":"dateDifference","arguments":{"end":"2025-01-01","start":"2024-01-01"}})", "366"},
        // across the changes of daylight saving time in any zone
        {R"({"tool":"dateDifference","arguments":{"start":"2024-03-01","end":"2024-11-30"}})", "274"},
        {R"({"tool":"dateDifference","arguments":{"start":"1900-01-01","end":"2200-12-31"}})", "109937"},
        {R"({"tool":"dateDifference","arguments":{"start":"0000-12-31","end":"0001-01-01"}})", "1"},
    });
    // A date needs exactly four, two and two ASCII digits with hyphens between them, and it must
    // exist in the calendar: 2023-02-29 has the right form but no such day. Nothing is trimmed, so
    // a space or a line break at either end refuses it, and full-width digits do not count as
    // digits.
    const char* notDates[] = {
        "2024-2-28",      "2024-02-8",        "24-02-28",    "2023-02-29",   "2024-04-31",
        "2024-13-01",     "2024-00-10",       "2024-01-00",  "2024-01-32",   " 2024-02-28",
        "2024-02-28 ",    "2024-02-28T00:00", "2024/02/28",  "+2024-02-28",  "2024-0a-28",
        "２０２４-02-28", "20240228",         "10000-01-01", "2024-02-28\n",
    };
    // Each text is tried as start and as end with a good date on the other side, so a check
    // missing from either argument shows up.
    for (const char* text : notDates) {
        EXPECT_FALSE(ToolProposal::parse(
            call("dateDifference", {{"start", QString::fromUtf8(text)}, {"end", "2024-03-01"}})))
            << text;
        EXPECT_FALSE(ToolProposal::parse(
            call("dateDifference", {{"start", "2024-03-01"}, {"end", QString::fromUtf8(text)}})))
            << text;
    }
}

TEST(ToolProposalTest, TextOperations)
{
    // Trimming works line by line. Deduplicating keeps the first of equal lines and heeds case, so
    // A stays beside a. Sorting puts capitals before small letters: B, a, b. The count reads
    // characters / words / lines, so hello world is 11 / 2 / 1.
    expectResults({
        {R"({"tool":"text","arguments":{"text":" a \n b ","operation":"trim"}})", "a\nb"},
        {R"({"tool":"text","arguments":{"operation":"deduplicate","text":"b\na\nb\nA"}})", "b\na\nA"},
        {R"({"tool":"text","arguments":{"text":"b\nB\na","operation":"sort"}})", "B\na\nb"},
        {R"({"tool":"text","arguments":{"text":"hello world","operation":"count"}})", "11 / 2 / 1"},
        {R"({"tool":"text","arguments":{"text":12,"operation":"count"}})", "2 / 1 / 1"},
        // operation names are exact
        {R"({"tool":"text","arguments":{"text":"a","operation":"Trim"}})", std::nullopt},
        {R"({"tool":"text","arguments":{"text":"a","operation":" trim"}})", std::nullopt},
        {R"({"tool":"text","arguments":{"text":"a","operation":"uppercase"}})", std::nullopt},
        {R"({"tool":"text","arguments":{"text":"a","operation":"format"}})", std::nullopt},
    });
}

TEST(ToolProposalTest, JsonFormatting)
{
    // The text argument is JSON inside a JSON string, so the outer parse removes the backslashes
    // before the tool sees it. Compacting keeps the keys in their order, b before a, but writes
    // numbers anew: 2.50 becomes 2.5. Text that does not parse is refused along with unknown
    // operations.
    expectResults({
        {R"({"tool":"json","arguments":{"text":"{\"a\":1}","operation":"format"}})", "{\n  \"a\": 1\n}"},
        {R"({"tool":"json","arguments":{"text":"{ \"b\" : [1, 2.50] ,\"a\":1 }","operation":"compact"}})",
         R"({"b":[1,2.5],"a":1})"},
        {R"({"tool":"json","arguments":{"text":"[1,]","operation":"format"}})", std::nullopt},
        {R"({"tool":"json","arguments":{"text":"{\"a\":}","operation":"compact"}})", std::nullopt},
        {R"({"tool":"json","arguments":{"text":"not json","operation":"format"}})", std::nullopt},
        {R"({"tool":"json","arguments":{"text":"{\"a\":1}","operation":"minify"}})", std::nullopt},
        {R"({"tool":"json","arguments":{"text":"{\"a\":1}","operation":"Format"}})", std::nullopt},
        {R"({"tool":"json","arguments":{"text":"{\"a\":1}","operation":"indent"}})", std::nullopt},
    });
}

TEST(ToolProposalTest, JsonFormattingIsBoundedForDeepNesting)
{
    // Puts inner between depth opening and depth closing brackets. In the last check inner is a
    // JSON string with brackets on both sides of an escaped quote; that quote does not end the
    // string, so the brackets after it must not count as nesting either.
    const auto nested = [](int depth, const QString& inner = "1") {
        return QString(depth, u'[') + inner + QString(depth, u']');
    };
    const auto json = [](const QString& text, const char* operation) {
        return ToolProposal::parse(call("json", {{"text", text}, {"operation", operation}}));
    };
    // Read from the class, so the two checks stay on either side of the limit if it changes.
    const int limit = static_cast<int>(ToolProposal::maxFormattedJsonDepth);
    EXPECT_TRUE(json(nested(limit), "format"));
    // Indenting nests quadratically: refused past the limit rather than built.
    EXPECT_FALSE(json(nested(limit + 1), "format"));
    // Compacting never grows the text, so any depth that fits the argument is fine.
    const auto compact = json(nested(7999), "compact");
    // nested(7999) is 7999 + 1 + 7999 = 15999 units, which just fits the 16000 allowed for an
    // argument.
    ASSERT_TRUE(compact);
    EXPECT_EQ(compact->execute(), nested(7999));
    // Brackets inside strings do not nest.
    EXPECT_TRUE(json(nested(limit, QString::fromUtf8(
                                       "\"[[[[[[[[[[[[[[[[[[[[[[[[\\\"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\"")),
                     "format"));
}

TEST(ToolProposalTest, ChecklistItems)
{
    // Items are the trimmed lines that are not blank, joined by \\n. A lone \\r ends a line as
    // well: a\\r\\rb holds a, a blank line and b. In the case with a delay and a blank line on
    // each side of a, a single item is left, so the rule of one item per reminder is applied after
    // the blank lines are dropped.
    expectResults({
        {R"({"tool":"checklist","arguments":{"items":"a"}})", "a"},
        {R"({"tool":"checklist","arguments":{"items":"  milk \n\n eggs\r\n"}})", "milk\neggs"},
        {R"({"tool":"checklist","arguments":{"items":"a\r\rb\n\n\nc"}})", "a\nb\nc"},
        {R"({"tool":"checklist","arguments":{"items":7}})", "7"},
        {R"({"tool":"checklist","arguments":{"items":"a","delaySeconds":"60"}})", "a"},
        {R"({"tool":"checklist","arguments":{"delaySeconds":60,"items":"\n a \n"}})", "a"},
        // a reminder is one item
        {R"({"tool":"checklist","arguments":{"items":"a\nb","delaySeconds":"60"}})", std::nullopt},
    });

    const auto checklist = [](const QString& items) {
        return ToolProposal::parse(call("checklist", {{"items", items}}));
    };
    QStringList lines;
    for (int i = 1; i <= 50; ++i)
        lines << QString::number(i);
    EXPECT_TRUE(checklist(lines.join(u'\n')));
    // Blank lines do not count towards the 50.
    EXPECT_TRUE(checklist(lines.join(u"\n \n\n")));
    // Appends to lines itself, so from here on the list holds 51 entries and no longer suits the
    // checks above.
    EXPECT_FALSE(checklist((lines << "51").join(u'\n')));
    // 300 code units per line, counted after trimming.
    EXPECT_TRUE(checklist("a\n" + QString(300, u'x')));
    // The first line is 304 units long as written and 300 once trimmed.
    EXPECT_TRUE(checklist("  " + QString(300, u'x') + "  \nb"));
    EXPECT_FALSE(checklist("a\n" + QString(301, u'x')));
    // 151 emoji are 302 units, over the limit of 300 although there are far fewer than 300
    // characters.
    QString emoji;
    for (int i = 0; i < 151; ++i)
        emoji += QString::fromUtf8("\xF0\x9F\x98\x80");
    EXPECT_FALSE(checklist(emoji));
    // Removes two units, one whole surrogate pair, which leaves 150 emoji or exactly 300 units.
    emoji.chop(2);
    EXPECT_TRUE(checklist(emoji));
}

TEST(ToolProposalTest, ChecklistDelay)
{
    // Takes a JsonValue so that the table can mix texts and numbers.
    const auto withDelay = [](const JsonValue& delay) {
        return ToolProposal::parse(call("checklist", {{"items", "a"}, {"delaySeconds", delay}}));
    };
    struct Case {
        JsonValue delay;
        std::optional<std::chrono::seconds> expected; // none: the call is refused
    };
    // A delay is made of digits alone and lies between 1 and 31536000 seconds. Leading zeros are
    // fine, but white space is not trimmed, unlike in the converter's number. The double 60.0 is
    // refused where the integer 60 is accepted, because its text is 60.0 and the point is not a
    // digit. A run of digits too long for an integer is refused and does not wrap round.
    const Case cases[] = {
        {"60", 60s},
        {60, 60s},
        {"1", 1s},
        {"31536000", 31536000s},
        {"0060", 60s},
        {"0", std::nullopt},
        {"-60", std::nullopt},
        {"31536001", std::nullopt},
        {"60.0", std::nullopt},
        {60.0, std::nullopt},
        {"1e2", std::nullopt},
        {"sixty", std::nullopt},
        {"60 ", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto proposal = withDelay(c.delay);
        // ASSERT stops at the first case where acceptance differs from the table, so below this
        // line proposal and expected are either both set or both empty.
        ASSERT_EQ(proposal.has_value(), c.expected.has_value()) << c.delay.toCompactString().toStdString();
        if (proposal) {
            EXPECT_EQ(proposal->checklistDelay(), c.expected);
            // The delay is kept apart from the text: the result is the item alone.
            EXPECT_EQ(proposal->execute(), "a");
        }
    }
    // Two items are allowed here because no delay is given.
    const auto plain = ToolProposal::parse(call("checklist", {{"items", "a\nb"}}));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->checklistDelay(), std::nullopt);
    // Only the checklist carries a delay.
    const auto note = ToolProposal::parse(call("notes", {{"text", "60"}}));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->checklistDelay(), std::nullopt);
}

TEST(ToolProposalTest, FuelCost)
{
    // Fuel is distance × consumption / 100, and the cost, shown first, is fuel × price: 100 × 8 /
    // 100 = 8 L, times 1.5 = 12. Distance and price may be zero, consumption must be above zero,
    // and none may be negative. White space around a number is accepted, but a unit after it is
    // not.
    expectResults({
        {R"({"tool":"fuel","arguments":{"distance":"100","consumption":"8","price":"1.5"}})", "12 · 8 L"},
        {R"({"tool":"fuel","arguments":{"price":2,"distance":100,"consumption":8}})", "16 · 8 L"},
        {R"({"tool":"fuel","arguments":{"distance":"0","consumption":"8","price":"1.5"}})", "0 · 0 L"},
        {R"({"tool":"fuel","arguments":{"distance":" 250 ","consumption":"6.4","price":"0"}})", "0 · 16 L"},
        {R"({"tool":"fuel","arguments":{"distance":"100","consumption":"0","price":"1.5"}})", std::nullopt},
        {R"({"tool":"fuel","arguments":{"distance":"100","consumption":"-8","price":"1.5"}})", std::nullopt},
        {R"({"tool":"fuel","arguments":{"distance":"-1","consumption":"8","price":"1.5"}})", std::nullopt},
        {R"({"tool":"fuel","arguments":{"distance":"100","consumption":"8","price":"-1"}})", std::nullopt},
        {R"({"tool":"fuel","arguments":{"distance":"100 km","consumption":"8","price":"1.5"}})",
         std::nullopt},
        {R"({"tool":"fuel","arguments":{"distance":"1e400","consumption":"8","price":"1.5"}})", std::nullopt},
        {R"({"tool":"fuel","arguments":{"distance":"100","consumption":"8"}})", std::nullopt},
    });
}

TEST(ToolProposalTest, DiceAreValidatedWithoutRollingAndRolledOnEveryRun)
{
    // Only refusals fit in this table, as a sound expression has no fixed result. Eleven dice are
    // refused while the ten below pass, and white space inside the expression is refused although
    // it is trimmed at the ends.
    expectResults({
        {R"({"tool":"dice","arguments":{"expression":"2d7"}})", std::nullopt},
        {R"({"tool":"dice","arguments":{"expression":"11d6"}})", std::nullopt},
        {R"({"tool":"dice","arguments":{"expression":"2d6 + 1"}})", std::nullopt},
        {R"({"tool":"dice","arguments":{"expression":"roll two dice"}})", std::nullopt},
    });

    // Mixes capitals, outer spaces, a keep rule and a bonus: the argument keeps them as written,
    // while the result starts with the trimmed expression in small letters.
    const auto proposal = ToolProposal::parse(call("dice", {{"expression", " 10D100KH1+5 "}}));
    ASSERT_TRUE(proposal);
    EXPECT_EQ(proposal->argument(u"expression"), " 10D100KH1+5 ");
    std::set<QString> summaries;
    for (int i = 0; i < 20; ++i) {
        const auto result = proposal->execute();
        ASSERT_TRUE(result);
        // Just the start can be compared, since the faces after the bracket are random.
        EXPECT_TRUE(result->startsWith(u"10d100kh1+5 · [")) << result->toStdString();
        summaries.insert(*result);
    }
    // Twenty rolls of ten hundred-sided dice that all come out alike would mean no new roll.
    EXPECT_GT(summaries.size(), 1u);

    // Each run draws its own faces.
    const auto twoDice = ToolProposal::parse(call("dice", {{"expression", "2d6"}}));
    ASSERT_TRUE(twoDice);
    // Each scripted number is one less than its face: 0 and 1 give [1, 2] = 3, then 5 and 5 give
    // [6, 6] = 12, then 2 and 3 give [3, 4] = 7. Two numbers per run use up all six in order, so a
    // draw made outside these runs would shift the faces.
    ScriptedRandom random({0, 1, 5, 5, 2, 3});
    EXPECT_EQ(twoDice->execute(random), "2d6 · [1, 2] = 3");
    EXPECT_EQ(twoDice->execute(random), "2d6 · [6, 6] = 12");
    EXPECT_EQ(twoDice->execute(random), "2d6 · [3, 4] = 7");
}

TEST(ToolProposalTest, ProposalsAreValuesThatRepeatTheirResult)
{
    const auto proposal = ToolProposal::parse(call("text", {{"text", "b\na"}, {"operation", "sort"}}));
    ASSERT_TRUE(proposal);
    // The copy is const, so this also holds execute to being a const method. Running the copy
    // first must leave the original's result unchanged.
    const ToolProposal copy = *proposal;
    EXPECT_EQ(copy.tool(), DashboardTool::text);
    EXPECT_EQ(copy.execute(), "a\nb");
    EXPECT_EQ(proposal->execute(), "a\nb");
}

TEST(ToolProposalTest, AcceptsEveryToolTheAssistantIsOffered)
{
    // One sound call per tool that takes arguments: the set that parse accepts is exactly the
    // tools with required arguments.
    const std::vector<JsonValue> calls = {
        call("calculator", {{"expression", "1+1"}}),
        call("converter", {{"value", "1"}, {"from", "m"}, {"to", "cm"}}),
        call("notes", {{"text", "x"}}),
        call("dice", {{"expression", "d20"}}),
        call("dateDifference", {{"start", "2024-01-01"}, {"end", "2024-01-02"}}),
        call("text", {{"text", "x"}, {"operation", "count"}}),
        call("json", {{"text", "1"}, {"operation", "compact"}}),
        call("checklist", {{"items", "x"}}),
        call("fuel", {{"distance", "1"}, {"consumption", "1"}, {"price", "1"}}),
    };
    // Collects the tool that parse reports, not the name written in the call, so a call mapped to
    // the wrong tool leaves a gap here.
    std::set<DashboardTool> accepted;
    for (const JsonValue& value : calls) {
        const auto proposal = ToolProposal::parse(value);
        ASSERT_TRUE(proposal) << value.toCompactString().toStdString();
        accepted.insert(proposal->tool());
    }
    // The comparison works both ways: it fails for an enabled tool without a call in the list
    // above and for an accepted tool that is not enabled. A new tool that is enabled therefore
    // needs a sample call here.
    for (DashboardTool tool : allDashboardTools())
        EXPECT_EQ(accepted.count(tool) == 1, toolAiEnabled(tool)) << toolName(tool).toStdString();
}

} // namespace
} // namespace velk
