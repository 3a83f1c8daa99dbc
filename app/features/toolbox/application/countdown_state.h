#pragma once

#include "core/time/instant.h"

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace velk {

class DashboardRecord;

// The countdown for the run: a duration or a target time, and when a running one ends.
class CountdownState {
public:
    using Duration = std::chrono::microseconds;

    CountdownState(DashboardRecord& record, std::function<void()> notify);

    Duration timerDuration() const { return m_timerDuration; }
    Duration timerRemaining() const { return m_timerRemaining; }
    const std::optional<Instant>& timerEndsAt() const { return m_timerEndsAt; }
    const std::optional<Instant>& countdownTarget() const { return m_countdownTarget; }
    const std::optional<QString>& timerDescription() const { return m_timerDescription; }
    Duration timeRemaining(const Instant& now) const;
    // Whether it is counting down at `at`: the review never counts a running countdown unused.
    bool runningAt(const Instant& at) const { return m_timerEndsAt && at < *m_timerEndsAt; }
    void setTimer(Duration duration, std::optional<QString> description = std::nullopt);
    void prepareCountdownTo(const Instant& target);
    void resetTimer();
    void toggleTimer();

private:
    DashboardRecord& m_record;
    std::function<void()> m_notify;
    Duration m_timerDuration = std::chrono::seconds(300);
    Duration m_timerRemaining = std::chrono::seconds(300);
    std::optional<Instant> m_timerEndsAt;
    std::optional<Instant> m_countdownTarget;
    std::optional<QString> m_timerDescription;
};

} // namespace velk
