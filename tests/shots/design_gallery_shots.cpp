// Every shared component on one page in light and dark, left to right and right to left, with the
// open language menu, a message bar and a bottom sheet over the page.
#include "shots/shots_directory.h"

#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/app_text_section.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/persistent_message_bar.h"
#include "design/design_test_support.h"
#include "design/gallery_page.h"
#include "features/settings/presentation/language_button.h"

#include <QApplication>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>

using namespace velk;
using namespace velk::test;

// Builds the component gallery anew for each theme and direction and saves four pictures of it:
// the plain page, the open language menu, the message bar, and the page with its overlays. The
// order matters, as the plain page is rendered before anything is opened over it and the page is
// grabbed again only at the end. The language stays English throughout, so right to left shows
// mirrored layout rather than translated text.
TEST(DesignGalleryShots, LightDarkLeftToRightAndRightToLeft)
{
    useBuiltIcons();
    Localization::instance().setLanguage(AppLanguage::english);
    const QDir dir(shotsDirectory(QStringLiteral("design")));
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            ThemeContext::instance().apply(brightness);
            QApplication::setLayoutDirection(direction);
            // The page is owned by this pass and takes its child widgets with it, so the bar of
            // one look does not reach the next.
            std::unique_ptr<QWidget> page(buildGalleryPage(galleryOutsideText()));
            const QImage image = renderGalleryPage(page.get(), 760);
            // The other pictures put a word in front of this name: dark and right to left give
            // gallery-dark-rtl.png, then menu-gallery-dark-rtl.png.
            const QString name =
                QStringLiteral("gallery-%1-%2.png")
                    .arg(brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light"),
                         direction == Qt::RightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr"));
            EXPECT_TRUE(image.save(dir.filePath(name)));

            // The open language menu, on its own.
            auto* language = page->findChild<LanguageButton*>();
            // The button and its menu are used directly below, so a page without them ends the
            // test here instead of going on with a null pointer.
            ASSERT_NE(language, nullptr);
            ASSERT_TRUE(language->openMenu());
            QApplication::processEvents();
            EXPECT_TRUE(language->menu()->grab().save(dir.filePath(QStringLiteral("menu-") + name)));
            // The menu is closed and the events run before the bar is made, so the later pictures
            // are taken without an open popup.
            language->menu()->close();
            QApplication::processEvents();

            // The bars and the sheet float over the page.
            auto* bar = new PersistentMessageBar(page.get());
            // The undo action does nothing; it is given so that the bar is shown with its button.
            bar->showMessage(QStringLiteral("Removed 3 tools from the dashboard"), QStringLiteral("Undo"),
                             [] {});
            QApplication::processEvents();
            EXPECT_TRUE(bar->grab().save(dir.filePath(QStringLiteral("bar-") + name)));
            auto* sheetContent = new AppTextSection(QStringLiteral("Bottom sheet"), 2);
            sheetContent->setContentsMargins(24, 0, 24, 0);
            sheetContent->addWidget(
                gallerySupportingText(QStringLiteral("A modal sheet over a dimmed page."), sheetContent));
            BottomSheet::open(page.get(), sheetContent);
            QApplication::processEvents();
            // The whole page is grabbed this time, not the sheet alone, so that the dimmed ground
            // around it is in the picture. The bar was not closed before the sheet opened.
            EXPECT_TRUE(page->grab().save(dir.filePath(QStringLiteral("overlays-") + name)));
        }
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
    ThemeContext::instance().apply(Brightness::light);
}
