/*
 * Sums finished runs in m_accumulated and measures the current one from m_startedAt, using the
 * system's monotonic clock when no source is given.
 */
#include "features/toolbox/application/stopwatch_measure.h"

namespace velk {

StopwatchMeasure::StopwatchMeasure(std::shared_ptr<MonotonicSource> source)
    : m_source(source ? std::move(source) : std::make_shared<SteadyMonotonicSource>())
{
}

std::chrono::microseconds StopwatchMeasure::elapsed() const
{
    if (!m_running)
        return m_accumulated;
    return m_accumulated + (m_source->now() - m_startedAt);
}

void StopwatchMeasure::start()
{
    if (m_running)
        return;
    m_startedAt = m_source->now();
    m_running = true;
}

void StopwatchMeasure::stop()
{
    if (!m_running)
        return;
    // Runs of 2 s and 3 s leave 5 s here, whatever the pause between them.
    m_accumulated += m_source->now() - m_startedAt;
    m_running = false;
}

void StopwatchMeasure::reset()
{
    m_running = false;
    m_accumulated = std::chrono::microseconds{0};
}

} // namespace velk
