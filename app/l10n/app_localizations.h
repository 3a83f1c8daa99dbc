#pragma once

#include "core/localization/locale_tag.h"

#include <QString>

#include <initializer_list>
#include <stdexcept>

namespace velk {

// Raised when a catalog is asked for a locale it has no texts for.
class UnsupportedLocaleError : public std::runtime_error {
public:
    explicit UnsupportedLocaleError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The message catalog of one locale: one accessor per plain text and one function per message,
// generated from app/l10n/*.json. A cheap value (a locale index); texts point at compiled-in tables,
// so reading a plain text allocates nothing and a message allocates only its result.
class AppLocalizations {
public:
    // The catalog's locale name: "en", "zh", "zh_Hant", "ar", "arz" and so on.
    QString localeTag() const;

#include "l10n/app_localizations_members.inc"

    friend bool operator==(const AppLocalizations& a, const AppLocalizations& b)
    {
        return a.m_locale == b.m_locale;
    }

private:
    friend AppLocalizations lookupAppLocalizations(const LocaleTag& locale);
    friend AppLocalizations englishLocalizations();

    explicit AppLocalizations(int locale) : m_locale(locale) {}

    QString text(int key) const;
    QString formatMessage(int message, std::initializer_list<QString> args) const;
    QString formatPlural(int message, int count, std::initializer_list<QString> args) const;

    int m_locale;
};

// True when the locale's canonical language is one the catalog has texts for; script and region
// do not matter.
bool isSupported(const LocaleTag& locale);

// The catalog for a locale: Traditional Chinese for "zh" with the script "Hant", otherwise the
// catalog of the canonical language. Throws UnsupportedLocaleError for any other language.
AppLocalizations lookupAppLocalizations(const LocaleTag& locale);

// The English catalog, the template every other locale falls back to.
AppLocalizations englishLocalizations();

} // namespace velk
