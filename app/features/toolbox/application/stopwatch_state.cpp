/*
 * Joins the stopwatch to its session flag and lap list. Starting opens a session that lasts
 * through stops until a reset; laps can be added only while running, and the history cleared on
 * its own only while stopped. Lap changes and resets call m_notify, while a toggle goes through
 * the record.
 */
#include "features/toolbox/application/stopwatch_state.h"

#include "features/toolbox/application/dashboard_record.h"

namespace velk {

StopwatchState::StopwatchState(DashboardRecord& record, std::shared_ptr<MonotonicSource> monotonic,
                               std::function<void()> notify)
    : m_record(record), m_notify(std::move(notify)), m_stopwatch(std::move(monotonic))
{
}

bool StopwatchState::stopwatchRunning() const
{
    return m_stopwatch.running();
}

StopwatchState::Duration StopwatchState::stopwatchElapsed() const
{
    return m_stopwatch.elapsed();
}

bool StopwatchState::hasStoppedStopwatchSession() const
{
    return m_stopwatchSession && !m_stopwatch.running();
}

void StopwatchState::toggleStopwatch()
{
    if (m_stopwatch.running()) {
        m_stopwatch.stop();
    } else {
        m_stopwatchSession = true;
        m_stopwatch.start();
    }
    // Counts as a use on stopping as well as on starting.
    m_record.recordUse(DashboardTool::stopwatch);
}

void StopwatchState::addLap()
{
    if (!m_stopwatch.running())
        return;
    // The newest lap is first, so its total is where this one begins: after a lap at 10 s, one at
    // 14 s gets 10 s as previous.
    const Duration previous = m_stopwatchLaps.isEmpty() ? Duration::zero() : m_stopwatchLaps.first().total();
    m_stopwatchLaps.prepend(StopwatchLap(m_stopwatch.elapsed(), previous));
    m_notify();
}

void StopwatchState::disposeLaps()
{
    // A lap's note lives as long as a screen still holds a copy of the lap; the list lets go.
    m_stopwatchLaps.clear();
}

void StopwatchState::resetStopwatch()
{
    m_stopwatch.reset();
    m_stopwatchSession = false;
    disposeLaps();
    m_notify();
}

void StopwatchState::clearStopwatchHistory()
{
    if (m_stopwatch.running() || m_stopwatchLaps.isEmpty())
        return;
    disposeLaps();
    m_notify();
}

} // namespace velk
