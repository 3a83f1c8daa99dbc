#include "features/settings/data/app_language_store.h"

#include <QtDebug>

namespace velk {

QCoro::Task<AppLanguage> AppLanguageStore::load() const
{
    std::optional<QString> tag;
    try {
        tag = co_await m_store->getString(key);
    } catch (const std::exception& e) {
        qWarning() << "Could not read the UI language choice:" << e.what();
        co_return AppLanguage::system;
    }
    co_return appLanguageFromStoredTag(tag);
}

QCoro::Task<> AppLanguageStore::save(AppLanguage language) const
{
    const std::optional<LocaleTag> locale = appLanguageLocale(language);
    if (!locale)
        co_await m_store->remove(key);
    else
        co_await m_store->setString(key, locale->toLanguageTag());
}

} // namespace velk
