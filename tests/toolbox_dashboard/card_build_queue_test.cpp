/*
 * Checks how CardBuildQueue divides placing cards between now and later turns of the event loop,
 * without widgets or a running loop. The fixture gives the queue a slice that counts cards, a list
 * that keeps each turn asked for until the test runs it, and a callback that records the tools
 * placed. Tests append tools, then ask for turns or for a card, and compare the record with the
 * queue's own placed() and pending(). create() has to come before anything is queued.
 */
#include "features/toolbox/presentation/dashboard/card_build_queue.h"
#include "features/toolbox/presentation/dashboard/tool_masonry.h"

#include <QList>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

namespace velk::test {
namespace {

// The first tools of the catalogue, a page's worth of cards.
QList<DashboardTool> firstTools(int count)
{
    const auto& all = allDashboardTools();
    return QList<DashboardTool>(all.begin(), all.begin() + count);
}

// A slice that lets a turn place a fixed number of cards.
class CountedSlice : public CardBuildQueue::Slice {
public:
    explicit CountedSlice(int cards) : m_cards(cards) {}
    // Starts at 1 because the first card of a turn is placed without asking more(). With 3 cards
    // per turn, more() sees 1 and 2 and says yes, then sees 3 and says no, which makes three
    // cards.
    void begin() override { m_placed = 1; }
    bool more() override { return m_placed++ < m_cards; }

private:
    int m_cards;
    int m_placed = 0;
};

// The queue over a recorder of placed cards, with turns of the event loop run by hand.
class CardBuildQueueTest : public ::testing::Test {
protected:
    CardBuildQueue& create(int cardsPerTurn)
    {
        CardBuildQueue::Services services;
        services.slice = std::make_unique<CountedSlice>(cardsPerTurn);
        services.nextTurn = [this](std::function<void()> work) { turns.push_back(std::move(work)); };
        queue = std::make_unique<CardBuildQueue>(
            [this](const CardBuildQueue::Card& card) {
                // Returning false stands for a card whose place no longer exists; it is not
                // recorded here, and the queue must leave it out of placed() too.
                if (gone.contains(card.tool))
                    return false;
                made.append(card.tool);
                return true;
            },
            nullptr, std::move(services));
        return *queue;
    }

    void queueTools(const QList<DashboardTool>& tools)
    {
        for (DashboardTool tool : tools)
            queue->append({nullptr, tool, DashboardProfile::general, true});
    }

    // Runs the turn asked for; false when none was.
    bool runTurn()
    {
        if (turns.empty())
            return false;
        // Taken off the list before it runs, as the work may ask for another turn; afterwards
        // turns holds just those still to run.
        std::function<void()> work = std::move(turns.front());
        turns.pop_front();
        work();
        return true;
    }

    std::unique_ptr<CardBuildQueue> queue;
    std::deque<std::function<void()>> turns;
    QList<DashboardTool> made;
    QList<DashboardTool> gone;
};

struct TakeCase {
    const char* name;
    int atOnce;
    QList<bool> reusable;
    QList<bool> now;
};

void PrintTo(const TakeCase& c, std::ostream* out)
{
    *out << c.name;
}

class CardTakeTest : public CardBuildQueueTest, public ::testing::WithParamInterface<TakeCase> {};

// New cards now while the first screen's count lasts, reused ones free, and nothing now once a
// card before it waits, so the page's order holds.
TEST_P(CardTakeTest, FirstScreenNowTheRestInOrder)
{
    const TakeCase& c = GetParam();
    CardBuildQueue& under = create(1);
    under.setAtOnce(c.atOnce);
    const QList<DashboardTool> tools = firstTools(int(c.reusable.size()));
    QList<bool> now;
    for (qsizetype i = 0; i < c.reusable.size(); ++i) {
        const bool takes = under.takesNow(c.reusable[i]);
        now.append(takes);
        if (takes)
            under.markPlaced(tools[i]);
        else
            under.append({nullptr, tools[i], DashboardProfile::general, true});
    }
    EXPECT_EQ(now, c.now);
    EXPECT_EQ(under.pending(), c.now.count(false));
    // Once one card waits, the later ones wait too, so the cards placed are a prefix of tools, as
    // long as the number of true answers.
    EXPECT_EQ(under.placed(), tools.mid(0, c.now.count(true)));
}

// In the second case the new card uses up the count of 1, two reused cards still pass, and the
// next new one waits. In the third the second new card waits, so even the reused card after it
// gets false.
INSTANTIATE_TEST_SUITE_P(
    Layout, CardTakeTest,
    ::testing::Values(
        TakeCase{"new cards up to the count", 2, {false, false, false}, {true, true, false}},
        TakeCase{"reused cards are free", 1, {false, true, true, false}, {true, true, true, false}},
        TakeCase{
            "nothing now after a waiting card", 1, {false, false, true, false}, {true, false, false, false}},
        TakeCase{"no count, only reused", 0, {true, false, true}, {true, false, false}}));

TEST_F(CardBuildQueueTest, EachTurnPlacesItsSliceInOrderAndAsksForTheNext)
{
    CardBuildQueue& under = create(3);
    const QList<DashboardTool> tools = firstTools(7);
    queueTools(tools);
    EXPECT_TRUE(turns.empty()) << "nothing asked before schedule()";
    under.schedule();
    under.schedule();
    ASSERT_EQ(turns.size(), 1u) << "one turn asked at a time";

    // Seven cards at three a turn: 3, then 6, then the single one left.
    const QList<int> afterTurn{3, 6, 7};
    for (int placed : afterTurn) {
        ASSERT_TRUE(runTurn());
        EXPECT_EQ(made, tools.mid(0, placed));
        EXPECT_EQ(under.placed(), made);
        EXPECT_EQ(under.pending(), tools.size() - placed);
        EXPECT_LE(turns.size(), 1u);
    }
    EXPECT_FALSE(runTurn()) << "no turn once the queue is empty";
}

TEST_F(CardBuildQueueTest, AnyTurnPlacesAtLeastOneCard)
{
    // With 0, more() refuses at its first call (1 < 0 is false), yet one card is already placed by
    // then, so two cards take two turns.
    CardBuildQueue& under = create(0);
    queueTools(firstTools(2));
    under.schedule();
    ASSERT_TRUE(runTurn());
    EXPECT_EQ(made.size(), 1);
    ASSERT_TRUE(runTurn());
    EXPECT_EQ(made.size(), 2);
    EXPECT_TRUE(under.isEmpty());
}

TEST_F(CardBuildQueueTest, AskingForACardPlacesTheQueueUpToItAtOnce)
{
    CardBuildQueue& under = create(1);
    const QList<DashboardTool> tools = firstTools(6);
    queueTools(tools);

    // No turn was asked for here: buildUpTo() places the cards itself, the asked one included, so
    // index 2 gives three.
    under.buildUpTo(tools[2]);
    EXPECT_EQ(made, tools.mid(0, 3));
    // A placed tool, or one never queued, places nothing more.
    under.buildUpTo(tools[1]);
    // Holds as long as the catalogue's last tool is not among the first six.
    under.buildUpTo(allDashboardTools().back());
    EXPECT_EQ(made, tools.mid(0, 3));

    under.buildUpTo(std::nullopt);
    EXPECT_EQ(made, tools);
    EXPECT_TRUE(under.isEmpty());
}

TEST_F(CardBuildQueueTest, ACardWhoseBlockIsGoneIsDroppedAndANewLayoutStartsClean)
{
    CardBuildQueue& under = create(10);
    const QList<DashboardTool> tools = firstTools(4);
    gone.append(tools[1]);
    queueTools(tools);
    under.schedule();
    ASSERT_TRUE(runTurn());
    EXPECT_EQ(under.placed(), (QList<DashboardTool>{tools[0], tools[2], tools[3]}));

    queueTools(tools);
    under.schedule();
    // Both the waiting and the placed cards are forgotten, but the turn already asked for stays in
    // turns.
    under.clear();
    EXPECT_TRUE(under.placed().isEmpty());
    EXPECT_EQ(under.pending(), 0);
    // The turn asked before the clear finds nothing to do and asks for no other.
    made.clear();
    ASSERT_TRUE(runTurn());
    EXPECT_TRUE(made.isEmpty());
    EXPECT_FALSE(runTurn());
}

} // namespace
} // namespace velk::test
