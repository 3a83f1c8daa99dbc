#pragma once

#include "features/settings/data/theme_mode.h"
#include "platform/preferences_store.h"

#include <QCoroTask>

namespace velk {

// Keeps the theme mode between runs under "velk.ui.themeMode" as "system", "light" or "dark".
// Unlike the language, the system choice is written like the others.
class AppThemeStore {
public:
    static inline const QString key = QStringLiteral("velk.ui.themeMode");

    explicit AppThemeStore(PreferencesStore& store) : m_store(&store) {}

    // Never fails: an absent key, any other text (a capitalised name too) or an unreadable store
    // give system.
    QCoro::Task<ThemeMode> load() const;
    // Writes the mode's name; a store failure is rethrown to the caller, which keeps the old mode.
    QCoro::Task<> save(ThemeMode mode) const;

private:
    PreferencesStore* m_store;
};

} // namespace velk
