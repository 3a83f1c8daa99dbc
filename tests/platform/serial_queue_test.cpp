/*
 * Checks that a queue of asynchronous steps runs them one at a time in the order they were queued.
 * The tests start several steps, block the first with a latch or a hold, and read a shared log to
 * see what has run. Opening the latch or releasing the hold lets the rest go on. Failures, dropped
 * tasks and the end of the queue itself are tried to see that later steps still get their turn.
 */
#include "core/system/serial_queue.h"

#include "platform_tasks.h"

#include <QCoroTimer>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

using namespace velk;
using namespace velk::test;

namespace {

// A step that waits until opened, so a test decides when it ends.
struct Latch {
    // Shared, because the step holds its own reference to the gate and may still be waiting on it
    // independently of this object.
    std::shared_ptr<velk::detail::SerialTurn> gate = std::make_shared<velk::detail::SerialTurn>();
    void open() { gate->end(); }
};

// Takes the pointer by value so that the coroutine keeps the gate alive while suspended. The check
// comes first because a gate that has already ended will not signal again, and waiting for it then
// would last for ever.
QCoro::Task<> waitForLatch(std::shared_ptr<velk::detail::SerialTurn> gate)
{
    if (!gate->isOver()) {
        auto ended = qCoro(gate.get(), &velk::detail::SerialTurn::ended);
        co_await ended;
    }
}

} // namespace

TEST(SerialQueue, RunsStepsInOrderAndAFailureReachesOnlyItsCaller)
{
    SerialQueue queue;
    QStringList log;
    Latch first;

    // What the lambda captures lives in the closure and not in the coroutine's frame, so the queue
    // must keep the closure until the step has ended.
    auto failing = startTask(queue.run([&log, gate = first.gate]() -> QCoro::Task<int> {
        log << QStringLiteral("1 start");
        auto waitForLatchTask = waitForLatch(gate);
        co_await waitForLatchTask;
        log << QStringLiteral("1 end");
        throw std::runtime_error("first failed");
    }));
    auto second = startTask(queue.run([&log]() -> QCoro::Task<int> {
        log << QStringLiteral("2 start");
        // The pause makes the second step give up control midway; a queue that waited only for a
        // step's start would let "3 start" in before "2 end".
        auto sleepForTask = QCoro::sleepFor(std::chrono::milliseconds(5));
        co_await sleepForTask;
        log << QStringLiteral("2 end");
        co_return 2;
    }));
    auto third = startTask(queue.run([&log]() -> QCoro::Task<> {
        log << QStringLiteral("3 start");
        log << QStringLiteral("3 end");
        co_return;
    }));

    drainEvents();
    // Nothing after the first step starts while it runs.
    EXPECT_EQ(log, QStringList{QStringLiteral("1 start")});
    // The running step counts as pending too: one running and two waiting make 3.
    EXPECT_EQ(queue.pending(), 3);

    first.open();
    ASSERT_TRUE(waitUntil([&] { return failing->done && second->done && third->done; }));
    EXPECT_EQ(log,
              (QStringList{QStringLiteral("1 start"), QStringLiteral("1 end"), QStringLiteral("2 start"),
                           QStringLiteral("2 end"), QStringLiteral("3 start"), QStringLiteral("3 end")}));
    // The exception arrives at the first caller alone; the other two outcomes carry no error.
    EXPECT_EQ(errorMessage(failing->error), "first failed");
    EXPECT_FALSE(failing->value);
    EXPECT_FALSE(second->error);
    EXPECT_EQ(second->value, 2);
    EXPECT_FALSE(third->error);
    EXPECT_EQ(queue.pending(), 0);
}

TEST(SerialQueue, AStepThatThrowsBeforeItsFirstAwaitDoesNotStopTheQueue)
{
    SerialQueue queue;
    // The co_return after the throw is never reached, but it makes the lambda a coroutine. Without
    // it the exception would leave the call itself instead of ending up in the task.
    auto thrown = startTask(queue.run([]() -> QCoro::Task<> {
        throw std::logic_error("at once");
        co_return;
    }));
    auto after = startTask(queue.run([]() -> QCoro::Task<QString> { co_return QStringLiteral("ran"); }));
    ASSERT_TRUE(waitUntil([&] { return thrown->done && after->done; }));
    EXPECT_EQ(errorMessage(thrown->error), "at once");
    EXPECT_EQ(after->value, QStringLiteral("ran"));
}

TEST(SerialQueue, AStepWhoseCallerDroppedItsTaskStillRunsAndKeepsItsPlace)
{
    SerialQueue queue;
    QStringList log;
    Latch first;
    // Dropped at once: the step runs to its end all the same.
    (void)queue.run([&log, gate = first.gate]() -> QCoro::Task<> {
        auto waitForLatchTask = waitForLatch(gate);
        co_await waitForLatchTask;
        log << QStringLiteral("dropped");
    });
    auto kept = startTask(queue.run([&log]() -> QCoro::Task<> {
        log << QStringLiteral("kept");
        co_return;
    }));
    drainEvents();
    // The second step waits although nobody holds the task of the first one any more.
    EXPECT_TRUE(log.isEmpty());
    first.open();
    ASSERT_TRUE(waitUntil([&] { return kept->done; }));
    EXPECT_EQ(log, (QStringList{QStringLiteral("dropped"), QStringLiteral("kept")}));
}

TEST(SerialQueue, AHoldKeepsLaterStepsWaitingUntilReleased)
{
    SerialQueue queue;
    QStringList log;
    auto before = startTask(queue.run([&log]() -> QCoro::Task<> {
        log << QStringLiteral("before");
        co_return;
    }));
    // Takes its place in line like a step, so the one queued before it runs and the one queued
    // after it waits.
    SerialQueue::Hold hold = queue.hold();
    auto after = startTask(queue.run([&log]() -> QCoro::Task<> {
        log << QStringLiteral("after");
        co_return;
    }));
    drainEvents(20);
    EXPECT_TRUE(before->done);
    EXPECT_FALSE(after->done);
    EXPECT_TRUE(hold.holding());
    hold.release();
    ASSERT_TRUE(waitUntil([&] { return after->done; }));
    EXPECT_EQ(log, (QStringList{QStringLiteral("before"), QStringLiteral("after")}));
}

TEST(SerialQueue, StepsQueuedBeforeTheQueueIsDestroyedStillRun)
{
    // Lives outside the block so that the result can be read after the queue has gone.
    std::shared_ptr<PlatformOutcome<int>> outcome;
    {
        SerialQueue queue;
        // Locals are destroyed in reverse order, so the hold ends before the queue does. Declared
        // the other way round, it would outlive the queue.
        SerialQueue::Hold hold = queue.hold();
        outcome = startTask(queue.run([]() -> QCoro::Task<int> { co_return 7; }));
        // The hold ends with its owner: nothing waits for ever.
    }
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    EXPECT_EQ(outcome->value, 7);
}
