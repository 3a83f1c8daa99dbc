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

} // namespace velk::test
