#include "core/localization/localization.h"

#include "core/localization/qt_translations.h"

#include <QLocale>

namespace velk {
namespace {

// Qt's own localized data (calendar, standard dialogs, QLocale()) follows the default locale, and
// its translations of standard texts follow the UI language before any screen re-reads its texts.
void applyToolkitLocale(const LocaleTag& locale)
{
    QLocale::setDefault(QLocale(toolkitLocale(locale).toUnderscoreName()));
    installQtTranslations(locale);
}

} // namespace

Localization::Localization()
    : m_locale(resolveLocale(deviceLocales())), m_l10n(lookupAppLocalizations(m_locale)),
      m_direction(isRightToLeft(m_locale) ? Qt::RightToLeft : Qt::LeftToRight)
{
    applyToolkitLocale(m_locale);
}

Localization& Localization::instance()
{
    static Localization* localization = new Localization(); // lives as long as the process
    return *localization;
}

void Localization::setLanguage(AppLanguage language)
{
    m_language = language;
    const std::optional<LocaleTag> own = appLanguageLocale(language);
    setLocale(resolveLocale(own ? QList<LocaleTag>{*own} : deviceLocales()));
}

void Localization::setLocale(const LocaleTag& locale)
{
    const AppLocalizations l10n = lookupAppLocalizations(locale);
    const Qt::LayoutDirection direction = isRightToLeft(locale) ? Qt::RightToLeft : Qt::LeftToRight;
    if (locale == m_locale && l10n == m_l10n && direction == m_direction)
        return;
    m_locale = locale;
    m_l10n = l10n;
    m_direction = direction;
    applyToolkitLocale(locale);
    emit changed();
}

void Localization::deviceLocalesChanged()
{
    if (m_language == AppLanguage::system)
        setLocale(resolveLocale(deviceLocales()));
    emit deviceLocalesUpdated();
}

namespace {
// Not a member: deviceLocales() runs while the instance is being made.
std::optional<QList<LocaleTag>>& testDeviceLocales()
{
    static std::optional<QList<LocaleTag>> locales;
    return locales;
}
} // namespace

void Localization::setDeviceLocalesForTesting(std::optional<QList<LocaleTag>> locales)
{
    testDeviceLocales() = std::move(locales);
    deviceLocalesChanged();
}

QList<LocaleTag> Localization::deviceLocales()
{
    if (const auto& test = testDeviceLocales())
        return *test;
    QList<LocaleTag> locales;
    for (const QString& name : QLocale::system().uiLanguages()) {
        if (auto tag = LocaleTag::parse(name))
            locales.append(*tag);
    }
    return locales;
}

void bindRetranslate(QObject* receiver, std::function<void()> retranslate)
{
    retranslate();
    QObject::connect(&Localization::instance(), &Localization::changed, receiver, std::move(retranslate));
}

} // namespace velk
