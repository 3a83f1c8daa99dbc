#pragma once

#include <stdexcept>

namespace velk {

// A rule of the feed, a package or a download was broken. The fixed English message tells the
// failures apart for callers and tests; the screen shows one generic text for all of them.
class UpdateFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A piece of the system the updater needs is missing or refused to work.
class UpdateStateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The feed or download host answered with a status other than 200.
class UpdateHttpError : public std::runtime_error {
public:
    explicit UpdateHttpError(int status)
        : std::runtime_error("Update response " + std::to_string(status)), m_status(status)
    {
    }
    int status() const { return m_status; }

private:
    int m_status;
};

// The user cancelled the check or the download. Never shown as a failure.
class UpdateCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "Update cancelled"; }
};

} // namespace velk
