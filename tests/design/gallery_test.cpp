// The gallery page of every shared component is painted in the theme's page colour in light and
// dark, left to right and right to left, and its language menu opens; tests/shots draws its pictures.
#include "design/gallery_page.h"
#include "design_test_support.h"

#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "features/settings/presentation/language_button.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>

using namespace velk;

// Goes through the four pairs of brightness and direction, building a new page for each, so no
// widget carries styles over from the pass before.
TEST(DesignGallery, ThePageTakesTheThemesPageColourInEveryThemeAndDirection)
{
    test::useBuiltIcons();
    // A fixed language keeps the page's texts from depending on the system's.
    Localization::instance().setLanguage(AppLanguage::english);
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            SCOPED_TRACE(testing::Message() << (brightness == Brightness::dark ? "dark " : "light ")
                                            << (direction == Qt::RightToLeft ? "rtl" : "ltr"));
            ThemeContext::instance().apply(brightness);
            QApplication::setLayoutDirection(direction);
            std::unique_ptr<QWidget> page(test::buildGalleryPage(test::galleryOutsideText()));
            const QImage image = test::renderGalleryPage(page.get(), 760);
            ASSERT_FALSE(image.isNull());
            // The pixel lies in the page's margin, clear of any component while the inset is more
            // than 2. `rgb()` compares plain 8-bit channels, leaving out alpha and how each QColor
            // stores its value.
            EXPECT_EQ(image.pixelColor(2, 2).rgb(), ThemeContext::instance().theme().pageBackground.rgb());

            auto* language = page->findChild<LanguageButton*>();
            ASSERT_NE(language, nullptr);
            ASSERT_TRUE(language->openMenu());
            QApplication::processEvents();
            ASSERT_NE(language->menu(), nullptr);
            EXPECT_TRUE(language->menu()->isVisible());
            // The menu is closed and its events handled before the page is destroyed at the end of
            // the pass.
            language->menu()->close();
            QApplication::processEvents();
        }
    }
    // Both settings belong to the whole process and the last pass leaves them dark and right to
    // left, which later tests would otherwise inherit.
    QApplication::setLayoutDirection(Qt::LeftToRight);
    ThemeContext::instance().apply(Brightness::light);
}
