#pragma once

#include <QString>

#include <stdexcept>

namespace velk {

// A development task or report file (or a stored inbox entry) that breaks a rule of its format.
// The message is one of a fixed set of English texts, never a piece of the file.
class DevelopmentFormatError : public std::runtime_error {
public:
    explicit DevelopmentFormatError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// A valid report that cannot be applied in the inbox's present state.
class DevelopmentStateError : public std::runtime_error {
public:
    explicit DevelopmentStateError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

} // namespace velk
