#pragma once

#include "platform/preferences_store.h"

#include <QObject>

#include <memory>

class QWidget;

namespace velk {

// The application's preferences store, found from the widget tree like the other app services:
// the root installs it once, and a screen that keeps its own records (a store over the
// preferences) asks for it from where it sits.
class AppPreferences : public QObject {
    Q_OBJECT
public:
    // Installs the store on the widget (as a direct child holder); replaces one installed before.
    static AppPreferences* install(QWidget* root, std::shared_ptr<PreferencesStore> preferences);

    const std::shared_ptr<PreferencesStore>& store() const { return m_store; }

    // The store installed on the widget or one of its ancestors, or none.
    static std::shared_ptr<PreferencesStore> of(const QWidget* widget);

private:
    explicit AppPreferences(std::shared_ptr<PreferencesStore> preferences, QObject* parent);

    std::shared_ptr<PreferencesStore> m_store;
};

} // namespace velk
