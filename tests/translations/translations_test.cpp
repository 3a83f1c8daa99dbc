/*
 * Checks the wording of the translation catalogs and whether the application font can draw them.
 * The wording tests fetch a catalog by tag and compare its texts with literals or with another
 * catalog, without switching the UI language. The font tests switch it through showInLocale(),
 * read the raw texts from the JSON files in the source folder, and lay them out to inspect glyphs,
 * font families and widths. They use ScriptFontTest, which puts English back afterwards, because
 * the language is shared by the process.
 */
#include "core/design/theme_context.h"
#include "core/json/json_value.h"
#include "core/localization/localization.h"
#include "l10n/app_localizations.h"

#include <QFile>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace velk {
namespace {

// Gives the catalog for a tag straight from the lookup, fallbacks included. The parse result is
// dereferenced without a check, so the tag must be one that LocaleTag can parse.
AppLocalizations catalog(const char* tag)
{
    return lookupAppLocalizations(*LocaleTag::parse(QString::fromUtf8(tag)));
}

QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

TEST(Translations, TextsTheReleaseIsCheckedAgainst)
{
    EXPECT_EQ(catalog("ja").jsonIssueAt(3, 7, "m"), u8("3 行 7 列 · m"));
    EXPECT_EQ(catalog("de").jsonExpected("]"), u8("] ergänzen oder korrigieren"));
    EXPECT_EQ(catalog("zh-Hant").appTitle(), u8("Velk 嵐棲"));
    // German has no wording of its own for this key, so the English one is expected.
    EXPECT_EQ(catalog("de").allTools(), u8("All tools"));
}

TEST(Translations, TitleAndLanguageWordsOfEveryLocale)
{
    const struct {
        const char* locale;
        const char* title;
        const char* language;
        const char* system;
    } cases[] = {
        {"en", "Velk", "Language", "Use device language"},
        {"zh", "Velk 岚栖", "语言", "跟随系统"},
        {"zh-Hant", "Velk 嵐棲", "語言", "跟隨系統"},
        {"ar", "Velk", "اللغة", "لغة الجهاز"},
        {"arz", "Velk", "اللغة", "زي لغة الجهاز"},
        {"bn", "Velk", "ভাষা", "ডিভাইসের ভাষা"},
        {"de", "Velk", "Sprache", "Gerätesprache"},
        {"es", "Velk", "Idioma", "Idioma del dispositivo"},
        {"fr", "Velk", "Langue", "Langue de l’appareil"},
        {"hi", "Velk", "भाषा", "डिवाइस की भाषा"},
        {"id", "Velk", "Bahasa", "Bahasa perangkat"},
        {"ja", "Velk", "言語", "端末の言語に合わせる"},
        {"pcm", "Velk", "Language", "Use di language for your device"},
        {"pt", "Velk", "Idioma", "Idioma do dispositivo"},
        {"ru", "Velk", "Язык", "Язык устройства"},
        {"ur", "Velk", "زبان", "سسٹم کی زبان"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        const AppLocalizations l10n = catalog(c.locale);
        EXPECT_EQ(l10n.appTitle(), u8(c.title));
        EXPECT_EQ(l10n.languageTitle(), u8(c.language));
        EXPECT_EQ(l10n.systemLanguage(), u8(c.system));
    }
}

TEST(Translations, ArgumentsStandWhereEachLanguagePutsThem)
{
    const struct {
        const char* locale;
        const char* expected;
        const char* issue;
    } cases[] = {
        {"ar", "أضف أو صحّح ]", "السطر 3، العمود 7 · m"},
        {"arz", "ضيف أو صلّح ]", "السطر 3، العمود 7 · m"},
        {"bn", "] যোগ করুন বা ঠিক করুন", "লাইন 3, কলাম 7 · m"},
        {"de", "] ergänzen oder korrigieren", "Zeile 3, Spalte 7 · m"},
        {"es", "Añade o corrige ]", "Línea 3, columna 7 · m"},
        {"fr", "Ajouter ou corriger ]", "Ligne 3, colonne 7 · m"},
        {"hi", "] जोड़ें या ठीक करें", "पंक्ति 3, कॉलम 7 · m"},
        {"id", "Tambahkan atau perbaiki ]", "Baris 3, kolom 7 · m"},
        {"ja", "] を追加または修正してください", "3 行 7 列 · m"},
        {"pcm", "Add or correct ]", "Line 3, column 7 · m"},
        {"pt", "Adicione ou corrija ]", "Linha 3, coluna 7 · m"},
        {"ru", "Добавьте или исправьте ]", "Строка 3, столбец 7 · m"},
        {"ur", "] شامل کریں یا درست کریں", "سطر 3، کالم 7 · m"},
        {"zh", "补上或改为 ]", "第 3 行第 7 列 · m"},
        {"zh-Hant", "補上或改為 ]", "第 3 行第 7 欄 · m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        const AppLocalizations l10n = catalog(c.locale);
        EXPECT_EQ(l10n.jsonExpected("]"), u8(c.expected));
        // 3 and 7 differ, so a message that swapped line and column would be caught.
        EXPECT_EQ(l10n.jsonIssueAt(3, 7, "m"), u8(c.issue));
    }
}

TEST(Translations, PartialLocalesShowEnglishOutsideTheSharedSet)
{
    const AppLocalizations de = catalog("de");
    EXPECT_EQ(de.userCenter(), u8("Meine Einstellungen"));
    EXPECT_EQ(de.themeDark(), u8("Dunkel"));
    EXPECT_EQ(de.clockBerlin(), u8("Berlin"));
    EXPECT_EQ(de.toolbox(), englishLocalizations().toolbox());
    EXPECT_EQ(de.privacyPolicyOnline(), englishLocalizations().privacyPolicyOnline());

    // Plural messages are outside the shared set and keep the English forms.
    EXPECT_EQ(catalog("ru").bluetoothFinderDeviceCount(3), u8("3 devices found"));
    EXPECT_EQ(catalog("ar").bluetoothFinderDeviceCount(1), u8("1 device found"));
    EXPECT_EQ(catalog("arz").toolDiceCountValue(3), u8("3 dice"));
    EXPECT_EQ(catalog("ja").directoryImportSaved(2), u8("Saved 2 sites"));

    // The product keeps its Latin name, and the network notice there does not name it.
    for (const char* tag : {"ar", "bn", "hi", "ja", "ru", "ur"}) {
        SCOPED_TRACE(tag);
        const AppLocalizations l10n = catalog(tag);
        EXPECT_TRUE(l10n.privacyLocalData().contains(u"Velk"));
        EXPECT_TRUE(l10n.discoveryExploreHelp().contains(u"Velk"));
        EXPECT_FALSE(l10n.privacyNetwork().contains(u"Velk"));
        EXPECT_EQ(l10n.appUpdateRestart(), englishLocalizations().appUpdateRestart());
    }
}

TEST(Translations, TraditionalChineseInheritsScriptNeutralTexts)
{
    const AppLocalizations zh = catalog("zh");
    const AppLocalizations hant = catalog("zh-Hant-TW");
    EXPECT_EQ(hant.discoveryCompleted(), zh.discoveryCompleted());
    EXPECT_EQ(hant.themeDark(), zh.themeDark());
    EXPECT_EQ(hant.myTab(), zh.myTab());
    // Guards the equalities above: if zh-Hant-TW fell back to plain zh they would still hold, but
    // this line would fail.
    EXPECT_NE(hant.appTitle(), zh.appTitle());
    // Taiwan wording, not a character-for-character conversion.
    EXPECT_EQ(hant.modelSettings(), u8("模型設定"));
    EXPECT_EQ(hant.toolSave(), u8("儲存"));
    EXPECT_TRUE(hant.appUpdateRestart().contains(u8("視窗")));

    EXPECT_TRUE(hant.modelInvalidParameters().contains(u"Velk"));
    EXPECT_TRUE(englishLocalizations().modelInvalidParameters().contains(u"Velk"));
    // zh leaves the name out while zh-Hant and English have it, so zh-Hant must not inherit zh's
    // text here.
    EXPECT_FALSE(zh.modelInvalidParameters().contains(u"Velk"));
    EXPECT_TRUE(zh.privacyLocalData().startsWith(u8("Velk 岚栖")));
    EXPECT_TRUE(hant.privacyLocalData().startsWith(u8("Velk 嵐棲")));
}

TEST(Translations, ChineseMessagesHaveOneFormWithDigits)
{
    const AppLocalizations zh = catalog("zh");
    const AppLocalizations hant = catalog("zh-Hant");
    // Chinese does not inflect for number, so 1 keeps its digit and the ordinary form, with no
    // separate singular.
    EXPECT_EQ(zh.bluetoothFinderDeviceCount(1), u8("找到 1 台设备"));
    EXPECT_EQ(hant.bluetoothFinderDeviceCount(1), u8("找到 1 部裝置"));
    EXPECT_EQ(zh.toolDiceCountValue(1), u8("1 颗"));
    EXPECT_EQ(hant.directoryImportSaved(12), u8("已收錄 12 個網站"));
    // This message ignores its count in Chinese: 7 and 50 give the same text.
    EXPECT_EQ(zh.directoryImportHelp(7), zh.directoryImportHelp(50));
    EXPECT_EQ(zh.environmentNearbyCity("上海"), u8("上海附近"));
    EXPECT_EQ(hant.modelAddTitle(hant.modelKindLocal()), u8("新增本機模型"));
    EXPECT_EQ(zh.discoveryConfirm("T"), u8("将这条建议保存为本机开发任务？保存后可复制到开发工作区。\n\nT"));
}

TEST(Translations, IntegerArgumentsUseAsciiDigitsInEveryScript)
{
    for (const char* tag : {"ar", "arz", "ur", "hi", "bn", "zh", "ja"}) {
        SCOPED_TRACE(tag);
        const QString text = catalog(tag).jsonIssueAt(12, 305, "x");
        // Without these two checks, a text holding no digits would pass the loop below untested.
        EXPECT_TRUE(text.contains(u"12"));
        EXPECT_TRUE(text.contains(u"305"));
        for (const QChar ch : text) {
            // isDigit() accepts decimal digits of other scripts too, so an Arabic-Indic three
            // (U+0663) enters the branch and fails the range check, while "3" passes.
            if (ch.isDigit()) {
                EXPECT_TRUE(ch.unicode() >= u'0' && ch.unicode() <= u'9') << QString(ch).toStdString();
            }
        }
    }
}

TEST(Translations, EqualKeysStayEqualInEveryLocale)
{
    for (const char* tag : {"en", "zh", "zh-Hant", "ar", "de", "ja", "pcm", "ur"}) {
        SCOPED_TRACE(tag);
        const AppLocalizations l10n = catalog(tag);
        EXPECT_EQ(l10n.environmentLatitude(), l10n.modeLatitude());
        EXPECT_EQ(l10n.environmentLongitude(), l10n.modeLongitude());
        EXPECT_EQ(l10n.retry(), l10n.toolRetry());
        EXPECT_EQ(l10n.modelUsageCompleted(), l10n.discoveryCompleted());
        EXPECT_EQ(l10n.toolCategoryRandom(), l10n.discoveryRandom());
    }
    for (const char* tag : {"zh", "zh-Hant"}) {
        const AppLocalizations l10n = catalog(tag);
        // Chinese pairs the usage total with the dice sum; English, checked below, pairs it with
        // the dice total.
        EXPECT_EQ(l10n.modelUsageTotal(), l10n.toolDiceSum()) << tag;
    }
    // The tool category is outside the translated set, yet it reads like the discovery word.
    EXPECT_EQ(catalog("de").toolCategoryRandom(), u8("Zufällig"));
    EXPECT_EQ(englishLocalizations().modelUsageTotal(), englishLocalizations().toolDiceTotal());
}

// The texts of the locale files as written: plain texts and every form of a message.
QStringList localeTexts(const QString& tag)
{
    // From the source folder, not __FILE__: the build may record a path relative to where it ran.
    const QString path = QStringLiteral(VELK_SOURCE_DIR "/app/l10n/") + tag + QStringLiteral(".json");
    QFile file(path);
    // A file that cannot be opened gives an empty list, as does one that cannot be parsed. Callers
    // assert that the list is not empty, otherwise their loops would pass without checking a text.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const auto root = JsonValue::parseUtf8(file.readAll());
    QStringList texts;
    if (!root)
        return texts;
    for (const JsonValue& value : root->values()) {
        if (value.isString())
            texts << *value.asString();
        // A message with several forms is an object, and each form becomes an entry; for other
        // values the loop runs over an empty list. A form that is not a string adds an empty text.
        for (const JsonValue& form : value.isObject() ? value.values() : std::vector<JsonValue>{})
            texts << form.asString().value_or(QString());
    }
    return texts;
}

// Whether the UI font and its fallbacks draw every character (none is shaped to glyph 0).
bool drawsEveryGlyph(const QString& text)
{
    // A font is not expected to have a glyph for a line feed, so it becomes a space; otherwise it
    // could be reported as missing. The replacement works on a copy because replace() changes its
    // string.
    QTextLayout layout(QString(text).replace(u'\n', u' '), QGuiApplication::font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns()) {
        if (run.glyphIndexes().contains(0))
            return false;
    }
    // An empty text has no glyph runs and so counts as drawn.
    return true;
}

// Shows the interface in the catalog locale with the design system's font, as the app does.
void showInLocale(const char* tag)
{
    // A theme applied earlier is kept; light is only the default when none has been applied.
    if (!ThemeContext::instance().isApplied())
        ThemeContext::instance().apply(Brightness::light);
    Localization::instance().setLocale(*LocaleTag::parse(QString::fromUtf8(tag)));
}

// Resets the UI language after a test that switched it.
class ScriptFontTest : public ::testing::Test {
protected:
    void TearDown() override { Localization::instance().setLanguage(AppLanguage::english); }
};

TEST_F(ScriptFontTest, EveryTextOfTheScriptsDrawsWithoutMissingGlyphs)
{
    // zh_Hant is written with an underscore because the same string also names the JSON file; it
    // has to parse as a locale tag too.
    for (const char* tag : {"zh", "zh_Hant", "ar", "arz", "ur", "hi", "bn", "ja", "ru", "de", "fr"}) {
        SCOPED_TRACE(tag);
        showInLocale(tag);
        const QStringList texts = localeTexts(QString::fromUtf8(tag));
        ASSERT_FALSE(texts.isEmpty());
        for (const QString& text : texts)
            EXPECT_TRUE(drawsEveryGlyph(text)) << text.toStdString();
    }
}

// Tests one UTF-16 unit against four Unicode blocks: Arabic, Arabic Supplement, and Arabic
// Presentation Forms A and B. The first also holds punctuation, so the Arabic comma U+060C counts,
// while a space, "3" or the zero-width non-joiner U+200C does not.
bool isArabicScript(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0600 && u <= 0x06FF) || (u >= 0x0750 && u <= 0x077F) || (u >= 0xFB50 && u <= 0xFDFF) ||
           (u >= 0xFE70 && u <= 0xFEFF);
}

// The runs of Arabic-script letters in a text (words and the spaces between them stay apart).
QStringList arabicScriptWords(const QString& text)
{
    // Gathers matching characters until one does not match, then stores the run. "السطر 3، العمود
    // 7" gives three entries: the first word, the comma alone, and the second word.
    QStringList words;
    QString word;
    for (QChar c : text) {
        if (isArabicScript(c)) {
            word += c;
        } else if (!word.isEmpty()) {
            words << word;
            word.clear();
        }
    }
    // A text that ends inside a word has no separator after it to store the run, so the last one
    // is added here.
    if (!word.isEmpty())
        words << word;
    return words;
}

// The width is that of the shaped text without wrapping. The fonts list has one family name per
// glyph run, so a second entry means the text was split into runs.
struct ShapedText {
    qreal width = 0;
    QStringList fonts;
};

ShapedText shape(const QString& text)
{
    QTextLayout layout(text, QGuiApplication::font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    ShapedText shaped{line.naturalTextWidth(), {}};
    for (const QGlyphRun& run : layout.glyphRuns())
        shaped.fonts << run.rawFont().familyName();
    return shaped;
}

// A letter from another font cannot join its neighbours, so every Arabic-script word of the three
// catalogs must come whole from the Arabic family.
TEST_F(ScriptFontTest, ArabicScriptWordsComeFromTheArabicFamily)
{
    for (const char* tag : {"ur", "ar", "arz"}) {
        SCOPED_TRACE(tag);
        showInLocale(tag);
        const QStringList texts = localeTexts(QString::fromUtf8(tag));
        ASSERT_FALSE(texts.isEmpty());
        for (const QString& text : texts) {
            for (const QString& word : arabicScriptWords(text)) {
                // The joined names must equal the one family. A word split into two runs gives two
                // names with a comma between and fails; a word with no runs gives an empty string
                // and fails too.
                EXPECT_EQ(shape(word).fonts.join(u", ").toStdString(), "Noto Sans Arabic")
                    << word.toStdString();
            }
        }
    }
}

// Joined letters take their connected forms, which are narrower than the isolated ones side by
// side; a letter that does not join (as Urdu's heh goal did in the plain sans) keeps the sum.
TEST_F(ScriptFontTest, JoinedUrduIsNarrowerThanItsIsolatedLetters)
{
    showInLocale("ur");
    for (const char* text : {"کہ", "یہ", "کہاں", "ترجمہ", "پہلے"}) {
        const QString word = QString::fromUtf8(text);
        SCOPED_TRACE(text);
        qreal isolated = 0;
        // Each letter is shaped in a layout of its own, where it has no neighbour to join.
        for (QChar letter : word)
            isolated += shape(QString(letter)).width;
        // The word must be narrower by more than one unit: if the isolated widths add up to 30, a
        // word of 28.5 passes and one of 29 fails.
        EXPECT_LT(shape(word).width, isolated - 1);
    }
}

} // namespace
} // namespace velk
