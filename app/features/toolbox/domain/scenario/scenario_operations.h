#pragma once

#include "features/toolbox/domain/calculation/length_unit.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace velk {

class SecureRandom;

// Kilometres of a trip: none unless the distance is finite and above 0 (and so is the result);
// a round trip counts twice.
std::optional<double> scenarioDistanceKm(std::optional<double> distance, LengthUnit unit, bool roundTrip);

// A number typed into a scenario field: "," reads as the decimal point, surrounding blanks are
// ignored; anything else that is not a plain decimal gives none.
std::optional<double> scenarioNumber(QStringView text);

// The check-in link, trimmed, when it is a complete http(s) address of at most 3000 UTF-16
// units with no white space (Unicode spaces included) inside; otherwise none.
std::optional<QString> checkInAddress(QStringView text);

// The names shuffled (Fisher–Yates on `random`) and dealt round-robin into `groupCount` groups.
// None for fewer than 2 groups, more groups than names, or names that repeat (case-sensitive).
std::optional<QList<QStringList>> balancedGroups(const QStringList& names, int groupCount,
                                                 SecureRandom& random);

// True when no name occurs twice, compared exactly.
bool scenarioNamesDistinct(const QStringList& names);

inline constexpr int scenarioMinGroups = 2;
inline constexpr int scenarioMaxGroups = 20;
inline constexpr qsizetype checkInLinkMaxLength = 3000;

} // namespace velk
