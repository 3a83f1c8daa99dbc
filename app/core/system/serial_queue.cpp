/*
 * Keeps the chain of turns that orders the queue: each newcomer waits on the turn at the tail and
 * leaves its own there. A hold joins the chain like a step.
 */
#include "core/system/serial_queue.h"

namespace velk {

namespace {

// The turn of a hold ends once the steps before it have ended and the hold was released.
QCoro::Task<> serialQueueHoldStep(std::shared_ptr<detail::SerialTurn> previous,
                                  std::shared_ptr<detail::SerialTurn> released,
                                  std::shared_ptr<detail::SerialTurn> turn)
{
    // A turn signals its end only once, so awaiting one that is already over would never resume.
    if (!previous->isOver()) {
        auto ended = qCoro(previous.get(), &detail::SerialTurn::ended);
        co_await ended;
    }
    if (!released->isOver()) {
        auto ended = qCoro(released.get(), &detail::SerialTurn::ended);
        co_await ended;
    }
    turn->end();
}

} // namespace

SerialQueue::SerialQueue() : m_state(std::make_shared<State>())
{
    // An already ended turn as the first tail lets the first step start without waiting.
    m_state->tail = std::make_shared<detail::SerialTurn>();
    m_state->tail->end();
}

SerialQueue::~SerialQueue() = default;

SerialQueue::Hold SerialQueue::hold()
{
    auto released = std::make_shared<detail::SerialTurn>();
    auto turn = std::make_shared<detail::SerialTurn>();
    auto previous = std::exchange(m_state->tail, turn);
    serialQueueHoldStep(std::move(previous), released, std::move(turn));
    return Hold(std::move(released));
}

} // namespace velk
