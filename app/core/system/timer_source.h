#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velk {

// A started timer; destroying the handle cancels it.
class TimerHandle {
public:
    virtual ~TimerHandle() = default;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};

// Where timers come from, so that tests can move time by hand. Callbacks run on the event loop
// of the thread that started the timer.
class TimerSource {
public:
    virtual ~TimerSource() = default;
    // Calls back once after the delay.
    virtual std::unique_ptr<TimerHandle> startSingleShot(std::chrono::milliseconds delay,
                                                         std::function<void()> callback) = 0;
    // Calls back every interval until cancelled.
    virtual std::unique_ptr<TimerHandle> startPeriodic(std::chrono::milliseconds interval,
                                                       std::function<void()> callback) = 0;
};

// QTimer-backed timers that never fire early (Qt::PreciseTimer). Delays beyond what one QTimer
// can hold (about 24.8 days) are waited out in steps against a monotonic deadline.
class QtTimerSource : public TimerSource {
public:
    std::unique_ptr<TimerHandle> startSingleShot(std::chrono::milliseconds delay,
                                                 std::function<void()> callback) override;
    std::unique_ptr<TimerHandle> startPeriodic(std::chrono::milliseconds interval,
                                               std::function<void()> callback) override;
};

// Timers on a hand-moved time line for tests.
class FakeTimerSource : public TimerSource {
public:
    FakeTimerSource();
    ~FakeTimerSource() override;

    std::unique_ptr<TimerHandle> startSingleShot(std::chrono::milliseconds delay,
                                                 std::function<void()> callback) override;
    std::unique_ptr<TimerHandle> startPeriodic(std::chrono::milliseconds interval,
                                               std::function<void()> callback) override;

    // Moves time on, firing every timer that falls due on the way in order of due time (equal
    // times in the order started); callbacks may start and cancel timers.
    void advance(std::chrono::milliseconds by);
    // Time moved so far.
    std::chrono::milliseconds elapsed() const;
    // Timers still active.
    int activeCount() const;
    // The delay of the next timer to fire, if any.
    std::optional<std::chrono::milliseconds> nextDue() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace velk
