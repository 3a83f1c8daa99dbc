#pragma once

#include "features/product_discovery/domain/nearby/nearby_errors.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace velk {

// Wakes one waiting coroutine; used by NearbyCancellation::wait.
class NearbyWaitSignal : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void fire() { emit fired(); }

signals:
    void fired();
};

// Ends pending waits of one nearby session at once. Copies share one token; once cancelled it
// stays cancelled. Everything happens on the event loop's thread.
class NearbyCancellation {
public:
    NearbyCancellation();

    bool isCancelled() const;
    // Fails every pending wait with "Nearby session ended"; nothing when already cancelled.
    void cancel() const;

    // The release callback runs once, on cancel (at once when already cancelled). The id removes it.
    quint64 subscribe(std::function<void()> release) const;
    void unsubscribe(quint64 id) const;

    // The task's value or failure, or NearbyStateError "Nearby session ended" when the token is
    // cancelled first. The task runs on to its end either way; its late outcome is dropped.
    template <typename T> QCoro::Task<T> wait(QCoro::Task<T> task) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

namespace nearby_cancellation_detail {

template <typename T> struct Race {
    NearbyWaitSignal signal;
    bool settled = false;
    bool released = false;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
};

template <typename T> QCoro::Task<> drive(QCoro::Task<T> task, std::shared_ptr<Race<T>> race)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            race->value = co_await std::move(task);
        }
    } catch (...) {
        race->error = std::current_exception();
    }
    race->settled = true;
    race->signal.fire();
}

} // namespace nearby_cancellation_detail

template <typename T> QCoro::Task<T> NearbyCancellation::wait(QCoro::Task<T> task) const
{
    auto race = std::make_shared<nearby_cancellation_detail::Race<T>>();
    nearby_cancellation_detail::drive(std::move(task), race);
    const NearbyCancellation token = *this;
    if (!race->settled) {
        const quint64 id = token.subscribe([race] {
            race->released = true;
            race->signal.fire();
        });
        if (!race->settled && !race->released) {
            auto settling = qCoro(&race->signal, &NearbyWaitSignal::fired);
            co_await settling;
        }
        token.unsubscribe(id);
    }
    if (!race->settled)
        throw NearbyStateError(QStringLiteral("Nearby session ended"));
    if (race->error)
        std::rethrow_exception(race->error);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*race->value);
}

} // namespace velk
