#include "features/product_discovery/domain/discovery_topic.h"

#include <cstdint>

namespace velk {

namespace {

// SplitMix64: one well-mixed 64-bit draw per seed.
std::uint64_t discoveryTopicMix(std::uint64_t seed)
{
    std::uint64_t z = seed + 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

} // namespace

DashboardTool discoveryTopic(QDate date)
{
    // Whole days from 2000-01-01, negative before it; the date's wall fields, so the zone
    // never matters.
    const qint64 days = QDate(2000, 1, 1).daysTo(date);
    const std::uint64_t draw = discoveryTopicMix(static_cast<std::uint64_t>(days));
    // The high half scaled to 0..19 (multiply-shift instead of a modulo of the low bits).
    const std::uint64_t index = ((draw >> 32) * dashboardToolCount) >> 32;
    return allDashboardTools()[index];
}

QString discoveryTopicName(const std::optional<DashboardTool>& topic)
{
    return topic ? toolName(*topic) : QStringLiteral("new_apps");
}

} // namespace velk
