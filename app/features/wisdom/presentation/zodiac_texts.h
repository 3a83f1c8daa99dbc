#pragma once

#include "core/json/json_value.h"
#include "core/time/instant.h"
#include "features/wisdom/domain/zodiac.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace velk {

// The zodiac page's texts that do not depend on its widgets: the lines it shows, what its result
// bar copies and what the AI interpretation is told.

// "2025-12-21 10:00 UTC · λ ≈ 269.78°".
QString zodiacInstantLine(const Instant& instant);
// The signs a birth date gives: from the birth instant when one was checked, else from the date.
QList<ZodiacSign> zodiacSigns(const std::optional<QDate>& birthDate,
                              const std::optional<Instant>& birthInstant);
// "Sun sign · Cancer · 90°–120°".
QString zodiacSunSignLine(ZodiacSign sign, QStringView localeName);
// "Possible signs · Sagittarius / Capricorn. …", with the advice that fits whether a birth
// instant was checked.
QString zodiacPossibleSignsLine(const QList<ZodiacSign>& signs, bool instantKnown, QStringView localeName);
// "Try today" or "Try this week".
QString zodiacActionTitle(ZodiacPeriod period, QStringView localeName);
// The lines the result bar copies, saves and hands over.
QString zodiacResultText(const ZodiacReading& reading, QStringView localeName);
// What the AI interpretation is told about a reading, keys in a fixed order: sign, period, date,
// source, themes (each theme's text as shown, in theme order) and action.
JsonValue zodiacLocalResult(const ZodiacReading& reading, QStringView localeName);

} // namespace velk
