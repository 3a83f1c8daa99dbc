// The updates view, a feed site's details, the sources view and the import dialog in light and
// dark, left to right and right to left.
#include "shots/shots_directory.h"

#include "core/widgets/limited_line_edit.h"
#include "directory_page/directory_page_rig.h"
#include "features/web_directory/presentation/directory_page_dialogs.h"
#include "features/web_directory/presentation/website_favicon.h"
#include "features/web_directory/presentation/website_import_dialog.h"

#include <QApplication>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace velk;
using namespace velk::test;

// Two themes and two directions give four passes, and each saves five pictures: updates, details,
// sources, custom and import. That makes twenty files, such as details-dark-rtl.png.
TEST(DirectoryUpdatesShots, UpdatesDetailsSourcesAndImport)
{
    WebsiteFavicon::setDirectory(QStringLiteral(VELK_SOURCE_DIR "/assets/directory"));
    const QString folder = shotsDirectory(QStringLiteral("directory_updates"));
    for (const bool dark : {false, true}) {
        for (const bool rtl : {false, true}) {
            // A new rig for each pass, so that the view, the category and the open pages of the
            // pass before do not carry over.
            DirectoryRig rig;
            ThemeContext::instance().apply(dark ? Brightness::dark : Brightness::light);
            QGuiApplication::setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
            WebsiteUpdate first;
            first.url = QUrl(QStringLiteral("https://www.theverge.com/a/1"));
            first.title = QStringLiteral(
                "A long headline about a new device that wraps onto a second line in the card");
            first.summary = QStringLiteral(
                "The summary of the entry, shown in two lines at most with an ellipsis at the end "
                "when it goes on for longer than that.");
            first.body = QStringLiteral("Body.");
            // 3,600,000,000 microseconds is one hour. It is taken from the rig's clock and not
            // from the system's, so the entry's age does not depend on when the pictures are made.
            first.published = rig.clock->now().addMicroseconds(-3'600'000'000);
            // The copy keeps the summary, the body and the time, so apart from address and title
            // the two entries differ only in the read mark.
            WebsiteUpdate second = first;
            second.url = QUrl(QStringLiteral("https://www.theverge.com/a/2"));
            second.title = QStringLiteral("A read entry");
            second.read = true;
            // The answer is found by the feed's address, so this key must match the one the site
            // asks for, and it must be in place before the refresh below.
            rig.feedAnswers.insert(QStringLiteral("https://www.theverge.com/rss/index.xml"), {first, second});
            DirectoryPage& page = rig.start();
            const QString suffix = QStringLiteral("%1-%2").arg(dark ? "dark" : "light", rtl ? "rtl" : "ltr");
            page.chooseView(DirectoryPage::View::updates);
            page.chooseCategory(WebsiteCategory::news);
            QTest::mouseClick(page.refreshButton(), Qt::LeftButton);
            // The grab has to wait for the refresh to end, or the entries would not be on the page
            // yet.
            waitUntil([&] { return !page.updates()->refreshing(); });
            drainEvents();
            rig.window->grab().save(folder + QStringLiteral("/updates-%1.png").arg(suffix));

            SiteCard* card = page.cardFor(QStringLiteral("verge"));
            // QTest clicks the centre of a widget by default. This click goes to half the width
            // but only 20 pixels below the top edge, and it opens the details.
            QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 20));
            // A depth of 1 means that one page lies over the directory. The pop() below takes it
            // off again, so the next views are pictured uncovered.
            waitUntil([&] { return rig.navigator->depth() == 1; });
            drainEvents();
            rig.window->grab().save(folder + QStringLiteral("/details-%1.png").arg(suffix));
            rig.navigator->pop();

            page.chooseView(DirectoryPage::View::sources);
            drainEvents();
            rig.window->grab().save(folder + QStringLiteral("/sources-%1.png").arg(suffix));

            page.chooseView(DirectoryPage::View::custom);
            drainEvents();
            rig.window->grab().save(folder + QStringLiteral("/custom-%1.png").arg(suffix));
            page.dialogs().importWebsites(QPointer<QWidget>(&page));
            WebsiteImportDialog* dialog = nullptr;
            // The condition also stores the dialog it finds, which is how the pointer gets its
            // value for the lines below.
            waitUntil([&] { return (dialog = rig.window->findChild<WebsiteImportDialog*>()) != nullptr; });
            dialog->sourceField()->setText(QStringLiteral("https://list.example/"));
            // Submitting comes before the grab, so the picture shows the dialog with its source
            // already sent.
            dialog->submit();
            drainEvents();
            rig.window->grab().save(folder + QStringLiteral("/import-%1.png").arg(suffix));
            // The dialog lives in the rig's window, so it is closed before the rig is destroyed at
            // the end of the pass.
            dialog->reject();
            drainEvents();
        }
    }
    ThemeContext::instance().apply(Brightness::light);
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}
