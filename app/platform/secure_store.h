#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>

namespace velk {

// Why the secure store failed.
enum class SecureStoreFailure {
    // No keyring service answers (none installed, no session bus).
    unavailable,
    // The keyring refused: locked and not unlocked, or the user said no.
    accessDenied,
    // Anything else the keyring reported.
    other,
};

// A failed read, write or removal of the secure store; raised by its operations. The message
// names the operation, the entry and the kind, never a value.
class SecureStoreError : public std::runtime_error {
public:
    SecureStoreError(SecureStoreFailure failure, const QString& message)
        : std::runtime_error(message.toStdString()), m_failure(failure)
    {
    }
    SecureStoreFailure failure() const { return m_failure; }

private:
    SecureStoreFailure m_failure;
};

// Secrets kept by the operating system's keyring (model settings with their API keys, the
// remembered pairing). There is no fallback: a missing or locked keyring is a failure the caller
// sees, never an empty value and never a copy kept elsewhere.
class SecureStore {
public:
    virtual ~SecureStore() = default;

    // The text under the key; none only when the keyring holds no such entry.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Replaces whatever the key held.
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Removing a key that holds nothing succeeds.
    virtual QCoro::Task<> remove(QString key) = 0;
    // Loads, off the UI thread, what the first operation would otherwise load on it. Optional.
    virtual void prepare() {}
};

} // namespace velk
