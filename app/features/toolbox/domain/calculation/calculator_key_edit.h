#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace velk {

// The calculator field's text and selection as a key press finds them. A selection from
// `start` to `end` (start ≤ end); equal ends are a cursor. None: the cursor at the end.
struct CalculatorFieldState {
    QString text;
    std::optional<qsizetype> start;
    std::optional<qsizetype> end;
    // The value calculated for exactly this text, when one is shown; a preview does not count.
    std::optional<double> result;
};

// What a key press makes of the field: the new text with the cursor collapsed at `cursor`.
struct CalculatorFieldEdit {
    QString text;
    qsizetype cursor = 0;
};

// The longest text a key press may leave, in UTF-16 units (what the evaluator accepts).
inline constexpr qsizetype calculatorKeyTextLimit = 256;

// One key press on the calculator's keypad: inserts `key` at the cursor or over the selection;
// with a `suffix` the selected text goes between the two ("sin(" + "30" + ")"); a ")" at the
// cursor is stepped over; right after a calculation an operator continues from the result and
// anything else starts a new expression; `backspace` deletes the selection or the one
// user-perceived character before the cursor. None when the press changes nothing or would
// make the text longer than the limit.
std::optional<CalculatorFieldEdit> calculatorKeyEdit(const CalculatorFieldState& field, QStringView key,
                                                     bool backspace = false, QStringView suffix = {});

// The text a number is inserted as when it is continued from or recalled: the shortest decimal
// that reads back as exactly the number ("14.0", "0.30000000000000004", "1e+21"), a negative
// number in parentheses ("(-6.0)").
QString calculatorRecallText(double value);

} // namespace velk
