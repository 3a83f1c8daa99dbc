/*
 * Exercises how the app's root widget takes a choice of language or theme, and how a run starts
 * up, against an in-memory preferences store. One rig builds a VelkApp directly with its own
 * services; the other hands an entry to runVelk and keeps the widget it is given. Many tests hold
 * the store's reads or writes, look at the state in between, then release them and wait for the
 * started task to end. Platform appearance, theme and localization are process-wide, so the rigs
 * tear their widgets down before they reset what they touched there.
 */
#include "core/app_services/page_navigator.h"
#include "core/app_services/transient_message_bar.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/design/theme_cross_fade.h"
#include "core/design/theme_roots.h"
#include "core/desktop_window_kit/desktop_window_service.h"
#include "core/desktop_window_kit/desktop_windows.h"
#include "core/localization/localization.h"
#include "core/widgets/persistent_message_bar.h"
#include "features/settings/data/app_language_store.h"
#include "features/settings/data/app_theme_store.h"
#include "features/settings/presentation/language_button.h"
#include "features/settings/presentation/theme_button.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/data/dashboard_store.h"
#include "features/toolbox/domain/dashboard_settings.h"
#include "features/toolbox/presentation/dashboard/dashboard_page.h"
#include "platform/in_memory_preferences_store.h"
#include "platform/json_file_preferences_store.h"
#include "shell/brand_splash.h"
#include "shell/first_frame_notice.h"
#include "shell/home/home_page.h"
#include "shell/run_velk.h"
#include "shell/velk_app.h"

#include "fake_window_host.h"
#include "support/test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace velk {
namespace {

// These keys are spelled out here so that the tests can seed and read the raw store, past the
// classes that normally do it. If those classes used another key, the lookups would find nothing
// and the checks would fail.
const QString kLanguageKey = QStringLiteral("velk.ui.languageTag");
const QString kThemeKey = QStringLiteral("velk.ui.themeMode");

// The store is taken by value, so the coroutine's frame shares its ownership. A save that is still
// suspended keeps the store alive, and with it the reference that `languages` was built on.
QCoro::Task<> saveLanguageTo(std::shared_ptr<InMemoryPreferencesStore> store, AppLanguage language)
{
    const AppLanguageStore languages(*store);
    auto save = languages.save(language);
    co_await save;
}

QCoro::Task<> saveThemeTo(std::shared_ptr<InMemoryPreferencesStore> store, ThemeMode mode)
{
    const AppThemeStore themes(*store);
    auto save = themes.save(mode);
    co_await save;
}

// A root over an in-memory store, started in English and light, without the splash.
struct RootRig {
    std::shared_ptr<InMemoryPreferencesStore> store = std::make_shared<InMemoryPreferencesStore>();
    QStringList titles;
    // Declared before `root`, because the root's config holds a raw pointer to it: members are
    // destroyed in reverse order, so the notice outlives the root.
    std::unique_ptr<FirstFrameNotice> firstFrame;
    std::unique_ptr<VelkApp> root;

    // The defaults give a still, silent root: no title callback, no splash, reduced motion. Tests
    // of fades or of the playing splash must pass false for `reducedMotion`.
    explicit RootRig(bool withTitle = false, bool withSplash = false, bool reducedMotion = true)
    {
        PlatformAppearance::Overrides overrides;
        overrides.reducedMotion = reducedMotion;
        overrides.darkMode = false;
        // Set before the root is built, so that its construction already sees the chosen motion
        // and brightness and not those of the machine the test runs on.
        PlatformAppearance::instance().setOverrides(overrides);
        VelkApp::Config config;
        config.initialLanguage = AppLanguage::english;
        config.initialThemeMode = ThemeMode::light;
        // Without `withTitle` the callback stays empty, which is itself a case under test. With it
        // the lambda holds the rig's address, so the rig has to stay where it was built.
        if (withTitle)
            config.onTitleChanged = [this](const QString& title) { titles << title; };
        if (withSplash) {
            firstFrame = std::make_unique<FirstFrameNotice>();
            config.firstFrame = firstFrame.get();
        }
        VelkApp::Services services;
        // The two save functions capture the shared pointer and not the rig, so a save under way
        // does not depend on the rig's members.
        auto shared = store;
        services.saveLanguage = [shared](AppLanguage l) { return saveLanguageTo(shared, l); };
        services.saveTheme = [shared](ThemeMode m) { return saveThemeTo(shared, m); };
        services.logoPath = QStringLiteral(VELK_SOURCE_DIR "/assets/branding/splash_logo.png");
        // A bare widget takes the place of the real home page. The splash tests recognise it by
        // its object name.
        services.homePage = [](VelkApp&) -> QWidget* {
            auto* home = new QWidget;
            home->setObjectName(QStringLiteral("testHomePage"));
            return home;
        };
        root = std::make_unique<VelkApp>(std::move(config), std::move(services));
        root->resize(900, 600);
    }
    // The root goes first, so that neither clearing the overrides nor switching the language sets
    // off work in it, such as another title. Both resets are for the tests that follow in the same
    // process. The theme is not reset here.
    ~RootRig()
    {
        root.reset();
        PlatformAppearance::instance().clearOverrides();
        Localization::instance().setLanguage(AppLanguage::english);
    }

    // Runs a choice to its end and tells whether it ended in time. True does not mean the choice
    // was applied: a save that fails also ends the task, so callers check the language or theme
    // themselves.
    bool select(AppLanguage language)
    {
        auto done = test::start(root->selectLanguage(root.get(), language));
        return test::waitUntil([&] { return done->done; });
    }
    bool select(ThemeMode mode)
    {
        auto done = test::start(root->selectTheme(root.get(), mode));
        return test::waitUntil([&] { return done->done; });
    }
};

TEST(VelkApp, ChoosingWhatIsInForceDoesNothing)
{
    RootRig rig;
    ASSERT_TRUE(rig.select(AppLanguage::english));
    ASSERT_TRUE(rig.select(ThemeMode::light));
    // No write at all shows that the choice was compared with the value in force before the store
    // was reached, not merely that the same value was written again.
    EXPECT_EQ(rig.store->writeCount(), 0);
    EXPECT_FALSE(rig.root->messageBar()->isShowing());
}

TEST(VelkApp, ALanguageIsSavedBeforeItIsApplied)
{
    RootRig rig;
    // With writes held, the save stays suspended in the store, which makes the state between
    // choosing and applying visible for as long as the test needs it.
    rig.store->setWritesHeld(true);
    auto first = test::start(rig.root->selectLanguage(rig.root.get(), AppLanguage::french));
    test::drainEvents();
    EXPECT_TRUE(rig.root->savingLanguage());
    // Not applied while the save is open.
    EXPECT_EQ(rig.root->language(), AppLanguage::english);
    EXPECT_EQ(l10n().localeTag(), QStringLiteral("en"));
    // A second choice meanwhile is dropped, not queued.
    auto second = test::start(rig.root->selectLanguage(rig.root.get(), AppLanguage::german));
    test::drainEvents();
    // It is done although writes are still held, so it ended without waiting for the store.
    EXPECT_TRUE(second->done);
    // A theme save may run beside it.
    auto theme = test::start(rig.root->selectTheme(rig.root.get(), ThemeMode::dark));
    test::drainEvents();
    EXPECT_TRUE(rig.root->savingTheme());

    rig.store->setWritesHeld(false);
    rig.store->releaseWrites();
    ASSERT_TRUE(test::waitUntil([&] { return first->done && theme->done; }));
    EXPECT_EQ(rig.root->language(), AppLanguage::french);
    EXPECT_EQ(l10n().localeTag(), QStringLiteral("fr"));
    EXPECT_EQ(rig.store->string(kLanguageKey), QStringLiteral("fr"));
    // Two writes for three choices: French and dark. German would have made a third had it been
    // queued behind French.
    EXPECT_EQ(rig.store->writeCount(), 2);
    EXPECT_FALSE(rig.root->savingLanguage());
    EXPECT_EQ(rig.root->themeMode(), ThemeMode::dark);
    EXPECT_EQ(ThemeContext::instance().brightness(), Brightness::dark);
    EXPECT_EQ(rig.store->string(kThemeKey), QStringLiteral("dark"));
}

// Light, with motion, at a text scale no other test uses: no theme's sheets are kept for it yet.
void useTextScaleOfItsOwn(qreal scale)
{
    // A fresh set of overrides replaces the rig's, so motion and brightness are stated again
    // beside the scale.
    PlatformAppearance::Overrides overrides;
    overrides.reducedMotion = false;
    overrides.darkMode = false;
    overrides.textScale = scale;
    PlatformAppearance::instance().setOverrides(overrides);
    // Lets whatever answers the new scale run now. The callers read the sheet counter right
    // afterwards, and sheets made late would be counted against the change under test.
    test::drainEvents();
}

// A change to dark that was prepared: it made no sheet beyond `sheetsMade` and its fade copied both
// pictures into the memory made ahead.
void expectAPreparedChangeToDark(QWidget* window, int sheetsMade, int picturesBefore)
{
    EXPECT_EQ(ThemeContext::instance().brightness(), Brightness::dark);
    EXPECT_EQ(themeSheetsMade(), sheetsMade);
    // The fade has to be caught while it runs, so callers come here straight after the choice is
    // done. Their rigs need motion, since under reduced motion there is no fade to find.
    ThemeCrossFade* fade = ThemeCrossFade::runningOver(window);
    // A failed ASSERT leaves this helper alone; the test that called it goes on with its next
    // line.
    ASSERT_NE(fade, nullptr);
    // Paused so that the fade cannot run out and be gone while the wait below turns the event loop
    // for its second picture.
    fade->animation()->pause();
    ASSERT_TRUE(test::waitUntil([&] { return !fade->nextPicture().isNull(); }));
    // Plus two: the picture of the old theme and the one of the new. If just one had gone into
    // memory made ahead, the count would be `picturesBefore + 1`.
    EXPECT_EQ(ThemeCrossFade::picturesInPreparedMemory(), picturesBefore + 2);
    delete fade;
}

// While the theme's choice is saved, its sheets and the memory of the fade's pictures are made;
// once saved, the change makes no sheet and copies its pictures into that memory.
TEST(VelkApp, AThemeChangeIsPreparedWhileItsChoiceIsSaved)
{
    RootRig rig(false, false, false);
    rig.root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.root.get()));
    useTextScaleOfItsOwn(1.15);
    // Both counters run on through the whole process, so the test compares them with their values
    // from here and not with zero.
    const int before = themeSheetsMade();
    const int picturesBefore = ThemeCrossFade::picturesInPreparedMemory();
    rig.store->setWritesHeld(true);
    auto choosing = test::start(rig.root->selectTheme(rig.root.get(), ThemeMode::dark));
    test::drainEvents();
    ASSERT_TRUE(rig.root->savingTheme());
    EXPECT_EQ(ThemeContext::instance().brightness(), Brightness::light);
    // Preparing must not show: while the save is open the window is still light and no fade lies
    // over it.
    EXPECT_EQ(ThemeCrossFade::runningOver(rig.root.get()), nullptr);
    // This count already includes the sheets made ahead. It is the mark for the check after the
    // save, where the change itself may not add one more.
    const int whileSaving = themeSheetsMade();
    EXPECT_GT(whileSaving, before);
    // Work handed to the global thread pool has to be finished before the save is released, or the
    // fade could begin before its memory is ready.
    QThreadPool::globalInstance()->waitForDone();

    rig.store->setWritesHeld(false);
    rig.store->releaseWrites();
    ASSERT_TRUE(test::waitUntil([&] { return choosing->done; }));
    expectAPreparedChangeToDark(rig.root.get(), whileSaving, picturesBefore);
    ASSERT_TRUE(rig.select(ThemeMode::light));
}

TEST(VelkApp, AFailedSaveKeepsTheOldValueAndSaysSo)
{
    RootRig rig;
    rig.store->setWritesFail(true);
    // The choice still runs to its end when the write fails, so this assertion holds and the lines
    // below look at what was kept.
    ASSERT_TRUE(rig.select(AppLanguage::simplifiedChinese));
    EXPECT_EQ(rig.root->language(), AppLanguage::english);
    EXPECT_FALSE(rig.root->savingLanguage());
    ASSERT_TRUE(rig.root->messageBar()->isShowing());
    EXPECT_EQ(rig.root->messageBar()->text(), QStringLiteral("Couldn’t save your language. Try again."));

    ASSERT_TRUE(rig.select(ThemeMode::dark));
    EXPECT_EQ(rig.root->themeMode(), ThemeMode::light);
    EXPECT_EQ(ThemeContext::instance().brightness(), Brightness::light);
    // The bar was still showing the language's failure; the later message takes its place.
    EXPECT_EQ(rig.root->messageBar()->text(), QStringLiteral("Couldn’t save your theme. Try again."));
    // The bar goes away by itself.
    rig.root->messageBar()->hideTimer()->setInterval(0);
    // At an interval of 0 the restarted timer fires on the next turn of the event loop, so the
    // test need not sit out the bar's usual time.
    rig.root->messageBar()->hideTimer()->start();
    ASSERT_TRUE(test::waitUntil([&] { return !rig.root->messageBar()->isShowing(); }));

    // Nothing was retried; the next choice works once the store does.
    rig.store->setWritesFail(false);
    ASSERT_TRUE(rig.select(AppLanguage::simplifiedChinese));
    EXPECT_EQ(rig.root->language(), AppLanguage::simplifiedChinese);
    EXPECT_EQ(rig.store->string(kLanguageKey), QStringLiteral("zh-Hans"));
}

// A save that fails for a cause the store can name (a read-only folder, a full disk) says that
// cause and where, once: on the storage bar, in place of the "try again" message, however many
// choices fail for it. A second cause is told besides the first. Such a store refuses every write
// for the run, so each choice still holds until Velk ends.
TEST(VelkApp, ASaveThatFailsForANamedCauseSaysItOnceAndStillApplies)
{
    RootRig rig;
    rig.root->show();
    const QString folder = QStringLiteral("/home/me/.local/share/velk");
    rig.store->setWritesFail(PreferencesError::Cause::diskFull, folder);
    ASSERT_TRUE(rig.select(ThemeMode::dark));
    EXPECT_EQ(rig.root->themeMode(), ThemeMode::dark);
    EXPECT_EQ(ThemeContext::instance().brightness(), Brightness::dark);
    // The choices alternate between light and dark because one that is already in force ends
    // before it reaches the store, and would not produce another failure.
    ASSERT_TRUE(rig.select(ThemeMode::light));
    EXPECT_EQ(ThemeContext::instance().brightness(), Brightness::light);
    ASSERT_TRUE(rig.select(ThemeMode::dark));
    EXPECT_FALSE(rig.store->string(kThemeKey).has_value());
    EXPECT_FALSE(rig.root->messageBar()->isShowing());
    auto* bar = rig.root->findChild<PersistentMessageBar*>(QStringLiteral("storageNoticeBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    // Three saves have failed by now, yet the text is the single line for a full disk.
    EXPECT_EQ(bar->text(), l10n().preferencesDiskFull(folder));

    rig.store->setWritesFail(PreferencesError::Cause::readOnly, folder);
    ASSERT_TRUE(rig.select(ThemeMode::light));
    ASSERT_TRUE(rig.select(ThemeMode::dark));
    // Two more failures, both read-only, add one line. The causes stand in the order in which they
    // first occurred, parted by a line break.
    EXPECT_EQ(bar->text(), l10n().preferencesDiskFull(folder) + u'\n' + l10n().preferencesReadOnly(folder));
    EXPECT_FALSE(rig.root->messageBar()->isShowing());
    EXPECT_EQ(rig.root->themeMode(), ThemeMode::dark);

    // Closed, the notice comes back with the next failure, once.
    bar->closeButton()->click();
    ASSERT_TRUE(rig.select(ThemeMode::light));
    EXPECT_TRUE(bar->isVisible());
    // Closing the bar forgot the causes told so far: the new failure brings back its own line
    // alone, without the one for the full disk.
    EXPECT_EQ(bar->text(), l10n().preferencesReadOnly(folder));
    EXPECT_EQ(ThemeContext::instance().brightness(), Brightness::light);

    // The language holds for the run alike.
    ASSERT_TRUE(rig.select(AppLanguage::german));
    EXPECT_EQ(rig.root->language(), AppLanguage::german);
    EXPECT_EQ(l10n().localeTag(), QStringLiteral("de"));
    // The language is German on screen while the store holds nothing for it, so the choice lasts
    // for this run.
    EXPECT_FALSE(rig.store->string(kLanguageKey).has_value());
    // Back to English, because the message compared at the end of the test is the English one.
    // This save fails as well and the choice applies all the same.
    ASSERT_TRUE(rig.select(AppLanguage::english));

    // A cause the store could not tell keeps the old choice and the message of the choice.
    rig.store->setWritesFail(true);
    ASSERT_TRUE(rig.select(ThemeMode::dark));
    EXPECT_EQ(rig.root->themeMode(), ThemeMode::light);
    EXPECT_EQ(ThemeContext::instance().brightness(), Brightness::light);
    EXPECT_TRUE(rig.root->messageBar()->isShowing());
    EXPECT_EQ(rig.root->messageBar()->text(), QStringLiteral("Couldn’t save your theme. Try again."));
}

TEST(VelkApp, TheWindowTitleFollowsTheLanguageOncePerFrame)
{
    RootRig rig(true);
    EXPECT_TRUE(rig.titles.isEmpty()); // after the frame, not during the build
    ASSERT_TRUE(test::waitUntil([&] { return !rig.titles.isEmpty(); }));
    EXPECT_EQ(rig.titles, QStringList{QStringLiteral("Velk")});

    ASSERT_TRUE(rig.select(AppLanguage::simplifiedChinese));
    ASSERT_TRUE(test::waitUntil([&] { return rig.titles.size() == 2; }));
    EXPECT_EQ(rig.titles.last(), QStringLiteral("Velk 岚栖"));
    // The name the platform shows for the application, which X11 also appends to other titles.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("Velk 岚栖"));

    // Two changes within one frame: only the last title reaches the window.
    Localization::instance().setLanguage(AppLanguage::traditionalChinese);
    // The language is set on the localization itself and not through select(), which turns the
    // event loop while it waits and would let a frame pass between the two changes.
    Localization::instance().setLanguage(AppLanguage::german);
    test::drainEvents();
    // Three entries and not four: the title for traditional Chinese was replaced before its frame
    // came, and German gives the plain "Velk" again.
    EXPECT_EQ(rig.titles,
              (QStringList{QStringLiteral("Velk"), QStringLiteral("Velk 岚栖"), QStringLiteral("Velk")}));
}

TEST(VelkApp, WithoutATitleCallbackNothingIsScheduled)
{
    RootRig rig(false);
    test::drainEvents();
    EXPECT_TRUE(rig.root->windowTitleScheduled().isEmpty());
}

// Opening the theme menu makes what a choice from it needs while the menu is read: both themes'
// sheets and the memory of the fade's pictures, which the change then only copies into.
TEST(VelkApp, OpeningTheThemeMenuPreparesEitherChoice)
{
    RootRig rig(false, false, false);
    // The button is made and the window shown before the counters are read, so the rise measured
    // below comes from opening the menu.
    ThemeButton* button = rig.root->createThemeButton(rig.root.get());
    rig.root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.root.get()));
    useTextScaleOfItsOwn(1.35);
    const int before = themeSheetsMade();
    const int picturesBefore = ThemeCrossFade::picturesInPreparedMemory();
    ASSERT_TRUE(button->openMenu());
    // Read with no wait after openMenu(), so the sheets must have been made by the time it
    // returns.
    const int opened = themeSheetsMade();
    EXPECT_GT(opened, before);
    QThreadPool::globalInstance()->waitForDone();
    // Closed without picking anything. The choice below goes through selectTheme(), so what the
    // menu prepared must outlast the menu.
    button->menu()->close();

    auto choosing = test::start(rig.root->selectTheme(rig.root.get(), ThemeMode::dark));
    ASSERT_TRUE(test::waitUntil([&] { return choosing->done; }));
    // Measured against the count taken when the menu opened, so neither the save nor the change
    // may make another sheet.
    expectAPreparedChangeToDark(rig.root.get(), opened, picturesBefore);
    ASSERT_TRUE(rig.select(ThemeMode::light));
    PlatformAppearance::instance().clearOverrides();
}

TEST(VelkApp, TheButtonsFollowTheChoices)
{
    RootRig rig;
    QWidget context;
    auto* bar = new TransientMessageBar(&context);
    Q_UNUSED(bar);
    LanguageButton* language = rig.root->createLanguageButton(rig.root.get());
    ThemeButton* theme = rig.root->createThemeButton(rig.root.get());
    EXPECT_TRUE(language->isEnabled());
    EXPECT_EQ(language->language(), AppLanguage::english);
    ASSERT_TRUE(rig.select(AppLanguage::japanese));
    // The choice was made on the root and not through the button, so the button must be listening
    // to the root.
    EXPECT_EQ(language->language(), AppLanguage::japanese);
    ASSERT_TRUE(rig.select(ThemeMode::system));
    // The button shows the choice as made, system, and not the light or dark that it comes down
    // to.
    EXPECT_EQ(theme->mode(), ThemeMode::system);
}

TEST(VelkApp, AThemeChangeFadesThePictureOfTheOldThemeOut)
{
    const struct {
        const char* what;
        bool reducedMotion;
    } cases[] = {{"with motion", false}, {"under reduced motion", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RootRig rig(false, false, c.reducedMotion);
        rig.root->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.root.get()));
        const QColor lightWindow = rig.root->palette().color(QPalette::Window);
        // Taken before the choice, as the reference for both ends of the fade: its picture must
        // match this pixel, and the bare window afterwards must not.
        const QColor lightCorner = rig.root->grab().toImage().pixelColor(2, 2);
        auto choosing = test::start(rig.root->selectTheme(rig.root.get(), ThemeMode::dark));
        ASSERT_TRUE(test::waitUntil([&] { return choosing->done; }));
        // The new theme is in force under the picture at once.
        EXPECT_EQ(ThemeContext::instance().brightness(), Brightness::dark);
        EXPECT_NE(rig.root->palette().color(QPalette::Window), lightWindow);
        ThemeCrossFade* fade = ThemeCrossFade::runningOver(rig.root.get());
        if (c.reducedMotion) {
            // Under reduced motion the theme changes in one step, with no picture laid over the
            // window.
            EXPECT_EQ(fade, nullptr);
        } else {
            ASSERT_NE(fade, nullptr);
            EXPECT_EQ(fade->geometry(), rig.root->rect());
            EXPECT_TRUE(fade->isVisible());
            // Clicks pass through the picture to the widgets below, so the window can be used
            // during the 200 ms of the fade.
            EXPECT_TRUE(fade->testAttribute(Qt::WA_TransparentForMouseEvents));
            EXPECT_EQ(fade->animation()->duration(), 200);
            // The picture is the window as it was, and the window under it differs once it is gone.
            EXPECT_EQ(fade->picture().pixelColor(2, 2), lightCorner);
            EXPECT_TRUE(
                test::waitUntil([&] { return ThemeCrossFade::runningOver(rig.root.get()) == nullptr; }));
            EXPECT_NE(rig.root->grab().toImage().pixelColor(2, 2), lightCorner);
        }
        ASSERT_TRUE(rig.select(ThemeMode::light));
    }
}

TEST(VelkApp, TheSplashOpensTheMainWindowUnlessMotionIsReduced)
{
    {
        RootRig rig(true, true); // reduced motion: the home page at once
        ASSERT_NE(rig.root->splash(), nullptr);
        // The splash exists even under reduced motion, but it is complete from the start and
        // already has the home page as its child.
        EXPECT_EQ(rig.root->splash()->phase(), BrandSplash::Phase::Completed);
        ASSERT_NE(rig.root->splash()->child(), nullptr);
        EXPECT_EQ(rig.root->splash()->child()->objectName(), QStringLiteral("testHomePage"));
        // The title waits for the first frame.
        test::drainEvents();
        EXPECT_TRUE(rig.titles.isEmpty());
        // This root is not shown in this block, so no paint would report a first frame; the test
        // marks it by hand.
        rig.firstFrame->markDone();
        ASSERT_TRUE(test::waitUntil([&] { return !rig.titles.isEmpty(); }));
    }
    {
        RootRig rig(true, true, false);
        BrandSplash* splash = rig.root->splash();
        ASSERT_NE(splash, nullptr);
        // The animation does not start with the root but with the first frame, so that none of it
        // is spent before there is a window to see it in.
        EXPECT_EQ(splash->phase(), BrandSplash::Phase::Waiting);
        // The first frame comes from painting the shown root.
        rig.root->show();
        ASSERT_TRUE(test::waitUntil([&] { return rig.firstFrame->isDone(); }));
        ASSERT_TRUE(test::waitUntil([&] { return splash->phase() == BrandSplash::Phase::Running; }));
        // Moves the animation's clock to 1550 ms instead of letting it play, which brings the
        // splash to its end at once.
        splash->animation()->setCurrentTime(1550);
        ASSERT_TRUE(test::waitUntil([&] { return splash->phase() == BrandSplash::Phase::Completed; }));
        EXPECT_EQ(splash->child()->objectName(), QStringLiteral("testHomePage"));
        EXPECT_TRUE(splash->child()->isVisible());
    }
}

// Supplies runVelk() with a store and window host that the test still holds, and owns the root
// that comes back through `setContent`. The entry captures the rig's address, so the rig must
// outlive the start.
struct StartRig {
    std::shared_ptr<InMemoryPreferencesStore> store = std::make_shared<InMemoryPreferencesStore>();
    std::shared_ptr<test::FakeWindowHost> host = std::make_shared<test::FakeWindowHost>();
    std::unique_ptr<QWidget> content;

    VelkEntry entry(QStringList arguments = {})
    {
        VelkEntry e;
        e.arguments = std::move(arguments);
        e.assetsPath = QStringLiteral(VELK_SOURCE_DIR "/assets");
        e.preferences = store;
        e.windowHost = host;
        // Takes ownership of the root. The pointer that a test reads from the finished task is the
        // same widget, valid for as long as `content` holds it.
        e.setContent = [this](QWidget* root) { content.reset(root); };
        return e;
    }
    // The root goes before the language is put back, so the switch does not reach it. A start may
    // have applied a stored language such as German, which later tests must not inherit.
    ~StartRig()
    {
        content.reset();
        Localization::instance().setLanguage(AppLanguage::english);
    }
};

TEST(RunVelk, RestoresBothChoicesTogetherAndInstallsTheService)
{
    StartRig rig;
    rig.store->putString(kLanguageKey, QStringLiteral("de"));
    rig.store->putString(kThemeKey, QStringLiteral("dark"));
    rig.store->setReadsHeld(true);
    // The argument is an ordinary file path, so this counts as a start of the main window and not
    // as a sub-window launch.
    auto started = test::start(runVelk(rig.entry({QStringLiteral("/home/me/notes.txt")})));
    test::drainEvents();
    EXPECT_EQ(rig.store->heldReads(), 2); // both loads under way at once
    // Neither stored choice is usable alone: the start waits until both reads have ended, so no
    // root appears with one of them still unknown.
    EXPECT_FALSE(started->done);
    rig.store->setReadsHeld(false);
    rig.store->releaseReads();
    ASSERT_TRUE(test::waitUntil([&] { return started->done; }));
    ASSERT_TRUE(started->value.has_value()) << started->error.toStdString();
    VelkApp* root = *started->value;
    ASSERT_EQ(rig.content.get(), root);
    EXPECT_EQ(root->language(), AppLanguage::german);
    EXPECT_EQ(root->themeMode(), ThemeMode::dark);
    DesktopWindowService* service = DesktopWindows::of(root->navigator());
    ASSERT_NE(service, nullptr);
    // The main window has id 0, which is why a sub-window launch that claims id 0 is refused.
    EXPECT_EQ(service->windowId(), 0);
    EXPECT_TRUE(service->registeredTypes().isEmpty());
    EXPECT_NE(root->splash(), nullptr);
}

// The toolbox record is read once the first frame is up, while the splash plays: the home page
// takes it over as it is made, and its dashboard makes each card once, in the stored order.
TEST(RunVelk, TheToolboxRecordIsReadWhileTheSplashPlays)
{
    StartRig rig;
    DashboardSettings stored;
    const QList<DashboardTool> order{DashboardTool::checklist, DashboardTool::dice, DashboardTool::worldClock,
                                     DashboardTool::notes, DashboardTool::stopwatch};
    stored.order = order;
    rig.store->putString(DashboardStore::mainKey, DashboardStore::encode(stored));
    // Not the first start: that stores its time before the record is taken over.
    rig.store->putString(DashboardStore::activityStartKey, QStringLiteral("2026-01-05T08:00:00.000Z"));
    auto started = test::start(runVelk(rig.entry()));
    ASSERT_TRUE(test::waitUntil([&] { return started->done; }));
    ASSERT_TRUE(started->value.has_value()) << started->error.toStdString();
    VelkApp* root = *started->value;
    BrandSplash* splash = root->splash();
    ASSERT_NE(splash, nullptr);
    // The start has already read the language and theme. Counting from here leaves the reads that
    // belong to the record.
    const int startReads = rig.store->readCount();

    // Held only now: runVelk() waits for its own reads, so holding them earlier would keep the
    // start from finishing.
    rig.store->setReadsHeld(true);
    root->resize(1000, 700);
    root->show();
    ASSERT_TRUE(test::waitUntil([&] { return splash->phase() == BrandSplash::Phase::Running; }));
    // The record's reads are under way with the splash, before any home page.
    EXPECT_EQ(rig.store->heldReads(), 2);
    EXPECT_EQ(root->findChild<HomePage*>(), nullptr);
    rig.store->setReadsHeld(false);
    rig.store->releaseReads();
    ASSERT_TRUE(test::waitUntil([&] { return rig.store->readCount() == startReads + 2; }));
    // The released text may still be worked on in the pool, and its result comes back through the
    // event loop. Both have to be finished before the splash ends, or the home page would be made
    // ahead of the record.
    QThreadPool::globalInstance()->waitForDone();
    test::drainEvents();

    splash->animation()->setCurrentTime(1550);
    // Checked without a wait: the jump completes the splash, and makes the home page, within the
    // call.
    ASSERT_EQ(splash->phase(), BrandSplash::Phase::Completed);
    auto* home = qobject_cast<HomePage*>(splash->child());
    ASSERT_NE(home, nullptr);
    // The event loop has not turned since the page was made, so a loaded record here was taken
    // over and not read afresh.
    EXPECT_TRUE(home->dashboard()->record().loaded());
    EXPECT_EQ(home->dashboard()->record().order(), order);

    DashboardPage* dashboard = nullptr;
    // The dashboard page may not exist yet and its cards are made over several turns, so it is
    // looked up anew each time until no card is pending.
    ASSERT_TRUE(test::waitUntil([&] {
        dashboard = home->findChild<DashboardPage*>();
        return dashboard && dashboard->pendingCards() == 0;
    }));
    EXPECT_EQ(dashboard->plan().cardTools, order);
    // Equal counts mean that no card was made twice. Building the default order first and then the
    // stored one would make more cards than tools.
    EXPECT_EQ(dashboard->cardsMade(), dashboard->builtTools().size());
}

TEST(RunVelk, UnusableStoredValuesStartWithTheSystemChoice)
{
    StartRig rig;
    // Neither value is one the app knows: "tlh" is no language it offers, and "Dark" differs from
    // the stored form "dark" by its capital, so matching is case-sensitive.
    rig.store->putString(kLanguageKey, QStringLiteral("tlh"));
    rig.store->putString(kThemeKey, QStringLiteral("Dark"));
    auto started = test::start(runVelk(rig.entry()));
    ASSERT_TRUE(test::waitUntil([&] { return started->done; }));
    ASSERT_TRUE(started->value.has_value());
    EXPECT_EQ((*started->value)->language(), AppLanguage::system);
    EXPECT_EQ((*started->value)->themeMode(), ThemeMode::system);

    StartRig broken;
    // Reads that fail do not fail the start: a root still comes back, with the same fallback as
    // for a value it cannot use.
    broken.store->setReadsFail(true);
    auto unreadable = test::start(runVelk(broken.entry()));
    ASSERT_TRUE(test::waitUntil([&] { return unreadable->done; }));
    ASSERT_TRUE(unreadable->value.has_value());
    EXPECT_EQ((*unreadable->value)->language(), AppLanguage::system);
}

TEST(RunVelk, ReadsThePreferencesFileAndKeepsAnUnreadableOneAsideBeforeTheWindow)
{
    // The first content comes out as {"velk.ui.languageTag": "de", "velk.ui.themeMode": "dark"}.
    // The second breaks off inside a string, so it cannot be parsed as JSON.
    const struct {
        const char* name;
        QByteArray content;
        AppLanguage language;
        ThemeMode theme;
        bool keptAside;
    } cases[] = {
        {"readable",
         QByteArray("{\"") + kLanguageKey.toUtf8() + "\": \"de\", \"" + kThemeKey.toUtf8() + "\": \"dark\"}",
         AppLanguage::german, ThemeMode::dark, false},
        {"unreadable", "{\"not json", AppLanguage::system, ThemeMode::system, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the rig, so the folder is removed after the root that uses the file in
        // it is gone.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("preferences.json"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        file.close();
        StartRig rig;
        VelkEntry entry = rig.entry();
        // Replaces the in-memory store that entry() put in; the rig's own store takes no part in
        // this test.
        entry.preferences = std::make_shared<JsonFilePreferencesStore>(path);
        auto started = test::start(runVelk(std::move(entry)));
        ASSERT_TRUE(test::waitUntil([&] { return started->done; }));
        ASSERT_TRUE(started->value.has_value()) << started->error.toStdString();
        EXPECT_EQ((*started->value)->language(), c.language);
        EXPECT_EQ((*started->value)->themeMode(), c.theme);
        // Moved by the time the window's content exists, before anything could be saved over it.
        EXPECT_EQ(QFileInfo::exists(path + QStringLiteral(".unreadable")), c.keptAside);
        // The unreadable file is moved and not copied: its old name is free again, while a
        // readable file stays where it was.
        EXPECT_EQ(QFileInfo::exists(path), !c.keptAside);
    }
}

TEST(RunVelk, SubWindowLaunchesFail)
{
    const QString record =
        QStringLiteral(R"({"type":"notes","title":"N","businessId":"b","width":1,"height":1,)"
                       R"("alwaysNew":false,"arguments":{},"openerWindowId":0,"readyToken":"t"})");
    struct Case {
        QStringList arguments;
        QString error;
    };
    // The first launch is well formed but no page is registered for its type. The second lacks the
    // record. The third repeats the first with window id 0, so the id alone makes it invalid.
    const Case cases[] = {
        {{QStringLiteral("multi_window"), QStringLiteral("2"), record},
         QStringLiteral("Desktop window page is not registered")},
        {{QStringLiteral("multi_window"), QStringLiteral("3")},
         QStringLiteral("Invalid desktop window entrypoint")},
        {{QStringLiteral("multi_window"), QStringLiteral("0"), record},
         QStringLiteral("Invalid desktop window launch")},
    };
    for (const Case& c : cases) {
        StartRig rig;
        auto started = test::start(runVelk(rig.entry(c.arguments)));
        // Fails before anything is loaded or shown.
        EXPECT_TRUE(started->done);
        EXPECT_EQ(started->error, c.error);
        EXPECT_EQ(rig.store->readCount(), 0);
        EXPECT_EQ(rig.content, nullptr);
    }
}

// The real program: a sub-window launch ends the process with a non-zero code and the reason.
TEST(RunVelk, TheProgramExitsNonZeroForASubWindowLaunch)
{
    const QString program = QStringLiteral(VELK_BINARY_DIR "/velk");
    // Without either of these build products the program cannot be tried, so the test is skipped
    // and does not count as failed.
    if (!QFileInfo::exists(program) || !QFileInfo::exists(QStringLiteral(VELK_BINARY_DIR "/data/libapp.so")))
        GTEST_SKIP() << "velk is not built";
    const QString record =
        QStringLiteral(R"({"type":"notes","title":"N","businessId":"b","width":1,"height":1,)"
                       R"("alwaysNew":false,"arguments":{},"openerWindowId":0,"readyToken":"t"})");
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Added to a copy of the current environment: the child keeps its other settings but needs no
    // display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(program, {QStringLiteral("multi_window"), QStringLiteral("2"), record});
    // As long as the child runs, however busy the machine (CTest's timeout ends a hang).
    ASSERT_TRUE(process.waitForFinished(-1));
    // Checked besides the exit code, because a crash could leave a non-zero code too. A normal
    // exit shows that the program ended by itself.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(process.exitCode(), 0);
    EXPECT_TRUE(process.readAllStandardError().contains("Desktop window page is not registered"));
}

} // namespace
} // namespace velk
