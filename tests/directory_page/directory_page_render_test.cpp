// Renders the directory page, a details page and the editor in light and dark, left to right and
// right to left, for looking at them; run with --gtest_also_run_disabled_tests. Pictures go to
// $VELK_GALLERY_DIR or the temp folder.
#include "directory_page_rig.h"

#include "features/web_directory/presentation/directory_page_dialogs.h"
#include "features/web_directory/presentation/website_details.h"
#include "features/web_directory/presentation/website_editor.h"
#include "features/web_directory/presentation/website_favicon.h"

#include <QApplication>
#include <QDir>

namespace velk {
namespace {

using namespace velk::test;

// Builds the folder path and makes sure it exists, so a caller can save into it straight away.
// mkpath succeeds for an existing folder, which lets the function run before each picture.
QString directoryPageGalleryDir()
{
    const QString dir =
        qEnvironmentVariable("VELK_GALLERY_DIR", QDir::tempPath() + QStringLiteral("/velk-directory-page"));
    QDir().mkpath(dir);
    return dir;
}

// Two themes by two directions give four passes with three pictures each, twelve files in all,
// named like page-dark-rtl.png.
TEST(DirectoryPageRender, DISABLED_PageDetailsAndEditor)
{
    WebsiteFavicon::setDirectory(QStringLiteral(VELK_SOURCE_DIR "/assets/directory"));
    for (const bool dark : {false, true}) {
        for (const bool rtl : {false, true}) {
            // The rig's constructor applies the light theme, so the pass's own theme has to follow
            // it; set earlier, the dark pictures would come out light.
            DirectoryRig rig;
            ThemeContext::instance().apply(dark ? Brightness::dark : Brightness::light);
            QGuiApplication::setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
            DirectoryPage& page = rig.start();
            const QString suffix = QStringLiteral("%1-%2").arg(dark ? "dark" : "light", rtl ? "rtl" : "ltr");
            page.chooseView(DirectoryPage::View::favorites);
            page.chooseView(DirectoryPage::View::all);
            page.checkReachability(QUrl(QStringLiteral("https://www.chinanews.com.cn/")));
            // The check above has already queued its probe, so index 0 exists; answering false
            // marks that origin as unreachable.
            rig.probes.answer(0, false);
            page.setSearchText(QStringLiteral("news"));
            waitUntil([&] { return page.runningProbes() == 0; });
            drainEvents();
            rig.window->grab().save(directoryPageGalleryDir() + QStringLiteral("/page-%1.png").arg(suffix));
            page.setSearchText(QString());
            drainEvents();
            SiteCard* card = page.cardFor(QStringLiteral("google"));
            // The middle of the width is the same spot in both layout directions.
            QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 20));
            EXPECT_TRUE(waitUntil([&] { return rig.navigator->depth() == 1; }));
            drainEvents();
            rig.window->grab().save(directoryPageGalleryDir() +
                                    QStringLiteral("/details-%1.png").arg(suffix));
            rig.navigator->pop();
            page.dialogs().addWebsite();
            waitUntil([&] { return rig.window->findChild<WebsiteEditor*>() != nullptr; });
            drainEvents();
            // Saving the untouched form is expected to leave the editor open, since it is looked
            // up again below to be rejected.
            rig.window->findChild<WebsiteEditor*>()->save();
            drainEvents();
            rig.window->grab().save(directoryPageGalleryDir() + QStringLiteral("/editor-%1.png").arg(suffix));
            rig.window->findChild<WebsiteEditor*>()->reject();
            drainEvents();
        }
    }
    // Theme and direction belong to the process, not to the rig, and would carry over into later
    // tests.
    ThemeContext::instance().apply(Brightness::light);
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

} // namespace
} // namespace velk
