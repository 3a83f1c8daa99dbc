#pragma once

#include "features/environment/domain/dashboard_environment.h"
#include "features/toolbox/domain/clock/world_clock_city.h"
#include "features/toolbox/domain/dashboard_profile.h"
#include "features/toolbox/domain/dashboard_tool.h"
#include "features/toolbox/domain/tool_activity.h"
#include "features/toolbox/domain/tool_library.h"

#include <QList>
#include <QMap>

#include <optional>

namespace velk {

class JsonValue;

// The toolbox record: everything of the toolbox that outlives a run, stored as one JSON object.
struct DashboardSettings {
    DashboardProfile profile = DashboardProfile::general;
    // None: the general mode orders its tools by use. An empty list shows no tools.
    std::optional<QList<DashboardTool>> order;
    // Per mode other than general; in mode order.
    QMap<DashboardProfile, QList<DashboardTool>> modeToolOrders;
    // Counts above 0 only.
    ToolUsage usage;
    ToolActivity activity;
    QString note;
    ToolLibrary library;
    std::optional<DashboardEnvironment> environment;
    QList<WorldClockCity> clockZones = defaultClockCities();
    // Off until the user turns following on: a new record makes no location or address lookup.
    bool followDeviceLocation = false;
    bool networkLocationApproved = false;
    bool deviceLocationAllowed = false;
    bool locationPermissionRequested = false;

    // Keys in the stored order; "modeToolOrders" only when not empty and
    // "networkLocationApproved" only when true.
    JsonValue toJson() const;

    // Reads a decoded record. Throws RecordFormatError only when "order", "usage" or "note" has
    // the wrong type; everything else that cannot be used is dropped entry by entry. An
    // environment that cannot be read is dropped too: it is a weather snapshot the network
    // gives again, and the backup copy holds the same one.
    static DashboardSettings fromJson(const JsonValue& json);

    friend bool operator==(const DashboardSettings& a, const DashboardSettings& b);
};

} // namespace velk
