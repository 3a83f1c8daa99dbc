#pragma once

#include "support/test_support.h"

#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace velk::test {

// What a task ended with: its value or the exception it raised.
template <typename T> struct PlatformOutcome {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
};

template <> struct PlatformOutcome<void> {
    bool done = false;
    std::exception_ptr error;
};

template <typename T>
QCoro::Task<> capturePlatformOutcome(QCoro::Task<T> task, std::shared_ptr<PlatformOutcome<T>> outcome)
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

// Starts the task; the outcome fills in while the event loop runs.
template <typename T> std::shared_ptr<PlatformOutcome<T>> startTask(QCoro::Task<T> task)
{
    auto outcome = std::make_shared<PlatformOutcome<T>>();
    capturePlatformOutcome(std::move(task), outcome);
    return outcome;
}

// Runs the task to its end (the wait only guards against a hang).
template <typename T> PlatformOutcome<T> finish(QCoro::Task<T> task, int timeoutMs = 20000)
{
    auto outcome = startTask(std::move(task));
    waitUntil([&] { return outcome->done; }, timeoutMs);
    return *outcome;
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
