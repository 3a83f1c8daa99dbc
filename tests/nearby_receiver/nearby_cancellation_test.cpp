#include "features/product_discovery/application/nearby/nearby_cancellation.h"
#include "support/run_task.h"
#include "support/test_support.h"

#include <QCoroSignal>
#include <QTimer>

#include <gtest/gtest.h>

using namespace velk;
using namespace velk::test;

namespace {

// A task that finishes with its value once the gate opens, or fails when told to.
QCoro::Task<int> gated(NearbyWaitSignal& gate, int value, bool fail = false)
{
    auto opening = qCoro(&gate, &NearbyWaitSignal::fired);
    co_await opening;
    if (fail)
        throw std::runtime_error("inner failure");
    co_return value;
}

} // namespace

TEST(NearbyCancellation, PassesTheOutcomeOnWhenNotCancelled)
{
    NearbyCancellation token;
    NearbyWaitSignal gate;
    auto value = startTask(token.wait(gated(gate, 7)));
    auto failing = startTask(token.wait(gated(gate, 0, true)));
    drainEvents();
    EXPECT_FALSE(value->done);
    gate.fire();
    ASSERT_TRUE(waitUntil([&] { return value->done && failing->done; }));
    EXPECT_EQ(value->value, 7);
    EXPECT_EQ(errorMessage(failing->error), "inner failure");

    // The release was dropped with the wait: cancelling later touches nothing.
    token.cancel();
    EXPECT_TRUE(token.isCancelled());
}

TEST(NearbyCancellation, CancelEndsEveryPendingWaitAndLaterOnesAtOnce)
{
    NearbyCancellation token;
    const NearbyCancellation copy = token;
    NearbyWaitSignal gate;
    auto first = startTask(token.wait(gated(gate, 1)));
    auto second = startTask(copy.wait(gated(gate, 2)));
    copy.cancel();
    ASSERT_TRUE(waitUntil([&] { return first->done && second->done; }));
    EXPECT_TRUE(raised<NearbyStateError>(first->error));
    EXPECT_EQ(errorMessage(second->error), "Nearby session ended");

    // A second cancel is nothing; a wait on a cancelled token ends at once, and the inner task's
    // late outcome goes nowhere.
    token.cancel();
    auto late = startTask(token.wait(gated(gate, 3)));
    ASSERT_TRUE(late->done);
    EXPECT_EQ(errorMessage(late->error), "Nearby session ended");
    gate.fire();

    // A task that has already finished still wins over a cancelled token.
    auto finished = runTask(token.wait([]() -> QCoro::Task<int> { co_return 9; }()));
    EXPECT_EQ(finished.value, 9);
}
