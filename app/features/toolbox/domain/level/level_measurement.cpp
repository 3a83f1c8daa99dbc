/*
 * Computes a slope from run and rise, and converts the level's zero offsets and saved readings to
 * and from JSON. Reading goes from LevelData to each LevelRecord and on to its angle pair, and an
 * error thrown at any depth ends the whole read. An absent angle is an empty optional in memory
 * and null in JSON.
 */
#include "features/toolbox/domain/level/level_measurement.h"

#include <cmath>

namespace velk {

namespace {

// 180 / π, turning the radians of atan2 into degrees.
constexpr double levelDegreesPerRadian = 57.29577951308232;

JsonValue levelAngleValue(const std::optional<double>& angle)
{
    return angle ? JsonValue(*angle) : JsonValue(nullptr);
}

std::optional<double> levelAngleOf(const JsonValue& value)
{
    // Null is the written form of an absent angle, so it must be accepted before the number check
    // rejects it.
    if (value.isNull())
        return std::nullopt;
    const std::optional<double> number = value.asDouble();
    if (!number || !std::isfinite(*number))
        throw RecordFormatError("Invalid level angle");
    return number;
}

} // namespace

std::optional<double> levelSlope(std::optional<double> run, std::optional<double> rise)
{
    // A run above zero keeps atan2 between straight down and straight up. A run of 100 with a rise
    // of 5 gives about 2.86 degrees, and a rise of -5 gives about -2.86.
    if (!run || !std::isfinite(*run) || !(*run > 0))
        return std::nullopt;
    if (!rise || !std::isfinite(*rise))
        return std::nullopt;
    return std::atan2(*rise, *run) * levelDegreesPerRadian;
}

JsonValue encodeAngles(const LevelAngles& angles)
{
    return JsonValue::object(
        {{QStringLiteral("x"), levelAngleValue(angles.x)}, {QStringLiteral("y"), levelAngleValue(angles.y)}});
}

LevelAngles decodeAngles(const JsonValue& value)
{
    // A missing key is an error, while a key holding null means no angle.
    if (!value.isObject() || !value.contains("x") || !value.contains("y"))
        throw RecordFormatError("Invalid level angles");
    return {levelAngleOf(value["x"]), levelAngleOf(value["y"])};
}

JsonValue LevelRecord::toJson() const
{
    // The time is converted to UTC on writing, and the label is written even when empty.
    return JsonValue::object({{QStringLiteral("id"), id},
                              {QStringLiteral("at"), at.toUtc().toIsoString()},
                              {QStringLiteral("angles"), encodeAngles(angles)},
                              {QStringLiteral("label"), label}});
}

LevelRecord LevelRecord::fromJson(const JsonValue& value)
{
    const auto fail = [] { return RecordFormatError("Invalid level record"); };
    if (!value.isObject())
        throw fail();
    const std::optional<QString> id = value["id"].asString();
    const std::optional<QString> at = value["at"].asString();
    const JsonValue* angles = value.find("angles");
    const std::optional<QString> label = value["label"].asString();
    // Only presence and type are checked, so an empty id or label passes. Null angles are reported
    // here as a record error, before decodeAngles sees them.
    if (!id || !at || !angles || angles->isNull() || !label)
        throw fail();
    const std::optional<Instant> instant = Instant::parse(*at);
    const LevelAngles decoded = decodeAngles(*angles);
    // Each angle may be absent, but a record with neither holds no reading and is refused.
    if (!instant || (!decoded.x && !decoded.y))
        throw fail();
    return {*id, *instant, decoded, *label};
}

JsonValue LevelData::toJson() const
{
    std::vector<JsonValue> written;
    written.reserve(records.size());
    for (const LevelRecord& record : records)
        written.push_back(record.toJson());
    return JsonValue::object({{QStringLiteral("zero"), encodeAngles(zero)},
                              {QStringLiteral("records"), JsonValue::array(std::move(written))}});
}

LevelData LevelData::fromJson(const JsonValue& value)
{
    // The lookup is made only on an object, so any other kind of value ends in the error below.
    const JsonValue* zero = value.isObject() ? value.find("zero") : nullptr;
    const JsonValue* records = value.isObject() ? value.find("records") : nullptr;
    if (!zero || zero->isNull() || !records || !records->isArray())
        throw RecordFormatError("Invalid level data");
    LevelData data;
    // Unlike in a record, both zero offsets may be absent.
    data.zero = decodeAngles(*zero);
    // Keeps the stored order. A record that throws discards the data gathered so far, so no
    // partial list is returned.
    for (const JsonValue& record : records->values())
        data.records.append(LevelRecord::fromJson(record));
    return data;
}

} // namespace velk
