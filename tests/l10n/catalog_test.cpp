/*
 * Checks the generated catalogs through their public accessors. A locale tag picks a catalog or
 * throws, the accessors return its texts with arguments filled in, and keys a locale lacks fall
 * back: Traditional Chinese to Simplified, the partly translated locales to English. The plural
 * rules are tested last, separately from the texts. They explain why the same count can be
 * singular in one locale and plural in another.
 */
#include "l10n/app_localizations.h"
#include "l10n/plural_rules.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

// The tag must parse and its language must have a catalog; otherwise the dereference is invalid or
// the lookup throws.
AppLocalizations catalogFor(const char* tag)
{
    return lookupAppLocalizations(*LocaleTag::parse(QString::fromUtf8(tag)));
}

TEST(CatalogLookup, PicksTheCatalogByCanonicalLanguage)
{
    // The lookup goes by language and explicit script and ignores the region. So zh-TW gives the
    // Simplified catalog here, although resolveLocale turns it into zh-Hant. Resolve a user's
    // locale first, then look it up.
    const struct {
        const char* locale;
        const char* expected;
    } cases[] = {
        {"in-ID", "id"},  {"zh-Hant-TW", "zh_Hant"}, {"zh-Hant", "zh_Hant"}, {"zh-TW", "zh"},
        {"zh-HK", "zh"},  {"zh-Hans-CN", "zh"},      {"zh", "zh"},           {"ar-EG", "ar"},
        {"arz", "arz"},   {"arz-EG", "arz"},         {"pcm-NG", "pcm"},      {"en-GB", "en"},
        {"pt-BR", "pt"},  {"fr-CA", "fr"},           {"de", "de"},           {"ja_JP", "ja"},
        {"bn", "bn"},     {"hi-IN", "hi"},           {"ur-PK", "ur"},        {"ru", "ru"},
        {"es-419", "es"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        const LocaleTag locale = *LocaleTag::parse(QString::fromUtf8(c.locale));
        EXPECT_TRUE(isSupported(locale));
        // localeTag names the catalog, not the request: pt-BR gives "pt", and the script is joined
        // with an underscore.
        EXPECT_EQ(lookupAppLocalizations(locale).localeTag(), QString::fromUtf8(c.expected));
    }
}

TEST(CatalogLookup, RejectsUnsupportedLanguagesWithTheFixedMessage)
{
    // "iw" parses to Hebrew, which has no catalog, and yue-HK isn't treated as a kind of Chinese.
    for (const char* tag : {"fi", "iw", "he-IL", "sv-SE", "nb", "yue-HK"}) {
        SCOPED_TRACE(tag);
        const LocaleTag locale = *LocaleTag::parse(QString::fromUtf8(tag));
        EXPECT_FALSE(isSupported(locale));
        EXPECT_THROW(lookupAppLocalizations(locale), UnsupportedLocaleError);
    }
    // EXPECT_THROW can't inspect the message, so the error is caught by hand. FAIL ends the test
    // if nothing is thrown.
    try {
        lookupAppLocalizations(LocaleTag("fi"));
        FAIL() << "no error";
    } catch (const UnsupportedLocaleError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(
            u"AppLocalizations.delegate failed to load unsupported locale \"fi\". "));
    }
    try {
        // A tag with several subtags appears in the message in full, in its underscore form.
        lookupAppLocalizations(LocaleTag("sv", "Latn", "FI"));
        FAIL() << "no error";
    } catch (const UnsupportedLocaleError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(
            u"AppLocalizations.delegate failed to load unsupported locale \"sv_Latn_FI\". "));
    }
}

TEST(CatalogTexts, EnglishPlainTextsAndMessages)
{
    const AppLocalizations en = englishLocalizations();
    EXPECT_EQ(en.localeTag(), u"en");
    EXPECT_EQ(en.appTitle(), u"Velk");
    EXPECT_EQ(en.calculatorCopyFailed(), QString::fromUtf8("Couldn’t copy the expression. Try again."));
    EXPECT_EQ(en.bluetoothFinderStageStrong(), QString::fromUtf8("1/3 · Strong signals (≥ −65 dBm)"));
    EXPECT_EQ(en.webDirectory(), u"Web directory");
    EXPECT_EQ(en.toolDiceCountValue(1), u"1 die");
    EXPECT_EQ(en.toolDiceCountValue(3), u"3 dice");
    EXPECT_EQ(en.toolDiceSidesValue(6), u"6 sides");
    EXPECT_EQ(en.discoveryConfirm("T"),
              u"Save this task on this device? You can then copy it to your development workspace.\n\nT");
    EXPECT_EQ(en.jsonIssueAt(3, 7, "m"), QString::fromUtf8("Line 3, column 7 · m"));
    EXPECT_EQ(en.appUpdateCurrent("1.0.1", "104"), u"Installed version 1.0.1 (104)");
    EXPECT_EQ(en.inactiveCount(1), u"1 tools to review");
    EXPECT_EQ(en.scenarioGroupNumber(12345), u"Group 12345"); // no digit grouping
    EXPECT_EQ(en.bluetoothFinderUnnamed(-2), u"Unnamed device -2");
    // Text arguments go in unchanged, braces and all.
    EXPECT_EQ(en.modelActions("{name}"), u"Actions for {name}");
    // The number doesn't reach the text: the limit of 50 is written into the sentence, so 7 and 50
    // read the same.
    EXPECT_EQ(en.directoryImportHelp(50), en.directoryImportHelp(7));
    EXPECT_EQ(en.directoryImportHelp(7),
              u"Use a public HTML page that lists links. Links must match every filter you enter. "
              u"Up to 50 new sites are saved per import.");
}

TEST(CatalogTexts, PluralFormsInEveryLocaleThatShowsEnglishForms)
{
    // The partly translated locales show the English forms, so the English rule chooses: a count
    // reads as singular only when it is exactly 1, whatever the locale's own CLDR classes say.
    for (const char* tag :
         {"en", "ar", "arz", "bn", "de", "es", "fr", "hi", "id", "ja", "pcm", "pt", "ru", "ur"}) {
        SCOPED_TRACE(tag);
        const AppLocalizations l10n = catalogFor(tag);
        EXPECT_EQ(l10n.toolDiceCountValue(1), u"1 die");
        EXPECT_EQ(l10n.toolDiceCountValue(3), u"3 dice");
        EXPECT_EQ(l10n.bluetoothFinderDeviceCount(1), u"1 device found");
        // French, Hindi, Bengali and Portuguese put 0 in class "one", so this line would fail
        // there if the locale's own rule were used.
        EXPECT_EQ(l10n.bluetoothFinderDeviceCount(0), u"0 devices found");
        // Russian puts 21 in class "one", yet the English plural must appear.
        EXPECT_EQ(l10n.directoryImportSaved(21), u"Saved 21 sites");
        EXPECT_EQ(l10n.directoryImportSaved(1), u"Saved 1 site");
        EXPECT_EQ(l10n.directoryImportSaved(11), u"Saved 11 sites");
    }
}

TEST(CatalogTexts, ChineseCatalogsHaveOneFormWithTheCount)
{
    const AppLocalizations zh = catalogFor("zh-CN");
    const AppLocalizations hant = catalogFor("zh-Hant-TW");
    // There are no separate forms to choose from, so 1 and 3 differ only in the number.
    EXPECT_EQ(zh.toolDiceCountValue(1), QString::fromUtf8("1 颗"));
    EXPECT_EQ(zh.toolDiceCountValue(3), QString::fromUtf8("3 颗"));
    EXPECT_EQ(hant.toolDiceCountValue(1), QString::fromUtf8("1 顆"));
    EXPECT_EQ(hant.bluetoothFinderDeviceCount(0), QString::fromUtf8("找到 0 部裝置"));
    EXPECT_EQ(zh.directoryImportSaved(1), QString::fromUtf8("已收录 1 个网站"));
    // Inherited from Simplified Chinese: the same text in both scripts.
    EXPECT_EQ(hant.themeDark(), zh.themeDark());
    EXPECT_EQ(hant.toolDiceSidesValue(20), zh.toolDiceSidesValue(20));
    // Traditional Chinese replaces the texts it has of its own, such as the title, and inherits
    // the rest.
    EXPECT_EQ(hant.appTitle(), QString::fromUtf8("Velk 嵐棲"));
    EXPECT_EQ(hant.localeTag(), u"zh_Hant");
}

TEST(CatalogTexts, UntranslatedKeysReadTheEnglishText)
{
    const AppLocalizations en = englishLocalizations();
    // allTools is outside the keys the partly translated locales translate.
    for (const char* tag : {"de", "ar", "pcm", "ru"}) {
        SCOPED_TRACE(tag);
        // Compared with the English accessor instead of a literal, so rewording the English text
        // doesn't break the test.
        EXPECT_EQ(catalogFor(tag).allTools(), en.allTools());
        EXPECT_EQ(catalogFor(tag).appTitle(), u"Velk");
    }
}

TEST(PluralRules, CldrClassOneForIntegers)
{
    // French, Portuguese, Hindi and Bengali count 0 as "one". Russian does so for numbers ending
    // in 1 but not in 11: 21 and 101 qualify, 11 and 111 don't. The sign is ignored, so -21
    // behaves like 21. Japanese, Indonesian, Egyptian Arabic, Pidgin and Chinese have no such
    // class, so even 1 is false.
    const struct {
        const char* tag;
        long long count;
        bool one;
    } cases[] = {
        {"en", 1, true},   {"en", 0, false},   {"en", 21, false}, {"de", 1, true},   {"es", 2, false},
        {"ar", 1, true},   {"ar", 0, false},   {"fr", 0, true},   {"fr", 1, true},   {"fr", 2, false},
        {"pt", 0, true},   {"hi", 0, true},    {"bn", 0, true},   {"bn", 2, false},  {"ru", 21, true},
        {"ru", 11, false}, {"ru", 111, false}, {"ru", 101, true}, {"ru", -21, true}, {"ja", 1, false},
        {"id", 1, false},  {"arz", 1, false},  {"pcm", 1, false}, {"zh", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " " + std::to_string(c.count));
        EXPECT_EQ(cldrCardinalIsOne(QString::fromUtf8(c.tag), c.count), c.one);
    }
}

TEST(PluralRules, SingularChoiceByWhoseFormsAreShown)
{
    // English forms: exactly 1 only.
    EXPECT_TRUE(usesSingularForm(u"fr", 1, true));
    EXPECT_FALSE(usesSingularForm(u"fr", 0, true));
    EXPECT_FALSE(usesSingularForm(u"ru", 21, true));
    // A locale's own forms: exactly 1, or the locale's class "one".
    EXPECT_TRUE(usesSingularForm(u"fr", 0, false));
    // 21 ends in 1 and not in 11, so it is class "one"; 12 on the next line ends in 2 and isn't.
    EXPECT_TRUE(usesSingularForm(u"ru", 21, false));
    EXPECT_FALSE(usesSingularForm(u"ru", 12, false));
    // Japanese has no class "one", so this holds only through the "exactly 1" half of the rule.
    EXPECT_TRUE(usesSingularForm(u"ja", 1, false));
}

} // namespace
} // namespace velk
