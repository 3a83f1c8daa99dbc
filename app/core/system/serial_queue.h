#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace velk {

namespace detail {
// The turn of one queued step: it ends once, when the step has ended, and the next step waits
// for that. Held by shared pointers, so a waiting step keeps the turn it waits on alive.
class SerialTurn : public QObject {
    Q_OBJECT
public:
    bool isOver() const { return m_over; }
    void end()
    {
        if (m_over)
            return;
        m_over = true;
        emit ended();
    }

signals:
    void ended();

private:
    bool m_over = false;
};
} // namespace detail

// Runs asynchronous steps one after another, in the order they were queued: a step starts only
// once every step queued before it has ended. Each caller gets its own step's result or
// exception; a step that fails or whose caller dropped its task never stops the ones after it.
// Stores that read, change and write back one record queue their updates here so no update
// reads a value that an earlier one is still about to replace.
class SerialQueue {
public:
    SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;
    ~SerialQueue();

    // Queues `step` (a callable giving a QCoro::Task) and completes with what its task gives.
    // The callable is kept until its task has ended, so a capturing lambda is safe here.
    // Steps already queued still run when the queue itself is destroyed.
    template <typename Step> auto run(Step step) -> std::invoke_result_t<Step&>
    {
        using Value = typename std::invoke_result_t<Step&>::value_type;
        auto previous = m_state->tail;
        auto turn = std::make_shared<detail::SerialTurn>();
        m_state->tail = turn;
        ++m_state->pending;
        // Erased to a std::function: the coroutine frame then holds a type with linkage, not
        // the caller's lambda.
        return runStep<Value>(m_state, std::move(previous), std::move(turn),
                              std::function<QCoro::Task<Value>()>(std::move(step)));
    }

    // Holds back every step queued from now on until released: for a queue that must not write
    // before something else (a first load) has happened.
    class Hold {
    public:
        Hold() = default;
        Hold(Hold&&) noexcept = default;
        Hold& operator=(Hold&& other) noexcept
        {
            release();
            m_turn = std::move(other.m_turn);
            return *this;
        }
        // Released when destroyed, so a forgotten hold never stalls the queue for ever.
        ~Hold() { release(); }
        void release()
        {
            if (m_turn)
                std::exchange(m_turn, nullptr)->end();
        }
        bool holding() const { return m_turn && !m_turn->isOver(); }

    private:
        friend class SerialQueue;
        explicit Hold(std::shared_ptr<detail::SerialTurn> turn) : m_turn(std::move(turn)) {}
        std::shared_ptr<detail::SerialTurn> m_turn;
    };
    [[nodiscard]] Hold hold();

    // Steps queued that have not ended yet (holds not counted).
    int pending() const { return m_state->pending; }

private:
    struct State {
        std::shared_ptr<detail::SerialTurn> tail;
        int pending = 0;
    };

    // Ends the step's turn however the step ends.
    struct TurnEnd {
        State* state;
        detail::SerialTurn* turn;
        ~TurnEnd()
        {
            --state->pending;
            turn->end();
        }
    };

    // Everything arrives by value: the coroutine frame keeps the state, both turns and the step.
    template <typename Value>
    static QCoro::Task<Value>
    runStep(std::shared_ptr<State> state, std::shared_ptr<detail::SerialTurn> previous,
            std::shared_ptr<detail::SerialTurn> turn, std::function<QCoro::Task<Value>()> step)
    {
        if (!previous->isOver()) {
            auto ended = qCoro(previous.get(), &detail::SerialTurn::ended);
            co_await ended;
        }
        previous.reset();
        const TurnEnd end{state.get(), turn.get()};
        if constexpr (std::is_void_v<Value>) {
            auto task = step();
            co_await std::move(task);
        } else {
            auto task = step();
            co_return co_await std::move(task);
        }
    }

    std::shared_ptr<State> m_state;
};

} // namespace velk
