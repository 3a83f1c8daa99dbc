#include "features/wisdom/domain/wisdom_content.h"

namespace velk {

quint32 editorialSeed(QStringView text)
{
    quint32 hash = 2166136261u;
    for (const QChar unit : text) {
        hash ^= unit.unicode();
        hash *= 16777619u;
    }
    return hash;
}

QString calendarKey(QDate date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

std::optional<QDate> restoreCalendarDate(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    // Qt's ISO reading is lenient about what follows the date; the exact round trip is the check.
    const QDate date = QDate::fromString(*text, Qt::ISODate);
    if (!date.isValid() || calendarKey(date) != *text)
        return std::nullopt;
    return date;
}

QDate weekStart(QDate date)
{
    return date.addDays(1 - date.dayOfWeek());
}

} // namespace velk
