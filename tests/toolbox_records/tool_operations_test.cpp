/*
 * Checks the toolbox's text and number helpers: operations on lines, counts, checklist parsing,
 * operation names and number formatting. Tables pair an input with its exact output, and the tests
 * share no state, so cases can be added one by one.
 */
#include "features/toolbox/domain/tool_operations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velk {
namespace {

TEST(ToolOperationsTest, LineOperations)
{
    struct Case {
        const char16_t* text;
        TextOperation operation;
        const char16_t* expected;
    };
    // Line breaks come out as \n even where \r\n went in. Trimming works line by line and keeps
    // blank lines in the middle. Deduplicating keeps the first of equal lines, and "b" and "b "
    // are not equal. Sorting puts B (0x42) before a (0x61).
    const Case cases[] = {
        {u"", TextOperation::trim, u""},
        {u"", TextOperation::deduplicate, u""},
        {u"", TextOperation::sort, u""},
        {u"", TextOperation::count, u"0 / 0 / 0"},
        {u"  a \r\n\r\nb\r", TextOperation::trim, u"a\n\nb"},
        {u"\u3000x\uFEFF\n\u0085y\t", TextOperation::trim, u"x\ny"},
        {u"b\na\nb\nA", TextOperation::deduplicate, u"b\na\nA"},
        {u"b\r\nb \nb", TextOperation::deduplicate, u"b\nb "},
        {u"b\nB\na", TextOperation::sort, u"B\na\nb"},
        {u"a\n b", TextOperation::sort, u" b\na"},
        // Code-unit order puts a surrogate pair (U+1F600) before U+FF21.
        {u"\uFF21\n\U0001F600", TextOperation::sort, u"\U0001F600\n\uFF21"},
        {u"hello world\r\n", TextOperation::count, u"12 / 2 / 1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(processText(QStringView(c.text), c.operation), QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.text).toStdString() << " "
            << textOperationName(c.operation).toStdString();
    }
}

TEST(ToolOperationsTest, CountsGraphemesWordsAndLines)
{
    using Counts = std::array<qsizetype, 3>;
    // The thumb and its skin tone form one grapheme; with the space, o, k and the line break that
    // makes 5.
    EXPECT_EQ(textCounts(u"\U0001F44D\U0001F3FD ok\n"), (Counts{5, 2, 1}));
    EXPECT_EQ(textCounts(u"汉字文本"), (Counts{4, 1, 1}));
    // The \r\n pair is a single grapheme, hence 3 and not 4.
    EXPECT_EQ(textCounts(u"a\r\nb"), (Counts{3, 2, 2}));
    // U+0085 is white space for trimming but not for word counting.
    EXPECT_EQ(textCounts(u"a\u0085b"), (Counts{3, 1, 1}));
    EXPECT_EQ(textCounts(u"a\u00A0b\u2003c"), (Counts{5, 3, 1}));
    // A break ends its line without opening another, so two breaks make two lines.
    EXPECT_EQ(textCounts(u"\n\n"), (Counts{2, 0, 2}));
}

TEST(ToolOperationsTest, ChecklistLinesAndOperationNames)
{
    EXPECT_EQ(checklistLines(u"  milk \n\n eggs\r\n"), (QStringList{u"milk"_qs, u"eggs"_qs}));
    EXPECT_TRUE(checklistLines(u" \t\r\n \u3000").isEmpty());
    EXPECT_EQ(textOperationFromName(u"trim"), TextOperation::trim);
    EXPECT_EQ(textOperationFromName(u"Trim"), std::nullopt);
    EXPECT_EQ(textOperationFromName(u"deduplicate"), TextOperation::deduplicate);
}

TEST(ToolOperationsTest, FormatsToolNumbers)
{
    struct Case {
        double value;
        const char* expected;
    };
    // The cases sit on both sides of a change of style: 1e-5 and 1e8 still get at most five
    // decimals without trailing zeros, while 0.000005 and 1.23456789e8 get seven significant
    // digits.
    const Case cases[] = {
        {2.0, "2"},
        {0.1 + 0.2, "0.3"},
        {1234.5678901, "1234.56789"},
        {16.09344, "16.09344"},
        {-0.000012345, "-0.00001"},
        {1.23456789e8, "1.234568e+8"},
        {-1.23456789e8, "-1.234568e+8"},
        {0.000001, "0.000001000000"},
        {0.000005, "0.000005000000"},
        {0.00000015, "1.500000e-7"},
        {0, "0"},
        {-0.0, "0"},
        {1e8, "100000000"},
        {1e-5, "0.00001"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
        {std::nan(""), "NaN"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatToolNumber(c.value), QString::fromLatin1(c.expected)) << c.expected;
}

} // namespace
} // namespace velk
