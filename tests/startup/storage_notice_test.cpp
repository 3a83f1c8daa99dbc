#include "core/localization/localization.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/persistent_message_bar.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_controller_services.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/domain/dashboard_settings.h"
#include "platform/http/http_client.h"
#include "platform/in_memory_preferences_store.h"
#include "platform/json_file_preferences_store.h"
#include "shell/brand_splash.h"
#include "shell/home/home_page.h"
#include "shell/run_velk.h"
#include "shell/storage_notice.h"
#include "shell/velk_app.h"

#include "fake_window_host.h"
#include "support/run_task.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velk {
namespace {

PersistentMessageBar* storageNoticeBar(QWidget* window)
{
    return window->findChild<PersistentMessageBar*>(QStringLiteral("storageNoticeBar"));
}

TEST(StorageNotice, ShowsTheNoticeAndTheKeptFileOnceThePageShows)
{
    QWidget window;
    window.resize(800, 600);
    auto* page = new QWidget(&window);
    page->hide();
    const QString kept = QStringLiteral("/home/me/.local/share/velk/preferences.json.unreadable");
    showStorageNoticeWhenShown(page, kept);
    window.show();
    // Behind the splash nothing is said yet.
    EXPECT_EQ(storageNoticeBar(&window), nullptr);

    page->show();
    PersistentMessageBar* bar = storageNoticeBar(&window);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    // It says the file could not be read, not that something could not be saved.
    EXPECT_EQ(bar->text(), l10n().dashboardFileKeptAside(kept));
    EXPECT_FALSE(bar->text().contains(l10n().dashboardSaveFailed()));
    EXPECT_TRUE(bar->text().contains(kept));
    EXPECT_TRUE(window.rect().contains(bar->geometry()));
    EXPECT_GT(bar->geometry().top(), window.height() / 2);
    // At the narrowest window the file's name still shows whole.
    window.resize(400, 600);
    test::drainEvents();
    EXPECT_FALSE(bar->findChild<ElidedLabel*>()->isElided());
    EXPECT_TRUE(window.rect().contains(bar->geometry()));

    // Said once: the page showing again after a pushed page, or the bar closed, brings nothing new.
    bar->closeButton()->click();
    page->hide();
    page->show();
    test::drainEvents();
    EXPECT_EQ(window.findChildren<PersistentMessageBar*>().size(), 1);
    EXPECT_FALSE(bar->isVisible());
}

// A folder where the preferences file belongs: it is never read, every write of the toolbox's
// record fails. The cause and the place are said once, on the storage bar, however many changes
// fail.
TEST(StorageNotice, AFolderInPlaceOfThePreferencesFileIsNamedOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    ASSERT_TRUE(QDir().mkpath(path));
    auto preferences = std::make_shared<JsonFilePreferencesStore>(path);
    EXPECT_EQ(preferences->location(), QDir::toNativeSeparators(path));
    DashboardController dashboard(applicationDashboardServices(preferences, HttpClient(), QString()));

    QWidget window;
    window.resize(800, 600);
    auto* page = new QWidget(&window);
    page->hide();
    showToolboxStorageNotice(page, &dashboard, preferences->location());
    window.show();
    ASSERT_TRUE(test::runTask(dashboard.load()).done);
    ASSERT_TRUE(dashboard.record().saveFailed());
    EXPECT_EQ(dashboard.record().storageProblem(), DashboardRecord::StorageProblem::storeUnusable);
    // Behind the splash nothing is said yet.
    EXPECT_EQ(storageNoticeBar(&window), nullptr);

    page->show();
    PersistentMessageBar* bar = storageNoticeBar(&window);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->text(), l10n().preferencesNotAFile(QDir::toNativeSeparators(path)));
    EXPECT_TRUE(bar->text().contains(QDir::toNativeSeparators(path)));

    // Every further change fails as well; nothing more is said, also after the bar was closed.
    bar->closeButton()->click();
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(
            test::runTask(dashboard.record().toggleFavorite(DashboardTool::dice)).value.value_or(true));
    test::drainEvents();
    EXPECT_EQ(window.findChildren<PersistentMessageBar*>().size(), 1);
    EXPECT_FALSE(bar->isVisible());
    dashboard.dispose();
}

// A named pipe where the preferences file belongs: opening it would wait for a writer for good.
// It is never opened: the record loads with defaults, the notice names it, and it stays.
TEST(StorageNotice, APipeInPlaceOfThePreferencesFileIsNeverOpenedAndIsNamed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    auto preferences = std::make_shared<JsonFilePreferencesStore>(path);
    DashboardController dashboard(applicationDashboardServices(preferences, HttpClient(), QString()));
    const auto loading = test::runTask(dashboard.load());
    // A reader left waiting on the pipe would hold the store's thread: let it go before judging.
    const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0)
        ::close(writer);
    ASSERT_TRUE(loading.done);
    EXPECT_TRUE(dashboard.record().loaded());
    EXPECT_EQ(dashboard.record().profile(), DashboardSettings().profile);
    EXPECT_EQ(dashboard.record().storageProblem(), DashboardRecord::StorageProblem::storeUnusable);

    QWidget window;
    window.resize(800, 600);
    auto* page = new QWidget(&window);
    showToolboxStorageNotice(page, &dashboard, preferences->location());
    window.show();
    test::drainEvents();
    PersistentMessageBar* bar = storageNoticeBar(&window);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), l10n().preferencesNotAFile(QDir::toNativeSeparators(path)));
    EXPECT_FALSE(test::runTask(dashboard.record().toggleFavorite(DashboardTool::dice)).value.value_or(true));
    const QFileInfo info(path);
    EXPECT_TRUE(info.exists());
    EXPECT_FALSE(info.isFile());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System),
              QStringList{QStringLiteral("preferences.json")});
    dashboard.dispose();
}

// A store that tells why it failed: the notice names the cause and its place rather than
// "cannot be read or written", and the same cause told again (a theme that did not save) adds
// nothing to it.
TEST(StorageNotice, ANamedCauseIsToldOnce)
{
    const QString folder = QStringLiteral("/home/me/.local/share/velk");
    struct Case {
        PreferencesError::Cause cause;
        QString text;
    };
    const Case cases[] = {
        {PreferencesError::Cause::readOnly, l10n().preferencesReadOnly(folder)},
        {PreferencesError::Cause::diskFull, l10n().preferencesDiskFull(folder)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        auto preferences = std::make_shared<InMemoryPreferencesStore>();
        preferences->setLocation(folder + QStringLiteral("/preferences.json"));
        preferences->setWritesFail(c.cause, folder);
        DashboardController dashboard(applicationDashboardServices(preferences, HttpClient(), QString()));
        ASSERT_TRUE(test::runTask(dashboard.load()).done);
        EXPECT_FALSE(
            test::runTask(dashboard.record().toggleFavorite(DashboardTool::dice)).value.value_or(true));
        EXPECT_EQ(dashboard.record().storageProblem(), DashboardRecord::StorageProblem::storeUnusable);
        EXPECT_EQ(dashboard.record().storageCause(), c.cause);
        EXPECT_EQ(dashboard.record().storagePath(), folder);

        QWidget window;
        window.resize(800, 600);
        auto* page = new QWidget(&window);
        showToolboxStorageNotice(page, &dashboard, preferences->location());
        window.show();
        test::drainEvents();
        PersistentMessageBar* bar = storageNoticeBar(&window);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->text(), c.text);
        EXPECT_TRUE(showStorageCause(page, c.cause, folder));
        EXPECT_FALSE(showStorageCause(page, PreferencesError::Cause::unknown, folder));
        EXPECT_EQ(bar->text(), c.text);
        dashboard.dispose();
    }
}

// A record and backup that do not read: the notice says so and where, once the page shows, even
// when the failure came before; a good save afterwards leaves the notice as it is.
TEST(StorageNotice, AnUnreadableToolboxRecordIsNamedWithItsFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"velk.toolbox.dashboard.v1":"{cut","velk.toolbox.dashboard.v1.backup":"[]"})");
    }
    auto preferences = std::make_shared<JsonFilePreferencesStore>(path);
    DashboardController dashboard(applicationDashboardServices(preferences, HttpClient(), QString()));
    ASSERT_TRUE(test::runTask(dashboard.load()).done);
    EXPECT_EQ(dashboard.record().storageProblem(), DashboardRecord::StorageProblem::recordUnreadable);

    QWidget window;
    window.resize(400, 600);
    auto* page = new QWidget(&window);
    showToolboxStorageNotice(page, &dashboard, preferences->location());
    window.show();
    test::drainEvents();
    PersistentMessageBar* bar = storageNoticeBar(&window);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), l10n().dashboardRecordUnreadable(QDir::toNativeSeparators(path)));
    // At the narrowest window the file's name still shows whole.
    EXPECT_FALSE(bar->findChild<ElidedLabel*>()->isElided());

    EXPECT_TRUE(test::runTask(dashboard.record().toggleFavorite(DashboardTool::dice)).value.value_or(false));
    EXPECT_EQ(dashboard.record().storageProblem(), DashboardRecord::StorageProblem::none);
    EXPECT_EQ(toolboxStorageNoticeText(dashboard, preferences->location()), QString());
    EXPECT_EQ(window.findChildren<PersistentMessageBar*>().size(), 1);
    EXPECT_TRUE(test::waitUntil([&] { return dashboard.record().pendingSaves() == 0; }));
    dashboard.dispose();
}

struct FileStartRig {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("preferences.json"));
    QString unguardedDataFolder;
    std::unique_ptr<QWidget> content;

    VelkApp* start()
    {
        VelkEntry entry;
        entry.assetsPath = QStringLiteral(VELK_SOURCE_DIR "/assets");
        entry.preferences = std::make_shared<JsonFilePreferencesStore>(path);
        entry.unguardedDataFolder = unguardedDataFolder;
        entry.windowHost = std::make_shared<test::FakeWindowHost>();
        entry.setContent = [this](QWidget* root) { content.reset(root); };
        auto started = test::start(runVelk(std::move(entry)));
        EXPECT_TRUE(test::waitUntil([&] { return started->done; }));
        return started->value.value_or(nullptr);
    }
};

// The file is kept aside while the application starts, before any store could save over it, and
// only once: the next start finds nothing to keep and so has nothing to tell.
TEST(StorageNotice, AStartKeepsAnUnreadableFileAsideOnce)
{
    FileStartRig rig;
    const QByteArray cut = "{\"velk.ui.themeMode\":\"dark\",\"velk.discovery.nearbyInbox.v1\":[\"{\\\"task";
    {
        QFile file(rig.path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(cut);
    }
    ASSERT_NE(rig.start(), nullptr);
    QFile kept(rig.path + QStringLiteral(".unreadable"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), cut);
    EXPECT_FALSE(QFile::exists(rig.path));
    rig.content.reset();

    ASSERT_NE(rig.start(), nullptr);
    EXPECT_EQ(QDir(rig.dir.path()).entryList(QDir::Files),
              QStringList{QStringLiteral("preferences.json.unreadable")});
}

// A data folder that nothing keeps a second start off: the storage bar says so once the home page
// shows, not behind the splash.
TEST(StorageNotice, ADataFolderNothingGuardsIsNamedWhenTheHomePageShows)
{
    FileStartRig rig;
    rig.unguardedDataFolder = rig.dir.filePath(QStringLiteral("velk"));
    VelkApp* root = rig.start();
    ASSERT_NE(root, nullptr);
    BrandSplash* splash = root->splash();
    ASSERT_NE(splash, nullptr);
    root->resize(1000, 700);
    root->show();
    ASSERT_TRUE(test::waitUntil([&] { return splash->phase() == BrandSplash::Phase::Running; }));
    test::drainEvents();
    EXPECT_EQ(storageNoticeBar(root), nullptr);

    splash->animation()->setCurrentTime(1550);
    ASSERT_EQ(splash->phase(), BrandSplash::Phase::Completed);
    ASSERT_NE(qobject_cast<HomePage*>(splash->child()), nullptr);
    test::drainEvents();
    PersistentMessageBar* bar = storageNoticeBar(root);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->text(), l10n().secondStartNotKeptOut(QDir::toNativeSeparators(rig.unguardedDataFolder)));
    rig.content.reset();
}

} // namespace
} // namespace velk
