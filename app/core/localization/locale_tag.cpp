/*
 * Splits a locale name into language, script and region, brings each part to one casing and
 * replaces deprecated codes, so that callers can compare parts as plain text. The work is divided:
 * parse checks the shape of the subtags, then the constructor normalises them. A tag built
 * directly through the constructor is normalised in the same way but its shape is not checked. The
 * two output methods join the same parts and differ only in the separator.
 */
#include "core/localization/locale_tag.h"

#include <QHash>
#include <QStringList>

namespace velk {
namespace {

// Deprecated language subtags with a preferred value in the IANA Language Subtag Registry.
const QHash<QString, QString>& deprecatedLanguages()
{
    // Keys are lower case and the lookup runs once, without following its own result, so each
    // value must be the final code.
    static const QHash<QString, QString> table = {
        {"in", "id"},   {"iw", "he"},   {"ji", "yi"},   {"jw", "jv"},   {"mo", "ro"},   {"aam", "aas"},
        {"adp", "dz"},  {"aue", "ktz"}, {"ayx", "nun"}, {"bgm", "bcg"}, {"bjd", "drl"}, {"ccq", "rki"},
        {"cjr", "mom"}, {"cka", "cmr"}, {"cmk", "xch"}, {"coy", "pij"}, {"cqu", "quh"}, {"drh", "khk"},
        {"drw", "prs"}, {"gav", "dev"}, {"gfx", "vaj"}, {"ggn", "gvr"}, {"gti", "nyc"}, {"guv", "duz"},
        {"hrr", "jal"}, {"ibi", "opa"}, {"ilw", "gal"}, {"jeg", "oyb"}, {"kgc", "tdf"}, {"kgh", "kml"},
        {"koj", "kwv"}, {"krm", "bmf"}, {"ktr", "dtp"}, {"kvs", "gdj"}, {"kwq", "yam"}, {"kxe", "tvd"},
        {"kzj", "dtp"}, {"kzt", "dtp"}, {"lii", "raq"}, {"lmm", "rmx"}, {"meg", "cir"}, {"mst", "mry"},
        {"mwj", "vaj"}, {"myt", "mry"}, {"nad", "xny"}, {"ncp", "kdz"}, {"nnx", "ngv"}, {"nts", "pij"},
        {"oun", "vaj"}, {"pcr", "adx"}, {"pmc", "huw"}, {"pmu", "phr"}, {"ppa", "bfy"}, {"ppr", "lcq"},
        {"pry", "prt"}, {"puz", "pub"}, {"sca", "hle"}, {"skk", "oyb"}, {"tdu", "dtp"}, {"thc", "tpo"},
        {"thx", "oyb"}, {"tie", "ras"}, {"tkk", "twm"}, {"tlw", "weo"}, {"tmp", "tyj"}, {"tne", "kak"},
        {"tnf", "prs"}, {"tsf", "taj"}, {"uok", "ema"}, {"xba", "cax"}, {"xia", "acn"}, {"xkh", "waw"},
        {"xsj", "suj"}, {"ybd", "rki"}, {"yma", "lrr"}, {"ymt", "mtm"}, {"yos", "zom"}, {"yuu", "yug"},
    };
    return table;
}

const QHash<QString, QString>& deprecatedRegions()
{
    static const QHash<QString, QString> table = {
        {"BU", "MM"}, {"DD", "DE"}, {"FX", "FR"}, {"TP", "TL"}, {"YD", "YE"}, {"ZR", "CD"},
    };
    return table;
}

// Accepts ASCII letters only, and also empty text, so callers have to test the length themselves.
bool allLetters(QStringView s)
{
    for (QChar c : s) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    }
    return true;
}

bool allDigits(QStringView s)
{
    for (QChar c : s) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// "HANT" and "hant" both become "Hant", the form that resolveLocale compares with.
QString titleCase(const QString& s)
{
    return s.left(1).toUpper() + s.mid(1).toLower();
}

} // namespace

// An unknown code comes back unchanged. The lookup is case-sensitive: "iw" gives "he", but "IW"
// stays as it is unless lowered first, as the constructor does.
QString canonicalLanguageSubtag(const QString& language)
{
    return deprecatedLanguages().value(language, language);
}

// Regions have a table of their own, so the region "MO" is kept although the language "mo" turns
// into "ro". Codes are expected in upper case.
QString canonicalRegionSubtag(const QString& region)
{
    return deprecatedRegions().value(region, region);
}

// Casing is settled before the table lookups, which would otherwise miss: "IW" is lowered to "iw"
// and stored as "he", and a region "bu" becomes "BU" and then "MM".
LocaleTag::LocaleTag(QString language, QString script, QString region)
    : m_language(canonicalLanguageSubtag(language.toLower())),
      m_script(script.isEmpty() ? QString() : titleCase(script)),
      m_region(canonicalRegionSubtag(region.toUpper()))
{
}

std::optional<LocaleTag> LocaleTag::parse(QStringView tag)
{
    // BCP 47 writes "-"; POSIX-style names and QLocale::name() write "_".
    const QList<QStringView> parts = tag.split(u'-');
    // Splitting at both separators lets mixed names through: "zh_hant-tw" gives "zh", "hant" and
    // "tw". The pieces are views into the caller's text and are copied with toString before being
    // stored.
    QList<QStringView> subtags;
    for (QStringView part : parts) {
        for (QStringView piece : part.split(u'_'))
            subtags.append(piece);
    }
    if (subtags.isEmpty())
        return std::nullopt;
    const QStringView language = subtags.first();
    // Four letters are left out, so a script code on its own, such as "Hant", is not taken for a
    // language. The length test also rejects an empty first piece, which allLetters would accept.
    const bool languageOk = allLetters(language) && ((language.size() >= 2 && language.size() <= 3) ||
                                                     (language.size() >= 5 && language.size() <= 8));
    if (!languageOk)
        return std::nullopt;
    QString script;
    QString region;
    // Moves past the script only if there is one, so the region is looked for at index 1 in
    // "pt-BR" and at index 2 in "zh-Hant-TW".
    qsizetype i = 1;
    if (i < subtags.size() && subtags[i].size() == 4 && allLetters(subtags[i]))
        script = subtags[i++].toString();
    // Three digits cover area codes such as the one in "es-419". Whatever follows is ignored
    // rather than refused: "de-DE-1996" gives "de" and "DE".
    if (i < subtags.size() && ((subtags[i].size() == 2 && allLetters(subtags[i])) ||
                               (subtags[i].size() == 3 && allDigits(subtags[i]))))
        region = subtags[i].toString();
    return LocaleTag(language.toString(), script, region);
}

// Absent parts leave no empty slot, so the results look like "pt-BR" or "zh-Hant". This is the
// form appLanguageFromStoredTag matches.
QString LocaleTag::toLanguageTag() const
{
    QStringList parts{m_language};
    if (!m_script.isEmpty())
        parts.append(m_script);
    if (!m_region.isEmpty())
        parts.append(m_region);
    return parts.join(u'-');
}

// The underscore form, such as "zh_Hant", is the one dateLocaleFor expects; parse reads both forms
// back.
QString LocaleTag::toUnderscoreName() const
{
    QStringList parts{m_language};
    if (!m_script.isEmpty())
        parts.append(m_script);
    if (!m_region.isEmpty())
        parts.append(m_region);
    return parts.join(u'_');
}

} // namespace velk
