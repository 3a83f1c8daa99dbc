#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include <cstdio>
#include <functional>
#include <source_location>

namespace velk::test {

// A wait given this runs until its condition holds, however long that takes.
inline constexpr int noTimeLimit = -1;

// Runs the event loop until the condition holds; returns the condition. Without a limit the wait
// lasts as long as the work does, so a test passes on a busy machine and under the sanitizers
// alike; a hang is ended by CTest's timeout, and every minute a line on stderr names the wait that
// is still going. A limit is for showing that something does not happen within that time.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = noTimeLimit,
                      std::source_location where = std::source_location::current())
{
    constexpr qint64 noteEveryMs = 60000;
    const QDeadlineTimer deadline(timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                : QDeadlineTimer(timeoutMs));
    QElapsedTimer waited;
    waited.start();
    qint64 nextNoteMs = noteEveryMs;
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        if (waited.elapsed() >= nextNoteMs) {
            std::fprintf(stderr, "%s:%u: still waiting after %lld s\n", where.file_name(), where.line(),
                         static_cast<long long>(waited.elapsed() / 1000));
            nextNoteMs += noteEveryMs;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
}

// Lets queued calls run.
inline void drainEvents(int rounds = 5)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace velk::test
