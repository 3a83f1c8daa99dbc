/*
 * Holds a running countdown as its end instant and a stopped one as its remaining time, so no
 * timer runs here and the time left is computed on request. Choosing a duration or a target drops
 * the other choice and stops the countdown; toggleTimer then starts or pauses it.
 */
#include "features/toolbox/application/countdown_state.h"

#include "features/toolbox/application/dashboard_record.h"

namespace velk {

CountdownState::CountdownState(DashboardRecord& record, std::function<void()> notify)
    : m_record(record), m_notify(std::move(notify))
{
}

CountdownState::Duration CountdownState::timeRemaining(const Instant& at) const
{
    const Duration left = m_timerEndsAt ? Duration(m_timerEndsAt->microsecondsSince(at)) : m_timerRemaining;
    return left < Duration::zero() ? Duration::zero() : left;
}

void CountdownState::setTimer(Duration duration, std::optional<QString> description)
{
    m_timerDuration = duration;
    m_countdownTarget.reset();
    m_timerDescription = std::move(description);
    resetTimer();
}

void CountdownState::prepareCountdownTo(const Instant& target)
{
    m_countdownTarget = target;
    m_timerDescription.reset();
    resetTimer();
}

void CountdownState::resetTimer()
{
    m_timerEndsAt.reset();
    if (m_countdownTarget) {
        const Duration left(m_countdownTarget->microsecondsSince(m_record.now()));
        m_timerRemaining = left < Duration::zero() ? Duration::zero() : left;
    } else {
        m_timerRemaining = m_timerDuration;
    }
    m_notify();
}

void CountdownState::toggleTimer()
{
    const Instant at = m_record.now();
    const Duration left = timeRemaining(at);
    const Duration oneMicrosecond(1);
    // A countdown that has reached its end is not paused but falls through to start again.
    if (m_timerEndsAt && left >= oneMicrosecond) {
        m_timerRemaining = left;
        m_timerEndsAt.reset();
        m_notify();
        return;
    }
    if (!m_countdownTarget) {
        // Paused with 120 s left, it ends 120 s from now; at zero the full duration runs again.
        const Duration run = left < oneMicrosecond ? m_timerDuration : left;
        m_timerEndsAt = at.addMicroseconds(run.count());
    } else {
        if (!(at < *m_countdownTarget))
            return;
        // The end is the target itself, so time spent paused does not move it.
        m_timerEndsAt = *m_countdownTarget;
    }
    m_record.recordUse(DashboardTool::countdown);
}

} // namespace velk
