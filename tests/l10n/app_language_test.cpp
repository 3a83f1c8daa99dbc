/*
 * Checks the path from a locale name to the language the app shows. Text is parsed into a
 * canonical LocaleTag, a list of preferred tags is resolved to one supported locale, and a stored
 * tag is read back to a member of AppLanguage. Resolving is lenient about region and script, while
 * reading a stored tag is exact. The last test covers the locale handed to the toolkit and the
 * text direction.
 */
#include "core/localization/app_language.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

// Every name must parse, since the result is dereferenced without a check.
QList<LocaleTag> tags(std::initializer_list<const char*> names)
{
    QList<LocaleTag> result;
    for (const char* name : names)
        result.append(*LocaleTag::parse(QString::fromUtf8(name)));
    return result;
}

TEST(LocaleTag, ReadsSubtagsInCanonicalForm)
{
    // Either separator and any letter case are accepted. Retired codes are replaced by their
    // successors (iw by he, mo by ro, DD by DE, BU by MM), and extensions after -u- are dropped.
    const struct {
        const char* text;
        const char* languageTag;
    } cases[] = {
        {"zh-Hant-TW", "zh-Hant-TW"},
        {"zh_hant_tw", "zh-Hant-TW"},
        {"EN-us", "en-US"},
        {"in-ID", "id-ID"},
        {"iw", "he"},
        {"mo-MD", "ro-MD"},
        {"de-DD", "de-DE"},
        {"my-BU", "my-MM"},
        {"es-419", "es-419"},
        {"pt-BR-u-ca-gregory", "pt-BR"},
        {"arz", "arz"},
        {"pcm-NG", "pcm-NG"},
        {"drh", "khk"},
        {"sr-Latn", "sr-Latn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto tag = LocaleTag::parse(QString::fromUtf8(c.text));
        ASSERT_TRUE(tag.has_value());
        EXPECT_EQ(tag->toLanguageTag(), QString::fromUtf8(c.languageTag));
    }
    // Text with no usable language subtag gives no value instead of a guessed or default tag.
    for (const char* bad : {"", "C", "x", "123", "zh Hant", "-en"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(LocaleTag::parse(QString::fromUtf8(bad)).has_value());
    }
    EXPECT_EQ(LocaleTag("zh", "Hant", "TW").toUnderscoreName(), u"zh_Hant_TW");
}

TEST(AppLanguage, MembersLocalesAndLabels)
{
    // Sixteen languages plus the system choice. The assertion stops the test before front() and
    // back() read the list.
    ASSERT_EQ(allAppLanguages().size(), 17u);
    EXPECT_EQ(allAppLanguages().front(), AppLanguage::system);
    EXPECT_EQ(allAppLanguages().back(), AppLanguage::egyptianArabic);
    // The system choice stands for no particular locale, so callers must handle the empty optional
    // and supply the label themselves.
    EXPECT_FALSE(appLanguageLocale(AppLanguage::system).has_value());
    EXPECT_TRUE(appLanguageLabel(AppLanguage::system).isEmpty());
    EXPECT_EQ(appLanguageLabel(AppLanguage::traditionalChinese), QString::fromUtf8("繁體中文"));
    EXPECT_EQ(appLanguageLabel(AppLanguage::nigerianPidgin), QString::fromUtf8("Naijá (Nigerian Pidgin)"));
    EXPECT_EQ(appLanguageName(AppLanguage::simplifiedChinese), u"simplifiedChinese");

    QStringList supported;
    for (const LocaleTag& locale : supportedLocales())
        supported.append(locale.toLanguageTag());
    // The order is part of the check, with English first.
    EXPECT_EQ(supported, QStringList({"en", "zh-Hans", "zh-Hant", "hi", "es", "ar", "fr", "bn", "pt-BR", "id",
                                      "ur", "ru", "de", "ja", "pcm", "arz"}));
}

TEST(AppLanguage, ResolvesPreferredLocales)
{
    // The first preferred tag that has a match wins, and English serves when none has. For Chinese
    // an explicit script outranks the region: zh-Hant-CN is Traditional and zh-Hans-TW Simplified.
    // Without a script, TW, HK and MO mean Traditional. ar-EG stays "ar", because only the
    // language code arz selects Egyptian Arabic.
    const struct {
        QList<LocaleTag> preferred;
        const char* expected;
    } cases[] = {
        {tags({"fi-FI", "zh-CN", "en-US"}), "zh-Hans"},
        {tags({"en-US", "zh-CN"}), "en"},
        {tags({"zh-CN", "en-US"}), "zh-Hans"},
        {{}, "en"},
        {tags({"fi-FI", "sv-SE"}), "en"},
        {tags({"zh-TW"}), "zh-Hant"},
        {tags({"zh-HK"}), "zh-Hant"},
        {tags({"zh-MO"}), "zh-Hant"},
        {tags({"zh-SG"}), "zh-Hans"},
        {tags({"zh"}), "zh-Hans"},
        {tags({"zh-Hant-CN"}), "zh-Hant"},
        {tags({"zh-Hans-TW"}), "zh-Hans"},
        {tags({"zh-Latn-TW"}), "zh-Hans"},
        {tags({"pt-PT"}), "pt-BR"},
        {tags({"ar-EG"}), "ar"},
        {tags({"ar-SA"}), "ar"},
        {tags({"arz-EG"}), "arz"},
        {tags({"pcm"}), "pcm"},
        {tags({"en-NG"}), "en"},
        {tags({"in-ID"}), "id"},
        {tags({"fi", "de-AT", "fr"}), "de"},
    };
    for (const auto& c : cases) {
        QStringList names;
        for (const LocaleTag& t : c.preferred)
            names.append(t.toLanguageTag());
        SCOPED_TRACE(names.join(u',').toStdString());
        EXPECT_EQ(resolveLocale(c.preferred).toLanguageTag(), QString::fromUtf8(c.expected));
    }
}

TEST(AppLanguage, StoredTagMustMatchExactly)
{
    EXPECT_EQ(appLanguageFromStoredTag(QStringLiteral("zh-Hant")), AppLanguage::traditionalChinese);
    EXPECT_EQ(appLanguageFromStoredTag(QStringLiteral("pt-BR")), AppLanguage::portuguese);
    EXPECT_EQ(appLanguageFromStoredTag(QStringLiteral("arz")), AppLanguage::egyptianArabic);
    // Tags that resolveLocale would accept, such as "pt" or "en-US", are refused here, and so is
    // the word "system", which simply lands on the same result.
    for (const char* tag : {"zh-hant", "pt", "zh_Hant", "fi", "", "system", "en-US"}) {
        SCOPED_TRACE(tag);
        EXPECT_EQ(appLanguageFromStoredTag(QString::fromUtf8(tag)), AppLanguage::system);
    }
    EXPECT_EQ(appLanguageFromStoredTag(std::nullopt), AppLanguage::system);
    // Every member's own tag reads back as that member.
    for (AppLanguage language : allAppLanguages()) {
        // Skips the system choice, which has no tag to read back.
        if (auto locale = appLanguageLocale(language)) {
            EXPECT_EQ(appLanguageFromStoredTag(locale->toLanguageTag()), language);
        }
    }
}

TEST(AppLanguage, ToolkitLocaleAndDirection)
{
    // arz and pcm are handed over as a regional form of a related language, ar-EG and en-NG, while
    // pt-BR passes through unchanged.
    EXPECT_EQ(toolkitLocale(LocaleTag("arz")).toLanguageTag(), u"ar-EG");
    EXPECT_EQ(toolkitLocale(LocaleTag("pcm")).toLanguageTag(), u"en-NG");
    EXPECT_EQ(toolkitLocale(LocaleTag("pt", {}, "BR")).toLanguageTag(), u"pt-BR");
    for (const char* tag : {"ar", "arz", "ur"})
        EXPECT_TRUE(isRightToLeft(LocaleTag(tag))) << tag;
    // "fa" is expected to be false here: it isn't among the supported locales.
    for (const char* tag : {"en", "zh", "hi", "pcm", "fa"})
        EXPECT_FALSE(isRightToLeft(LocaleTag(tag))) << tag;
}

} // namespace
} // namespace velk
