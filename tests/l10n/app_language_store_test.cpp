#include "core/localization/app_language_store.h"
#include "platform/in_memory_preferences_store.h"
#include "support/test_support.h"

#include <QCoroTask>

#include <gtest/gtest.h>

namespace velk {
namespace {

template <typename T>
T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// The failure of a save, caught inside a coroutine: QCoro's waitFor does not pass exceptions on.
QCoro::Task<std::optional<QString>> saveFailure(const AppLanguageStore& store, AppLanguage language)
{
    try {
        co_await store.save(language);
    } catch (const PreferencesError& e) {
        co_return QString::fromUtf8(e.what());
    }
    co_return std::nullopt;
}

TEST(AppLanguageStore, LoadsTheStoredChoice)
{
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
        if (c.stored)
            preferences.putString(AppLanguageStore::kKey, QString::fromUtf8(*c.stored));
        EXPECT_EQ(await(AppLanguageStore(preferences).load()), c.expected);
    }
}

TEST(AppLanguageStore, ReadFailureOrListValueGivesSystem)
{
    InMemoryPreferencesStore preferences;
    preferences.putString(AppLanguageStore::kKey, "de");
    preferences.setReadsFail(true);
    EXPECT_EQ(await(AppLanguageStore(preferences).load()), AppLanguage::system);

    InMemoryPreferencesStore listed;
    listed.putStringList(AppLanguageStore::kKey, {"de"});
    EXPECT_EQ(await(AppLanguageStore(listed).load()), AppLanguage::system);
}

TEST(AppLanguageStore, SavesTheTagOrRemovesTheKey)
{
    InMemoryPreferencesStore preferences;
    const AppLanguageStore store(preferences);
    QCoro::waitFor(store.save(AppLanguage::portuguese));
    EXPECT_EQ(preferences.string(AppLanguageStore::kKey), QStringLiteral("pt-BR"));
    QCoro::waitFor(store.save(AppLanguage::traditionalChinese));
    EXPECT_EQ(preferences.string(AppLanguageStore::kKey), QStringLiteral("zh-Hant"));
    EXPECT_EQ(await(store.load()), AppLanguage::traditionalChinese);
    QCoro::waitFor(store.save(AppLanguage::system));
    EXPECT_FALSE(preferences.contains(AppLanguageStore::kKey));
    EXPECT_EQ(await(store.load()), AppLanguage::system);
}

TEST(AppLanguageStore, SaveFailureReachesTheCallerAndKeepsTheOldValue)
{
    InMemoryPreferencesStore preferences;
    preferences.putString(AppLanguageStore::kKey, "de");
    preferences.setWritesFail(true);
    const AppLanguageStore store(preferences);
    EXPECT_TRUE(await(saveFailure(store, AppLanguage::japanese)).has_value());
    EXPECT_TRUE(await(saveFailure(store, AppLanguage::system)).has_value());
    EXPECT_EQ(preferences.string(AppLanguageStore::kKey), QStringLiteral("de"));

    preferences.setWritesFail(false);
    EXPECT_FALSE(await(saveFailure(store, AppLanguage::japanese)).has_value());
    EXPECT_EQ(preferences.string(AppLanguageStore::kKey), QStringLiteral("ja"));
}

} // namespace
} // namespace velk
