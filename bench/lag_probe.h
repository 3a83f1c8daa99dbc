#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

// The longest time the event loop took to answer a 2 ms timer while it ran.
class BenchLagProbe {
public:
    BenchLagProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const double now = m_clock.nsecsElapsed() / 1e6;
            m_worst = std::max(m_worst, now - m_last - 2.0);
            m_last = now;
        });
    }
    void start()
    {
        m_worst = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    // The gap since the last answer counts too: the turn that ended it may have been the longest.
    double stop()
    {
        m_worst = std::max(m_worst, m_clock.nsecsElapsed() / 1e6 - m_last - 2.0);
        m_timer.stop();
        return std::max(0.0, m_worst);
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_last = 0;
    double m_worst = 0;
};

// Runs the turns that follow an action: the work a view leaves for later turns, a turn each.
inline void benchSettle(int turns = 24)
{
    for (int turn = 0; turn < turns; ++turn)
        QCoreApplication::processEvents();
}
