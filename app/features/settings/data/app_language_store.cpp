/*
 * Turns the language choice into a stored language tag and back. The system choice has no tag of
 * its own, so load passes the optional on as it is, empty or not.
 */
#include "features/settings/data/app_language_store.h"

#include "core/system/log_categories.h"

#include <QtDebug>

namespace velk {

QCoro::Task<AppLanguage> AppLanguageStore::load() const
{
    std::optional<QString> tag;
    try {
        auto reading = m_store->getString(key);
        tag = co_await reading;
    } catch (const std::exception& e) {
        qCWarning(logPrefs) << "Could not read the UI language choice:" << e.what();
        co_return AppLanguage::system;
    }
    co_return appLanguageFromStoredTag(tag);
}

QCoro::Task<> AppLanguageStore::save(AppLanguage language) const
{
    const std::optional<LocaleTag> locale = appLanguageLocale(language);
    // Without a locale there is no tag to write; removing the key keeps an earlier choice from
    // coming back at the next load.
    if (!locale) {
        auto removing = m_store->remove(key);
        co_await removing;
    } else {
        auto writing = m_store->setString(key, locale->toLanguageTag());
        co_await writing;
    }
}

} // namespace velk
