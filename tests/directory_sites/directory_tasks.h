/*
 * Runs QCoro tasks from plain test code and keeps how they ended in a shared TaskOutcome, which
 * the wrapping coroutine and the caller both own. It steps aside for support/run_task.h where that
 * header exists.
 */
#pragma once

// The shared task runner, until it lands in tests/support.
#if __has_include("support/run_task.h")
#include "support/run_task.h"
#else
#include "support/test_support.h"

#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace velk::test {

template <typename T>
struct TaskOutcome {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
};

template <>
struct TaskOutcome<void> {
    bool done = false;
    std::exception_ptr error;
};

template <typename T>
QCoro::Task<> captureTaskOutcome(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> outcome)
{
    try {
        // A void result cannot be assigned, so it needs its own branch.
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            outcome->value = co_await std::move(task);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    // Set last, so whoever sees done can already read value and error.
    outcome->done = true;
}

template <typename T>
std::shared_ptr<TaskOutcome<T>> startTask(QCoro::Task<T> task)
{
    auto outcome = std::make_shared<TaskOutcome<T>>();
    captureTaskOutcome(std::move(task), outcome);
    return outcome;
}

template <typename T>
TaskOutcome<T> runTask(QCoro::Task<T> task, int timeoutMs = 60000)
{
    auto outcome = startTask(std::move(task));
    // On a timeout the copy returned still has done false, which callers can check.
    waitUntil([&outcome] { return outcome->done; }, timeoutMs);
    return *outcome;
}

} // namespace velk::test
#endif
