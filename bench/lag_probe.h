#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <ctime>

// The longest time the event loop took to answer a 1 ms timer while it ran, and the UI thread's own
// processor time in that longest gap (other processes on a busy machine stretch the first, not the
// second).
class BenchLagProbe {
public:
    BenchLagProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { note(); });
    }
    void start()
    {
        m_worst = 0;
        m_worstCpu = 0;
        m_clock.start();
        m_last = 0;
        m_lastCpu = cpuMs();
        m_timer.start();
    }
    // The gap since the last answer counts too: the turn that ended it may have been the longest.
    double stop()
    {
        note();
        m_timer.stop();
        return std::max(0.0, m_worst);
    }
    // The processor time the UI thread spent in the longest gap.
    double worstCpu() const { return m_worstCpu; }

private:
    static double cpuMs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    }
    void note()
    {
        const double now = m_clock.nsecsElapsed() / 1e6;
        const double cpu = cpuMs();
        if (now - m_last - 1.0 > m_worst) {
            m_worst = now - m_last - 1.0;
            m_worstCpu = cpu - m_lastCpu;
        }
        m_last = now;
        m_lastCpu = cpu;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_last = 0;
    double m_lastCpu = 0;
    double m_worst = 0;
    double m_worstCpu = 0;
};

// Runs the turns that follow an action: the work a view leaves for later turns, a turn each.
inline void benchSettle(int turns = 24)
{
    for (int turn = 0; turn < turns; ++turn)
        QCoreApplication::processEvents();
}
