#pragma once

#include "features/toolbox/domain/clock/clock_region.h"
#include "features/toolbox/domain/clock/world_clock_city.h"

#include <QLocale>
#include <QString>

#include <optional>

namespace velk {

class AppLocalizations;

QString cityLabel(const AppLocalizations& texts, WorldClockCity city);
// The name of one of the ten clock countries; none for any other code.
std::optional<QString> countryLabel(const AppLocalizations& texts, const std::optional<QString>& countryCode);
QString lightLabel(const AppLocalizations& texts, ClockLight light);

// One coordinate with exactly two decimals and its hemisphere letter: "51.50°N", "0.12°W";
// zero and negative zero read as the positive letter.
QString formatCoordinate(QChar positive, QChar negative, double value);

// What the clock views show in the current UI language: its locale for times and dates, whether
// 24-hour time is asked for, and the language code holiday names are chosen by.
struct ClockTextContext {
    QLocale locale;
    bool use24Hour = true;
    QString languageCode;
    QString dateLocale;

    static ClockTextContext current();
};

// The full date: weekday, day, month and year in the UI locale's own order.
QString clockFullDate(const QDate& date, const ClockTextContext& context);

} // namespace velk
