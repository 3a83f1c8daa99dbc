#pragma once

#include "core/json/json_value.h"
#include "core/json/record_format_error.h"
#include "core/time/instant.h"

#include <QList>
#include <QString>

#include <optional>

namespace velk {

// The axes the level shows: X alone, Y alone, or both. Never stored.
enum class LevelView { x, y, xy };

// The slope in degrees of a rise over a horizontal run, strictly between −90 and 90; none unless
// the run is a finite number above zero and the rise a finite number.
std::optional<double> levelSlope(std::optional<double> run, std::optional<double> rise);

// A pair of angles in degrees, either of which may be absent.
struct LevelAngles {
    std::optional<double> x;
    std::optional<double> y;

    friend bool operator==(const LevelAngles&, const LevelAngles&) = default;
};

// {"x", "y"}: numbers, or null for an absent angle; both always written.
JsonValue encodeAngles(const LevelAngles& angles);
// Throws RecordFormatError "Invalid level angles" unless an object holding both "x" and "y", and
// "Invalid level angle" for a member that is neither null nor a finite number.
LevelAngles decodeAngles(const JsonValue& value);

// One saved reading; at least one of its angles is present.
struct LevelRecord {
    QString id; // random UUID v4, lower case, no braces
    Instant at;
    LevelAngles angles;
    QString label; // trimmed; empty when none

    // {"id", "at" (UTC, ISO-8601 with the fraction and "Z"), "angles", "label"}.
    JsonValue toJson() const;
    // Throws RecordFormatError "Invalid level record" (or the angles' error) for a malformed record.
    static LevelRecord fromJson(const JsonValue& value);

    friend bool operator==(const LevelRecord&, const LevelRecord&) = default;
};

// The level's stored state: the zero offsets, kept as they were read, and the records, newest
// first. A reader that cannot read one record fails as a whole, so a state it could not read is
// never written back with less in it.
struct LevelData {
    LevelAngles zero;
    QList<LevelRecord> records;

    // {"zero", "records"}.
    JsonValue toJson() const;
    // Throws RecordFormatError "Invalid level data" for a wrong top level, or the first failing
    // record's error.
    static LevelData fromJson(const JsonValue& value);

    friend bool operator==(const LevelData&, const LevelData&) = default;
};

} // namespace velk
