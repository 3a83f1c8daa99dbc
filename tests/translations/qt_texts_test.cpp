/*
 * Checks that standard button labels and tooltips follow the UI language, from the translated text
 * up to the widgets that show it. The tests switch the Localization singleton, then compare what
 * toolkitTexts, the dialog buttons and the manage page frame give with literals written here. That
 * language is shared by the process, so the fixture restores English after each test. The choice
 * of translation files is tested apart, from locale tags alone.
 */
#include "core/localization/localization.h"
#include "core/localization/qt_translations.h"
#include "core/widgets/safe_text.h"
#include "features/toolbox/presentation/manage/manage_page_frame.h"
#include "features/toolbox/presentation/shared/tool_view_parts.h"

#include <QDialog>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velk {
namespace {

// The literals hold UTF-8, where one letter may take several bytes: "Zurück" is 6 letters in 7
// bytes.
QString qtText(const char* text)
{
    return QString::fromUtf8(text);
}

// Puts the process back in English whatever a test switched to.
class QtTextsTest : public ::testing::Test {
protected:
    void TearDown() override { Localization::instance().setLanguage(AppLanguage::english); }
};

// The standard labels come from the installed qtbase files, with the catalog's fallbacks: Egyptian
// Arabic reads Arabic, Traditional Chinese its own file, languages Qt has no file for read English.
TEST_F(QtTextsTest, StandardLabelsFollowTheUiLanguage)
{
    struct Case {
        AppLanguage language;
        const char *cancel, *ok, *back, *clear, *close, *copy, *paste;
    };
    const Case cases[] = {
        {AppLanguage::german, "Abbrechen", "OK", "Zurück", "Löschen", "Schließen", "Kopieren", "Einfügen"},
        {AppLanguage::japanese, "キャンセル", "OK", "戻る", "クリア", "閉じる", "コピー", "貼り付け"},
        {AppLanguage::arabic, "ألغِ", "حسنًا", "ارجع", "مسح", "أغلق", "نسخ", "لصق"},
        {AppLanguage::egyptianArabic, "ألغِ", "حسنًا", "ارجع", "مسح", "أغلق", "نسخ", "لصق"},
        {AppLanguage::simplifiedChinese, "取消", "确定", "后退", "清除", "关闭", "复制", "粘贴"},
        {AppLanguage::traditionalChinese, "取消", "確定", "返回", "清除", "關閉", "複製", "貼上"},
        {AppLanguage::portuguese, "Cancelar", "OK", "Voltar", "Limpar", "Fechar", "Copiar", "Colar"},
        {AppLanguage::spanish, "Cancelar", "Aceptar", "Atrás", "Limpiar", "Cerrar", "Copiar", "Pegar"},
        {AppLanguage::hindi, "Cancel", "OK", "Back", "Clear", "Close", "Copy", "Paste"},
        {AppLanguage::nigerianPidgin, "Cancel", "OK", "Back", "Clear", "Close", "Copy", "Paste"},
        {AppLanguage::english, "Cancel", "OK", "Back", "Clear", "Close", "Copy", "Paste"},
    };
    for (const Case& c : cases) {
        // The rows share one process, so each also shows that the labels of the row before are
        // replaced: Hindi, after Spanish, must read "Cancel" and not "Cancelar".
        Localization::instance().setLanguage(c.language);
        SCOPED_TRACE(appLanguageName(c.language).toStdString());
        EXPECT_EQ(toolkitTexts::cancel(), qtText(c.cancel));
        EXPECT_EQ(toolkitTexts::ok(), qtText(c.ok));
        EXPECT_EQ(toolkitTexts::back(), qtText(c.back));
        EXPECT_EQ(toolkitTexts::clear(), qtText(c.clear));
        EXPECT_EQ(toolkitTexts::close(), qtText(c.close));
        EXPECT_EQ(toolkitTexts::copy(), qtText(c.copy));
        EXPECT_EQ(toolkitTexts::paste(), qtText(c.paste));
    }
}

TEST_F(QtTextsTest, TranslationFilesFollowTheCatalogFallbacks)
{
    auto names = [](const char* tag) { return qtTranslationNames(*LocaleTag::parse(qtText(tag))); };
    // List equality compares order too, so these lines pin which file comes first: for zh-Hant the
    // zh_TW file precedes zh_CN.
    EXPECT_EQ(names("zh-Hant"), (QStringList{"qtbase_zh_TW", "qtbase_zh_CN"}));
    EXPECT_EQ(names("zh-Hans"), (QStringList{"qtbase_zh_CN"}));
    EXPECT_EQ(names("arz"), (QStringList{"qtbase_ar_EG", "qtbase_ar"}));
    EXPECT_EQ(names("pt"), (QStringList{"qtbase_pt", "qtbase_pt_BR"}));
    EXPECT_EQ(names("de"), (QStringList{"qtbase_de"}));
    // An empty list means no qtbase file is named; such languages show the English labels.
    EXPECT_TRUE(names("en").isEmpty());
    EXPECT_TRUE(names("pcm").isEmpty());
}

// What the user sees: a tool dialog's Cancel and OK, and a manage page's Back.
TEST_F(QtTextsTest, ToolDialogsAndManagePagesShowTheTranslatedLabels)
{
    struct Case {
        AppLanguage language;
        const char *cancel, *ok, *back;
    };
    const Case cases[] = {
        {AppLanguage::german, "Abbrechen", "OK", "Zurück"},
        {AppLanguage::japanese, "キャンセル", "OK", "戻る"},
        {AppLanguage::arabic, "ألغِ", "حسنًا", "ارجع"},
    };
    for (const Case& c : cases) {
        Localization::instance().setLanguage(c.language);
        SCOPED_TRACE(appLanguageName(c.language).toStdString());
        // Dialog and buttons are built anew after each switch, so this covers labels read at
        // creation, not retranslation.
        QDialog dialog;
        auto* column = new QVBoxLayout(&dialog);
        const toolparts::DialogButtons buttons =
            toolparts::addDialogButtons(&dialog, column, 8, QStringLiteral("test"), true);
        // A button takes "&" as a shortcut mark, so the expected text goes through the same
        // escaping; a raw label holding an ampersand would not match.
        EXPECT_EQ(buttons.cancel->text(), escapeMnemonic(qtText(c.cancel)));
        EXPECT_EQ(buttons.ok->text(), escapeMnemonic(qtText(c.ok)));

        ManagePageFrame frame(720);
        // Qt may read a tooltip as rich text, hence the expected value passes through plainToolTip
        // as well.
        EXPECT_EQ(frame.backButton()->toolTip(), plainToolTip(qtText(c.back)));
    }
}

// A page already open re-reads its labels when the language changes.
TEST_F(QtTextsTest, OpenPagesRetranslate)
{
    Localization::instance().setLanguage(AppLanguage::english);
    ManagePageFrame frame(720);
    EXPECT_EQ(frame.backButton()->toolTip(), plainToolTip(QStringLiteral("Back")));
    // The same frame stays alive across the switch and no events are processed in between, so the
    // tooltip must change within setLanguage() itself.
    Localization::instance().setLanguage(AppLanguage::german);
    EXPECT_EQ(frame.backButton()->toolTip(), plainToolTip(qtText("Zurück")));
}

} // namespace
} // namespace velk
