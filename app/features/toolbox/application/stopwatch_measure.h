#pragma once

#include <QElapsedTimer>

#include <chrono>
#include <memory>

namespace velk {

// A monotonic time source in microseconds; tests step it by hand.
class MonotonicSource {
public:
    virtual ~MonotonicSource() = default;
    virtual std::chrono::microseconds now() const = 0;
};

// The system's monotonic clock.
class SteadyMonotonicSource : public MonotonicSource {
public:
    SteadyMonotonicSource() { m_timer.start(); }
    std::chrono::microseconds now() const override
    {
        return std::chrono::microseconds(m_timer.nsecsElapsed() / 1000);
    }

private:
    QElapsedTimer m_timer;
};

// Elapsed time with start, stop and reset, measured on a monotonic source so that a change of the
// wall clock never moves it; a restart continues from the time already measured.
class StopwatchMeasure {
public:
    explicit StopwatchMeasure(std::shared_ptr<MonotonicSource> source);

    bool running() const { return m_running; }
    std::chrono::microseconds elapsed() const;
    void start();
    void stop();
    void reset();

private:
    std::shared_ptr<MonotonicSource> m_source;
    bool m_running = false;
    std::chrono::microseconds m_startedAt{0};
    std::chrono::microseconds m_accumulated{0};
};

} // namespace velk
