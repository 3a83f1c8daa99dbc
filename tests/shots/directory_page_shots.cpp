// The directory page, a details page and the editor in light and dark, left to right and right to
// left; a custom site's details in light, dark and Arabic, 800 and 400 wide.
#include "shots/shots_directory.h"

#include "directory_page/directory_page_rig.h"
#include "features/web_directory/presentation/directory_page_dialogs.h"
#include "features/web_directory/presentation/website_details.h"
#include "features/web_directory/presentation/website_editor.h"
#include "features/web_directory/presentation/website_favicon.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace velk;
using namespace velk::test;

// Operates the directory page through a rig with a window, a navigator and probes answered by the
// test, and saves what the window shows at each stop. The first test goes from a filtered list to
// a site's details and on to the editor, in four combinations of theme and direction. The second
// starts from stored preferences with one custom site and photographs its list and details. Each
// pass makes its own rig and sets the look before starting the page, so no search, page or dialog
// carries over.
TEST(DirectoryPageShots, PageDetailsAndEditor)
{
    WebsiteFavicon::setDirectory(QStringLiteral(VELK_SOURCE_DIR "/assets/directory"));
    const QString folder = shotsDirectory(QStringLiteral("directory_page"));
    for (const bool dark : {false, true}) {
        for (const bool rtl : {false, true}) {
            DirectoryRig rig;
            ThemeContext::instance().apply(dark ? Brightness::dark : Brightness::light);
            QGuiApplication::setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
            DirectoryPage& page = rig.start();
            // The picture names end in theme and direction, as in page-dark-rtl.png. Only the
            // direction changes here, not the language.
            const QString suffix = QStringLiteral("%1-%2").arg(dark ? "dark" : "light", rtl ? "rtl" : "ltr");
            page.chooseView(DirectoryPage::View::favorites);
            page.chooseView(DirectoryPage::View::all);
            page.checkReachability(QUrl(QStringLiteral("https://www.chinanews.com.cn/")));
            // The test itself answers the first probe, with a failure, so the result does not
            // depend on a network.
            rig.probes.answer(0, false);
            page.setSearchText(QStringLiteral("news"));
            // The picture waits until no probe is running, so that it shows settled results rather
            // than a check in progress.
            waitUntil([&] { return page.runningProbes() == 0; });
            drainEvents();
            rig.window->grab().save(folder + QStringLiteral("/page-%1.png").arg(suffix));
            // The search is cleared before the card is looked up, so the filter for news cannot
            // keep it off the page.
            page.setSearchText(QString());
            drainEvents();
            SiteCard* card = page.cardFor(QStringLiteral("google"));
            // The click lands in the middle of the card's width, 20 pixels from its top. A depth
            // of 1 then tells that the details page has been pushed.
            QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 20));
            EXPECT_TRUE(waitUntil([&] { return rig.navigator->depth() == 1; }));
            drainEvents();
            rig.window->grab().save(folder + QStringLiteral("/details-%1.png").arg(suffix));
            // The details are popped before the dialog opens, so the editor is photographed over
            // the directory page.
            rig.navigator->pop();
            page.dialogs().addWebsite();
            waitUntil([&] { return rig.window->findChild<WebsiteEditor*>() != nullptr; });
            drainEvents();
            // Nothing has been typed, so this tries to save an empty form. The editor is looked up
            // again below, which relies on it staying open after the attempt.
            rig.window->findChild<WebsiteEditor*>()->save();
            drainEvents();
            rig.window->grab().save(folder + QStringLiteral("/editor-%1.png").arg(suffix));
            // Rejecting closes the editor without adding a site, and the events are drained before
            // the rig goes away.
            rig.window->findChild<WebsiteEditor*>()->reject();
            drainEvents();
        }
    }
    ThemeContext::instance().apply(Brightness::light);
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

// A custom site's details with and without notes, light, dark and Arabic, 800 and 400 wide.
TEST(DirectoryPageShots, CustomSiteDetails)
{
    const QString dir = shotsDirectory(QStringLiteral("directory_page"));
    for (const char* look : {"light", "dark", "arabic"}) {
        for (const bool withNotes : {false, true}) {
            for (const int width : {800, 400}) {
                DirectoryRig rig;
                const bool arabic = QLatin1String(look) == QLatin1String("arabic");
                ThemeContext::instance().apply(
                    QLatin1String(look) == QLatin1String("dark") ? Brightness::dark : Brightness::light);
                if (arabic)
                    Localization::instance().setLanguage(AppLanguage::arabic);
                QGuiApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
                // The address has a long path, so the narrow pictures show how it is fitted into
                // 400 pixels.
                Website site = customSite(QStringLiteral("c1"), QStringLiteral("Mine"),
                                          QStringLiteral("https://mine.example/a/long/path"));
                if (withNotes)
                    site.notes = QStringLiteral(
                        "A few words about the site, long enough to take more than one line here.");
                // The preferences are stored before the page starts, so the custom site is already
                // there when it first loads.
                rig.storePreferences({{}, {site}});
                DirectoryPage& page = rig.start();
                rig.window->resize(width, 700);
                page.chooseView(DirectoryPage::View::custom);
                drainEvents();
                rig.window->grab().save(
                    dir + QStringLiteral("/custom-%1-%2.png").arg(QLatin1String(look)).arg(width));
                // The details picture depends on the click having opened the page; otherwise it is
                // skipped and the pass goes on to its reset.
                if (openDetailsByClick(rig, QStringLiteral("c1"))) {
                    drainEvents();
                    // Look and notes fill the first two places and the width the third: dark, with
                    // notes, at 400 gives details-dark-notes-400.png.
                    rig.window->grab().save(dir + QStringLiteral("/details-%1-%2-%3.png")
                                                      .arg(QLatin1String(look), withNotes
                                                                                    ? QStringLiteral("notes")
                                                                                    : QStringLiteral("bare"))
                                                      .arg(width));
                }
                // Language and direction are reset in each pass, because the language is set only
                // for Arabic and would otherwise stay for the next one.
                Localization::instance().setLanguage(AppLanguage::english);
                QGuiApplication::setLayoutDirection(Qt::LeftToRight);
            }
        }
    }
    ThemeContext::instance().apply(Brightness::light);
}
