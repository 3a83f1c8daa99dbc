/*
 * Checks the application-wide localization object: a chosen language decides the text catalog, the
 * locale tag and the writing direction, and a real switch emits one signal and reruns the text
 * callback bound to a living screen. The tests share that single instance, so the fixture puts it
 * back to English before and after each test.
 */
#include "core/localization/localization.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace velk {
namespace {

class LocalizationTest : public ::testing::Test {
protected:
    void SetUp() override { Localization::instance().setLanguage(AppLanguage::english); }
    void TearDown() override { Localization::instance().setLanguage(AppLanguage::english); }
};

TEST_F(LocalizationTest, LanguageChoiceSetsCatalogLocaleAndDirection)
{
    Localization& localization = Localization::instance();
    // The catalog tag and the locale's language tag are kept apart because they can differ:
    // zh_Hant uses an underscore where the locale has zh-Hant, zh becomes zh-Hans, and pt becomes
    // pt-BR.
    const struct {
        AppLanguage language;
        const char* localeTag;
        const char* locale;
        Qt::LayoutDirection direction;
    } cases[] = {
        {AppLanguage::arabic, "ar", "ar", Qt::RightToLeft},
        {AppLanguage::egyptianArabic, "arz", "arz", Qt::RightToLeft},
        {AppLanguage::urdu, "ur", "ur", Qt::RightToLeft},
        {AppLanguage::traditionalChinese, "zh_Hant", "zh-Hant", Qt::LeftToRight},
        {AppLanguage::simplifiedChinese, "zh", "zh-Hans", Qt::LeftToRight},
        {AppLanguage::portuguese, "pt", "pt-BR", Qt::LeftToRight},
        {AppLanguage::nigerianPidgin, "pcm", "pcm", Qt::LeftToRight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.localeTag);
        localization.setLanguage(c.language);
        EXPECT_EQ(localization.language(), c.language);
        EXPECT_EQ(localization.current().localeTag(), QString::fromUtf8(c.localeTag));
        EXPECT_EQ(l10n().localeTag(), QString::fromUtf8(c.localeTag));
        EXPECT_EQ(localization.locale().toLanguageTag(), QString::fromUtf8(c.locale));
        EXPECT_EQ(localization.layoutDirection(), c.direction);
    }
    // Qt's own data borrows a neighbouring locale for the languages it lacks.
    localization.setLanguage(AppLanguage::egyptianArabic);
    // A default-constructed QLocale takes the application default, so this shows that setLanguage
    // changes that too.
    EXPECT_EQ(QLocale().language(), QLocale::Arabic);
    EXPECT_EQ(QLocale().territory(), QLocale::Egypt);
}

TEST_F(LocalizationTest, ChangedFiresOnlyForARealChange)
{
    Localization& localization = Localization::instance();
    QSignalSpy spy(&localization, &Localization::changed);
    localization.setLanguage(AppLanguage::german);
    EXPECT_EQ(spy.count(), 1);
    localization.setLanguage(AppLanguage::german);
    EXPECT_EQ(spy.count(), 1);
    // The tag "de" names the German already in use, so going through setLocale instead of
    // setLanguage must not emit again.
    localization.setLocale(LocaleTag("de"));
    EXPECT_EQ(spy.count(), 1);
    localization.setLocale(LocaleTag("ja"));
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(LocalizationTest, BoundScreensRetranslateUntilTheyAreGone)
{
    // The screen has no parent, so the test decides by the delete below when the binding ends.
    auto* screen = new QObject;
    QStringList seen;
    bindRetranslate(screen, [&seen] { seen.append(l10n().themeTitle()); });
    // Binding runs the callback once at once, before any language change.
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen.last(), u"Theme");

    Localization::instance().setLanguage(AppLanguage::french);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen.last(), l10n().themeTitle());
    EXPECT_EQ(l10n().localeTag(), u"fr");

    delete screen;
    Localization::instance().setLanguage(AppLanguage::english);
    EXPECT_EQ(seen.size(), 2);
}

} // namespace
} // namespace velk
