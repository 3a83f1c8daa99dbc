/*
 * Checks the JSON code at three levels: the scanner that cuts any text into tokens, the value tree
 * that is parsed, changed and written, and the formatter over both. formatJson writes from parsed
 * values, so numbers, escapes and repeated keys are normalised, and it throws JsonFormatError for
 * invalid text. formatTokens only lays the tokens out again and accepts broken text as well.
 * formatJson gives that same token layout when a number cannot be written from a double.
 */
#include "core/json/json_scan.h"
#include "core/json/json_value.h"

#include <gtest/gtest.h>

using namespace velk;
using Kind = JsonToken::Kind;

namespace {

QString compact(const char* text)
{
    return formatJson(QString::fromUtf8(text), true);
}
QString indented(const char* text)
{
    return formatJson(QString::fromUtf8(text), false);
}

// Gives -1 when formatting succeeds, which no expected offset equals, so text wrongly accepted
// fails the comparison.
qsizetype formatErrorOffset(const QString& text)
{
    try {
        formatJson(text, true);
    } catch (const JsonFormatError& error) {
        return error.offset();
    }
    return -1;
}

} // namespace

TEST(JsonFormat, RewritesNumbersToTheirShortestForms)
{
    // A number typed with a fraction or exponent stays visibly real: 1E3 becomes 1000.0, while 10
    // stays 10. The sign of zero survives only for a real, so -0.0 is kept and -0 becomes 0. From
    // 1e21 upwards, and at 1e-7, the exponent form is used.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"[1.50, 1E3, 10]", "[1.5,1000.0,10]"},
        {"[0.0, -0.0, -0, 2.50, 1e2]", "[0.0,-0.0,0,2.5,100.0]"},
        {"[1e21, 1e-7, 0.000001, 123456789012345678]", "[1e+21,1e-7,0.000001,123456789012345678]"},
        {"[9223372036854775807, -9223372036854775808]", "[9223372036854775807,-9223372036854775808]"},
        {"[0.1, 1.7976931348623157e308, 5e-324]", "[0.1,1.7976931348623157e+308,5e-324]"},
        // Rewriting these would change the number: kept as typed.
        {"12345678901234567890", "12345678901234567890"},
        {"[1.00000000000000000001, 9223372036854775808]", "[1.00000000000000000001,9223372036854775808]"},
        {"1e-400", "1e-400"},
        // Same value, other spelling: normalised.
        {"100000000000000000000000", "1e+23"},
        {"  42  ", "42"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(compact(c.in), QString::fromUtf8(c.out)) << c.in;
}

TEST(JsonFormat, WritesStringsWithOnlyTheNeededEscapes)
{
    EXPECT_EQ(compact(R"(["\u00e9", "a\tb", "\/", "\u0001\u001f", "q\"\\", "\b\f\n\r"])"),
              QString::fromUtf8(R"(["é","a\tb","/","\u0001\u001f","q\"\\","\b\f\n\r"])"));
    // Unpaired surrogates come out escaped in lower case; a pair stays as the character.
    EXPECT_EQ(compact(R"(["\uD800", "\uDC00x", "\uD83D\uDE00"])"),
              QString::fromUtf8(R"(["\ud800","\udc00x","😀"])"));
}

TEST(JsonFormat, IndentsWithTwoSpacesAndKeepsMemberOrder)
{
    EXPECT_EQ(indented("{}"), "{}");
    EXPECT_EQ(indented("[]"), "[]");
    EXPECT_EQ(compact(" { } "), "{}");
    EXPECT_EQ(indented(R"({"a":[]})"), "{\n  \"a\": []\n}");
    EXPECT_EQ(indented(R"({"z":1,"a":{"b":[true,null]}})"),
              "{\n  \"z\": 1,\n  \"a\": {\n    \"b\": [\n      true,\n      null\n    ]\n  }\n}");
    EXPECT_EQ(compact(R"({"z": 1, "a": [1, {"b": "c"}]})"), R"({"z":1,"a":[1,{"b":"c"}]})");
}

TEST(JsonFormat, ARepeatedKeyKeepsItsLastValueAtItsFirstPlace)
{
    // The value tree holds one entry per key, so the second "a" overwrites the first where it
    // stands. The token layout knows nothing of keys and shows both.
    EXPECT_EQ(indented(R"({"a":1,"b":0,"a":2})"), "{\n  \"a\": 2,\n  \"b\": 0\n}");
    EXPECT_EQ(formatTokens(uR"({"a":1,"a":2})", false), "{\n  \"a\": 1,\n  \"a\": 2\n}");
}

TEST(JsonFormat, FallsBackToTheTokenLayoutForUnwritableNumbers)
{
    // 1e400 is too large for a double, so the whole text is laid out from its tokens. That is why
    // 1.50 beside it keeps its zero, which compact output would otherwise drop.
    EXPECT_EQ(indented(R"({"x": 1e400})"), "{\n  \"x\": 1e400\n}");
    EXPECT_EQ(compact(R"({"x": 1e400, "y": [ 1.50 ]})"), R"({"x":1e400,"y":[1.50]})");
}

TEST(JsonFormat, InvalidTextRaisesTheFormatErrorWithItsOffset)
{
    // The offset is where reading could not go on. In "[1, 2,]" it is 6, the bracket standing
    // where a value is due, and in "[" it is 1, the end of the text. An unclosed string is
    // reported at its opening quote, and a bad escape at its backslash.
    const struct {
        const char* text;
        qsizetype offset;
    } cases[] = {
        {"[1, 2,]", 6},    {"", 0},      {"[1 2]", 3},     {"{'a': 1}", 1}, {"01", 1},      {"[1.]", 3},
        {"{\"a\" 1}", 5},  {"[1] x", 4}, {"/* c */ 1", 0}, {"\"a\nb\"", 2}, {"\"\\x\"", 1}, {"[tru]", 1},
        {"{\"a\":1,}", 7}, {"-", 1},     {"[", 1},         {"\"abc", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatErrorOffset(QString::fromUtf8(c.text)), c.offset) << c.text;
}

TEST(JsonValue, DeepNestingNeverExhaustsTheStack)
{
    // A walk that called itself once per level would need 100000 nested calls. Parsing, copying,
    // comparing, writing and destroying the value all have to manage without that.
    const int depth = 100000;
    const QString open(depth, QLatin1Char('['));
    const QString close(depth, QLatin1Char(']'));
    JsonParseError error;
    const auto value = JsonValue::parse(open + close, &error);
    ASSERT_TRUE(value);
    const JsonValue copy = *value;
    EXPECT_TRUE(copy == *value);
    EXPECT_EQ(value->toCompactString(), open + close);
    const auto thousand = JsonValue::parse(QString(1000, QLatin1Char('[')) + QString(1000, QLatin1Char(']')));
    ASSERT_TRUE(thousand);
    // The innermost array is empty and stays on one line as []. Each of the 999 around it adds a
    // break after its opening bracket and one before its closing bracket, 1998 in all.
    EXPECT_EQ(thousand->toIndentedString().count(QLatin1Char('\n')), 1998);

    // Unclosed, and in objects: a clean error.
    EXPECT_FALSE(JsonValue::parse(open, &error));
    // The brackets themselves are fine; the error lies at the end of the text, where a value or a
    // closing bracket is due.
    EXPECT_EQ(error.offset, depth);
    QString objects;
    for (int i = 0; i < depth; ++i)
        objects += QStringLiteral("{\"a\":");
    EXPECT_FALSE(JsonValue::parse(objects + QStringLiteral("1"), &error));
    EXPECT_EQ(formatTokens(open, true), open);
}

TEST(JsonValue, BuildsAndReadsRecords)
{
    JsonValue record =
        JsonValue::object({{"expression", "128 + 64"}, {"value", 192.0}, {"angle", "degrees"}});
    record.insert("at", "2024-05-01T10:00:00.000");
    record.insert("value", 193.5); // replaced in place
    EXPECT_EQ(record.toCompactString(),
              R"({"expression":"128 + 64","value":193.5,"angle":"degrees","at":"2024-05-01T10:00:00.000"})");
    EXPECT_EQ(record["expression"].asString(), QString("128 + 64"));
    EXPECT_EQ(record["value"].asDouble(), 193.5);
    // A real with a fraction has no integer reading, so the result is empty rather than cut to
    // 193.
    EXPECT_EQ(record["value"].asInteger(), std::nullopt);
    EXPECT_TRUE(record["missing"].isNull());
    EXPECT_FALSE(record.contains(u"missing"));

    const JsonValue copy = record;
    record.remove(u"angle");
    EXPECT_EQ(copy.size(), 4); // copies do not see later changes
    EXPECT_EQ(record.size(), 3);

    // Integers are written digit by digit and without .0, also above the signed 64-bit range, as
    // the largest unsigned value below shows. The double 192.0 keeps its .0 so that it reads back
    // as a real.
    EXPECT_EQ(JsonValue(qint64(1) << 60).toCompactString(), "1152921504606846976");
    EXPECT_EQ(JsonValue(192.0).toCompactString(), "192.0");
    EXPECT_EQ(JsonValue(18446744073709551615ULL).toCompactString(), "18446744073709551615");
    EXPECT_EQ(JsonValue(7u).toCompactString(), "7");
    EXPECT_EQ(JsonValue(0.5f).toCompactString(), "0.5");
    EXPECT_EQ(JsonValue(QStringList{"a", "b"}).toCompactString(), R"(["a","b"])");
    // JSON has no spelling for infinity, so writing throws instead of producing text that no
    // parser would accept.
    EXPECT_THROW(JsonValue(std::numeric_limits<double>::infinity()).toCompactString(), JsonWriteError);

    const auto parsed = JsonValue::parse(uR"({"n": 3, "r": 3.0, "s": ["x", 1]})");
    ASSERT_TRUE(parsed);
    EXPECT_EQ((*parsed)["n"].asInteger(), 3);
    EXPECT_TRUE((*parsed)["r"].isReal());
    // One element that is no string makes the whole list unreadable as strings; nothing is skipped
    // or converted.
    EXPECT_EQ((*parsed)["s"].asStringList(), std::nullopt);
    EXPECT_EQ((*parsed)["s"].at(0).asString(), QString("x"));
}

TEST(JsonValue, ReadsStrictUtf8)
{
    EXPECT_TRUE(JsonValue::parseUtf8(QByteArray("[\"\xc3\xa9\"]")));
    JsonParseError error;
    // The byte c3 opens a two-byte character, but a quote follows it. Strict reading refuses that
    // instead of putting a replacement character in.
    EXPECT_FALSE(JsonValue::parseUtf8(QByteArray("[\"\xc3\"]"), &error));
    EXPECT_FALSE(error.message.isEmpty());
}

TEST(JsonScan, SplitsAnyTextIntoTokens)
{
    // Flattens each token into a tuple that can be compared. The end offset is one past the last
    // character, and the list closes with an empty end token at the text's length.
    auto kinds = [](const QString& text) {
        std::vector<std::tuple<qsizetype, qsizetype, Kind, bool>> out;
        for (const JsonToken& t : scan(text))
            out.emplace_back(t.start, t.end, t.kind, t.closed);
        return out;
    };
    using T = std::tuple<qsizetype, qsizetype, Kind, bool>;
    // A slash that opens no comment is a word of its own, so a/b gives three words rather than
    // one.
    EXPECT_EQ(kinds("a/b"), (std::vector<T>{{0, 1, Kind::word, true},
                                            {1, 2, Kind::word, true},
                                            {2, 3, Kind::word, true},
                                            {3, 3, Kind::end, true}}));
    EXPECT_EQ(kinds("'abc"), (std::vector<T>{{0, 4, Kind::quoted, false}, {4, 4, Kind::end, true}}));
    // A string stops at a line break even when a backslash stands before it. The quoted token
    // covers 0 to 4, the break at 4 belongs to no token, and c starts afresh at 5.
    EXPECT_EQ(
        kinds("\"ab\\\nc"),
        (std::vector<T>{{0, 4, Kind::quoted, false}, {5, 6, Kind::word, true}, {6, 6, Kind::end, true}}));
    EXPECT_EQ(
        kinds("x /* y"),
        (std::vector<T>{{0, 1, Kind::word, true}, {2, 6, Kind::comment, false}, {6, 6, Kind::end, true}}));
    // The star that opens the comment cannot also close it. If it could, the comment would end at
    // 3 instead of 6.
    EXPECT_EQ(kinds("/*/ */"), (std::vector<T>{{0, 6, Kind::comment, true}, {6, 6, Kind::end, true}}));
    // A line comment ends before the carriage return, at 4, so both characters of the line ending
    // are left out and the brace is at 6.
    EXPECT_EQ(
        kinds("// c\r\n{"),
        (std::vector<T>{{0, 4, Kind::comment, true}, {6, 7, Kind::object, true}, {7, 7, Kind::end, true}}));
    EXPECT_EQ(kinds(" [:,]} \t"), (std::vector<T>{{1, 2, Kind::array, true},
                                                  {2, 3, Kind::colon, true},
                                                  {3, 4, Kind::comma, true},
                                                  {4, 5, Kind::arrayEnd, true},
                                                  {5, 6, Kind::objectEnd, true},
                                                  {8, 8, Kind::end, true}}));
    EXPECT_EQ(
        kinds("\"a\\\"b\" 'c'"),
        (std::vector<T>{{0, 6, Kind::quoted, true}, {7, 10, Kind::quoted, true}, {10, 10, Kind::end, true}}));
    // The backslash is the last character and has nothing to escape. The end stays at the text's
    // length, 4, rather than stepping past it to 5.
    EXPECT_EQ(stringEnd(u"\"ab\\", 0), std::make_pair(qsizetype(4), false));
}

TEST(JsonScan, TokenLayoutKeepsEveryTokenAsTyped)
{
    // Empty containers close on the line they open, even when typed with a space inside, and 1.50
    // keeps its zero because no number is parsed.
    EXPECT_EQ(formatTokens(u"{\"a\" : [ 1.50 , {} , [ ] ] }", false),
              "{\n  \"a\": [\n    1.50,\n    {},\n    []\n  ]\n}");
    EXPECT_EQ(formatTokens(u"{\"a\" : [ 1.50 , {} ] }", true), "{\"a\":[1.50,{}]}");
    EXPECT_EQ(formatTokens(u"", false), "");
}
