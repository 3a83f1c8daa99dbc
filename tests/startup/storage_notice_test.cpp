#include "core/localization/localization.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/persistent_message_bar.h"
#include "platform/json_file_preferences_store.h"
#include "shell/run_velk.h"
#include "shell/storage_notice.h"
#include "shell/velk_app.h"

#include "fake_window_host.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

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
    EXPECT_EQ(bar->text(), l10n().dashboardSaveFailed() + u' ' + l10n().dashboardFileKeptAside(kept));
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

struct FileStartRig {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("preferences.json"));
    std::unique_ptr<QWidget> content;

    VelkApp* start()
    {
        VelkEntry entry;
        entry.assetsPath = QStringLiteral(VELK_SOURCE_DIR "/assets");
        entry.preferences = std::make_shared<JsonFilePreferencesStore>(path);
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

} // namespace
} // namespace velk
