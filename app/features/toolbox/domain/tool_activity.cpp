/*
 * Tracks when tools were used and what the review decided, as a value: each change edits a copy
 * and returns it, so the caller must keep the result. start() seeds uses from history through
 * record(), and inactive() looks at the decisions first, then at the last use or the start.
 * fromJson() rebuilds what toJson() writes and drops what it cannot read.
 */
#include "features/toolbox/domain/tool_activity.h"

#include "core/json/json_value.h"
#include "features/toolbox/domain/same_elements.h"

namespace velk {

namespace {

QList<DashboardTool> readToolSet(const JsonValue& value)
{
    QList<DashboardTool> tools;
    if (!value.isArray())
        return tools;
    for (const JsonValue& element : value.values()) {
        const auto tool = toolFromJson(element);
        // Skipping repeats keeps the list an ordered set.
        if (tool && !tools.contains(*tool))
            tools.append(*tool);
    }
    return tools;
}

std::optional<Instant> readInstant(const JsonValue& value)
{
    if (const auto text = value.asString())
        return Instant::parse(*text);
    return std::nullopt;
}

} // namespace

std::optional<Instant> ToolActivity::lastUse(DashboardTool tool) const
{
    for (const LastUse& use : lastUsed) {
        if (use.first == tool)
            return use.second;
    }
    return std::nullopt;
}

ToolActivity ToolActivity::start(const Instant& startInstant, const QList<ToolRecord>& history,
                                 const Instant& now) const
{
    if (startedAt)
        return *this;
    ToolActivity copy = *this;
    // Set before the loop, because record() would otherwise make the first accepted history entry
    // the start.
    copy.startedAt = startInstant;
    for (const ToolRecord& entry : history) {
        if (now < entry.at)
            continue;
        const auto known = copy.lastUse(entry.tool);
        // History may come in any order, so only a later use replaces the known one.
        if (!known || *known < entry.at)
            copy = copy.record(entry.tool, entry.at);
    }
    return copy;
}

ToolActivity ToolActivity::record(DashboardTool tool, const Instant& at) const
{
    // `at` replaces the stored use even when it is earlier, which is why start() compares the
    // times before calling.
    ToolActivity copy = *this;
    bool replaced = false;
    for (LastUse& use : copy.lastUsed) {
        if (use.first == tool) {
            use.second = at;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        copy.lastUsed.append({tool, at});
    if (!copy.startedAt)
        copy.startedAt = at;
    return copy;
}

ToolActivity ToolActivity::decide(DashboardTool tool, bool remove) const
{
    ToolActivity copy = *this;
    QList<DashboardTool>& gains = remove ? copy.removed : copy.kept;
    QList<DashboardTool>& loses = remove ? copy.kept : copy.removed;
    // Leaving the other list first keeps `removed` and `kept` disjoint, and is how keeping a
    // removed tool restores it.
    loses.removeAll(tool);
    if (!gains.contains(tool))
        gains.append(tool);
    return copy;
}

ToolActivity ToolActivity::mergeReview(const ToolActivity& other) const
{
    ToolActivity copy = *this;
    copy.removed = other.removed;
    copy.kept = other.kept;
    return copy;
}

bool ToolActivity::inactive(DashboardTool tool, const Instant& now) const
{
    if (removed.contains(tool) || kept.contains(tool))
        return false;
    // A tool never used counts from the start; with neither time there is nothing to measure.
    const std::optional<Instant> reference = lastUse(tool) ? lastUse(tool) : startedAt;
    if (!reference)
        return false;
    // Exactly 30 days is still active, and so is a reference in the future, whose difference is
    // negative.
    return now.toMicrosecondsSinceEpoch() - reference->toMicrosecondsSinceEpoch() > inactiveAfterMicroseconds;
}

JsonValue ToolActivity::toJson() const
{
    JsonValue uses = JsonValue::object();
    for (const LastUse& use : lastUsed)
        uses.insert(toolName(use.first), use.second.toUtc().toIsoString());
    return JsonValue::object({
        {u"startedAt"_qs, startedAt ? JsonValue(startedAt->toUtc().toIsoString()) : JsonValue()},
        {u"lastUsed"_qs, uses},
        {u"removed"_qs, toolNamesJson(removed)},
        {u"kept"_qs, toolNamesJson(kept)},
    });
}

ToolActivity ToolActivity::fromJson(const JsonValue& value)
{
    ToolActivity activity;
    if (!value.isObject())
        return activity;
    activity.removed = readToolSet(value[u"removed"]);
    activity.kept = readToolSet(value[u"kept"]);
    activity.startedAt = readInstant(value[u"startedAt"]);
    const JsonValue& uses = value[u"lastUsed"];
    if (uses.isObject()) {
        // Walks the known tools rather than the stored keys, so unknown names are ignored and the
        // uses come out in the order of allDashboardTools().
        for (DashboardTool tool : allDashboardTools()) {
            if (const auto at = readInstant(uses[toolName(tool)]))
                activity.lastUsed.append({tool, *at});
        }
    }
    // A tool stored in both lists stays removed.
    for (DashboardTool tool : std::as_const(activity.removed))
        activity.kept.removeAll(tool);
    return activity;
}

bool operator==(const ToolActivity& a, const ToolActivity& b)
{
    // Order counts in all three lists: the same uses in another order compare unequal.
    return a.startedAt == b.startedAt && a.lastUsed == b.lastUsed && sameElements(a.removed, b.removed) &&
           sameElements(a.kept, b.kept);
}

} // namespace velk
