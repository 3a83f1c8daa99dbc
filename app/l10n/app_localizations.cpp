/*
 * Turns a locale into a row number of the generated tables and reads texts through it. The lookup
 * picks a catalog tag, localeIndex finds its row, and the resulting value indexes the plain and
 * message tables on each call. Plain texts are views of compiled-in data, while messages are
 * joined from segments into a new string.
 */
#include "l10n/app_localizations.h"

#include "l10n/catalog_tables.h"
#include "l10n/plural_rules.h"

#include <array>

namespace velk {
namespace {

// The languages the lookup compares, in its order; Traditional Chinese is chosen before these.
constexpr std::array<std::u16string_view, 15> kCatalogLanguages = {
    u"ar", u"arz", u"bn", u"de", u"en", u"es", u"fr", u"hi", u"id", u"ja", u"pcm", u"pt", u"ru", u"ur", u"zh",
};

QString rawString(std::u16string_view text)
{
    // No copy is made, so the characters must outlive the string and its shared copies. A text is
    // a slice of a larger block: read it by size, not up to a terminator.
    return QString::fromRawData(reinterpret_cast<const QChar*>(text.data()),
                                static_cast<qsizetype>(text.size()));
}

int localeIndex(std::u16string_view tag)
{
    for (int i = 0; i < catalog::kLocaleCount; ++i) {
        if (catalog::kLocaleTags[i] == tag)
            return i;
    }
    // The tag has to be in kLocaleTags; a language added to kCatalogLanguages therefore needs a
    // row there too.
    Q_UNREACHABLE();
    return 0;
}

QString unsupportedMessage(const LocaleTag& locale)
{
    return QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"%1\". "
                          "This is a fault of the catalog generator: please report it with a reproducible "
                          "sample and the generator configuration that was used.")
        .arg(locale.toUnderscoreName());
}

QString joinForm(const catalog::Form& form, std::initializer_list<QString> args)
{
    QString result;
    const QString* values = args.begin();
    for (int i = 0; i < form.count; ++i) {
        // A form is a run of neighbouring segments: first 10 and count 3 read entries 10, 11 and
        // 12. Slots may name arguments in any order, so a translation can reorder them.
        const catalog::Segment& segment = catalog::kSegments[form.first + i];
        if (segment.arg >= 0) {
            Q_ASSERT(static_cast<std::size_t>(segment.arg) < args.size());
            result += values[segment.arg];
        } else {
            const std::u16string_view text = catalog::catalogText(segment.text);
            result.append(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
        }
    }
    return result;
}

} // namespace

QString AppLocalizations::localeTag() const
{
    return rawString(catalog::kLocaleTags[m_locale]);
}

QString AppLocalizations::text(int key) const
{
    return rawString(catalog::catalogText(catalog::kPlain[m_locale][key]));
}

QString AppLocalizations::formatMessage(int message, std::initializer_list<QString> args) const
{
    return joinForm(catalog::kMessages[m_locale][message].other, args);
}

QString AppLocalizations::formatPlural(int message, int count, std::initializer_list<QString> args) const
{
    const catalog::MessageForms& forms = catalog::kMessages[m_locale][message];
    // The count only picks the form; a number to be shown must also be in args. With Russian's own
    // forms 101 takes `one`, but 111 takes `other`.
    const bool singular = usesSingularForm(catalog::kLocaleTags[m_locale], count, forms.englishForms);
    return joinForm(singular ? forms.one : forms.other, args);
}

bool isSupported(const LocaleTag& locale)
{
    const std::u16string_view language(reinterpret_cast<const char16_t*>(locale.language().utf16()),
                                       static_cast<std::size_t>(locale.language().size()));
    for (std::u16string_view candidate : kCatalogLanguages) {
        if (candidate == language)
            return true;
    }
    return false;
}

AppLocalizations lookupAppLocalizations(const LocaleTag& locale)
{
    // Must precede the loop, where "zh" would match and give the plain Chinese row.
    if (locale.language() == u"zh" && locale.script() == u"Hant")
        return AppLocalizations(localeIndex(u"zh_Hant"));
    const std::u16string_view language(reinterpret_cast<const char16_t*>(locale.language().utf16()),
                                       static_cast<std::size_t>(locale.language().size()));
    for (std::u16string_view candidate : kCatalogLanguages) {
        if (candidate == language)
            return AppLocalizations(localeIndex(candidate));
    }
    // Not reached for a locale that isSupported accepts, as both compare the same list.
    throw UnsupportedLocaleError(unsupportedMessage(locale));
}

AppLocalizations englishLocalizations()
{
    return AppLocalizations(localeIndex(u"en"));
}

} // namespace velk
