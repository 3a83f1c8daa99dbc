#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

namespace velk {

// A switch that ends every exchange it was handed to. Copies share one switch; once thrown it
// stays thrown, so an owner that wants later requests to run again makes a new token.
// Cancelling is synchronous and safe from anywhere on the event loop's thread, also from inside
// a request's own onHead or onChunk hook.
class HttpCancelToken {
public:
    HttpCancelToken();

    void cancel() const;
    bool isCancelled() const;

    // For the transport: the callback runs once, when the token is thrown (at once when it
    // already is). The returned id removes it again.
    quint64 subscribe(std::function<void()> callback) const;
    void unsubscribe(quint64 id) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace velk
