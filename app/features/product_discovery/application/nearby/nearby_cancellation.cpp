/*
 * Keeps the state behind a shared cancellation token: a flag that is set once and the callbacks to
 * run at that moment. A subscription goes into the table while the flag is clear; cancel() sets
 * the flag, empties the table and then runs what was in it.
 */
#include "features/product_discovery/application/nearby/nearby_cancellation.h"

#include <QHash>

namespace velk {

struct NearbyCancellation::State {
    bool cancelled = false;
    quint64 nextId = 1;
    QHash<quint64, std::function<void()>> releases;
};

NearbyCancellation::NearbyCancellation() : m_state(std::make_shared<State>()) {}

bool NearbyCancellation::isCancelled() const
{
    return m_state->cancelled;
}

void NearbyCancellation::cancel() const
{
    if (m_state->cancelled)
        return;
    m_state->cancelled = true;
    // A release may subscribe or unsubscribe others: run a copy.
    const auto releases = std::exchange(m_state->releases, {});
    for (const auto& release : releases)
        release();
}

quint64 NearbyCancellation::subscribe(std::function<void()> release) const
{
    const quint64 id = m_state->nextId++;
    // The flag goes up before cancel() runs its callbacks, so one that subscribes from inside a
    // release is released here and is not left in the table.
    if (m_state->cancelled) {
        release();
        return id;
    }
    m_state->releases.insert(id, std::move(release));
    return id;
}

void NearbyCancellation::unsubscribe(quint64 id) const
{
    m_state->releases.remove(id);
}

} // namespace velk
