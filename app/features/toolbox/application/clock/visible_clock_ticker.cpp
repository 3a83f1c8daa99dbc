#include "features/toolbox/application/clock/visible_clock_ticker.h"

#include <QPointer>

namespace velk {

VisibleClockTicker::VisibleClockTicker(std::shared_ptr<const Clock> clock,
                                       std::shared_ptr<TimerSource> timers, QObject* parent)
    : QObject(parent), m_clock(std::move(clock)), m_timers(std::move(timers)), m_now(m_clock->nowLocal())
{
}

VisibleClockTicker::~VisibleClockTicker()
{
    if (m_timer)
        m_timer->cancel();
}

void VisibleClockTicker::configure(Interval interval, bool enabled, std::optional<Instant> stopAt)
{
    if (interval == m_interval && enabled == m_enabled && stopAt == m_stopAt)
        return;
    m_interval = interval;
    m_enabled = enabled;
    m_stopAt = std::move(stopAt);
    updateTimer();
}

void VisibleClockTicker::setTickersEnabled(bool enabled)
{
    m_tickersEnabled = enabled;
    updateTimer();
}

void VisibleClockTicker::setResumed(bool resumed)
{
    m_resumed = resumed;
    updateTimer();
}

void VisibleClockTicker::updateTimer()
{
    const bool wasTicking = ticking();
    if (m_timer) {
        m_timer->cancel();
        m_timer.reset();
    }
    if (!m_tickersEnabled || !m_resumed || !m_enabled)
        return;
    if (onTheMinute()) {
        armForNextMinute();
    } else {
        QPointer<VisibleClockTicker> self(this);
        m_timer = m_timers->startPeriodic(m_interval, [self] {
            if (self)
                self->tick();
        });
    }
    // A clock that comes back after hours in the background shows the time at once, not an
    // interval later; a restart for a new interval keeps the time it shows.
    if (!wasTicking)
        tick();
}

bool VisibleClockTicker::onTheMinute() const
{
    return m_interval.count() > 0 && m_interval.count() % 60'000 == 0;
}

void VisibleClockTicker::armForNextMinute()
{
    // Epoch minutes are local minutes too: every zone in use is a whole number of minutes away.
    const qint64 period = m_interval.count();
    const qint64 into = ((m_clock->nowLocal().millisecondsSinceEpoch() % period) + period) % period;
    QPointer<VisibleClockTicker> self(this);
    m_timer = m_timers->startSingleShot(Interval(period - into), [self] {
        if (!self)
            return;
        // Armed before the tick, which may stop or reconfigure the ticker.
        self->armForNextMinute();
        self->tick();
    });
}

void VisibleClockTicker::tick()
{
    const Instant now = m_clock->nowLocal();
    if (m_stopAt && !(now < *m_stopAt) && m_timer)
        m_timer->cancel();
    if (now == m_now)
        return;
    m_now = now;
    emit nowChanged();
}

} // namespace velk
