// The update page offering a newer release, in light and dark, English left to right and Arabic
// right to left.
#include "shots/shots_directory.h"

#include "app_update/app_update_page_rig.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"

#include <QDir>

#include <gtest/gtest.h>

namespace velk::test {
namespace {

TEST(AppUpdateShots, ANewerReleaseOffered)
{
    const QDir dir(shotsDirectory(QStringLiteral("app_update")));
    AppUpdatePageRig rig;
    rig.open();
    rig.serveRelease("installer");
    rig.checkUntilDone();
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            ThemeContext::instance().apply(brightness);
            // Right to left in Arabic, so the texts take their own direction as they would.
            Localization::instance().setLocale(
                LocaleTag(direction == Qt::RightToLeft ? QStringLiteral("ar") : QStringLiteral("en")));
            rig.page->setLayoutDirection(direction);
            drainEvents(5);
            const QString name =
                QStringLiteral("app-update-%1-%2.png")
                    .arg(brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light"),
                         direction == Qt::RightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr"));
            EXPECT_TRUE(rig.page->grab().save(dir.filePath(name)));
        }
    }
    ThemeContext::instance().apply(Brightness::light);
    Localization::instance().setLocale(LocaleTag(QStringLiteral("en")));
}

} // namespace
} // namespace velk::test
