#pragma once

#include <QDate>
#include <QString>
#include <QStringView>

#include <optional>

namespace velk {

// The 32-bit FNV-1a hash of the text's UTF-16 code units (one step per unit, not per UTF-8 byte).
// Every device gives the same value, so readings chosen by it agree everywhere.
quint32 editorialSeed(QStringView text);

// "YYYY-MM-DD" of the date's own fields: the year padded with zeros to four digits.
QString calendarKey(QDate date);
// The date of an exact calendar key; none for an absent text and for anything calendarKey would
// not write back the same ("2025-3-7", "20250307", "2025-03-07T10:00", "2025-02-30").
std::optional<QDate> restoreCalendarDate(const std::optional<QString>& text);

// The Monday of the date's week (Monday is day 1).
QDate weekStart(QDate date);

} // namespace velk
