#pragma once

#include "platform/html/parse_pool.h"

#include <QSemaphore>
#include <QThreadPool>

namespace velk::test {

// Holds every thread of the application's global pool and one thread of the parse pool until
// released (at the latest when it goes), so a parse shows it never waits on either.
class HeldPools {
public:
    HeldPools() : m_threads(QThreadPool::globalInstance()->maxThreadCount())
    {
        for (int i = 0; i < m_threads; ++i)
            QThreadPool::globalInstance()->start([this] { m_release.acquire(); });
        outsideParsePool()->start([this] { m_release.acquire(); });
    }
    ~HeldPools() { release(); }
    HeldPools(const HeldPools&) = delete;
    HeldPools& operator=(const HeldPools&) = delete;

    // Lets the held threads go and waits for both pools to be idle.
    void release()
    {
        if (m_released)
            return;
        m_released = true;
        m_release.release(m_threads + 1);
        QThreadPool::globalInstance()->waitForDone();
        outsideParsePool()->waitForDone();
    }

private:
    QSemaphore m_release;
    int m_threads;
    bool m_released = false;
};

} // namespace velk::test
