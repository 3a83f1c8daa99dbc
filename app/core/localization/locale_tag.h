#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace velk {

// A locale as language, optional script and optional region subtags, always held in canonical form.
// QLocale cannot stand in for it: it turns languages it does not know into "C" and has no Egyptian
// Arabic, while the UI language logic must keep "arz" and "pcm" as they are.
class LocaleTag {
public:
    LocaleTag() = default;
    // Subtags in any letter case; deprecated language and region codes are replaced here.
    explicit LocaleTag(QString language, QString script = {}, QString region = {});

    // Reads "zh-Hant-TW", "en_US" or "pt-BR-u-ca-gregory" (variants and extensions are ignored);
    // none when the text does not start with a well-formed language subtag.
    static std::optional<LocaleTag> parse(QStringView tag);

    const QString& language() const { return m_language; }
    const QString& script() const { return m_script; }
    const QString& region() const { return m_region; }
    bool isEmpty() const { return m_language.isEmpty(); }

    // Subtags joined with "-" ("zh-Hant", "pt-BR"), absent ones left out.
    QString toLanguageTag() const;
    // Subtags joined with "_" ("zh_Hant_TW").
    QString toUnderscoreName() const;

    friend bool operator==(const LocaleTag&, const LocaleTag&) = default;

private:
    QString m_language;
    QString m_script;
    QString m_region;
};

// The preferred value of a deprecated language or region subtag; the subtag itself otherwise.
QString canonicalLanguageSubtag(const QString& language);
QString canonicalRegionSubtag(const QString& region);

} // namespace velk
