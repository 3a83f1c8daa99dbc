#pragma once

#include "core/localization/locale_tag.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace velk {

// The UI language the user chose, in menu order; `system` follows the device and is never stored.
enum class AppLanguage {
    system,
    english,
    simplifiedChinese,
    traditionalChinese,
    hindi,
    spanish,
    arabic,
    french,
    bengali,
    portuguese,
    indonesian,
    urdu,
    russian,
    german,
    japanese,
    nigerianPidgin,
    egyptianArabic,
};

// Every member, in order.
const std::array<AppLanguage, 17>& allAppLanguages();
// The member's name as written in code ("traditionalChinese").
QString appLanguageName(AppLanguage language);
// The member's locale; none for `system`.
std::optional<LocaleTag> appLanguageLocale(AppLanguage language);
// The language's own name in its own script, for the language menu; empty for `system`.
QString appLanguageLabel(AppLanguage language);

// The sixteen locales of the members other than `system`, in member order.
const QList<LocaleTag>& supportedLocales();

// The locale the interface is shown in, for the device's (or the chosen) locales in order of
// preference. A Chinese locale decides at once between Simplified and Traditional; any other takes
// the first supported locale of the same language; "en" when nothing matches.
LocaleTag resolveLocale(const QList<LocaleTag>& preferred,
                        const QList<LocaleTag>& supported = supportedLocales());

// The member whose locale's language tag is exactly `tag`; `system` otherwise.
AppLanguage appLanguageFromStoredTag(const std::optional<QString>& tag);

// The locale asked of Qt's own localized data (its translations of standard buttons, month names):
// it has nothing for Egyptian Arabic or Nigerian Pidgin, so these borrow a neighbouring locale.
LocaleTag toolkitLocale(const LocaleTag& locale);

// Whether the interface is laid out right to left in this catalog locale ("ar", "arz", "ur").
bool isRightToLeft(const LocaleTag& locale);

} // namespace velk
