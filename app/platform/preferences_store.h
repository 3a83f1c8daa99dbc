#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <utility>

namespace velk {

// A failed read or write of the preferences store; raised by the store's operations.
class PreferencesError : public std::runtime_error {
public:
    // Why it failed, when the store can tell: causes the user can see to, each told once with the
    // place it concerns (`path`).
    enum class Cause {
        unknown,
        readOnly, // the folder (or the file) may not be written
        diskFull, // no room left where the file is kept
        notAFile, // a pipe, socket, device or folder stands where the file belongs
    };

    explicit PreferencesError(const QString& message, Cause cause = Cause::unknown, QString path = {})
        : std::runtime_error(message.toStdString()), m_cause(cause), m_path(std::move(path))
    {
    }
    Cause cause() const { return m_cause; }
    // The folder or file the cause concerns, in the system's own form; empty with an unknown cause.
    const QString& path() const { return m_path; }

private:
    Cause m_cause;
    QString m_path;
};

// The key holds a value, but not one of the kind asked for (a list where a text was asked for, a
// list holding something besides texts, a number, an object). It is present, not absent: a store
// that wrote over it would lose what it holds, so the read fails instead. `storedJson` is the
// value as compact JSON text, for a store that wants to keep a copy before replacing it.
class PreferencesUnreadableError : public PreferencesError {
public:
    PreferencesUnreadableError(const QString& key, QString storedJson)
        : PreferencesError(QStringLiteral("The preference %1 holds a value of another kind.").arg(key)),
          m_storedJson(std::move(storedJson))
    {
    }
    const QString& storedJson() const { return m_storedJson; }

private:
    QString m_storedJson;
};

// The asynchronous key-value store of strings and string lists that settings and records live in.
// Every operation reports failure by throwing PreferencesError from the awaited task, never another
// exception.
class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;

    // The text under the key; none when absent. Throws PreferencesUnreadableError when the key
    // holds anything else (a list among them).
    virtual QCoro::Task<std::optional<QString>> getString(QString key) = 0;
    // The list under the key; none when absent. Throws PreferencesUnreadableError when the key
    // holds anything else (a text, or a list with an element that is not a text).
    virtual QCoro::Task<std::optional<QStringList>> getStringList(QString key) = 0;
    virtual QCoro::Task<> setString(QString key, QString value) = 0;
    virtual QCoro::Task<> setStringList(QString key, QStringList value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
    // Removes several keys in one write.
    virtual QCoro::Task<> removeAll(QStringList keys) = 0;

    // Where the values are kept, as the user would look for it (a file's path); empty when they
    // live in memory only. For messages that tell the user which file failed.
    virtual QString location() const { return {}; }
};

} // namespace velk
