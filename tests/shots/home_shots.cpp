// The home page in its layouts (wide, rail, bottom bar), themes, directions and high contrast.
#include "shots/shots_directory.h"

#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "home/home_rig.h"
#include "shell/home/home_page.h"
#include "shell/home/home_screens.h"

#include <QDir>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace velk {
namespace {

using test::drainEvents;

class HomeShots : public test::HomeTest {
protected:
    // Pictures whatever the navigator shows at the moment. A picture that cannot be saved is
    // reported with its path, and the remaining ones are still made.
    void shoot(const QString& name)
    {
        drainEvents();
        const QString path =
            QDir(test::shotsDirectory(QStringLiteral("home"))).filePath(name + QStringLiteral(".png"));
        EXPECT_TRUE(navigator->grab().save(path)) << path.toStdString();
    }
};

// Makes eleven pictures, one for each row of the table. A new home page is loaded for every row,
// since the rows differ in size, language, destination and navigation state.
TEST_F(HomeShots, Layouts)
{
    struct Shot {
        const char* name;
        QSize size;
        Brightness brightness;
        // There is no field for the direction, because it follows from the language: the Arabic
        // and Urdu rows run right to left.
        AppLanguage language;
        // The index of the page to select, as the rows' names show: 0 for the toolbox, 1 for the
        // directory, 2 for the assistant and 3 for mine.
        int destination;
        bool extended;
        bool highContrast;
    };
    const Shot shots[] = {
        {"wide-light-ltr-toolbox", {1280, 720}, Brightness::light, AppLanguage::english, 0, false, false},
        {"wide-light-ltr-extended-mine",
         {1280, 720},
         Brightness::light,
         AppLanguage::english,
         3,
         true,
         false},
        {"wide-dark-rtl-extended-mine", {1280, 720}, Brightness::dark, AppLanguage::arabic, 3, true, false},
        {"rail-dark-ltr-directory", {800, 600}, Brightness::dark, AppLanguage::english, 1, false, false},
        {"rail-light-rtl-assistant", {800, 600}, Brightness::light, AppLanguage::arabic, 2, false, false},
        {"bar-light-ltr-toolbox", {400, 720}, Brightness::light, AppLanguage::english, 0, false, false},
        {"bar-dark-ltr-mine", {400, 720}, Brightness::dark, AppLanguage::english, 3, false, false},
        {"bar-dark-rtl-mine", {400, 720}, Brightness::dark, AppLanguage::arabic, 3, false, false},
        {"bar-light-contrast-directory", {400, 720}, Brightness::light, AppLanguage::english, 1, false, true},
        {"wide-light-urdu-toolbox", {1280, 720}, Brightness::light, AppLanguage::urdu, 0, false, false},
        {"wide-dark-urdu-extended-mine", {1280, 720}, Brightness::dark, AppLanguage::urdu, 3, true, false},
    };
    // Assigned before the first createLoaded(), so the home pages are built with these screens.
    screens = HomeScreens::available();
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name);
        ThemeContext::instance().apply(shot.brightness);
        Localization::instance().setLanguage(shot.language);
        QGuiApplication::setLayoutDirection(Localization::instance().layoutDirection());
        // A fresh set of overrides for every row, so high contrast does not stay on after the one
        // row that asks for it. Reduced motion keeps a picture from catching an animation halfway.
        PlatformAppearance::Overrides overrides;
        overrides.reducedMotion = true;
        overrides.highContrast = shot.highContrast;
        PlatformAppearance::instance().setOverrides(overrides);
        // An empty store for every row, so nothing an earlier row changed is read back. The toggle
        // below relies on this: it flips the navigation and does not set it, so each row must
        // start from the same state.
        preferences = std::make_shared<InMemoryPreferencesStore>();
        HomePage& home = createLoaded(shot.size);
        if (shot.extended)
            home.toggleNavigationExtended();
        home.select(shot.destination);
        // Only the directory rows search, and they do so after the directory has been selected.
        if (shot.destination == 1)
            home.searchDirectory(QStringLiteral("weather radar"));
        shoot(QString::fromLatin1(shot.name));
    }
}

} // namespace
} // namespace velk
