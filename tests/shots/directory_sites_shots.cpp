// The confirmation and address dialogs, the failed-open bar and the site icons in light and dark,
// left to right and right to left.
#include "shots/shots_directory.h"

#include "core/design/theme_context.h"
#include "core/widgets/persistent_message_bar.h"
#include "features/web_directory/domain/website_catalog.h"
#include "features/web_directory/presentation/open_website.h"
#include "features/web_directory/presentation/website_favicon.h"
#include "support/fake_clipboard.h"
#include "support/fake_url_launcher.h"
#include "support/run_task.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace velk;
using namespace velk::test;

// Three looks with three pictures each give nine files, such as dark-rtl-confirm.png. Every pass
// builds its own window on the stack, and each dialog is closed before the pass ends, because the
// dialogs and the running tasks refer to that window.
TEST(DirectorySitesShots, DialogsBarAndIcons)
{
    // The icon folder and the icon cache belong to the class, not to one widget, so they are set
    // up before the first icon is built. Clearing the cache keeps icons looked up under an earlier
    // folder out of these pictures.
    WebsiteFavicon::setDirectory(QStringLiteral(VELK_SOURCE_DIR "/assets/directory"));
    WebsiteFavicon::clearCache();
    struct Shot {
        const char* name;
        Brightness brightness;
        Qt::LayoutDirection direction;
    };
    const Shot shots[] = {{"light", Brightness::light, Qt::LeftToRight},
                          {"dark", Brightness::dark, Qt::LeftToRight},
                          {"dark-rtl", Brightness::dark, Qt::RightToLeft}};
    for (const Shot& shot : shots) {
        // Theme and direction come before the window, so its widgets are built in the look being
        // pictured.
        ThemeContext::instance().apply(shot.brightness);
        QApplication::setLayoutDirection(shot.direction);
        const QString prefix = shotsDirectory(QStringLiteral("directory_sites")) + QStringLiteral("/") +
                               QLatin1String(shot.name);

        QWidget window;
        window.setAutoFillBackground(true);
        window.resize(720, 560);
        auto* grid = new QGridLayout(&window);
        int index = 0;
        // The result is dereferenced at once, so this record must stay one that restore() accepts.
        Website custom = *Website::restore(JsonValue::object(
            {{"id", "c"}, {"name", "Mine"}, {"address", "https://www.chinanews.com.cn/x"}, {"notes", ""}}));
        // The copy keeps the id and the name Mine, so these two cells have the same label and
        // differ only in the address behind the icon.
        Website other = custom;
        other.address = QStringLiteral("https://example.com/");
        // mid() gives at most 42 entries, and the three added below make 45 at most.
        QList<Website> sites = websiteCatalog().mid(0, 42);
        sites << *websiteCatalogEntry(u"github") << custom << other;
        for (const Website& site : sites) {
            auto* cell = new QWidget(&window);
            auto* row = new QHBoxLayout(cell);
            row->addWidget(new WebsiteFavicon(site, cell));
            auto* label = new QLabel(site.name, cell);
            // Plain text keeps a name that happens to hold markup from being rendered as rich
            // text.
            label->setTextFormat(Qt::PlainText);
            row->addWidget(label, 1);
            // Four cells to a row: index 5 goes to row 1, column 1, and index 44 starts row 11.
            grid->addWidget(cell, index / 4, index % 4);
            ++index;
        }
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The condition is never true, so this is a plain pause that runs to its limit of 300
        // before the icons are pictured.
        waitUntil([] { return false; }, 300);

        auto launcher = std::make_shared<FakeUrlLauncher>();
        // A launcher that refuses makes the open fail, and that failure brings up the bar wanted
        // in the first picture. The same launcher serves the rest of the pass.
        launcher->answer = FakeUrlLauncher::Answer::refuse;
        runTask(openWebsite(&window, QUrl(QStringLiteral("https://example.com/a%20b")),
                            {launcher, std::make_shared<FakeClipboard>()}));
        drainEvents(10);
        EXPECT_TRUE(window.grab().save(prefix + QStringLiteral("-icons-and-bar.png")));

        // Started and not run to its end, since the task finishes only once the dialog is
        // answered, and the dialog must be open for its picture.
        const auto confirm = startTask(
            confirmOpenWebsite(&window,
                               QUrl(QStringLiteral("https://www.example.com/a/rather/long/path/that/goes/on/"
                                                   "and/on?with=query&and=more#fragment")),
                               {launcher, std::make_shared<FakeClipboard>()}));
        auto* dialog = window.findChild<QDialog*>(QString::fromLatin1(websiteLinkNames::confirmDialog));
        ASSERT_NE(dialog, nullptr);
        drainEvents(10);
        EXPECT_TRUE(dialog->grab().save(prefix + QStringLiteral("-confirm.png")));
        dialog->reject();
        // The task holds a pointer to the window, so it has to be over before the window goes out
        // of scope.
        waitUntil([&] { return confirm->done; });

        auto clipboard = std::make_shared<FakeClipboard>();
        // The launcher still refuses, so the bar appears again. With the clipboard refusing too,
        // the bar's action cannot copy the address and the address dialog opens in its place.
        clipboard->refuseWrites = true;
        runTask(openWebsite(&window, QUrl(QStringLiteral("https://example.com/x")), {launcher, clipboard}));
        auto* bar = window.findChild<PersistentMessageBar*>(QString::fromLatin1(websiteLinkNames::failedBar));
        QTest::mouseClick(bar->actionButton(), Qt::LeftButton);
        // The dialog comes up some time after the click, so it is polled for and then looked up
        // again below.
        waitUntil([&] {
            return window.findChild<QDialog*>(QString::fromLatin1(websiteLinkNames::addressDialog)) !=
                   nullptr;
        });
        auto* address = window.findChild<QDialog*>(QString::fromLatin1(websiteLinkNames::addressDialog));
        ASSERT_NE(address, nullptr);
        drainEvents(10);
        EXPECT_TRUE(address->grab().save(prefix + QStringLiteral("-address.png")));
        address->close();
        drainEvents(5);
    }
    // These settings outlive the window, so they are put back for tests that run later in the same
    // process.
    QApplication::setLayoutDirection(Qt::LeftToRight);
    ThemeContext::instance().apply(Brightness::light);
    WebsiteFavicon::setDirectory(QString());
    WebsiteFavicon::clearCache();
}
