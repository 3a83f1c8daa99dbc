#pragma once

#include <QCoroTask>
#include <QUrl>

#include <stdexcept>

namespace velk {

// The launcher could not hand the address over at all (as opposed to a system that declined it).
class UrlLaunchError : public std::runtime_error {
public:
    explicit UrlLaunchError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Opens addresses outside the application: web pages in the default browser, other schemes
// (mailto:, map applications, local files) in whatever the system has for them.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;

    // True when the system took the address; false when it reported that it could not open
    // it. An invalid or empty address is never handed over and gives false.
    virtual QCoro::Task<bool> open(QUrl url) = 0;
};

} // namespace velk
