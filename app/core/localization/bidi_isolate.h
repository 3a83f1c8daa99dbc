#pragma once

#include <QString>

namespace velk {

// A number, date or range set into a sentence, wrapped in a first-strong isolate so that it reads
// as one unit in its own order, whatever the direction of the words around it. Without it a date
// after English words in a right-to-left window splits ("17 2026 ديسمبر") and a range of digits
// turns around.
QString isolatedUnit(const QString& unit);

} // namespace velk
