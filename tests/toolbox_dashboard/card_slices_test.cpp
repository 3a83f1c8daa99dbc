#include "dashboard_fixture.h"

#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/data/dashboard_store.h"
#include "features/toolbox/domain/dashboard_settings.h"
#include "features/toolbox/presentation/dashboard/tool_card.h"
#include "features/toolbox/presentation/dashboard/tool_masonry.h"

#include <QApplication>
#include <QHash>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include <ostream>
#include <utility>

namespace velk::test {
namespace {

// The everyday mode with every tool shown, loaded before the page is made, so the page's first
// build is the one the user sees.
class CardSlicesTest : public DashboardTest {
protected:
    DashboardPage& createOnLoaded(QSize size)
    {
        createController();
        controller->load();
        EXPECT_TRUE(waitUntil([this] { return controller->record().loaded(); }));
        for (DashboardTool tool : allDashboardTools())
            controller->record().setVisible(tool, true);
        drainEvents();
        root->resize(size);
        root->show();
        drainEvents();
        page = new DashboardPage(controller.get(), inputs.get(), pageServices());
        page->resize(size);
        navigator->setRootPage(page);
        // A field made after the page, as the window's later parts are: it stays after the cards.
        later = new QLineEdit(root.get());
        root->layout()->addWidget(later);
        later->show();
        return *page;
    }

    // The cards shown in the order the tab key reaches them, each once, and how many come after
    // `later`.
    QList<ToolCard*> tabOrder(QWidget* window, int* afterLater)
    {
        QList<ToolCard*> out;
        QWidget* w = window;
        bool passedLater = false;
        *afterLater = 0;
        do {
            w = w->nextInFocusChain();
            passedLater = passedLater || w == later;
            for (QWidget* p = w; p; p = p->parentWidget()) {
                if (auto* card = qobject_cast<ToolCard*>(p)) {
                    if (card->isVisible() && !out.contains(card)) {
                        out.append(card);
                        *afterLater += passedLater ? 1 : 0;
                    }
                    break;
                }
            }
        } while (w != window);
        return out;
    }

    // The tab key reaches the focusable cards (most of them) in `order`; gives how many of them
    // come after `later`.
    int expectTabbedInOrder(const QList<DashboardTool>& order)
    {
        QList<DashboardTool> tabbed;
        int afterLater = 0;
        for (ToolCard* card : tabOrder(root.get(), &afterLater))
            tabbed.append(card->config().tool);
        QList<DashboardTool> focusable;
        for (DashboardTool tool : order) {
            if (tabbed.contains(tool))
                focusable.append(tool);
        }
        EXPECT_GE(focusable.size(), order.size() / 2);
        EXPECT_EQ(tabbed, focusable);
        return afterLater;
    }

    QLineEdit* later = nullptr;
};

// A stored record in another order than the defaults', read before the page is made or coming
// after it: every card is made once, for the stored record, and its mode is where the page
// starts, not a change it plays a transition for.
struct StoredRecordCase {
    const char* name;
    DashboardProfile profile;
    bool readBeforePage;
};

void PrintTo(const StoredRecordCase& c, std::ostream* out)
{
    *out << c.name;
}

class StoredRecordTest : public DashboardTest, public ::testing::WithParamInterface<StoredRecordCase> {};

TEST_P(StoredRecordTest, EveryCardIsMadeOnceForTheStoredRecord)
{
    const StoredRecordCase& c = GetParam();
    DashboardSettings stored;
    stored.profile = c.profile;
    // Not the order the tools' use gives, which the defaults show first.
    const QList<DashboardTool> order{DashboardTool::checklist, DashboardTool::dice, DashboardTool::worldClock,
                                     DashboardTool::notes, DashboardTool::stopwatch};
    stored.order = order;
    preferences->putString(DashboardStore::mainKey, DashboardStore::encode(stored));
    createController();
    if (c.readBeforePage) {
        finishTask(controller->load());
        ASSERT_TRUE(controller->record().loaded());
    } else {
        preferences->setReadsHeld(true);
    }

    page = new DashboardPage(controller.get(), inputs.get(), pageServices());
    navigator->setRootPage(page);
    root->show();
    drainEvents();
    if (!c.readBeforePage) {
        // Nothing made for the defaults while the record is still being read.
        EXPECT_FALSE(controller->record().loaded());
        EXPECT_EQ(page->cardsMade(), 0);
        EXPECT_TRUE(page->builtTools().isEmpty());
        preferences->setReadsHeld(false);
        preferences->releaseReads();
        ASSERT_TRUE(waitUntil([this] { return controller->record().loaded(); }));
    }
    ASSERT_TRUE(waitUntil([this] { return page->pendingCards() == 0; }));

    EXPECT_EQ(controller->record().profile(), c.profile);
    if (c.profile == DashboardProfile::general) {
        EXPECT_EQ(page->plan().cardTools, order);
    }
    EXPECT_FALSE(page->builtTools().isEmpty());
    EXPECT_EQ(page->cardsMade(), page->builtTools().size());
    EXPECT_EQ(page->cards().size(), page->builtTools().size());
    EXPECT_FALSE(page->transitionRunning());
}

INSTANTIATE_TEST_SUITE_P(
    Start, StoredRecordTest,
    ::testing::Values(StoredRecordCase{"everyday mode, read before", DashboardProfile::general, true},
                      StoredRecordCase{"everyday mode, read after", DashboardProfile::general, false},
                      StoredRecordCase{"outdoor mode, read before", DashboardProfile::outdoor, true},
                      StoredRecordCase{"outdoor mode, read after", DashboardProfile::outdoor, false}));

TEST_F(CardSlicesTest, FirstScreenNowTheRestOnLaterTurnsInThePagesOrder)
{
    DashboardPage& dashboard = createOnLoaded(QSize(1000, 700));
    const QList<DashboardTool> order = dashboard.plan().cardTools;
    ASSERT_GE(order.size(), 12);

    // Only the first cards exist when the constructor returns, a prefix of the page's order.
    const QList<DashboardTool> first = dashboard.builtTools();
    EXPECT_GE(first.size(), 1);
    EXPECT_LT(first.size(), order.size());
    EXPECT_EQ(first, order.mid(0, first.size()));
    EXPECT_EQ(dashboard.pendingCards(), order.size() - first.size());

    ASSERT_TRUE(waitUntil([&] { return dashboard.pendingCards() == 0; }));
    EXPECT_EQ(dashboard.builtTools(), order);
    QList<DashboardTool> inBlocks;
    for (ToolMasonry* block : dashboard.blocks()) {
        for (QWidget* tile : block->tiles()) {
            auto* card = qobject_cast<ToolCard*>(tile);
            ASSERT_NE(card, nullptr);
            EXPECT_EQ(dashboard.card(card->config().tool), card);
            EXPECT_TRUE(card->isVisible());
            inBlocks.append(card->config().tool);
        }
    }
    EXPECT_EQ(inBlocks, order);

    // Cards built late still come in the page's order for the tab key.
    EXPECT_EQ(expectTabbedInOrder(order), 0);
}

TEST_F(CardSlicesTest, ACardAskedForIsBuiltAtOnceWithThoseBeforeIt)
{
    DashboardPage& dashboard = createOnLoaded(QSize(1000, 700));
    const QList<DashboardTool> order = dashboard.plan().cardTools;
    ASSERT_GT(dashboard.pendingCards(), 1);
    const DashboardTool last = order.last();
    const DashboardTool beforeLast = order[order.size() - 2];
    ToolCard* asked = dashboard.card(beforeLast);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->config().tool, beforeLast);
    EXPECT_EQ(dashboard.builtTools(), order.mid(0, order.size() - 1));
    EXPECT_EQ(dashboard.pendingCards(), 1);
    ASSERT_TRUE(waitUntil([&] { return dashboard.pendingCards() == 0; }));
    EXPECT_EQ(dashboard.builtTools(), order);
    EXPECT_NE(dashboard.card(last), nullptr);
}

TEST_F(CardSlicesTest, FocusInThePageBuildsTheRest)
{
    DashboardPage& dashboard = createOnLoaded(QSize(1000, 700));
    const int total = int(dashboard.plan().cardTools.size());
    ASSERT_GT(dashboard.pendingCards(), 0);
    ToolCard* first = nullptr;
    for (ToolCard* c : dashboard.findChildren<ToolCard*>()) {
        if (c->config().tool == dashboard.builtTools().first())
            first = c;
    }
    ASSERT_NE(first, nullptr);
    QWidget* field = first->nextInFocusChain();
    while (field != first && !first->isAncestorOf(field))
        field = field->nextInFocusChain();
    ASSERT_TRUE(first->isAncestorOf(field));
    QApplication::setActiveWindow(root.get());
    field->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(dashboard.pendingCards(), 0);
    EXPECT_EQ(dashboard.builtTools().size(), total);
}

TEST_F(CardSlicesTest, ScrollingThePageBuildsTheRest)
{
    DashboardPage& dashboard = createOnLoaded(QSize(1000, 700));
    const int total = int(dashboard.plan().cardTools.size());
    ASSERT_GT(dashboard.pendingCards(), 0);
    QScrollBar* bar = dashboard.scrollArea()->verticalScrollBar();
    bar->setMaximum(std::max(bar->maximum(), 10));
    bar->setValue(5);
    EXPECT_EQ(dashboard.pendingCards(), 0);
    EXPECT_EQ(dashboard.builtTools().size(), total);
}

TEST_F(CardSlicesTest, ScrollingToTheEndBeforeTheLastCardsEndsBelowTheLastCard)
{
    DashboardPage& dashboard = createOnLoaded(QSize(1000, 700));
    ASSERT_GT(dashboard.pendingCards(), 0);
    QScrollBar* bar = dashboard.scrollArea()->verticalScrollBar();
    // The end of what is laid out so far, as the End key scrolls to it.
    bar->setMaximum(std::max(bar->maximum(), 10));
    const int before = bar->maximum();
    bar->setValue(before);
    EXPECT_EQ(dashboard.pendingCards(), 0);
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > before && bar->value() == bar->maximum(); }))
        << bar->value() << " of " << bar->maximum() << ", was " << before;
}

// A mode switch places the cards it keeps back in the blocks they were in without moving them
// to another parent (a new parent polishes every widget of a card again), and the tab key still
// reaches the cards in the new mode's order, the ones kept in place and the ones moved alike.
TEST_F(CardSlicesTest, AModeSwitchKeepsCardsInTheirBlocksAndTabsInTheNewOrder)
{
    DashboardPage& dashboard = createOnLoaded(QSize(1000, 700));
    const auto settle = [&] {
        ASSERT_TRUE(waitUntil([&] { return dashboard.pendingCards() == 0; }));
        drainEvents();
    };
    // Each card's block and parent, by tool.
    struct Place {
        int block = -1;
        QWidget* parent = nullptr;
    };
    const auto places = [&] {
        QHash<DashboardTool, std::pair<ToolCard*, Place>> out;
        const QList<ToolMasonry*> blocks = dashboard.blocks();
        for (int b = 0; b < blocks.size(); ++b) {
            for (QWidget* tile : blocks[b]->tiles()) {
                if (auto* card = qobject_cast<ToolCard*>(tile))
                    out.insert(card->config().tool, {card, Place{b, card->parentWidget()}});
            }
        }
        return out;
    };
    settle();
    // From the everyday mode's two blocks (wisdom, then the rest) to one; then between two modes
    // of one block each.
    for (const DashboardProfile mode :
         {DashboardProfile::study, DashboardProfile::home, DashboardProfile::study}) {
        const bool oneBlockBefore = controller->record().profile() != DashboardProfile::general;
        SCOPED_TRACE(profileId(mode).toStdString());
        const auto before = places();
        controller->record().selectProfile(mode);
        settle();
        const auto after = places();
        int stayed = 0;
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            const auto was = before.value(it.key());
            if (was.first == it->first && was.second.block == it->second.block) {
                EXPECT_EQ(it->second.parent, was.second.parent) << toolName(it.key()).toStdString();
                ++stayed;
            }
        }
        if (oneBlockBefore) {
            EXPECT_GT(stayed, 0);
        }

        QList<DashboardTool> placed;
        for (ToolMasonry* block : dashboard.blocks()) {
            for (QWidget* tile : block->tiles()) {
                if (auto* card = qobject_cast<ToolCard*>(tile))
                    placed.append(card->config().tool);
            }
        }
        EXPECT_EQ(placed, dashboard.plan().cardTools);
        expectTabbedInOrder(placed);
    }
}

} // namespace
} // namespace velk::test
