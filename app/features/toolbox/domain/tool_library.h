#pragma once

#include "features/toolbox/domain/checklist_item.h"
#include "features/toolbox/domain/dashboard_tool.h"
#include "features/toolbox/domain/tool_record.h"

#include <QList>

namespace velk {

class JsonValue;

// Which list of the personal library a page shows.
enum class PersonalCollection { favorites, history, results };

// The personal library: favourite tools, checklist, history of tool use and saved results.
// A value: every change returns a new one.
struct ToolLibrary {
    QList<DashboardTool> favorites; // no duplicates, in the order added
    QList<ChecklistItem> checklist; // in the order added
    QList<ToolRecord> history;      // without results, newest first
    QList<ToolRecord> results;      // with results, newest first

    ToolLibrary withFavorites(QList<DashboardTool> value) const;
    ToolLibrary withChecklist(QList<ChecklistItem> value) const;
    ToolLibrary withHistory(QList<ToolRecord> value) const;
    ToolLibrary withResults(QList<ToolRecord> value) const;

    // The tools of the history in order, repeats left out, at most six.
    QList<DashboardTool> recent() const;

    // {"favorites", "checklist", "history", "results"}.
    JsonValue toJson() const;
    // Never fails: malformed entries are left out, anything but an object is the empty library.
    static ToolLibrary fromJson(const JsonValue& value);

    friend bool operator==(const ToolLibrary& a, const ToolLibrary& b);
};

} // namespace velk
