#pragma once

#include "features/toolbox/domain/dashboard_tool.h"

#include <QDate>
#include <QString>

#include <optional>

namespace velk {

// The tool researched on a local date: the same for every moment of that date and on every
// build, since it comes from a generator of our own (std::uniform_int_distribution differs
// between standard libraries).
DashboardTool discoveryTopic(QDate date);

// A topic's stored name: the tool's member name, or "new_apps" for none.
QString discoveryTopicName(const std::optional<DashboardTool>& topic);

} // namespace velk
