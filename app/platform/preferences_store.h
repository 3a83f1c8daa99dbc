#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace velk {

// A failed read or write of the preferences store; raised by the store's operations.
class PreferencesError : public std::runtime_error {
public:
    explicit PreferencesError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The asynchronous key-value store of strings and string lists that settings and records live in.
// Every operation reports failure by throwing PreferencesError from the awaited task.
class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;

    // The text under the key; none when absent or when the key holds a list.
    virtual QCoro::Task<std::optional<QString>> getString(QString key) = 0;
    // The list under the key; none when absent or when the key holds a text.
    virtual QCoro::Task<std::optional<QStringList>> getStringList(QString key) = 0;
    virtual QCoro::Task<> setString(QString key, QString value) = 0;
    virtual QCoro::Task<> setStringList(QString key, QStringList value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
    // Removes several keys in one write.
    virtual QCoro::Task<> removeAll(QStringList keys) = 0;
};

} // namespace velk
