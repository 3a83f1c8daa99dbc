// The calculator's expression reader: any text gives exactly one of an error and a finite value.

#include "features/toolbox/domain/calculation/calculator.h"

#include "fuzz/fuzz_support.h"

#include <cmath>

using namespace velk;
using velk::fuzz::check;

// Each text is evaluated four times, in degrees and in radians, each without an answer and with
// the answer -2.5, and every result must meet the same rules.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    velk::fuzz::forEachText(data, size, [](const QString& text) {
        for (CalculatorAngle angle : {CalculatorAngle::degrees, CalculatorAngle::radians}) {
            for (std::optional<double> answer : {std::optional<double>(), std::optional<double>(-2.5)}) {
                // The callback returns a constant, so it adds no variation between runs and a
                // failing input can be replayed.
                const CalculatorResult result = evaluateCalculator(text, angle, answer, [] { return 0.25; });
                // Comparing the two flags fails both when neither is set and when both are.
                check(result.error.has_value() != result.value.has_value(),
                      "not exactly one of error and value");
                if (result.value) {
                    check(std::isfinite(*result.value), "a value that is not finite");
                    check(!formatCalculatorNumber(*result.value).isEmpty(), "a value without display text");
                }
            }
        }
    });
    return 0;
}
