#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

namespace velk {

// Fires once a one-shot completion has its outcome.
class WindowCompletionSignal : public QObject {
    Q_OBJECT
signals:
    void completed();
};

// A one-shot completion that any number of coroutines can wait on: a value or a failure.
template <typename T> class WindowCompletion {
public:
    bool isDone() const { return m_done; }

    void complete(T value)
    {
        if (m_done)
            return;
        m_value = std::move(value);
        finish();
    }
    void fail(std::exception_ptr error)
    {
        if (m_done)
            return;
        m_error = std::move(error);
        finish();
    }

    // The outcome, once it is there; none when the time ran out first (a negative timeout waits
    // for ever). The completion must be held by a shared_ptr while it is waited on.
    static QCoro::Task<std::optional<T>> wait(std::shared_ptr<WindowCompletion> completion,
                                              std::chrono::milliseconds timeout = std::chrono::milliseconds{
                                                  -1})
    {
        if (!completion->m_done) {
            auto completed = qCoro(&completion->m_signal, &WindowCompletionSignal::completed, timeout);
            const auto fired = co_await completed;
            if (!fired && !completion->m_done)
                co_return std::nullopt;
        }
        if (completion->m_error)
            std::rethrow_exception(completion->m_error);
        // A copy: QCoro moves from a non-const lvalue given to co_return, and others may wait too.
        const std::optional<T> value = completion->m_value;
        co_return value;
    }

private:
    void finish()
    {
        m_done = true;
        emit m_signal.completed();
    }

    bool m_done = false;
    std::optional<T> m_value;
    std::exception_ptr m_error;
    WindowCompletionSignal m_signal;
};

} // namespace velk
