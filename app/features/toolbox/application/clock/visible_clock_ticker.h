#pragma once

#include "core/system/timer_source.h"
#include "core/time/clock.h"
#include "core/time/instant.h"

#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

namespace velk {

// The ticking half of a foreground clock: one periodic timer that runs only while the view's part
// of the screen is shown, the application is in the foreground and the user asks for ticking, so
// hidden or background clocks cost nothing. Each tick reads the time into `now`; a stop instant
// ends the ticking at the first tick that reaches it. A whole-minute interval ticks on the wall
// clock's minute, so a readout of hours and minutes wakes the process once a minute, when its text
// changes, rather than polling for the change.
class VisibleClockTicker : public QObject {
    Q_OBJECT
public:
    using Interval = std::chrono::milliseconds;

    VisibleClockTicker(std::shared_ptr<const Clock> clock, std::shared_ptr<TimerSource> timers,
                       QObject* parent = nullptr);
    ~VisibleClockTicker() override;

    // The time of the last tick (local), or when the ticker was made.
    const Instant& now() const { return m_now; }

    Interval interval() const { return m_interval; }
    bool enabled() const { return m_enabled; }
    const std::optional<Instant>& stopAt() const { return m_stopAt; }
    bool tickersEnabled() const { return m_tickersEnabled; }
    bool resumed() const { return m_resumed; }
    bool ticking() const { return m_timer && m_timer->isActive(); }

    // A new configuration restarts the timer only when something actually differs, so a rebuild
    // with the same values keeps the phase.
    void configure(Interval interval, bool enabled, std::optional<Instant> stopAt);
    // Whether the clock's part of the screen is shown.
    void setTickersEnabled(bool enabled);
    // Whether the application is in the foreground.
    void setResumed(bool resumed);

signals:
    // After a tick moved `now` on (never for a tick that read the same time).
    void nowChanged();

private:
    void updateTimer();
    bool onTheMinute() const;
    void armForNextMinute();
    void tick();

    std::shared_ptr<const Clock> m_clock;
    std::shared_ptr<TimerSource> m_timers;
    Instant m_now;
    Interval m_interval{1000};
    bool m_enabled = false;
    std::optional<Instant> m_stopAt;
    bool m_tickersEnabled = false;
    bool m_resumed = true;
    std::unique_ptr<TimerHandle> m_timer;
};

} // namespace velk
