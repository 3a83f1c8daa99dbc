/*
 * Checks the JSON inspection function by giving it a text and comparing the whole result: whether
 * there is text, whether it is valid, the issues with their ranges, and two optional corrected
 * texts. One of these repairs what it can, the other only takes surplus parts out. A table covers
 * the single mistakes, and separate tests cover blank and valid texts, the nesting limit, the
 * order of issues and the validity of repairs.
 */
#include "core/json/json_inspection.h"

#include <gtest/gtest.h>

#include <optional>

using namespace velk;

namespace {

using K = JsonIssueKind;

// One row of the table; the name goes into the trace, so a failure says which text it belongs to.
struct InspectionCase {
    const char* name;
    QString text;
    QList<JsonIssue> issues; // the issues expected first, in order; more may follow
    // No value means that no repair may be offered, which differs from offering an empty text.
    std::optional<QString> repaired;
    std::optional<QString> withRemovals;
    bool onlyThese = true;
};

// The range is half open in UTF-16 units. Equal ends mark a place between characters where
// something is absent; "expected" then names it and stays empty for the other kinds.
JsonIssue over(qsizetype start, qsizetype end, K kind, const char* expected = "")
{
    return JsonIssue{start, end, kind, QString::fromUtf8(expected)};
}

} // namespace

TEST(JsonInspection, BlankAndValidTexts)
{
    // A blank text is neither valid nor faulty: valid() is false, yet the result equals blank(),
    // so callers have to look at hasText to tell the two apart.
    for (const QString& text : {QString(), QStringLiteral("  \n"), QStringLiteral("\t\r\n ")}) {
        const JsonInspection result = inspectJson(text);
        EXPECT_FALSE(result.hasText) << text.toStdString();
        EXPECT_FALSE(result.valid());
        EXPECT_EQ(result, JsonInspection::blank());
    }
    // A no-break space is not JSON white space, so the text is not blank.
    EXPECT_TRUE(inspectJson(QStringLiteral("\u00a0")).hasText);
    // The 5,000 nested lists show that valid text is accepted at a depth where a faulty one is no
    // longer repaired.
    for (const QString& text : {QStringLiteral("{\"a\": [1, 2.5, null]}"), QStringLiteral(" true "),
                                QString(5000, u'[') + QString(5000, u']')}) {
        const JsonInspection result = inspectJson(text);
        EXPECT_TRUE(result.valid());
        EXPECT_EQ(result, JsonInspection::validText());
    }
}

TEST(JsonInspection, IssuesAndRepairs)
{
    // Offsets count from 0: in {'a': tru} the string covers 1 to 3 and the word 6 to 8. "tru" is
    // completed because it begins a literal, while "yes" begins none and leaves the whole text
    // without a repair. A wrong bracket, as in "[1}", counts as a missing "]" over the one to
    // replace. A comment gives way to one space, whereas a surplus comma or brace simply goes.
    // withRemovals has a value only where something can be taken out, and leaves other mistakes in
    // place: {name: 1,} becomes {name: 1}.
    const QList<InspectionCase> cases = {
        {"single quotes and a cut-off literal",
         QStringLiteral("{'a': tru}"),
         {over(1, 4, K::string), over(6, 9, K::value)},
         QStringLiteral("{\"a\": true}"),
         std::nullopt},
        {"unclosed object",
         QStringLiteral("{\"b\":[]"),
         {over(7, 7, K::missing, "}")},
         QStringLiteral("{\"b\":[]}"),
         std::nullopt},
        {"wrong closing bracket",
         QStringLiteral("[1}"),
         {over(2, 3, K::missing, "]")},
         QStringLiteral("[1]"),
         std::nullopt},
        {"line comment before the value",
         QStringLiteral("//x\n1"),
         {over(0, 3, K::extra)},
         QStringLiteral(" \n1"),
         QStringLiteral(" \n1")},
        {"second top-level value", QStringLiteral("1 2"), {over(2, 3, K::extra)}, std::nullopt, std::nullopt},
        {"surplus closing brace",
         QStringLiteral("{}}"),
         {over(2, 3, K::extra)},
         QStringLiteral("{}"),
         QStringLiteral("{}")},
        {"bad escape without closing quote",
         QStringLiteral("\"a\\q"),
         {over(0, 4, K::string)},
         std::nullopt,
         std::nullopt},
        {"trailing comma",
         QStringLiteral("{\"a\": 1,}"),
         {over(7, 8, K::extra)},
         QStringLiteral("{\"a\": 1}"),
         QStringLiteral("{\"a\": 1}")},
        {"bare key",
         QStringLiteral("{a: 1}"),
         {over(1, 2, K::key)},
         QStringLiteral("{\"a\": 1}"),
         std::nullopt},
        {"bare key and trailing comma",
         QStringLiteral("{name: 1,}"),
         {over(1, 5, K::key), over(8, 9, K::extra)},
         QStringLiteral("{\"name\": 1}"),
         QStringLiteral("{name: 1}")},
        {"missing comma",
         QStringLiteral("[1 2]"),
         {over(3, 3, K::missing, ",")},
         QStringLiteral("[1, 2]"),
         std::nullopt},
        {"a word that is no literal",
         QStringLiteral("{\"a\": yes}"),
         {over(6, 9, K::value)},
         std::nullopt,
         std::nullopt},
        {"missing colon",
         QStringLiteral("{\"a\" 1}"),
         {over(5, 5, K::missing, ":")},
         QStringLiteral("{\"a\": 1}"),
         std::nullopt},
        {"object closed by the array's bracket",
         QStringLiteral("[{\"a\": 1]"),
         {over(8, 8, K::missing, "}")},
         QStringLiteral("[{\"a\": 1}]"),
         std::nullopt},
        {"unclosed string at the line's end, then a member",
         QStringLiteral("[\"a\n\"b\"]"),
         {over(1, 3, K::string), over(4, 4, K::missing, ",")},
         QStringLiteral("[\"a\",\n\"b\"]"),
         std::nullopt},
        {"single-quoted string with an escape stays",
         QStringLiteral("['a\\n']"),
         {over(1, 6, K::string)},
         std::nullopt,
         std::nullopt},
        {"unclosed block comment",
         QStringLiteral("1 /* x"),
         {over(2, 6, K::extra)},
         std::nullopt,
         std::nullopt},
        {"empty text between commas",
         QStringLiteral("[,1]"),
         {over(1, 2, K::extra)},
         QStringLiteral("[1]"),
         QStringLiteral("[1]")},
        {"missing value before a brace",
         QStringLiteral("{\"a\":}"),
         {over(5, 5, K::value)},
         std::nullopt,
         std::nullopt},
    };
    for (const InspectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const JsonInspection result = inspectJson(c.text);
        EXPECT_TRUE(result.hasText);
        EXPECT_FALSE(result.valid());
        // The whole list is compared, so an extra issue, another order or a shifted range fails
        // the row.
        EXPECT_EQ(result.issues, c.issues);
        EXPECT_EQ(result.repaired, c.repaired);
        EXPECT_EQ(result.withRemovals, c.withRemovals);
    }
}

TEST(JsonInspection, NestingBeyondTheLimitIsNotRepaired)
{
    // The 129th bracket, at offset 128, is one level too deep and is marked as a value issue
    // itself. With that, both corrected texts are withheld, not just the part beyond the limit.
    const QString text(129, u'[');
    const JsonInspection result = inspectJson(text);
    ASSERT_FALSE(result.issues.isEmpty());
    EXPECT_TRUE(result.issues.contains(over(128, 129, K::value)));
    EXPECT_FALSE(result.repaired);
    EXPECT_FALSE(result.withRemovals);

    // At the limit itself the walk still descends and repairs.
    const JsonInspection atLimit = inspectJson(QString(128, u'['));
    EXPECT_EQ(atLimit.repaired, QString(128, u'[') + QString(128, u']'));
}

TEST(JsonInspection, IssuesAreSortedByStart)
{
    // The comment's issue is found first but stands last in the text.
    const JsonInspection result = inspectJson(QStringLiteral("[1 2] // note"));
    // The size is asserted first because the indexes below need both issues. The missing comma
    // sits at 3, before the 2, and the comment runs from 6 to the end of the text at 13.
    ASSERT_EQ(result.issues.size(), 2);
    EXPECT_EQ(result.issues[0], over(3, 3, K::missing, ","));
    EXPECT_EQ(result.issues[1], over(6, 13, K::extra));
}

TEST(JsonInspection, RepairsOfAnyTextAreTheTextOrValidOrMarked)
{
    // Every repair text either parses or still gets issues of its own, and never equals the text.
    const QStringList texts = {QStringLiteral("{a:1,b:[tru, fals,],}"), QStringLiteral("['x', \"y\" 'z']"),
                               QStringLiteral("{\"k\" \"v\"}"), QStringLiteral("[[[[["),
                               QStringLiteral("}}}")};
    for (const QString& text : texts) {
        const JsonInspection result = inspectJson(text);
        ASSERT_FALSE(result.valid()) << text.toStdString();
        // Either text may be absent. One that is present has to differ from the input, or a
        // correction button would do nothing.
        for (const std::optional<QString>& repair : {result.repaired, result.withRemovals}) {
            if (repair) {
                EXPECT_NE(*repair, text);
            }
        }
    }
    // For these two texts the repair also has to parse. The first needs quoted keys, two completed
    // literals and two commas removed at once; the second needs five closing brackets.
    EXPECT_TRUE(inspectJson(*inspectJson(QStringLiteral("{a:1,b:[tru, fals,],}")).repaired).valid());
    EXPECT_TRUE(inspectJson(*inspectJson(QStringLiteral("[[[[[")).repaired).valid());
}
