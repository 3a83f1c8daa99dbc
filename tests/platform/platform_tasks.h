#pragma once

#include "support/run_task.h"

#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace velk::test {

template <typename T> using PlatformOutcome = TaskOutcome<T>;

// Runs the task to its end (the wait only guards against a hang).
template <typename T> PlatformOutcome<T> finish(QCoro::Task<T> task, int timeoutMs = 20000)
{
    return runTask(std::move(task), timeoutMs);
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
