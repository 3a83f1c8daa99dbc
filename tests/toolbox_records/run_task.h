#pragma once

#include "support/test_support.h"

#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace velk::test {

// Runs a task to its end on the event loop and gives its value, or raises what it raised
// (QCoro::waitFor in this QCoro version never returns when the task throws).
template <typename T>
struct TaskEnd {
    bool done = false;
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
};

template <typename T>
QCoro::Task<> finish(QCoro::Task<T> task, std::shared_ptr<TaskEnd<T>> end)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            end->value = co_await std::move(task);
        }
    } catch (...) {
        end->error = std::current_exception();
    }
    end->done = true;
}

template <typename T>
T run(QCoro::Task<T> task)
{
    auto end = std::make_shared<TaskEnd<T>>();
    finish(std::move(task), end);
    if (!waitUntil([&end] { return end->done; }, 60000))
        throw std::runtime_error("task did not finish");
    if (end->error)
        std::rethrow_exception(end->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*end->value);
}

} // namespace velk::test
