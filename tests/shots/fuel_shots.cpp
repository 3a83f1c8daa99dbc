// The fuel settings sheet in Manual, light, dark and Arabic, 800 and 400 wide.
#include "shots/shots_directory.h"

#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/bottom_sheet.h"
#include "features/toolbox/presentation/tools/fuel_settings_sheet.h"
#include "fuel/fuel_screen_fixture.h"
#include "support/run_task.h"

#include <QGuiApplication>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace velk::test {
namespace {

class FuelShots : public FuelScreenTest {
protected:
    // Clicks the button, lets the events run and looks up the sheet that belongs to it. The result
    // is null when no sheet opened or when its content holds no fuel settings, so callers must
    // check it.
    FuelSettingsSheet* openSheet(FuelSettingsButton* button)
    {
        button->click();
        drainEvents();
        BottomSheet* sheet = BottomSheet::openIn(button);
        return sheet ? sheet->content()->findChild<FuelSettingsSheet*>() : nullptr;
    }
    // Its main use is the load: the fuel inputs are shared by every button made later, so they
    // need loading only once.
    void showButton()
    {
        show(new FuelSettingsButton(inputs->fuel(), controller.get()));
        EXPECT_TRUE(completes(inputs->fuel()->load()));
        drainEvents();
    }
};

// Three looks at two widths give six files, such as manual-arabic-400.png. The Arabic look uses
// the light theme.
TEST_F(FuelShots, ManualSheet)
{
    const QString dir = shotsDirectory(QStringLiteral("fuel"));
    showButton();
    for (const char* look : {"light", "dark", "arabic"}) {
        for (const int width : {800, 400}) {
            const bool arabic = QLatin1String(look) == QLatin1String("arabic");
            ThemeContext::instance().apply(QLatin1String(look) == QLatin1String("dark") ? Brightness::dark
                                                                                        : Brightness::light);
            // The language is set before the button and its sheet are built, so their texts are
            // created in Arabic.
            if (arabic)
                Localization::instance().setLanguage(AppLanguage::arabic);
            QGuiApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
            // Each pass shows a new button, so no sheet is reused from an earlier look.
            FuelSettingsSheet* sheet =
                openSheet(show(new FuelSettingsButton(inputs->fuel(), controller.get())));
            ASSERT_TRUE(sheet);
            window->resize(width, 900);
            // Manual is chosen before the grab, so the picture shows the sheet with that choice's
            // fields.
            sheet->manualChoice()->click();
            drainEvents();
            window->grab().save(dir +
                                QStringLiteral("/manual-%1-%2.png").arg(QLatin1String(look)).arg(width));
            // The sheet is closed before the next pass replaces the button it was opened from.
            BottomSheet::openIn(window.get())->close();
            drainEvents();
            // Put back in every pass, so that a look which sets no language of its own is in
            // English.
            Localization::instance().setLanguage(AppLanguage::english);
            QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        }
    }
    ThemeContext::instance().apply(Brightness::light);
}

} // namespace
} // namespace velk::test
