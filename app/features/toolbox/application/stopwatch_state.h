#pragma once

#include "features/toolbox/application/stopwatch_measure.h"
#include "features/toolbox/domain/stopwatch/stopwatch_lap.h"

#include <QList>

#include <chrono>
#include <functional>
#include <memory>

namespace velk {

class DashboardRecord;

// The stopwatch and its laps for the run.
class StopwatchState {
public:
    using Duration = std::chrono::microseconds;

    // `monotonic` measures it, so a change of the wall clock never moves it.
    StopwatchState(DashboardRecord& record, std::shared_ptr<MonotonicSource> monotonic,
                   std::function<void()> notify);

    bool stopwatchRunning() const;
    Duration stopwatchElapsed() const;
    bool stopwatchSession() const { return m_stopwatchSession; }
    bool hasStoppedStopwatchSession() const;
    // Newest first; copies share each lap's note.
    const QList<StopwatchLap>& stopwatchLaps() const { return m_stopwatchLaps; }
    void toggleStopwatch();
    void addLap();
    void resetStopwatch();
    void clearStopwatchHistory();
    // Lets go of the laps when the toolbox is disposed.
    void disposeLaps();

private:
    DashboardRecord& m_record;
    std::function<void()> m_notify;
    StopwatchMeasure m_stopwatch;
    bool m_stopwatchSession = false;
    QList<StopwatchLap> m_stopwatchLaps;
};

} // namespace velk
