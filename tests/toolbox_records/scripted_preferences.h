#pragma once

#include "platform/in_memory_preferences_store.h"

#include <QSet>

namespace velk::test {

// The in-memory store with failures aimed at single keys, so a test can fail the backup write
// alone, or make every read fail.
class ScriptedPreferences : public PreferencesStore {
public:
    InMemoryPreferencesStore memory;
    QSet<QString> failingWrites;
    bool readsFail = false;
    int writes = 0;

    QCoro::Task<std::optional<QString>> getString(QString key) override
    {
        if (readsFail)
            throw PreferencesError(u"read failed: "_qs + key);
        co_return co_await memory.getString(key);
    }
    QCoro::Task<std::optional<QStringList>> getStringList(QString key) override
    {
        if (readsFail)
            throw PreferencesError(u"read failed: "_qs + key);
        co_return co_await memory.getStringList(key);
    }
    QCoro::Task<> setString(QString key, QString value) override
    {
        ++writes;
        if (failingWrites.contains(key))
            throw PreferencesError(u"write failed: "_qs + key);
        co_await memory.setString(key, value);
    }
    QCoro::Task<> setStringList(QString key, QStringList value) override
    {
        ++writes;
        if (failingWrites.contains(key))
            throw PreferencesError(u"write failed: "_qs + key);
        co_await memory.setStringList(key, value);
    }
    QCoro::Task<> remove(QString key) override
    {
        ++writes;
        co_await memory.remove(key);
    }
    QCoro::Task<> removeAll(QStringList keys) override
    {
        ++writes;
        co_await memory.removeAll(keys);
    }
};

} // namespace velk::test
