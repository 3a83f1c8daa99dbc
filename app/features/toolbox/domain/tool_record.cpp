/*
 * Writes a tool record to JSON and restores it, checking each field before a record is built, so a
 * caller gets a complete record or none.
 */
#include "features/toolbox/domain/tool_record.h"

#include "core/json/json_value.h"

namespace velk {

JsonValue ToolRecord::toJson() const
{
    return JsonValue::object({
        {u"id"_qs, id},
        {u"tool"_qs, toolName(tool)},
        {u"at"_qs, at.toIsoString()},
        {u"result"_qs, result ? JsonValue(*result) : JsonValue()},
    });
}

std::optional<ToolRecord> ToolRecord::restore(const JsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const auto id = value[u"id"].asString();
    const auto tool = toolFromJson(value[u"tool"]);
    const auto atText = value[u"at"].asString();
    if (!id || !tool || !atText)
        return std::nullopt;
    const auto at = Instant::parse(*atText);
    if (!at)
        return std::nullopt;
    const JsonValue& result = value[u"result"];
    // A result of another type, such as a number, rejects the whole record instead of being read
    // as an entry without a result.
    if (!result.isNull() && !result.isString())
        return std::nullopt;
    return ToolRecord{*id, *tool, *at, result.asString()};
}

} // namespace velk
