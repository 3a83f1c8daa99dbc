#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

namespace velk {

// The calculator's angle unit; the member name is what the history stores.
enum class CalculatorAngle { degrees, radians };

// The five ways an evaluation can fail.
enum class CalculatorError { syntax, domain, overflow, divisionByZero, missingAnswer };

QString calculatorAngleName(CalculatorAngle angle);
std::optional<CalculatorAngle> calculatorAngleFromName(QStringView name);
QString calculatorErrorName(CalculatorError error);

// The outcome of one evaluation: exactly one of error and value is present; a value is finite.
struct CalculatorResult {
    std::optional<CalculatorError> error;
    std::optional<double> value;

    bool ok() const { return value.has_value(); }
    bool operator==(const CalculatorResult&) const = default;
};

// Evaluates one line of calculator text. `answer` is what "ans" stands for; `random` (numbers
// from 0 up to but excluding 1) is the source of rand(). Every problem with the text comes back
// as an error value, the first one met reading from left to right; nothing is thrown and nothing
// is kept. Texts longer than 256 UTF-16 units are refused, which also bounds the nesting.
CalculatorResult evaluateCalculator(QStringView expression, CalculatorAngle angle = CalculatorAngle::degrees,
                                    std::optional<double> answer = std::nullopt,
                                    const std::function<double()>& random = {});

// The display text of a finite result: whole numbers up to 2^53 − 1 in plain digits ("192",
// "-5"), everything else to 15 significant digits without trailing zeros, in exponent form
// outside 1e-7 < |v| < 1e15 ("0.3", "1e-7", "9.00719925474099e+15").
QString formatCalculatorNumber(double value);

} // namespace velk
