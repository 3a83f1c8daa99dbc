/*
 * Works out what one keypad press does to the calculator's text and cursor, and hands back the
 * edit. The press is first reduced to a range to replace: the selection, the cursor, or the
 * character a backspace removes. A closing parenthesis may then just move the cursor, and a shown
 * result may replace the whole text before the key goes in. The shared last step builds the new
 * text, checks its length and places the cursor.
 */
#include "features/toolbox/domain/calculation/calculator_key_edit.h"

#include "core/number/number_text.h"
#include "core/text/text_measures.h"
#include "features/toolbox/domain/calculation/calculator.h"

#include <QStringList>

namespace velk {

namespace {

// Keys that carry on from a shown result instead of starting over.
bool continuesResult(QStringView key)
{
    static const QStringList operators{QStringLiteral("+"),      QStringLiteral("\u2212"),
                                       QStringLiteral("\u00d7"), QStringLiteral("\u00f7"),
                                       QStringLiteral("^"),      QStringLiteral("%"),
                                       QStringLiteral("!"),      QStringLiteral("\u00b2"),
                                       QStringLiteral("\u00b3"), QStringLiteral("\u207b\u00b9"),
                                       QStringLiteral("E")};
    return operators.contains(key);
}

// The result as it continues: the shown text when it reads back exactly, else the exact one.
QString continuedResultText(double result, QStringView key)
{
    // 0.1 + 0.2 shows as "0.3", which reads back as a different double, so it continues as
    // 0.30000000000000004.
    QString text = formatCalculatorNumber(result);
    const std::optional<double> readBack = parseDecimal(text);
    if (!readBack || *readBack != result)
        text = shortestRealText(result);
    // "-5E" stays bare: the exponent key only makes sense on the number itself.
    if (result < 0 && key != u"E")
        text = QLatin1Char('(') + text + QLatin1Char(')');
    return text;
}

} // namespace

QString calculatorRecallText(double value)
{
    const QString text = shortestRealText(value);
    return value < 0 ? QLatin1Char('(') + text + QLatin1Char(')') : text;
}

std::optional<CalculatorFieldEdit> calculatorKeyEdit(const CalculatorFieldState& field, QStringView key,
                                                     bool backspace, QStringView suffix)
{
    QString text = field.text;
    const qsizetype length = text.size();
    qsizetype start = length;
    qsizetype end = length;
    // A selection counts only when both ends are present, in order and inside the text; otherwise
    // the edit happens at the end.
    if (field.start && field.end && *field.start >= 0 && *field.start <= *field.end && *field.end <= length) {
        start = *field.start;
        end = *field.end;
    }
    const bool collapsed = start == end;

    if (backspace) {
        if (collapsed) {
            if (start == 0)
                return std::nullopt;
            start = previousGraphemeBoundary(text, start);
        }
        key = {};
    }

    // In "sin(30)" with the cursor at 6, the press moves it to 7 and leaves the text alone.
    if (!backspace && key == u")" && collapsed && start < length && text.at(start) == QLatin1Char(')'))
        return CalculatorFieldEdit{text, start + 1};

    // With 5 shown for "2+3", "+" gives "5+", "7" gives "7" and "." gives "0.".
    if (field.result && collapsed && end == length && !backspace && key != u")" && key != u",") {
        if (continuesResult(key))
            text = continuedResultText(*field.result, key);
        else
            text = key == u"." ? QStringLiteral("0") : QString();
        start = end = text.size();
    }

    const QStringView selected = suffix.isEmpty() ? QStringView() : QStringView(text).mid(start, end - start);
    const QString piece = key.toString() + selected.toString() + suffix.toString();
    QString next = text;
    next.replace(start, end - start, piece);
    if (next.size() > calculatorKeyTextLimit)
        return std::nullopt;
    // Wrapping a selected "30" as "sin(30)" puts the cursor at 7, behind it all; with nothing
    // selected, "sin()" leaves it at 4, between the parentheses.
    const qsizetype cursor = start + (selected.isEmpty() ? key.size() : piece.size());
    // A selection replaced by the same text still counts as a change, because it ends as a cursor.
    if (next == field.text && cursor == (field.end ? *field.end : length) && collapsed)
        return std::nullopt;
    return CalculatorFieldEdit{next, cursor};
}

} // namespace velk
