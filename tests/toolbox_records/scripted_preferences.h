/*
 * Gives tests a preferences store whose reads and writes can be made to throw. Calls not told to
 * fail pass through to the public in-memory store, which a test can also use directly, without
 * failures or counting.
 */
#pragma once

#include "platform/in_memory_preferences_store.h"

#include <QSet>

namespace velk::test {

// The in-memory store with failures aimed at single keys, so a test can fail the backup write
// alone, or make every read fail.
class ScriptedPreferences : public PreferencesStore {
public:
    InMemoryPreferencesStore memory;
    // Consulted by setString and setStringList only; remove and removeAll ignore it.
    QSet<QString> failingWrites;
    bool readsFail = false;
    // Counts attempts, since it rises before the failure check. A removeAll adds one, however many
    // keys it gets.
    int writes = 0;

    QCoro::Task<std::optional<QString>> getString(QString key) override
    {
        // Thrown inside a coroutine, so the caller meets it when awaiting the task, not at the
        // call.
        if (readsFail)
            throw PreferencesError(u"read failed: "_qs + key);
        auto getStringTask = memory.getString(key);
        co_return co_await getStringTask;
    }
    QCoro::Task<std::optional<QStringList>> getStringList(QString key) override
    {
        if (readsFail)
            throw PreferencesError(u"read failed: "_qs + key);
        auto getStringListTask = memory.getStringList(key);
        co_return co_await getStringListTask;
    }
    QCoro::Task<> setString(QString key, QString value) override
    {
        ++writes;
        if (failingWrites.contains(key))
            throw PreferencesError(u"write failed: "_qs + key);
        auto setStringTask = memory.setString(key, value);
        co_await setStringTask;
    }
    QCoro::Task<> setStringList(QString key, QStringList value) override
    {
        ++writes;
        if (failingWrites.contains(key))
            throw PreferencesError(u"write failed: "_qs + key);
        auto setStringListTask = memory.setStringList(key, value);
        co_await setStringListTask;
    }
    QCoro::Task<> remove(QString key) override
    {
        ++writes;
        auto removeTask = memory.remove(key);
        co_await removeTask;
    }
    QCoro::Task<> removeAll(QStringList keys) override
    {
        ++writes;
        auto removeAllTask = memory.removeAll(keys);
        co_await removeAllTask;
    }
};

} // namespace velk::test
