/*
 * Turns the remembered calculations into compact JSON text and back, keeping their order. Writing
 * makes one object per entry; reading checks the outer list first and then restores element by
 * element, so one bad element costs only itself. Both directions must agree on the four member
 * names, and no state is kept between calls.
 */
#include "features/toolbox/domain/calculation/calculator_history.h"

#include "core/json/json_value.h"

#include <cmath>
#include <optional>

namespace velk {

namespace {

// Counted in UTF-16 units like the evaluator's own limit; a text of exactly 256 units still
// passes.
constexpr qsizetype calculatorHistoryMaxExpression = 256;

JsonValue calculatorHistoryEntryJson(const CalculatorHistoryEntry& entry)
{
    return JsonValue::object({{QStringLiteral("expression"), entry.expression},
                              {QStringLiteral("value"), entry.value},
                              {QStringLiteral("angle"), calculatorAngleName(entry.angle)},
                              {QStringLiteral("at"), entry.at.toIsoString()}});
}

std::optional<CalculatorHistoryEntry> calculatorHistoryRestore(const JsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const auto expression = value[u"expression"].asString();
    const auto number = value[u"value"].asDouble();
    const auto angleText = value[u"angle"].asString();
    // A missing angle text leaves this empty, so the test below turns down absent and unknown
    // angles alike.
    const auto angle = angleText ? calculatorAngleFromName(*angleText) : std::nullopt;
    const auto atText = value[u"at"].asString();
    // The number is taken as stored, not worked out again from the expression. Each presence test
    // stands before the use of that value.
    if (!expression || expression->isEmpty() || expression->size() > calculatorHistoryMaxExpression ||
        !number || !std::isfinite(*number) || !angle || !atText)
        return std::nullopt;
    const auto at = Instant::parse(*atText);
    if (!at)
        return std::nullopt;
    return CalculatorHistoryEntry{*expression, *number, *angle, *at};
}

} // namespace

std::vector<CalculatorHistoryEntry> decodeCalculatorHistory(QStringView text)
{
    const JsonValue list = JsonValue::parseOrThrow(text);
    if (!list.isArray())
        throw JsonFormatError(JsonParseError{QStringLiteral("Invalid calculator history"), 0});
    std::vector<CalculatorHistoryEntry> entries;
    for (const JsonValue& element : list.values()) {
        if (auto restored = calculatorHistoryRestore(element))
            entries.push_back(*restored);
    }
    return entries;
}

QString encodeCalculatorHistory(const std::vector<CalculatorHistoryEntry>& entries)
{
    std::vector<JsonValue> written;
    written.reserve(entries.size());
    for (const CalculatorHistoryEntry& entry : entries)
        written.push_back(calculatorHistoryEntryJson(entry));
    return JsonValue::array(std::move(written)).toCompactString();
}

} // namespace velk
