#pragma once

#include "core/localization/app_language.h"
#include "l10n/app_localizations.h"

#include <QObject>

#include <functional>
#include <optional>

namespace velk {

// The UI language in force for the whole process: the catalog, its locale and the layout direction.
// Screens read their texts from current() and re-read them when changed() fires; the easiest way is
// bindRetranslate(this, [this] { retranslate(); }) in the constructor.
class Localization : public QObject {
    Q_OBJECT
public:
    static Localization& instance();

    // The catalog in force.
    AppLocalizations current() const { return m_l10n; }
    // The resolved locale the catalog was chosen for ("zh-Hant", "pt-BR", "en").
    LocaleTag locale() const { return m_locale; }
    // The language the user chose; `system` while the device decides.
    AppLanguage language() const { return m_language; }
    // Right to left for Arabic, Egyptian Arabic and Urdu.
    Qt::LayoutDirection layoutDirection() const { return m_direction; }

    // Applies a choice: its own locale, or the device's preferred locales for `system`.
    void setLanguage(AppLanguage language);
    // Applies a locale already resolved to a supported one; changed() fires only when the catalog,
    // the locale or the direction actually change.
    void setLocale(const LocaleTag& locale);
    // Resolves the device's locales again; call when the device's language list changes.
    void deviceLocalesChanged();

    // The device's preferred UI locales, most preferred first (the test list while one is set).
    static QList<LocaleTag> deviceLocales();
    // Tests fix the device's list here; none goes back to the system's. Announced like a change.
    void setDeviceLocalesForTesting(std::optional<QList<LocaleTag>> locales);

signals:
    void changed();
    // The device's list may have changed (deviceLocalesChanged ran), whatever the UI language.
    void deviceLocalesUpdated();

private:
    Localization();

    AppLanguage m_language = AppLanguage::system;
    LocaleTag m_locale;
    AppLocalizations m_l10n;
    Qt::LayoutDirection m_direction = Qt::LeftToRight;
};

// The catalog in force; short for Localization::instance().current().
inline AppLocalizations l10n()
{
    return Localization::instance().current();
}

// Calls `retranslate` at once and again after every language change, for as long as `receiver` lives.
void bindRetranslate(QObject* receiver, std::function<void()> retranslate);

} // namespace velk
