#pragma once

#include <QCoroTask>
#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QFuture>
#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <climits>
#include <limits>
#include <optional>
#include <type_traits>

class QThreadPool;

namespace velk {

// The threads that parse documents from outside (feeds, web pages): a pool of its own with few
// threads, so one slow document never starves the application's global pool, and the pool never
// grows past its threads however many feeds arrive at once.
QThreadPool* outsideParsePool();
inline constexpr int outsideParseThreads = 2;

// Runs `work` on the parse pool and gives its result, or none when the deadline passes first: a
// request's deadline covers its parse. A late parse still finishes on its thread; its result is
// dropped. `work` must not throw (its callers catch their parse errors into the result).
template <typename Work>
QCoro::Task<std::optional<std::invoke_result_t<Work>>> parseBeforeDeadline(QDeadlineTimer deadline, Work work)
{
    using Result = std::invoke_result_t<Work>;
    QFuture<Result> future = QtConcurrent::run(outsideParsePool(), std::move(work));
    if (!future.isFinished() && !deadline.hasExpired()) {
        // One precise timer stands for both ends: the deadline, or at once when the parse is done.
        QTimer wake;
        wake.setSingleShot(true);
        wake.setTimerType(Qt::PreciseTimer);
        QFutureWatcher<Result> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &wake, [&wake] { wake.start(0); });
        watcher.setFuture(future);
        const qint64 remaining = deadline.remainingTime();
        wake.start(remaining < 0 ? std::numeric_limits<int>::max() : int(qMin<qint64>(remaining, INT_MAX)));
        co_await wake;
    }
    if (!future.isFinished())
        co_return std::nullopt;
    co_return future.takeResult();
}

} // namespace velk
