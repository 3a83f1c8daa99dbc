#pragma once

#include "support/run_task.h"

#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <source_location>
#include <type_traits>

namespace velk::test {

template <typename T> using PlatformOutcome = TaskOutcome<T>;

// Runs the task to its end, however long that takes (see waitUntil).
template <typename T>
PlatformOutcome<T> finish(QCoro::Task<T> task, int timeoutMs = noTimeLimit,
                          std::source_location where = std::source_location::current())
{
    return runTask(std::move(task), timeoutMs, where);
}

} // namespace velk::test
