#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace velk {

class JsonValue;

// Groups tools in the browser and picks a tool's accent colour.
enum class ToolCategory { calculation, time, text, personal, random, device, wisdom };

inline constexpr std::array<ToolCategory, 7> allToolCategories{
    ToolCategory::calculation, ToolCategory::time,   ToolCategory::text,  ToolCategory::personal,
    ToolCategory::random,      ToolCategory::device, ToolCategory::wisdom};

QString toolCategoryName(ToolCategory category);

// The twenty tools. The member name is the tool's only identifier wherever a tool is stored,
// exchanged or routed; declaration order is the listing order and the tie-break everywhere.
enum class DashboardTool {
    calculator,
    converter,
    countdown,
    notes,
    dice,
    dateDifference,
    stopwatch,
    text,
    json,
    qr,
    checklist,
    randomDraw,
    compass,
    level,
    fuel,
    worldClock,
    bluetoothFinder,
    zodiacDaily,
    dailyFortune,
    ichingDivination,
};

inline constexpr int dashboardToolCount = 20;

// All tools in declaration order.
const std::array<DashboardTool, dashboardToolCount>& allDashboardTools();

// The member name, e.g. "dateDifference".
QString toolName(DashboardTool tool);

ToolCategory toolCategory(DashboardTool tool);
// Search terms: lower-case Latin words and Chinese terms in both scripts.
const QStringList& toolKeywords(DashboardTool tool);
// Argument names the assistant must supply when it proposes the tool.
const QStringList& toolRequiredArguments(DashboardTool tool);
// Further argument names it may supply.
const QStringList& toolOptionalArguments(DashboardTool tool);
// Only tools with required arguments are offered to the assistant.
bool toolAiEnabled(DashboardTool tool);

// The tool whose member name equals the text exactly (case matters); none otherwise.
std::optional<DashboardTool> toolFromId(QStringView id);
std::optional<DashboardTool> toolFromId(const QString& id);
// Same for a stored value: anything that is not text gives none.
std::optional<DashboardTool> toolFromId(const JsonValue& value);
std::optional<DashboardTool> toolFromJson(const JsonValue& value);
// The tools' member names as a JSON array, in the list's order.
JsonValue toolNamesJson(const QList<DashboardTool>& tools);

// Use counts per tool; a map ordered by declaration order.
using ToolUsage = QMap<DashboardTool, qint64>;

// All tools by use count, highest first; missing tools count 0; ties keep declaration order.
QList<DashboardTool> rankedTools(const ToolUsage& usage);

// One more use, held at the largest count instead of wrapping round.
qint64 increasedUseCount(qint64 count);
// Two counts of the same tool added, held at the largest count as well.
qint64 addedUseCounts(qint64 count, qint64 more);

} // namespace velk
