/*
 * Keeps the cancelled flag and the subscribed callbacks in one state that copies of a token share.
 * subscribe() stores a callback until cancel() takes it out and runs it, or unsubscribe() drops it
 * by id. Nothing here locks, so the calls belong on one thread.
 */
#include "platform/http/http_cancel_token.h"

#include <map>
#include <vector>

namespace velk {

struct HttpCancelToken::State {
    bool cancelled = false;
    quint64 nextId = 1;
    std::map<quint64, std::function<void()>> callbacks;
};

HttpCancelToken::HttpCancelToken() : m_state(std::make_shared<State>()) {}

void HttpCancelToken::cancel() const
{
    if (m_state->cancelled)
        return;
    m_state->cancelled = true;
    // A callback may remove others (an exchange ending unsubscribes itself): look each one up again.
    std::vector<quint64> ids;
    for (const auto& entry : m_state->callbacks)
        ids.push_back(entry.first);
    // A callback may destroy the token being cancelled; this reference keeps the map alive until
    // the loop ends.
    const std::shared_ptr<State> keep = m_state;
    for (quint64 id : ids) {
        auto found = keep->callbacks.find(id);
        if (found == keep->callbacks.end())
            continue;
        std::function<void()> callback = std::move(found->second);
        keep->callbacks.erase(found);
        callback();
    }
}

bool HttpCancelToken::isCancelled() const
{
    return m_state->cancelled;
}

quint64 HttpCancelToken::subscribe(std::function<void()> callback) const
{
    if (m_state->cancelled) {
        callback();
        // Ids start at 1, so 0 matches no entry and unsubscribing it does nothing.
        return 0;
    }
    const quint64 id = m_state->nextId++;
    m_state->callbacks.emplace(id, std::move(callback));
    return id;
}

void HttpCancelToken::unsubscribe(quint64 id) const
{
    m_state->callbacks.erase(id);
}

} // namespace velk
