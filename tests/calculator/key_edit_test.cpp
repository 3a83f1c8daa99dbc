/*
 * Presses single calculator keys on given field states and checks the text and cursor that
 * calculatorKeyEdit returns. A table drives the edits: a stored result is continued or dropped,
 * selections are wrapped or replaced, and backspace removes whole characters. An empty return
 * means that the press changed nothing, so both the refusals and the edits are checked through the
 * same optional. Two further tests cover the length limit and the text calculatorRecallText makes
 * from a number.
 */
#include "features/toolbox/domain/calculation/calculator_key_edit.h"

#include <gtest/gtest.h>

namespace velk::test {
namespace {

// One press and what it must leave behind. The suffix ends up behind the cursor when nothing is
// selected: "sin(" with ")" gives "sin()" and cursor 4. Around a selected 30 it closes the call,
// giving "sin(30)" and cursor 7.
struct KeyEditCase {
    const char* name;
    CalculatorFieldState field;
    QString key;
    bool backspace = false;
    QString suffix;
    // None: the press changes nothing.
    std::optional<QString> text;
    // Counted in UTF-16 units and compared only where text is set, so a refused press can leave it
    // at 0.
    qsizetype cursor = 0;
};

// Equal start and end mean a bare cursor. The result is left out unless the case is about what
// follows a calculation.
CalculatorFieldState at(const QString& text, qsizetype start, qsizetype end,
                        std::optional<double> result = {})
{
    return {text, start, end, result};
}

TEST(CalculatorKeyEdit, KeysEditTheField)
{
    const QString calc = QStringLiteral("128 + 64");
    // The text is 8 units long, so 8, 8 puts the cursor at its end. There an operator continues
    // from 192; with the cursor at 0 the same state takes "2" as plain typing and gives "2128 +
    // 64".
    const auto calculated = CalculatorFieldState{calc, 8, 8, 192.0};
    // The emoji takes two UTF-16 units, so this text has size 4. One backspace must take both
    // halves and leave the cursor at 2.
    const QString family = QStringLiteral("1+\U0001F600");
    // The accent is a unit of its own after the e: size 3, yet one backspace from 3 goes back to
    // 1.
    const QString combining = QStringLiteral("2e\u0301");
    const KeyEditCase cases[] = {
        {"operator continues",
         calculated,
         QStringLiteral("\u00d7"),
         false,
         {},
         QStringLiteral("192\u00d7"),
         4},
        {"digit starts over", calculated, QStringLiteral("5"), false, {}, QStringLiteral("5"), 1},
        {"point starts at 0.", calculated, QStringLiteral("."), false, {}, QStringLiteral("0."), 2},
        {"function starts over", calculated, QStringLiteral("sin("), false, QStringLiteral(")"),
         QStringLiteral("sin()"), 4},
        {"cursor inside forgets the result",
         at(calc, 0, 0, 192.0),
         QStringLiteral("2"),
         false,
         {},
         QStringLiteral("2128 + 64"),
         1},
        {"inexact result continues exactly",
         {QStringLiteral("0.1+0.2"), 7, 7, 0.1 + 0.2},
         QStringLiteral("+"),
         false,
         {},
         QStringLiteral("0.30000000000000004+"),
         20},
        {"negative result in parentheses",
         {QStringLiteral("2-7"), 3, 3, -5.0},
         QStringLiteral("\u00b2"),
         false,
         {},
         QStringLiteral("(-5)\u00b2"),
         5},
        {"exponent on a negative stays bare",
         {QStringLiteral("2-7"), 3, 3, -5.0},
         QStringLiteral("E"),
         false,
         {},
         QStringLiteral("-5E"),
         3},
        {"closing parenthesis after a result is typed",
         {QStringLiteral("(2"), 2, 2, 2.0},
         QStringLiteral(")"),
         false,
         {},
         QStringLiteral("(2)"),
         3},
        {"steps over )",
         at(QStringLiteral("sin()"), 4, 4),
         QStringLiteral(")"),
         false,
         {},
         QStringLiteral("sin()"),
         5},
        {"wraps the selection", at(QStringLiteral("30"), 0, 2), QStringLiteral("sin("), false,
         QStringLiteral(")"), QStringLiteral("sin(30)"), 7},
        {"10^ wraps", at(QStringLiteral("3"), 0, 1), QStringLiteral("10^("), false, QStringLiteral(")"),
         QStringLiteral("10^(3)"), 6},
        {"plain insert replaces the selection",
         at(QStringLiteral("1234"), 1, 3),
         QStringLiteral("9"),
         false,
         {},
         QStringLiteral("194"),
         2},
        {"no selection means the end",
         {QStringLiteral("12"), std::nullopt, std::nullopt, std::nullopt},
         QStringLiteral("3"),
         false,
         {},
         QStringLiteral("123"),
         3},
        {"backspace removes an emoji whole",
         at(family, family.size(), family.size()),
         {},
         true,
         {},
         QStringLiteral("1+"),
         2},
        {"backspace removes a combining mark with its letter",
         at(combining, 3, 3),
         {},
         true,
         {},
         QStringLiteral("2"),
         1},
        {"backspace deletes a selection",
         at(QStringLiteral("12345"), 1, 4),
         {},
         true,
         {},
         QStringLiteral("15"),
         1},
        {"backspace at the start does nothing",
         at(QStringLiteral("12"), 0, 0),
         {},
         true,
         {},
         std::nullopt,
         0},
        {"backspace after a result edits it", calculated, {}, true, {}, QStringLiteral("128 + 6"), 7},
    };
    for (const KeyEditCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto edit = calculatorKeyEdit(c.field, c.key, c.backspace, c.suffix);
        // Stops the test when only one side has a value, because the lines below dereference both.
        ASSERT_EQ(edit.has_value(), c.text.has_value());
        if (edit) {
            EXPECT_EQ(edit->text, *c.text);
            EXPECT_EQ(edit->cursor, c.cursor);
        }
    }
}

TEST(CalculatorKeyEdit, TheLimitCountsUtf16Units)
{
    // The two-unit key would make 255 + 2 = 257 and is refused whole, not cut to fit. The single
    // digit reaches 256, which is still allowed.
    const QString typed(255, QLatin1Char('1'));
    const CalculatorFieldState field{typed, 255, 255, std::nullopt};
    EXPECT_FALSE(calculatorKeyEdit(field, QStringLiteral("\u207b\u00b9")).has_value());
    const auto accepted = calculatorKeyEdit(field, QStringLiteral("5"));
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->text.size(), 256);
}

TEST(CalculatorKeyEdit, RecallTexts)
{
    // Negative numbers come back in parentheses, so that they can stand after an operator. Whole
    // numbers keep a ".0", and an inexact sum keeps its full digits.
    const std::pair<double, const char*> cases[] = {
        {14, "14.0"},    {-6, "(-6.0)"},     {-2.5, "(-2.5)"},
        {1e21, "1e+21"}, {1.5e-7, "1.5e-7"}, {0.1 + 0.2, "0.30000000000000004"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(calculatorRecallText(value), QString::fromUtf8(text)) << text;
}

} // namespace
} // namespace velk::test
