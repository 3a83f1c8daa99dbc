#pragma once

#include "core/time/instant.h"
#include "features/toolbox/domain/dashboard_tool.h"

#include <QString>

#include <optional>

namespace velk {

class JsonValue;

// One entry of the personal library: a use of a tool (history, no result) or a saved result.
struct ToolRecord {
    QString id; // random UUID v4
    DashboardTool tool = DashboardTool::calculator;
    Instant at; // kept as made: the controller makes them in local time
    std::optional<QString> result;

    // {"id", "tool", "at" (as held), "result" (text or null, always written)}.
    JsonValue toJson() const;
    // None unless "id" is text, "tool" names a tool, "at" parses and "result" is absent, null or text.
    static std::optional<ToolRecord> restore(const JsonValue& value);

    friend bool operator==(const ToolRecord&, const ToolRecord&) = default;
};

} // namespace velk
