#pragma once

#include "core/time/instant.h"
#include "features/toolbox/domain/calculation/calculator.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace velk {

// One remembered calculation.
struct CalculatorHistoryEntry {
    QString expression;
    double value = 0;
    CalculatorAngle angle = CalculatorAngle::degrees;
    Instant at;
};

// The stored history: a JSON list of {"expression", "value", "angle", "at"}. Entries that do not
// read (an empty or over-long expression, a value that is not a finite number, an unknown angle, a
// time that is not ISO-8601) are skipped. Throws JsonFormatError when the text is not a JSON list.
std::vector<CalculatorHistoryEntry> decodeCalculatorHistory(QStringView text);
// The list as compact JSON text, in the given order.
QString encodeCalculatorHistory(const std::vector<CalculatorHistoryEntry>& entries);

} // namespace velk
