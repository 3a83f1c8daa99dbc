// The article page loading, unavailable, with its text and for an excluded site, in light and dark,
// left to right and right to left; and its text holding the keyboard.
#include "shots/shots_directory.h"
#include "support/article_samples.h"

#include "core/design/theme_context.h"
#include "core/widgets/keyboard_navigation.h"
#include "directory_feeds/article_page_rig.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace velk;
using namespace velk::test;

// Drives an article page rig through its states and saves a picture of each, one set per theme and
// layout direction. The first test walks one page from loading to unavailable to text through the
// rig's answers, and uses a second rig for the excluded site. The second test moves the focus into
// the text by key press and photographs the ring at two widths. Theme and layout direction belong
// to the whole application, so both tests set them before building a rig and put back light and
// left to right at the end.
TEST(ArticlePageShots, States)
{
    const QString dir = shotsDirectory(QStringLiteral("directory_feeds"));
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        ThemeContext::instance().apply(brightness);
        const QString suffix =
            brightness == Brightness::dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            QApplication::setLayoutDirection(direction);
            // The direction adds a part only for right to left, so the dark passes give
            // article-loading-dark.png and article-loading-dark-rtl.png.
            const QString name = suffix + (direction == Qt::RightToLeft ? QStringLiteral("-rtl") : QString());
            ArticlePageTestRig rig;
            rig.open(articlePageTestEntry(QStringLiteral("https://news.example.org/a")));
            rig.page->grab().save(dir + QStringLiteral("/article-loading") + name + QStringLiteral(".png"));
            // An answer without text moves the same page from loading to unavailable; the loading
            // picture has to be taken before it.
            rig.answer(std::nullopt);
            rig.page->grab().save(dir + QStringLiteral("/article-unavailable") + name +
                                  QStringLiteral(".png"));
            // The retry starts a new request, which the next answer then fills with text. One rig
            // thus covers three states in order.
            rig.page->retryButton()->click();
            rig.answer(
                QStringLiteral("First paragraph of the article, long enough to wrap across the reader's "
                               "column at its widest.\n\nSecond paragraph."));
            rig.page->grab().save(dir + QStringLiteral("/article-text") + name + QStringLiteral(".png"));
            ArticlePageTestRig excluded;
            // No answer is given to this rig: the picture shows what the page makes of the address
            // by itself.
            excluded.open(articlePageTestEntry(QStringLiteral("https://www.apple.com/newsroom/x")));
            excluded.page->grab().save(dir + QStringLiteral("/article-excluded") + name +
                                       QStringLiteral(".png"));
        }
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
    ThemeContext::instance().apply(Brightness::light);
}

// The text reached by Tab, its ring in the page's margin: light and dark, Arabic, wide and narrow.
TEST(ArticlePageShots, TheTextsKeyboardRing)
{
    KeyboardNavigation::install();
    const QString dir = shotsDirectory(QStringLiteral("directory_feeds"));
    const QString english = velk::test::twoParagraphArticle();
    const QString arabic = velk::test::twoParagraphArabicArticle();
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        ThemeContext::instance().apply(brightness);
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            QApplication::setLayoutDirection(direction);
            for (const int width : {720, 400}) {
                ArticlePageTestRig rig;
                rig.open(articlePageTestEntry(QStringLiteral("https://news.example.org/a")));
                // The width is set and a few event turns run before the text arrives, so the
                // article is laid out at the width being photographed.
                rig.page->resize(width, 560);
                for (int turn = 0; turn < 5; ++turn)
                    QApplication::processEvents();
                rig.answer(direction == Qt::RightToLeft ? arabic : english);
                // Qt gives keyboard focus only inside the active window, so the page is activated
                // before the focus is set.
                QApplication::setActiveWindow(rig.page.get());
                auto* open = rig.page->findChild<QWidget*>(QStringLiteral("openOriginal"));
                // Focus starts on the button before the text and a real Tab press carries it on,
                // so the text receives it as it would from a user at the keyboard.
                open->setFocus(Qt::TabFocusReason);
                QTest::keyClick(open, Qt::Key_Tab);
                for (int turn = 0; turn < 20; ++turn)
                    QApplication::processEvents();
                // The two strings fill the first two places together and the width the third:
                // dark, right to left and 400 give article-text-ring-dark-rtl-400.png.
                rig.page->grab().save(
                    dir + QStringLiteral("/article-text-ring-%1%2-%3.png")
                              .arg(brightness == Brightness::dark ? QStringLiteral("dark")
                                                                  : QStringLiteral("light"),
                                   direction == Qt::RightToLeft ? QStringLiteral("-rtl") : QString())
                              .arg(width));
            }
        }
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
    ThemeContext::instance().apply(Brightness::light);
}
