#pragma once

#include "support/test_support.h"

#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace velk::test {

// The outcome of a task run to completion: its value or the exception it raised.
template<typename T>
struct TaskOutcome {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
};

template<>
struct TaskOutcome<void> {
    bool done = false;
    std::exception_ptr error;
};

template<typename T>
QCoro::Task<> capture(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> outcome)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            outcome->value = co_await std::move(task);
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

// Starts the task; the returned outcome fills in while the event loop runs.
template<typename T>
std::shared_ptr<TaskOutcome<T>> start(QCoro::Task<T> task)
{
    auto outcome = std::make_shared<TaskOutcome<T>>();
    capture(std::move(task), outcome);
    return outcome;
}

// Runs the task to completion (guarded against a hang).
template<typename T>
TaskOutcome<T> run(QCoro::Task<T> task)
{
    auto outcome = start(std::move(task));
    waitUntil([&] { return outcome->done; });
    return *outcome;
}

} // namespace velk::test
