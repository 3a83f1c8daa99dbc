#pragma once

#include "features/toolbox/domain/dashboard_profile.h"
#include "features/toolbox/domain/dashboard_tool.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace velk {

class ToolMasonry;

// The dashboard's cards built over turns of the event loop: a new layout makes the first
// screen's cards at once and queues the rest in the page's order; each later turn places
// cards until its slice is spent, so input, layout and painting of the cards so far come
// between. Asking for a card (or all of them) places the queue up to it at once.
//
// The dashboard page makes one with the step that puts a card in its block:
//   CardBuildQueue(place, page)
class CardBuildQueue : public QObject {
public:
    struct Card {
        QPointer<ToolMasonry> block;
        DashboardTool tool;
        DashboardProfile mode;
        bool reorderable = false;
    };
    // Puts the card in its block; false when the block is gone and nothing was placed.
    using Place = std::function<bool(const Card& card)>;

    // How much of one turn the queue may take: begin() starts a turn, more() is asked before
    // each card after the turn's first.
    class Slice {
    public:
        virtual ~Slice() = default;
        virtual void begin() = 0;
        virtual bool more() = 0;
    };
    // A slice of wall time, the application's.
    static std::unique_ptr<Slice> timedSlice(int milliseconds);

    struct Services {
        // A slice of 8 ms when none.
        std::unique_ptr<Slice> slice;
        // Runs the work on a later turn of the event loop; a zero timer when none.
        std::function<void(std::function<void()>)> nextTurn;
    };

    CardBuildQueue(Place place, QObject* parent, Services services = {});

    // A new layout: nothing placed, nothing waiting.
    void clear();
    // How many new cards the layout being built makes at once; cards reused as they are come free.
    void setAtOnce(int cards) { m_atOnce = cards; }
    // Whether the layout places the tool's card now rather than queuing it: while nothing waits,
    // a reusable card always, a new one while the at-once count lasts (and counts it).
    bool takesNow(bool reusable);
    // A card the layout placed itself, in the page's order.
    void markPlaced(DashboardTool tool) { m_placed.append(tool); }
    void append(Card card) { m_pending.append(std::move(card)); }
    // Places waiting cards up to and including the tool's (all of them when none is given).
    void buildUpTo(std::optional<DashboardTool> tool);
    // Asks for a later turn when cards wait and none is asked for yet.
    void schedule();

    bool isEmpty() const { return m_pending.isEmpty(); }
    int pending() const { return int(m_pending.size()); }
    // The tools whose cards are placed, in the page's order.
    const QList<DashboardTool>& placed() const { return m_placed; }

private:
    void placeNext();
    void grow();

    Place m_place;
    Services m_services;
    QList<Card> m_pending;
    QList<DashboardTool> m_placed;
    int m_atOnce = 0;
    bool m_turnAsked = false;
};

} // namespace velk
