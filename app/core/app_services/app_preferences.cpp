/*
 * Hangs a shared preferences store on a widget through a direct child object, so widgets below can
 * find it by walking up their parents; the nearest holder wins.
 */
#include "core/app_services/app_preferences.h"

#include <QWidget>

namespace velk {

AppPreferences::AppPreferences(std::shared_ptr<PreferencesStore> preferences, QObject* parent)
    : QObject(parent), m_store(std::move(preferences))
{
}

AppPreferences* AppPreferences::install(QWidget* root, std::shared_ptr<PreferencesStore> preferences)
{
    if (!root)
        return nullptr;
    // The old holder goes first, so of() finds only the new one.
    delete root->findChild<AppPreferences*>(QString(), Qt::FindDirectChildrenOnly);
    return new AppPreferences(std::move(preferences), root);
}

std::shared_ptr<PreferencesStore> AppPreferences::of(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* holder = w->findChild<AppPreferences*>(QString(), Qt::FindDirectChildrenOnly))
            return holder->store();
    }
    return nullptr;
}

} // namespace velk
