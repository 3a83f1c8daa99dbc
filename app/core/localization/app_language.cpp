/*
 * Ties the chosen UI language to its locale tag, menu label and layout direction through one table
 * indexed by the enum's numeric value. Row order therefore carries meaning: a misplaced row would
 * give a member another language's tag and label. The lists of members and locales are built once,
 * on first use, and handed out by reference. Matching a device locale to a supported one is a
 * separate step that works on tags, not on enum members.
 */
#include "core/localization/app_language.h"

#include <iterator>

namespace velk {
namespace {

struct LanguageInfo {
    const char* name;
    const char* tag; // empty for system
    const char* label;
};

// Member order; labels are written in each language's own script.
const LanguageInfo kLanguages[] = {
    {"system", "", ""},
    {"english", "en", "English"},
    {"simplifiedChinese", "zh-Hans", "简体中文"},
    {"traditionalChinese", "zh-Hant", "繁體中文"},
    {"hindi", "hi", "हिंदी"},
    {"spanish", "es", "Español"},
    {"arabic", "ar", "العربية الفصحى"},
    {"french", "fr", "Français"},
    {"bengali", "bn", "বাংলা"},
    {"portuguese", "pt-BR", "Português (Brasil)"},
    {"indonesian", "id", "Bahasa Indonesia"},
    {"urdu", "ur", "اردو"},
    {"russian", "ru", "Русский"},
    {"german", "de", "Deutsch"},
    {"japanese", "ja", "日本語"},
    {"nigerianPidgin", "pcm", "Naijá (Nigerian Pidgin)"},
    {"egyptianArabic", "arz", "عربي مصري"},
};
// Only the count is compared: egyptianArabic is 16, plus 1 makes the 17 rows, whatever their
// order. A member appended after it has to replace it in this check.
static_assert(std::size(kLanguages) == std::size_t(AppLanguage::egyptianArabic) + 1,
              "one row per language, in member order");

// The index is not checked, so the argument must be a declared member; convert stored text with
// appLanguageFromStoredTag instead of casting a number.
const LanguageInfo& info(AppLanguage language)
{
    return kLanguages[static_cast<std::size_t>(language)];
}

} // namespace

const std::array<AppLanguage, 17>& allAppLanguages()
{
    // The cast from index to member works because the enum counts from 0 without gaps. The size 17
    // has to grow with the enum.
    static const std::array<AppLanguage, 17> all = [] {
        std::array<AppLanguage, 17> result{};
        for (std::size_t i = 0; i < result.size(); ++i)
            result[i] = static_cast<AppLanguage>(i);
        return result;
    }();
    return all;
}

QString appLanguageName(AppLanguage language)
{
    return QString::fromLatin1(info(language).name);
}

std::optional<LocaleTag> appLanguageLocale(AppLanguage language)
{
    const char* tag = info(language).tag;
    if (*tag == '\0')
        return std::nullopt;
    return LocaleTag::parse(QString::fromLatin1(tag));
}

QString appLanguageLabel(AppLanguage language)
{
    return QString::fromUtf8(info(language).label);
}

const QList<LocaleTag>& supportedLocales()
{
    static const QList<LocaleTag> locales = [] {
        QList<LocaleTag> result;
        for (AppLanguage language : allAppLanguages()) {
            if (auto locale = appLanguageLocale(language))
                result.append(*locale);
        }
        return result;
    }();
    return locales;
}

// Preferences form the outer loop, so an earlier preference wins over any later one, wherever its
// match stands in the supported list. A Chinese preference returns without consulting that list.
LocaleTag resolveLocale(const QList<LocaleTag>& preferred, const QList<LocaleTag>& supported)
{
    for (const LocaleTag& locale : preferred) {
        if (locale.language() == u"zh") {
            if (locale.script() == u"Hant")
                return LocaleTag("zh", "Hant");
            // A script outweighs the region: "zh-Hans-HK" gives Simplified, while "zh-HK", with no
            // script, reaches the region test and gives Traditional.
            if (!locale.script().isEmpty())
                return LocaleTag("zh", "Hans");
            const QString& region = locale.region();
            if (region == u"TW" || region == u"HK" || region == u"MO")
                return LocaleTag("zh", "Hant");
            return LocaleTag("zh", "Hans");
        }
        // Only the language is compared, so "pt-PT" takes "pt-BR". A preference without a match,
        // such as "sv" before "de-AT", passes the choice on to the next one.
        for (const LocaleTag& candidate : supported) {
            if (candidate.language() == locale.language())
                return candidate;
        }
    }
    return LocaleTag("en");
}

// The comparison is exact, including case and separator: "zh-Hans" finds simplifiedChinese,
// "zh_Hans" falls back to system.
AppLanguage appLanguageFromStoredTag(const std::optional<QString>& tag)
{
    if (!tag)
        return AppLanguage::system;
    for (AppLanguage language : allAppLanguages()) {
        const char* own = info(language).tag;
        if (*own != '\0' && *tag == QLatin1String(own))
            return language;
    }
    return AppLanguage::system;
}

LocaleTag toolkitLocale(const LocaleTag& locale)
{
    if (locale.language() == u"arz")
        return LocaleTag("ar", {}, "EG");
    if (locale.language() == u"pcm")
        return LocaleTag("en", {}, "NG");
    return locale;
}

// Goes by language alone, so "ar-EG" from toolkitLocale counts as right to left just as "arz"
// does.
bool isRightToLeft(const LocaleTag& locale)
{
    const QString& language = locale.language();
    return language == u"ar" || language == u"arz" || language == u"ur";
}

} // namespace velk
