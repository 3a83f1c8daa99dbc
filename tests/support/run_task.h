#pragma once

#include "support/test_support.h"

#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <source_location>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace velk::test {

// Running QCoro tasks from a test. QCoro::waitFor is not used: in this QCoro version it never
// returns when the task throws.

// What a task came to: whether it ended, its value, or the exception it raised.
template <typename T> struct TaskOutcome {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
};

template <> struct TaskOutcome<void> {
    bool done = false;
    std::exception_ptr error;
};

template <typename T>
QCoro::Task<> captureTaskOutcome(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> outcome)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            outcome->value = co_await std::move(task);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

// Starts the task at once; the outcome fills in while the event loop runs, so a test can open a
// gate or answer a request in between.
template <typename T> std::shared_ptr<TaskOutcome<T>> startTask(QCoro::Task<T> task)
{
    auto outcome = std::make_shared<TaskOutcome<T>>();
    captureTaskOutcome(std::move(task), outcome);
    return outcome;
}

// Runs the task to its end on the event loop and gives what it came to. Without a limit it waits as
// long as the task runs (see waitUntil); with one, `done` is false when it struck.
template <typename T>
TaskOutcome<T> runTask(QCoro::Task<T> task, int timeoutMs = noTimeLimit,
                       std::source_location where = std::source_location::current())
{
    auto outcome = startTask(std::move(task));
    waitUntil([&outcome] { return outcome->done; }, timeoutMs, where);
    return *outcome;
}

// Whether the task runs to its end without raising.
template <typename T>
bool completes(QCoro::Task<T> task, int timeoutMs = noTimeLimit,
               std::source_location where = std::source_location::current())
{
    const TaskOutcome<T> outcome = runTask(std::move(task), timeoutMs, where);
    return outcome.done && !outcome.error;
}

// Runs the task to its end and gives its value, or raises what it raised (std::runtime_error when
// it did not end within a limit given).
template <typename T>
T finishTask(QCoro::Task<T> task, int timeoutMs = noTimeLimit,
             std::source_location where = std::source_location::current())
{
    TaskOutcome<T> outcome = runTask(std::move(task), timeoutMs, where);
    if (!outcome.done)
        throw std::runtime_error("task did not finish");
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome.value);
}

// The message of the exception, or empty when there is none or it is not a std::exception.
inline std::string errorMessage(const std::exception_ptr& error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return {};
    }
}

// Whether the exception is of type E.
template <typename E> bool raised(const std::exception_ptr& error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const E&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace velk::test
