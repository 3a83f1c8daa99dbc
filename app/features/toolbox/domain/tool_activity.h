#pragma once

#include "core/time/instant.h"
#include "features/toolbox/domain/dashboard_tool.h"
#include "features/toolbox/domain/tool_record.h"

#include <QList>
#include <QPair>

#include <optional>

namespace velk {

class JsonValue;

// When each tool was last used, and what the user decided in the review of inactive tools.
// A value: every change returns a new one.
struct ToolActivity {
    using LastUse = QPair<DashboardTool, Instant>;

    // From when the time without use counts for a tool never used; none before the first start.
    std::optional<Instant> startedAt;
    // Last use per tool, in insertion order.
    QList<LastUse> lastUsed;
    // Ordered sets. A removed tool is disabled everywhere; a kept one is never offered again.
    // `kept` never holds a tool of `removed`.
    QList<DashboardTool> removed;
    QList<DashboardTool> kept;

    // How long a tool may go unused before the review offers it.
    static constexpr qint64 inactiveAfterMicroseconds = 30LL * 24 * 60 * 60 * 1'000'000;

    std::optional<Instant> lastUse(DashboardTool tool) const;

    // Sets the first start once, seeding last uses from history records that are not in the
    // future; unchanged when `startedAt` is already set.
    ToolActivity start(const Instant& startInstant, const QList<ToolRecord>& history,
                       const Instant& now) const;
    // A use of the tool at `at`; it also becomes the first start when there was none.
    ToolActivity record(DashboardTool tool, const Instant& at) const;
    // The review's decision: remove, or keep (and restore).
    ToolActivity decide(DashboardTool tool, bool remove) const;
    // These use times with the other's review decisions.
    ToolActivity mergeReview(const ToolActivity& other) const;
    // Unused for strictly more than 30 days, and neither removed nor kept.
    bool inactive(DashboardTool tool, const Instant& now) const;

    // {"startedAt" (UTC or null), "lastUsed" {tool: UTC}, "removed" [...], "kept" [...]}.
    JsonValue toJson() const;
    // Never fails: what cannot be read is left out.
    static ToolActivity fromJson(const JsonValue& value);

    friend bool operator==(const ToolActivity& a, const ToolActivity& b);
};

} // namespace velk
