#pragma once

#include "support/run_task.h"

#include <exception>
#include <string>

namespace velk::test {

// The message of the exception, or empty when there is none or it is not a std::exception.
inline std::string aiErrorMessage(const std::exception_ptr& error)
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

template <typename E> bool aiRaised(const std::exception_ptr& error)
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
