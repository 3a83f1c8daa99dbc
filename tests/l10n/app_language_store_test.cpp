/*
 * Checks that the chosen app language survives a round trip through the preferences, as a language
 * tag under one key. Loading is forgiving: whatever can't be read or recognised becomes the system
 * choice. Saving is strict: a failed write reaches the caller as PreferencesError and leaves the
 * old value in place. The in-memory store can be told to fail reads or writes, which lets both
 * paths run without a real backend.
 */
#include "features/settings/data/app_language_store.h"
#include "platform/in_memory_preferences_store.h"
#include "support/run_task.h"
#include "support/test_support.h"

#include <QCoroTask>

#include <gtest/gtest.h>

namespace velk {
namespace {

using test::finishTask;

TEST(AppLanguageStore, LoadsTheStoredChoice)
{
    // Tags must match exactly, so a different case ("zh-hant") or a missing region ("pt") loads as
    // system.
    const struct {
        std::optional<const char*> stored;
        AppLanguage expected;
    } cases[] = {
        {"zh-Hant", AppLanguage::traditionalChinese},
        {"pt-BR", AppLanguage::portuguese},
        {"pcm", AppLanguage::nigerianPidgin},
        {"zh-hant", AppLanguage::system},
        {"pt", AppLanguage::system},
        {"klingon", AppLanguage::system},
        {std::nullopt, AppLanguage::system},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(absent)"));
        InMemoryPreferencesStore preferences;
        // An empty optional writes nothing, which makes the key absent rather than empty.
        if (c.stored)
            preferences.putString(AppLanguageStore::key, QString::fromUtf8(*c.stored));
        EXPECT_EQ(finishTask(AppLanguageStore(preferences).load()), c.expected);
    }
}

TEST(AppLanguageStore, ReadFailureOrListValueGivesSystem)
{
    InMemoryPreferencesStore preferences;
    preferences.putString(AppLanguageStore::key, "de");
    // The stored "de" would load as German, so the system result can only come from the failed
    // read.
    preferences.setReadsFail(true);
    EXPECT_EQ(finishTask(AppLanguageStore(preferences).load()), AppLanguage::system);

    InMemoryPreferencesStore listed;
    listed.putStringList(AppLanguageStore::key, {"de"});
    EXPECT_EQ(finishTask(AppLanguageStore(listed).load()), AppLanguage::system);
}

TEST(AppLanguageStore, SavesTheTagOrRemovesTheKey)
{
    InMemoryPreferencesStore preferences;
    const AppLanguageStore store(preferences);
    finishTask(store.save(AppLanguage::portuguese));
    EXPECT_EQ(preferences.string(AppLanguageStore::key), QStringLiteral("pt-BR"));
    finishTask(store.save(AppLanguage::traditionalChinese));
    EXPECT_EQ(preferences.string(AppLanguageStore::key), QStringLiteral("zh-Hant"));
    EXPECT_EQ(finishTask(store.load()), AppLanguage::traditionalChinese);
    // The system choice has no tag of its own, so saving it removes the key, and an absent key
    // loads as system again.
    finishTask(store.save(AppLanguage::system));
    EXPECT_FALSE(preferences.contains(AppLanguageStore::key));
    EXPECT_EQ(finishTask(store.load()), AppLanguage::system);
}

TEST(AppLanguageStore, SaveFailureReachesTheCallerAndKeepsTheOldValue)
{
    InMemoryPreferencesStore preferences;
    preferences.putString(AppLanguageStore::key, "de");
    preferences.setWritesFail(true);
    const AppLanguageStore store(preferences);
    EXPECT_THROW(finishTask(store.save(AppLanguage::japanese)), PreferencesError);
    // Removing the key counts as a write, so choosing system fails in the same way as storing a
    // tag.
    EXPECT_THROW(finishTask(store.save(AppLanguage::system)), PreferencesError);
    EXPECT_EQ(preferences.string(AppLanguageStore::key), QStringLiteral("de"));

    preferences.setWritesFail(false);
    // The same store object works again once writes succeed; a failed save leaves no lasting state
    // behind.
    EXPECT_NO_THROW(finishTask(store.save(AppLanguage::japanese)));
    EXPECT_EQ(preferences.string(AppLanguageStore::key), QStringLiteral("ja"));
}

} // namespace
} // namespace velk
