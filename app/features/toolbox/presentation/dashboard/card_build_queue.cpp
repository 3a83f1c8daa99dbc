/*
 * Places dashboard cards a few at a time over turns of the event loop. Cards wait in m_pending in
 * the order they were appended; schedule() asks for a turn, and grow() places cards until the
 * slice is spent, then asks again while some are left. buildUpTo() ignores the slice for callers
 * that need cards at once.
 */
#include "features/toolbox/presentation/dashboard/card_build_queue.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace velk {

namespace {

constexpr int defaultSliceMs = 8;

class TimedSlice : public CardBuildQueue::Slice {
public:
    explicit TimedSlice(int milliseconds) : m_milliseconds(milliseconds) {}
    void begin() override { m_spent.start(); }
    bool more() override { return m_spent.elapsed() < m_milliseconds; }

private:
    int m_milliseconds;
    QElapsedTimer m_spent;
};

} // namespace

std::unique_ptr<CardBuildQueue::Slice> CardBuildQueue::timedSlice(int milliseconds)
{
    return std::make_unique<TimedSlice>(milliseconds);
}

CardBuildQueue::CardBuildQueue(Place place, QObject* parent, Services services)
    : QObject(parent), m_place(std::move(place)), m_services(std::move(services))
{
    if (!m_services.slice)
        m_services.slice = timedSlice(defaultSliceMs);
    if (!m_services.nextTurn) {
        // A zero timer: input, layout and painting of the cards placed so far come first.
        m_services.nextTurn = [this](std::function<void()> work) {
            QTimer::singleShot(0, this, std::move(work));
        };
    }
}

void CardBuildQueue::clear()
{
    m_pending.clear();
    m_placed.clear();
}

bool CardBuildQueue::takesNow(bool reusable)
{
    // Once a card waits, a reusable one has to wait too, or it would be placed ahead of earlier
    // cards.
    if (!m_pending.isEmpty() || (m_atOnce <= 0 && !reusable))
        return false;
    if (!reusable)
        --m_atOnce;
    return true;
}

void CardBuildQueue::placeNext()
{
    // Taken off the queue before m_place runs, so a call back into the queue does not meet this
    // card again.
    const Card next = m_pending.takeFirst();
    if (m_place(next))
        m_placed.append(next.tool);
}

void CardBuildQueue::buildUpTo(std::optional<DashboardTool> tool)
{
    if (tool && (m_placed.contains(*tool) || std::none_of(m_pending.begin(), m_pending.end(),
                                                          [&](const Card& c) { return c.tool == *tool; })))
        return;
    while (!m_pending.isEmpty()) {
        const DashboardTool placing = m_pending.first().tool;
        placeNext();
        if (tool && placing == *tool)
            break;
    }
}

void CardBuildQueue::grow()
{
    // The turn's first card is placed whatever the slice says, so the queue always moves on.
    m_services.slice->begin();
    if (!m_pending.isEmpty())
        placeNext();
    while (!m_pending.isEmpty() && m_services.slice->more())
        placeNext();
    schedule();
}

void CardBuildQueue::schedule()
{
    // One turn at a time is enough, since grow() asks for the next itself.
    if (m_turnAsked || m_pending.isEmpty())
        return;
    m_turnAsked = true;
    QPointer<CardBuildQueue> self(this);
    m_services.nextTurn([self] {
        // A supplied nextTurn may run the work after the queue is gone.
        if (!self)
            return;
        self->m_turnAsked = false;
        self->grow();
    });
}

} // namespace velk
