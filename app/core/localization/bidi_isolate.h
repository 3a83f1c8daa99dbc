#pragma once

#include <QString>

namespace velk {

// A number, date or range set into a sentence, wrapped in a first-strong isolate so that it reads
// as one unit in its own order, whatever the direction of the words around it. Without it a date
// after English words in a right-to-left window splits ("17 2026 ديسمبر") and a range of digits
// turns around.
QString isolatedUnit(const QString& unit);

// A range of two numbers, isolated the same way, that reads low to high from the left in any window:
// a dash between two Arabic-Indic numbers would otherwise take the right-to-left side and turn the
// range around, so left-to-right marks hold it.
QString isolatedRange(const QString& low, QChar dash, const QString& high);

} // namespace velk
