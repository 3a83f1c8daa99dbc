/*
 * Renders the toolbox's manage screens one after another and writes each as a PNG into a shared
 * shots directory. One loaded dashboard controller feeds every screen, so the uses, favourites and
 * saved result recorded at the start of the test are the data the later pages are built on. Each
 * screen goes through the same save step, except the mode menu, which is opened last and grabbed
 * on its own.
 */
#include "features/toolbox/application/dashboard_record.h"
#include "shots/shots_directory.h"
#include "toolbox_manage/manage_fixture.h"

#include "features/toolbox/presentation/manage/dashboard_mode_title.h"
#include "features/toolbox/presentation/manage/dashboard_overview.h"
#include "features/toolbox/presentation/manage/personal_library_page.h"
#include "features/toolbox/presentation/manage/tool_browser_page.h"
#include "features/toolbox/presentation/manage/tool_maintenance_page.h"
#include "features/toolbox/presentation/manage/tool_picker.h"

#include "features/toolbox/presentation/shared/dashboard_palette.h"

#include <QDir>

namespace velk::test {
namespace {

// The toolbox's browser, picker, library, review, mode title and overview.
class ManageRender : public ManageTest {
protected:
    // Grabs the host and not the page, so the picture shows the page as the host lays it out. The
    // name becomes the file name, so a repeated name would overwrite the earlier picture.
    void save(QWidget* page, const QString& name)
    {
        // Scoped before the push, so the events drained below already find the page with its
        // palette.
        DashboardPalette::scope(page);
        push(page);
        drainEvents(10);
        host->grab().save(QDir(directory).filePath(name + QStringLiteral(".png")));
    }
    QString directory = shotsDirectory(QStringLiteral("toolbox_manage"));
};

TEST_F(ManageRender, Pages)
{
    DashboardController& dashboard = createLoaded();
    // Each use is finished before the next one starts, which records them in the order dice,
    // calculator, json.
    for (DashboardTool tool : {DashboardTool::dice, DashboardTool::calculator, DashboardTool::json})
        finish(dashboard.record().recordUse(tool));
    finish(dashboard.record().toggleFavorite(DashboardTool::dice));
    finish(dashboard.record().toggleFavorite(DashboardTool::worldClock));
    finish(dashboard.record().saveResult(DashboardTool::calculator,
                                         QStringLiteral("12 × 7 = 84, and a longer line of text "
                                                        "that has to stop after two lines in the card")));
    // The pages take a callback for opening a tool; this one completes at once, so no tool page
    // gets in front of the screen being grabbed.
    auto noOpen = [](QWidget*, DashboardTool) -> QCoro::Task<> { co_return; };

    save(new ToolBrowserPage(&dashboard, noOpen), QStringLiteral("browser"));
    save(new ToolPicker(&dashboard), QStringLiteral("picker"));
    save(new PersonalLibraryPage(PersonalCollection::history, &dashboard, noOpen), QStringLiteral("history"));
    save(new PersonalLibraryPage(PersonalCollection::results, &dashboard, noOpen), QStringLiteral("results"));
    save(new PersonalLibraryPage(PersonalCollection::favorites, &dashboard, noOpen),
         QStringLiteral("favorites"));
    // The clock moves only after the uses and the result are recorded, and the review page gets
    // the same clock.
    clock->advance(31 * kDay);
    finish(dashboard.record().reviewTool(DashboardTool::qr, true));
    save(new ToolMaintenancePage(&dashboard, clock), QStringLiteral("review"));

    // The title and the overview are pushed together as one page, so they need a common parent
    // with a layout.
    auto* bar = new QWidget;
    auto* column = new QVBoxLayout(bar);
    auto* title = new DashboardModeTitle(&dashboard);
    column->addWidget(title, 0, Qt::AlignLeft);
    auto* overview = new DashboardOverview(&dashboard, DashboardOverviewDetail::environment, {});
    column->addWidget(overview);
    // The stretch takes the spare height and keeps both widgets at the top.
    column->addStretch(1);
    save(bar, QStringLiteral("title_and_overview"));
    // Opened only after the picture above is saved, so that one shows the title with its menu
    // closed.
    title->toggleMenu();
    drainEvents(10);
    if (title->menu())
        title->menu()->grab().save(QDir(directory).filePath(QStringLiteral("mode_menu.png")));
}

} // namespace
} // namespace velk::test
