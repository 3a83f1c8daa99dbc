/*
 * Reads and writes the theme mode by name through the preferences store; loading turns failures
 * into the system mode, while saving lets them through.
 */
#include "features/settings/data/app_theme_store.h"

#include "core/system/log_categories.h"

#include <QtDebug>

namespace velk {

QCoro::Task<ThemeMode> AppThemeStore::load() const
{
    std::optional<QString> name;
    // A failed read can surface as late as the co_await, so that stands inside the try as well.
    try {
        auto reading = m_store->getString(key);
        name = co_await reading;
    } catch (const std::exception& e) {
        qCWarning(logPrefs) << "Could not read the theme choice:" << e.what();
        co_return ThemeMode::system;
    }
    if (!name)
        co_return ThemeMode::system;
    co_return themeModeFromName(*name).value_or(ThemeMode::system);
}

QCoro::Task<> AppThemeStore::save(ThemeMode mode) const
{
    auto writing = m_store->setString(key, themeModeName(mode));
    co_await writing;
}

} // namespace velk
