/*
 * Turns the reading of a place's clock into display texts and a working flag, and passes them to
 * the callback that fills the tile. The clock widget does the ticking, and its change signal leads
 * to a rebuild, as does a language change. Each rebuild works from the clock's current reading and
 * keeps the outcome, so it can be run at any time without a tick.
 */
#include "features/toolbox/presentation/world_clock/world_clock_summary.h"

#include "core/localization/localization.h"
#include "features/toolbox/presentation/clock/local_clock.h"
#include "features/toolbox/presentation/shared/tool_view_parts.h"
#include "features/toolbox/presentation/world_clock/world_clock_labels.h"

#include <QVBoxLayout>

namespace velk {

namespace world_clock_summary_style {
// The tile shows hours and minutes: it changes on the minute, and wakes only then.
constexpr std::chrono::milliseconds kTick{60'000};
} // namespace world_clock_summary_style

WorldClockSummary::WorldClockSummary(std::optional<DashboardLocation> location, QWidget* tile,
                                     TileBuilder tileBuilder, QWidget* parent)
    : QWidget(parent), m_tileBuilder(std::move(tileBuilder))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_clock = new LocalClock(std::move(location), world_clock_summary_style::kTick, tile, this);
    column->addWidget(m_clock);
    connect(m_clock, &LocalClock::readingChanged, this, &WorldClockSummary::rebuild);
    bindRetranslate(this, [this] { rebuild(); });
}

void WorldClockSummary::setLocation(std::optional<DashboardLocation> location)
{
    m_clock->setLocation(std::move(location));
}

void WorldClockSummary::rebuild()
{
    const LocalClock::Reading& local = m_clock->reading();
    const ClockTextContext context = ClockTextContext::current();
    const WorkStatus status = local.region.statusAt(local.time);
    m_reading.time = formatClockTime(local.time, context.use24Hour, context.locale);
    m_reading.date = toolparts::compactDate(local.time.date);
    m_reading.status = clockWorkStatusLabel(l10n(), status);
    m_reading.working = status == WorkStatus::working;
    // The callback may be empty; the stored reading is renewed all the same, and only the tile is
    // left alone.
    if (m_tileBuilder)
        m_tileBuilder(m_reading);
}

} // namespace velk
