#pragma once

#include <QCoroTask>
#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QFuture>
#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <climits>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>

class QThreadPool;

namespace velk {

// The threads that parse documents from outside (feeds, web pages): a pool of its own with few
// threads, so one slow document never starves the application's global pool, and the pool never
// grows past its threads however many feeds arrive at once.
QThreadPool* outsideParsePool();
inline constexpr int outsideParseThreads = 2;

// While a parse abandoned at its deadline still runs, the pool has one thread more, so the next
// request never queues behind it (at most outsideParseSpareThreads at once, for parses that never
// end). `lend` answers whether a thread was lent; each lent thread is given back once.
inline constexpr int outsideParseSpareThreads = 4;
bool lendOutsideParseThread();
void giveBackOutsideParseThread();

namespace parse_pool_detail {

// Who finished with a parse first: its thread, or the deadline that abandoned it.
struct ParseRun {
    enum State { queued, running, finished, abandoned, abandonedWithLentThread };
    std::atomic<int> state{queued};
};

} // namespace parse_pool_detail

// Runs `work` on the parse pool and gives its result, or none when the deadline passes first: a
// request's deadline covers its parse. A late parse still finishes on its thread, with a thread lent
// to the pool meanwhile; its result is dropped. `work` must not throw (its callers catch their
// parse errors into the result).
template <typename Work>
QCoro::Task<std::optional<std::invoke_result_t<Work>>> parseBeforeDeadline(QDeadlineTimer deadline, Work work)
{
    using Result = std::invoke_result_t<Work>;
    using Run = parse_pool_detail::ParseRun;
    auto run = std::make_shared<Run>();
    QFuture<std::optional<Result>> future = QtConcurrent::run(
        outsideParsePool(), [run, work = std::move(work)]() mutable -> std::optional<Result> {
            int expected = Run::queued;
            if (!run->state.compare_exchange_strong(expected, Run::running))
                return std::nullopt; // abandoned before it began
            std::optional<Result> result(work());
            if (run->state.exchange(Run::finished) == Run::abandonedWithLentThread)
                giveBackOutsideParseThread();
            return result;
        });
    if (!future.isFinished() && !deadline.hasExpired()) {
        // One precise timer stands for both ends: the deadline, or at once when the parse is done.
        QTimer wake;
        wake.setSingleShot(true);
        wake.setTimerType(Qt::PreciseTimer);
        QFutureWatcher<std::optional<Result>> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &wake, [&wake] { wake.start(0); });
        watcher.setFuture(future);
        const qint64 remaining = deadline.remainingTime();
        wake.start(remaining < 0 ? std::numeric_limits<int>::max() : int(qMin<qint64>(remaining, INT_MAX)));
        co_await wake;
    }
    if (future.isFinished())
        co_return future.takeResult();
    int expected = Run::queued;
    if (!run->state.compare_exchange_strong(expected, Run::abandoned) && expected == Run::running &&
        lendOutsideParseThread() &&
        !run->state.compare_exchange_strong(expected, Run::abandonedWithLentThread))
        giveBackOutsideParseThread(); // it finished in between
    co_return std::nullopt;
}

} // namespace velk
