/*
 * Drives the update page through its phases with Qt mouse clicks and checks the phase, message,
 * buttons and progress bar after each step. Most tests use the rig's fakes: a test first queues
 * what the feed, the download and the installation script will answer, then clicks, because an
 * answer must be waiting when the page asks for it. The page works asynchronously, so results are
 * awaited with waitUntil, and scripts that stall or hold keep a passing phase still long enough to
 * inspect. Download folders are counted along the way, since who removes them depends on how the
 * update ends.
 */
#include "app_update_page_rig.h"
#include "core/app_services/page_navigator.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/time/clock.h"
#include "fake_update_platform.h"
#include "features/app_update/presentation/app_update_page.h"
#include "shell/home/home_screens.h"
#include "support/fake_url_launcher.h"
#include "support/run_task.h"
#include "support/scripted_http_server.h"
#include "support/test_certificates.h"
#include "update_test_support.h"

#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace velk;
using namespace velk::test;

namespace {

// GoogleTest builds a new fixture object for each test, so a test starts by creating its page
// itself, through open() or directly when it must change the platform first.
class AppUpdatePageTest : public ::testing::Test, public AppUpdatePageRig {};

} // namespace

TEST(AppUpdatePageProgress, IsAnIntegerPercentageWithoutOverflow)
{
    // 999999999 * 100 does not fit in 32 bits, so the product has to be formed in a wider type;
    // the exact quotient is about 93.13.
    EXPECT_EQ(AppUpdatePage::progressPercent(999999999, 1073741824), 93);
    // 3 of 7 is 42.86 percent and gives 42: the fraction is cut off, not rounded, so 100 is not
    // shown before the last byte.
    EXPECT_EQ(AppUpdatePage::progressPercent(3, 7), 42);
    EXPECT_EQ(AppUpdatePage::progressPercent(1073741824, 1073741824), 100);
    // A total of zero must give 0 instead of dividing by it.
    EXPECT_EQ(AppUpdatePage::progressPercent(0, 0), 0);
}

TEST_F(AppUpdatePageTest, LoadsTheInstallationThenOffersTheCheck)
{
    // Set before the page exists, because the page starts detection by itself. While held, the
    // fake's run() does not return, which keeps the page in loading for the checks below.
    platform->held = true;
    platform->answer("inno");
    page = new AppUpdatePage(factory());
    page->show();
    EXPECT_EQ(page->phase(), AppUpdatePage::Phase::loading);
    EXPECT_TRUE(page->shownButtons().isEmpty());
    EXPECT_TRUE(page->progressShown());
    EXPECT_EQ(page->title(), QStringLiteral("App updates"));
    EXPECT_EQ(page->installedText(), QString());
    // The fake notices this only at its next 5 ms poll, so the new phase has to be awaited.
    platform->held = false;
    ASSERT_TRUE(waitUntil([this] { return page->phase() == AppUpdatePage::Phase::ready; }));
    EXPECT_EQ(page->target()->channel, UpdateChannel::windowsInno);
    EXPECT_EQ(page->installedText(), QStringLiteral("Installed version 1.0.1 (104)"));
    EXPECT_EQ(page->messageText(), QString());
    EXPECT_FALSE(page->progressShown());
    EXPECT_EQ(buttonTexts(), QStringList{QStringLiteral("Check for updates")});
    EXPECT_EQ(kindOf(page->checkButton()), QStringLiteral("filled"));
}

TEST_F(AppUpdatePageTest, CancellingACheckReturnsToReady)
{
    open();
    // Without an answer the check cannot finish by itself, so leaving the checking phase can only
    // come from the cancel click.
    server.queueScript(kPageFeedPath, HttpScript::neverAnswer());
    QTest::mouseClick(page->checkButton(), Qt::LeftButton);
    EXPECT_EQ(page->phase(), AppUpdatePage::Phase::checking);
    EXPECT_EQ(page->messageText(), QStringLiteral("Checking for updates…"));
    // Waits until the request has reached the server, so that the cancel hits a request in flight
    // and not one still being prepared.
    ASSERT_TRUE(waitUntil([this] { return server.requests().size() == 1; }));
    ASSERT_EQ(page->shownButtons(), QList<QPushButton*>{page->cancelButton()});
    EXPECT_EQ(kindOf(page->cancelButton()), QStringLiteral("outlined"));
    QTest::mouseClick(page->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return page->phase() == AppUpdatePage::Phase::ready; }));
    EXPECT_EQ(page->messageText(), QString());
    EXPECT_FALSE(page->hasTransfer());
    EXPECT_EQ(buttonTexts(), QStringList{QStringLiteral("Check for updates")});
    EXPECT_EQ(kindOf(page->checkButton()), QStringLiteral("filled"));
}

TEST_F(AppUpdatePageTest, ACheckEndsLatestAvailableOrInError)
{
    open();
    // Build 104 is the installed build, so the feed is valid but holds nothing newer.
    serveRelease("installer", QStringLiteral("104"));
    checkUntilDone();
    EXPECT_EQ(page->phase(), AppUpdatePage::Phase::latest);
    EXPECT_EQ(page->messageText(), QStringLiteral("You have the latest version."));
    EXPECT_EQ(buttonTexts(), QStringList{QStringLiteral("Check for updates")});

    // A failed check has no release to install, so the error offers only another check; a failed
    // update, tested further down, keeps the Update button as well.
    server.queueScript(kPageFeedPath, HttpScript::response(500));
    checkUntilDone();
    EXPECT_EQ(page->phase(), AppUpdatePage::Phase::error);
    EXPECT_EQ(page->messageText(), QStringLiteral("The update could not be completed. Please try again."));
    EXPECT_EQ(buttonTexts(), QStringList{QStringLiteral("Check for updates")});

    serveRelease("installer");
    checkUntilDone();
    EXPECT_EQ(page->phase(), AppUpdatePage::Phase::available);
    EXPECT_EQ(page->messageText(), QStringLiteral("Version 1.0.2 is available."));
    // The order matters too: Update comes first as the filled button, and the check steps back to
    // a text button.
    EXPECT_EQ(buttonTexts(), (QStringList{QStringLiteral("Update"), QStringLiteral("Check for updates")}));
    EXPECT_EQ(kindOf(page->updateButton()), QStringLiteral("filled"));
    EXPECT_EQ(kindOf(page->checkButton()), QStringLiteral("text"));
}

TEST_F(AppUpdatePageTest, UpdatingHandsTheVerifiedInstallerOver)
{
    open();
    const QByteArray installer(200000, 'i');
    serveRelease(installer);
    checkUntilDone();
    // Sends half of the body and then waits for release(), so the download stands still at no more
    // than 100000 of 200000 bytes, or 50 percent.
    server.queueScript(kPageDownloadPath, HttpScript()
                                              .head(200, {{"Content-Length", "200000"}})
                                              .write(installer.left(100000))
                                              .waitForRelease()
                                              .write(installer.mid(100000)));
    // Queued for the script that runs after the download; with an empty queue the fake would
    // answer with exit code 0 and no output.
    platform->answer("inno");
    QTest::mouseClick(page->updateButton(), Qt::LeftButton);
    // Any value from 40 to 50 can be seen here, so the bar is compared with progress() below and
    // not with a fixed number.
    ASSERT_TRUE(waitUntil([this] { return page->progress() >= 40; }));
    EXPECT_EQ(page->phase(), AppUpdatePage::Phase::downloading);
    EXPECT_EQ(page->messageText(), QStringLiteral("Downloading update…"));
    EXPECT_TRUE(page->progressShown());
    EXPECT_EQ(page->progressBar()->maximum(), 100);
    EXPECT_EQ(page->progressBar()->value(), page->progress());
    EXPECT_EQ(page->shownButtons(), QList<QPushButton*>{page->cancelButton()});
    server.release();
    ASSERT_TRUE(waitUntil([this] { return page->phase() == AppUpdatePage::Phase::handedOff; }));
    EXPECT_EQ(page->messageText(),
              QStringLiteral("Follow the prompts in the installer or store to finish updating."));
    // An assertion that stops the test, because the first entry is read below.
    ASSERT_EQ(platform->started.size(), 1);
    // The installer reads its file after the hand-over: its folder stays.
    EXPECT_EQ(downloadFolders().size(), 1);
    EXPECT_TRUE(QFileInfo::exists(platform->started[0].first));
    EXPECT_EQ(buttonTexts(), QStringList{QStringLiteral("Check for updates")});
}

TEST_F(AppUpdatePageTest, AFailedUpdateOffersBothButtonsAndLeavesNoFolder)
{
    open();
    serveRelease("installer");
    checkUntilDone();
    // "installex" is nine bytes long like "installer", so the length matches and only the digest
    // can reveal the wrong content.
    server.queueScript(kPageDownloadPath, HttpScript::response(200, "installex"));
    QTest::mouseClick(page->updateButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return !AppUpdatePage::isBusy(page->phase()); }));
    EXPECT_EQ(page->phase(), AppUpdatePage::Phase::error);
    EXPECT_EQ(buttonTexts(), (QStringList{QStringLiteral("Update"), QStringLiteral("Check for updates")}));
    EXPECT_EQ(kindOf(page->updateButton()), QStringLiteral("filled"));
    EXPECT_EQ(kindOf(page->checkButton()), QStringLiteral("text"));
    EXPECT_TRUE(downloadFolders().isEmpty());

    // The installation script failing after a good download: the folder goes too.
    server.queueScript(kPageDownloadPath, HttpScript::response(200, "installer"));
    // An empty output with exit code 1 makes the script fail; the download before it is good this
    // time.
    platform->answer("", 1);
    QTest::mouseClick(page->updateButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return !AppUpdatePage::isBusy(page->phase()); }));
    EXPECT_EQ(page->phase(), AppUpdatePage::Phase::error);
    EXPECT_TRUE(platform->started.isEmpty());
    EXPECT_TRUE(downloadFolders().isEmpty());

    // A cancelled download returns to the release.
    server.queueScript(kPageDownloadPath,
                       HttpScript().head(200, {{"Content-Length", "9"}}).write("inst").hang());
    QTest::mouseClick(page->updateButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return page->hasTransfer() && page->progress() > 0; }));
    QTest::mouseClick(page->cancelButton(), Qt::LeftButton);
    // The phase before this download was error, yet cancelling leads to available: the release
    // found by the earlier check is kept and can be tried again.
    ASSERT_TRUE(waitUntil([this] { return page->phase() == AppUpdatePage::Phase::available; }));
    EXPECT_TRUE(downloadFolders().isEmpty());
}

TEST_F(AppUpdatePageTest, APackageDeploymentAsksForARestartWithoutButtons)
{
    // A four-part build makes this a package installation, and the text in parentheses shows that
    // build as it is.
    open("1.0.1.0");
    EXPECT_EQ(page->installedText(), QStringLiteral("Installed version 1.0.1 (1.0.1.0)"));
    const QByteArray package("msix bytes");
    // The feed is written out here because a package entry differs from the installer's: it sits
    // under windows-x64, has a four-part build and carries no signature.
    server.queueScript(
        kPageFeedPath,
        HttpScript::response(200, updateFeedWith(QStringLiteral("windows-x64"),
                                                 JsonValue::object({{"version", "1.0.2"},
                                                                    {"build", "1.0.2.0"},
                                                                    {"path", "velk/update.msix"},
                                                                    {"size", qint64(package.size())},
                                                                    {"sha256", sha256Hex(package)}}))));
    checkUntilDone();
    ASSERT_EQ(page->phase(), AppUpdatePage::Phase::available);
    // The entry's relative path velk/update.msix is resolved below /velk/updates/, which is why
    // velk appears twice.
    server.queueScript("/velk/updates/velk/update.msix", HttpScript::response(200, package));
    QString deployed;
    // run() records the process before it calls this hook, so runs.last() is the deployment
    // itself. The path must be taken now, as the page deletes the folder once the script has
    // ended. Setting the hook after the check keeps earlier scripts out of it.
    platform->beforeAnswer = [&] {
        deployed = platform->runs.last().environment.value(QStringLiteral("VELK_PENDING_MSIX"));
    };
    platform->answer("1.0.2.0");
    QTest::mouseClick(page->updateButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return !AppUpdatePage::isBusy(page->phase()); }));
    EXPECT_EQ(page->phase(), AppUpdatePage::Phase::restart);
    EXPECT_EQ(page->messageText(),
              QStringLiteral("Update ready. Close all Velk windows and open Velk again to apply it."));
    // Nothing is left to do inside the running app, so not even a new check is offered.
    EXPECT_TRUE(page->shownButtons().isEmpty());
    // Deployed from its own folder directly under the base, which is removed afterwards.
    EXPECT_TRUE(deployed.startsWith(base.path() + QStringLiteral("/velk-release-")));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(deployed).absolutePath()));
}

TEST_F(AppUpdatePageTest, ClosingDuringADownloadLeavesNoFolder)
{
    open();
    serveRelease("installer");
    checkUntilDone();
    server.queueScript(kPageDownloadPath,
                       HttpScript().head(200, {{"Content-Length", "9"}}).write("inst").hang());
    QTest::mouseClick(page->updateButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return page->progress() > 0; }));
    // Shows that the folder exists during the transfer; otherwise finding none after the close
    // would prove nothing.
    EXPECT_EQ(downloadFolders().size(), 1);
    delete page;
    // The page is gone, so the shared pointer must not be used or deleted again.
    page = nullptr;
    // The abandoned download may clean up after the destructor has returned, so the folder's
    // removal is awaited.
    EXPECT_TRUE(waitUntil([this] { return downloadFolders().isEmpty(); }));
    EXPECT_TRUE(platform->started.isEmpty());
}

TEST_F(AppUpdatePageTest, ReducedMotionHidesOnlyTheIndeterminateBar)
{
    // The override is in place before the page is built, so the page sees reduced motion from its
    // first phase on.
    PlatformAppearance::Overrides overrides;
    overrides.reducedMotion = true;
    PlatformAppearance::instance().setOverrides(overrides);
    open();
    server.queueScript(kPageFeedPath, HttpScript::neverAnswer());
    QTest::mouseClick(page->checkButton(), Qt::LeftButton);
    EXPECT_EQ(page->phase(), AppUpdatePage::Phase::checking);
    // A check has no known length and would need an endlessly moving bar, which reduced motion
    // leaves out; the download below has a percentage and keeps its bar.
    EXPECT_FALSE(page->progressShown());
    ASSERT_TRUE(waitUntil([this] { return server.requests().size() == 1; }));
    page->cancel();
    ASSERT_TRUE(waitUntil([this] { return page->phase() == AppUpdatePage::Phase::ready; }));

    serveRelease("installer");
    checkUntilDone();
    server.queueScript(kPageDownloadPath,
                       HttpScript().head(200, {{"Content-Length", "9"}}).write("inst").hang());
    QTest::mouseClick(page->updateButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return page->progress() > 0; }));
    EXPECT_TRUE(page->progressShown());
    // 4 of 9 bytes are 44.4 percent, cut to 44; the hanging script keeps the value from moving.
    EXPECT_EQ(page->progressBar()->value(), 44);
    page->cancel();
    ASSERT_TRUE(waitUntil([this] { return page->phase() == AppUpdatePage::Phase::available; }));
}

TEST_F(AppUpdatePageTest, AFailedDetectionOffersTheCheckThatRepeatsIt)
{
    // Takes away a variable the fake normally supplies, so that detection fails and the page is
    // left without a target.
    platform->env.remove(QStringLiteral("SystemRoot"));
    page = new AppUpdatePage(factory());
    ASSERT_TRUE(waitUntil([this] { return !AppUpdatePage::isBusy(page->phase()); }));
    EXPECT_EQ(page->phase(), AppUpdatePage::Phase::error);
    EXPECT_FALSE(page->target());
    EXPECT_EQ(page->installedText(), QString());
    EXPECT_EQ(buttonTexts(), QStringList{QStringLiteral("Check for updates")});
    EXPECT_EQ(kindOf(page->checkButton()), QStringLiteral("filled"));

    platform->env.insert(QStringLiteral("SystemRoot"), QStringLiteral("C:\\Windows"));
    platform->answer("inno");
    // With no target yet, the check button repeats the detection and stops at ready. The feed is
    // not asked, as the empty request list below shows, so looking for a release takes another
    // click.
    checkUntilDone();
    EXPECT_EQ(page->phase(), AppUpdatePage::Phase::ready);
    EXPECT_EQ(page->target()->channel, UpdateChannel::windowsInno);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(AppUpdatePageTest, AnUnavailableCopyOnlyOffersTheDownloadPage)
{
    // Must be set before open(), since the page reads it while loading.
    platform->detects = false;
    open();
    EXPECT_EQ(page->installedText(), QStringLiteral("Installed version 1.0.1 (104)"));
    EXPECT_EQ(buttonTexts(), QStringList{QStringLiteral("Open Velk downloads")});
    EXPECT_EQ(kindOf(page->openDownloadButton()), QStringLiteral("filled"));
    QTest::mouseClick(page->openDownloadButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return page->phase() == AppUpdatePage::Phase::ready; }));
    EXPECT_EQ(launcher.opened, QList<QUrl>{QUrl(QStringLiteral("https://velk.example/velk.html"))});

    // A refused launch is an error, but the same button stays so that the user can try again.
    launcher.answer = FakeUrlLauncher::Answer::refuse;
    QTest::mouseClick(page->openDownloadButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return page->phase() == AppUpdatePage::Phase::error; }));
    EXPECT_EQ(buttonTexts(), QStringList{QStringLiteral("Open Velk downloads")});
}

TEST_F(AppUpdatePageTest, TheHomeScreensOpenTheBuildsOwnPage)
{
    // On this system no installation is found: the page offers the download page only.
    const HomeScreens screens = HomeScreens::available();
    // The entry is a callable that can be empty, so it is tested before the call.
    ASSERT_TRUE(screens.appUpdatePage);
    PageNavigator navigator;
    navigator.setRootPage(new QWidget);
    navigator.resize(800, 600);
    // isVisible() is true only when the parents are shown as well, so the navigator has to be on
    // screen for the button check below.
    navigator.show();
    navigator.push(QStringLiteral("/app-updates"), screens.appUpdatePage());
    // The cast gives null if the top page is of another type, which the next line turns into a
    // clear failure.
    auto* shown = qobject_cast<AppUpdatePage*>(navigator.topPage());
    ASSERT_TRUE(shown);
    ASSERT_TRUE(waitUntil([shown] { return shown->phase() == AppUpdatePage::Phase::ready; }));
    EXPECT_EQ(shown->installedText(), QStringLiteral("Installed version 1.0.1 (104)"));
    ASSERT_EQ(shown->shownButtons().size(), 1);
    EXPECT_EQ(shown->shownButtons()[0]->text(), QStringLiteral("Open Velk downloads"));
    EXPECT_TRUE(shown->shownButtons()[0]->isVisible());
    QTest::mouseClick(shown->findChild<QWidget*>(QStringLiteral("back")), Qt::LeftButton);
    // The root page does not count towards the depth, so 0 means the update page was popped.
    EXPECT_EQ(navigator.depth(), 0);
}
