/*
 * Checks how the theme choice is stored and read back, and how the theme and language dropdowns
 * present and report a choice. The store tests run its coroutine tasks to their end with
 * finishTask over an in-memory preferences store that can be told to fail. The dropdown tests read
 * the labels, then open the real menu and drive it by mouse or keys until the callback has filled
 * a list. Localization is one shared instance, so the dropdown tests set English before they
 * compare texts.
 */
#include "design_test_support.h"

#include "support/run_task.h"

#include "core/localization/localization.h"
#include "features/settings/data/app_theme_store.h"
#include "features/settings/presentation/language_button.h"
#include "features/settings/presentation/theme_button.h"
#include "platform/in_memory_preferences_store.h"

#include <QCoroTask>
#include <QTest>

#include <gtest/gtest.h>

using namespace velk;
using velk::test::finishTask;

namespace {

QStringList menuLabels(const AppDropdownBase& dropdown)
{
    return dropdown.entryLabels();
}

} // namespace

TEST(AppThemeStore, LoadsOnlyExactNames)
{
    // An absent key and an empty string are separate rows: nullopt skips putString, so nothing is
    // stored under the key at all. "Dark", "LIGHT" and " dark" show that neither case nor spaces
    // are forgiven.
    const struct {
        std::optional<const char*> stored;
        ThemeMode expected;
    } cases[] = {
        {"light", ThemeMode::light},  {"dark", ThemeMode::dark},         {"system", ThemeMode::system},
        {"Dark", ThemeMode::system},  {"", ThemeMode::system},           {"LIGHT", ThemeMode::system},
        {" dark", ThemeMode::system}, {std::nullopt, ThemeMode::system},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(absent)"));
        InMemoryPreferencesStore preferences;
        if (c.stored)
            preferences.putString(AppThemeStore::key, QString::fromUtf8(*c.stored));
        // The temporary store lives until the end of this full expression, so it outlasts the task
        // that finishTask runs.
        EXPECT_EQ(finishTask(AppThemeStore(preferences).load()), c.expected);
    }
}

TEST(AppThemeStore, UnreadableStoreOrAListGivesSystem)
{
    InMemoryPreferencesStore failing;
    // A readable "dark" would load as dark, so the system result below can come only from the
    // failed read.
    failing.putString(AppThemeStore::key, QStringLiteral("dark"));
    failing.setReadsFail(true);
    EXPECT_EQ(finishTask(AppThemeStore(failing).load()), ThemeMode::system);

    InMemoryPreferencesStore list;
    // The list holds a valid name, yet its type alone makes the load fall back to system.
    list.putStringList(AppThemeStore::key, {QStringLiteral("dark")});
    EXPECT_EQ(finishTask(AppThemeStore(list).load()), ThemeMode::system);
}

TEST(AppThemeStore, SavesTheNameAndKeepsTheKeyForSystem)
{
    InMemoryPreferencesStore preferences;
    const AppThemeStore store(preferences);
    EXPECT_NO_THROW(finishTask(store.save(ThemeMode::dark)));
    EXPECT_EQ(preferences.string(AppThemeStore::key), QStringLiteral("dark"));
    // Choosing system writes its name over "dark" instead of removing the key.
    EXPECT_NO_THROW(finishTask(store.save(ThemeMode::system)));
    EXPECT_EQ(preferences.string(AppThemeStore::key), QStringLiteral("system"));

    preferences.setWritesFail(true);
    // The error reaches the caller through the task, and the earlier "system" stays stored, not
    // "light".
    EXPECT_THROW(finishTask(store.save(ThemeMode::light)), PreferencesError);
    EXPECT_EQ(preferences.string(AppThemeStore::key), QStringLiteral("system"));
}

TEST(ThemeMode, NamesAndBrightness)
{
    for (const ThemeMode mode : allThemeModes)
        EXPECT_EQ(themeModeFromName(themeModeName(mode)), mode);
    // The second argument is whether the system is dark. It decides only for ThemeMode::system;
    // the first two checks pass the opposite value to show it is ignored.
    EXPECT_FALSE(themeModeIsDark(ThemeMode::light, true));
    EXPECT_TRUE(themeModeIsDark(ThemeMode::dark, false));
    EXPECT_TRUE(themeModeIsDark(ThemeMode::system, true));
    EXPECT_FALSE(themeModeIsDark(ThemeMode::system, false));
}

TEST(ThemeButton, MenuOrderLabelsIconAndChoice)
{
    Localization::instance().setLanguage(AppLanguage::english);
    QList<ThemeMode> chosen;
    ThemeButton button(ThemeMode::dark, [&chosen](ThemeMode m) { chosen.append(m); });
    EXPECT_EQ(button.tooltipText(), QStringLiteral("Theme"));
    EXPECT_EQ(menuLabels(button), (QStringList{QStringLiteral("Follow system"), QStringLiteral("Light"),
                                               QStringLiteral("Dark")}));
    // Dark is third in the fixed order system, light, dark, hence index 2.
    EXPECT_EQ(button.checkedIndex(), 2);
    EXPECT_EQ(button.faceIcon(), AppIcon::themeDark);
    for (const auto& [mode, icon] : {std::pair{ThemeMode::system, AppIcon::themeSystem},
                                     std::pair{ThemeMode::light, AppIcon::themeLight}}) {
        button.setMode(mode);
        EXPECT_EQ(button.faceIcon(), icon);
        // The order never depends on the mode in force.
        EXPECT_EQ(button.values(), (QList<ThemeMode>{ThemeMode::system, ThemeMode::light, ThemeMode::dark}));
    }
    button.show();
    ASSERT_TRUE(button.openMenu());
    QList<QAbstractButton*> entries;
    // The menu may hold other buttons, so only those carrying a "label" property count as entries.
    for (QAbstractButton* b : button.menu()->findChildren<QAbstractButton*>())
        if (b->property("label").isValid())
            entries.append(b);
    ASSERT_EQ(entries.size(), 3);
    QTest::mouseClick(entries.at(0), Qt::LeftButton);
    // The result of the wait is not checked here; if the callback never came, the comparison below
    // fails on an empty list.
    test::waitUntil([&] { return !chosen.isEmpty(); });
    EXPECT_EQ(chosen, QList<ThemeMode>{ThemeMode::system});

    // With an empty callback there is nobody to tell of a choice, so the button is disabled.
    ThemeButton inert(ThemeMode::light, {});
    EXPECT_FALSE(inert.isEnabled());
}

TEST(LanguageButton, SeventeenChoicesInTheirOwnScripts)
{
    Localization::instance().setLanguage(AppLanguage::english);
    QList<AppLanguage> chosen;
    LanguageButton button(AppLanguage::german, [&chosen](AppLanguage l) { chosen.append(l); });
    EXPECT_EQ(button.tooltipText(), QStringLiteral("Language"));
    EXPECT_EQ(button.faceIcon(), AppIcon::language);
    const QStringList labels = menuLabels(button);
    // An assertion, because the at() calls below need indexes up to 13 to exist.
    ASSERT_EQ(labels.size(), 17);
    EXPECT_EQ(labels.at(0), QStringLiteral("Use device language"));
    EXPECT_EQ(labels.at(3), QStringLiteral("繁體中文"));
    EXPECT_EQ(labels.at(13), QStringLiteral("Deutsch"));
    EXPECT_EQ(button.checkedIndex(), 13);

    // The texts follow the interface language; the language names stay in their own scripts.
    Localization::instance().setLanguage(AppLanguage::simplifiedChinese);
    EXPECT_EQ(menuLabels(button).at(13), QStringLiteral("Deutsch"));
    EXPECT_NE(menuLabels(button).at(0), QStringLiteral("Use device language"));
    EXPECT_NE(button.tooltipText(), QStringLiteral("Language"));
    // The shared language goes back to English, so the Chinese texts do not carry over into later
    // code.
    Localization::instance().setLanguage(AppLanguage::english);

    button.show();
    ASSERT_TRUE(button.openMenu());
    QList<QAbstractButton*> entries;
    for (QAbstractButton* b : button.menu()->findChildren<QAbstractButton*>())
        if (b->property("label").isValid())
            entries.append(b);
    ASSERT_EQ(entries.size(), 17);
    QTest::mouseClick(entries.at(13), Qt::LeftButton); // the language in force still calls back
    test::waitUntil([&] { return !chosen.isEmpty(); });
    EXPECT_EQ(chosen, QList<AppLanguage>{AppLanguage::german});
}

// The language menu is longer than its window: Home and End reach its ends from the language in
// force and bring them into view, Page Up and Page Down move by a viewful.
TEST(LanguageButton, HomeAndEndGoToTheFirstAndLastLanguage)
{
    Localization::instance().setLanguage(AppLanguage::english);
    QList<AppLanguage> chosen;
    QWidget window;
    // The window owns the button. The list is declared before the window and so destroyed after
    // it, which keeps the captured reference valid for the button's whole life.
    auto* button = new LanguageButton(
        AppLanguage::german, [&chosen](AppLanguage l) { chosen.append(l); }, &window);
    window.resize(300, 200);
    window.show();
    button->setScreenHeightForLayout(500);
    ASSERT_TRUE(button->openMenu());
    QWidget* menu = button->menu();
    QList<QAbstractButton*> entries;
    for (QAbstractButton* b : menu->findChildren<QAbstractButton*>())
        if (b->property("label").isValid())
            entries.append(b);
    ASSERT_EQ(entries.size(), 17);
    // Gives -1 when the focus is on no entry, so a lost focus fails the index checks.
    const auto focusedIndex = [&] {
        return entries.indexOf(qobject_cast<QAbstractButton*>(menu->focusWidget()));
    };
    // The entry's grandparent is taken as the scrolling viewport. The whole entry must fit inside
    // it, so one cut off at an edge does not count.
    const auto inView = [&](QAbstractButton* entry) {
        auto* viewport = entry->parentWidget()->parentWidget();
        return viewport->rect().contains(QRect(entry->mapTo(viewport, QPoint(0, 0)), entry->size()));
    };
    EXPECT_EQ(focusedIndex(), 13);

    QTest::keyClick(menu, Qt::Key_Home);
    EXPECT_EQ(focusedIndex(), 0);
    EXPECT_TRUE(inView(entries.at(0)));
    QTest::keyClick(menu, Qt::Key_End);
    EXPECT_EQ(focusedIndex(), 16);
    EXPECT_TRUE(inView(entries.at(16)));
    QTest::keyClick(menu, Qt::Key_PageUp);
    // How many entries make a viewful depends on the layout, so only a place strictly between the
    // first and last is required.
    const int pagedUp = int(focusedIndex());
    EXPECT_GT(pagedUp, 0);
    EXPECT_LT(pagedUp, 16);
    EXPECT_TRUE(inView(entries.at(pagedUp)));
    QTest::keyClick(menu, Qt::Key_PageDown);
    EXPECT_EQ(focusedIndex(), 16);

    // Return picks the focused entry: Home moves from 16 to 0, so system is reported and not
    // German, the language in force.
    QTest::keyClick(menu, Qt::Key_Home);
    QTest::keyClick(menu, Qt::Key_Return);
    test::waitUntil([&] { return !chosen.isEmpty(); });
    EXPECT_EQ(chosen, QList<AppLanguage>{AppLanguage::system});
}
