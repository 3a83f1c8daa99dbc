/*
 * Pictures the dashboard in six looks and then the calculator's full page in two themes at two
 * widths, ten files in all. The dashboard is created once and changed in place, through the theme,
 * the layout direction, the selected profile and the size of the root. The tool page is opened
 * from that same dashboard, so the dashboard's looks have to be pictured first. After each change
 * events are drained, so that the new layout is in place before the root is grabbed.
 */
#include "shots/shots_directory.h"

#include "toolbox_dashboard/dashboard_fixture.h"

#include "core/localization/localization.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/presentation/full_page/full_tool_page.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>

namespace velk::test {
namespace {

// The dashboard and a full tool page.
class DashboardShots : public DashboardTest {
protected:
    QString folder() const { return shotsDirectory(QStringLiteral("toolbox_dashboard")); }
};

TEST_F(DashboardShots, DashboardAndToolPage)
{
    struct Shot {
        const char* name;
        Brightness brightness;
        int width;
        Qt::LayoutDirection direction;
        DashboardProfile mode;
    };
    const Shot shots[] = {
        {"everyday-light-wide", Brightness::light, 1280, Qt::LeftToRight, DashboardProfile::general},
        {"everyday-dark-wide", Brightness::dark, 1280, Qt::LeftToRight, DashboardProfile::general},
        {"everyday-light-narrow", Brightness::light, 420, Qt::LeftToRight, DashboardProfile::general},
        {"everyday-dark-rtl", Brightness::dark, 1000, Qt::RightToLeft, DashboardProfile::general},
        {"coding-light-wide", Brightness::light, 1280, Qt::LeftToRight,
         DashboardProfile::softwareDevelopment},
        {"business-dark-wide", Brightness::dark, 1280, Qt::LeftToRight,
         DashboardProfile::officeAdministration},
    };
    createPage();
    for (const Shot& shot : shots) {
        ThemeContext::instance().apply(shot.brightness);
        QApplication::setLayoutDirection(shot.direction);
        // The profile is changed through the controller's record, not through the page, so the
        // page has to pick it up while it is shown.
        controller->record().selectProfile(shot.mode);
        // Only the width varies between looks. The height stays at 900, so a taller dashboard is
        // pictured only as far as it fits.
        root->resize(shot.width, 900);
        drainEvents(20);
        root->grab().save(folder() + QStringLiteral("/dashboard-%1.png").arg(QLatin1String(shot.name)));
    }
    // The last look leaves the dark theme and the office profile behind, so the settings are put
    // back before the tool is opened.
    QApplication::setLayoutDirection(Qt::LeftToRight);
    ThemeContext::instance().apply(Brightness::light);
    controller->record().selectProfile(DashboardProfile::general);
    // Opened once, after the dashboard loop. From here on the root shows the tool page, and the
    // loops below only restyle and resize it.
    openDashboardTool(page, DashboardTool::calculator, controller.get(), inputs.get());
    drainEvents(20);
    for (const Brightness b : {Brightness::light, Brightness::dark}) {
        ThemeContext::instance().apply(b);
        // Both widths are pictured under one theme before the next is applied, with names such as
        // toolpage-dark-420.png.
        for (const int width : {420, 1280}) {
            root->resize(width, 700);
            drainEvents(20);
            root->grab().save(
                folder() + QStringLiteral("/toolpage-%1-%2.png")
                               .arg(b == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light"))
                               .arg(width));
        }
    }
    // The loop ends in dark, and the theme is shared by the whole process, so it is set back to
    // light for later tests.
    ThemeContext::instance().apply(Brightness::light);
}

} // namespace
} // namespace velk::test
