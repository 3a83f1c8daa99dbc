#pragma once

#include <QString>

#include <stdexcept>

namespace velk {

// A pairing code or a nearby message that breaks a rule of its format. The message is one of a
// fixed set of English texts and never holds a piece of the code, a key or a plaintext.
class NearbyFormatError : public std::runtime_error {
public:
    explicit NearbyFormatError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// A nearby request that arrives when the session cannot take it (the pairing was closed).
class NearbyStateError : public std::runtime_error {
public:
    explicit NearbyStateError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// A nearby connection that ended or failed before a whole frame arrived, or timed out.
class NearbySocketError : public std::runtime_error {
public:
    explicit NearbySocketError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// A nearby step that took longer than its limit (a Bluetooth state or service that never came).
class NearbyTimeoutError : public std::runtime_error {
public:
    explicit NearbyTimeoutError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

} // namespace velk
