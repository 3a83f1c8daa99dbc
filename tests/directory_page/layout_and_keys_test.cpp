#include "directory_page_rig.h"

#include "core/design/app_layout.h"
#include "core/design/theme_context.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/keyboard_navigation.h"
#include "core/widgets/limited_line_edit.h"
#include "core/widgets/safe_text.h"
#include "features/web_directory/presentation/site_card.h"
#include "features/web_directory/presentation/website_details.h"
#include "features/web_directory/presentation/website_editor.h"
#include "features/web_directory/presentation/website_favicon.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <cstdlib>
#include <utility>

namespace velk {
namespace {

using namespace velk::test;

// The details card spans the page's column whatever it holds; a site without notes once
// collapsed to a strip a few letters wide.
TEST(DirectoryLayout, DetailsOfACustomSiteTakeThePageWidthWithAndWithoutNotes)
{
    for (const bool withNotes : {false, true}) {
        SCOPED_TRACE(withNotes);
        DirectoryRig rig;
        Website site = customSite(QStringLiteral("c1"), QStringLiteral("Mine"),
                                  QStringLiteral("https://mine.example/a/long/path"));
        if (withNotes)
            site.notes = QStringLiteral("A few words about the site.");
        rig.storePreferences({{}, {site}});
        DirectoryPage& page = rig.start();
        page.chooseView(DirectoryPage::View::custom);
        WebsiteDetails* details = openDetailsByClick(rig, QStringLiteral("c1"));
        ASSERT_NE(details, nullptr);
        drainEvents();
        auto* card = details->findChild<QWidget*>(QStringLiteral("websiteDetailsCard"));
        auto* address = details->findChild<QWidget*>(QStringLiteral("websiteDetailsAddressText"));
        ASSERT_TRUE(card && address);
        // The window is 800 wide: the card takes all of it but the page insets.
        EXPECT_GT(card->width(), 600);
        EXPECT_GT(address->width(), 300);
        EXPECT_LT(card->height(), 200);
    }
}

// The address row of the details card: beside its icons' middle on one line, as tall as its
// lines when a long address wraps in a narrow window (it was held to one line's height, so the
// second line was cut in half and the rest hidden).
TEST(DirectoryLayout, TheDetailsAddressSitsBetweenItsIconsAndGrowsWhenItWraps)
{
    struct Case {
        int windowWidth;
        bool wraps;
    };
    for (const Case c : {Case{800, false}, Case{400, true}}) {
        SCOPED_TRACE(c.windowWidth);
        DirectoryRig rig;
        const Website site = customSite(
            QStringLiteral("c1"), QStringLiteral("Wiki"),
            QStringLiteral("http://127.0.0.1:18493/team/wiki/projects/desktop-utility/onboarding-guide"));
        rig.storePreferences({{}, {site}});
        DirectoryPage& page = rig.start();
        rig.window->resize(c.windowWidth, 700);
        drainEvents();
        page.chooseView(DirectoryPage::View::custom);
        WebsiteDetails* details = openDetailsByClick(rig, QStringLiteral("c1"));
        ASSERT_NE(details, nullptr);
        drainEvents();
        auto* link = details->findChild<QWidget*>(QStringLiteral("websiteDetailsAddress"));
        auto* address = details->findChild<ElidedLabel*>(QStringLiteral("websiteDetailsAddressText"));
        ASSERT_TRUE(link && address);
        EXPECT_EQ(address->visibleLines().size() > 1, c.wraps);
        // Every line of the address inside the row that draws it.
        EXPECT_GE(address->height(), address->heightForWidth(address->width()));
        EXPECT_TRUE(link->rect().contains(QRect(address->mapTo(link, QPoint(0, 0)), address->size())))
            << address->y() << "+" << address->height() << " in " << link->height();
        // The favicon and the open icon share the text's middle line.
        const int middle = address->mapTo(link, address->rect().center()).y();
        for (QWidget* icon : link->findChildren<QWidget*>()) {
            if (icon == address || icon->parentWidget() != link)
                continue;
            EXPECT_NEAR(icon->mapTo(link, icon->rect().center()).y(), middle, 1)
                << icon->metaObject()->className();
        }
    }
}

// The details bar's back arrow and menu dots are drawn at the size of every page's bar icons,
// not the toolkit's small default that left the dots a faint smudge.
TEST(DirectoryLayout, TheDetailsBarIconsHaveTheTopBarSize)
{
    DirectoryRig rig;
    rig.storePreferences({{},
                          {customSite(QStringLiteral("c1"), QStringLiteral("Mine"),
                                      QStringLiteral("https://mine.example/"))}});
    DirectoryPage& page = rig.start();
    page.chooseView(DirectoryPage::View::custom);
    WebsiteDetails* details = openDetailsByClick(rig, QStringLiteral("c1"));
    ASSERT_NE(details, nullptr);
    for (const char* name : {"websiteDetailsBack", "websiteDetailsMenu"}) {
        auto* button = details->findChild<QToolButton*>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->iconSize(), QSize(24, 24)) << name;
    }
}

// The columns of a widget's ink, in the coordinates of an ancestor: [first, last].
std::pair<int, int> inkColumns(QWidget* widget, QWidget* ancestor)
{
    const QImage ink = widget->grab().toImage();
    const QRgb ground = ink.pixel(0, 0);
    int first = -1;
    int last = -1;
    for (int x = 0; x < ink.width(); ++x)
        for (int y = 0; y < ink.height(); ++y)
            if (ink.pixel(x, y) != ground) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    const int offset = widget->mapTo(ancestor, QPoint(0, 0)).x();
    return {first + offset, last + offset};
}

// A bare host name ("127.0.0.1") has no direction of its own: in a right-to-left window it
// lines up with the site's Latin name above it, at the window's start edge.
TEST(DirectoryLayout, AHostLineFollowsTheSiteNamesDirection)
{
    DirectoryRig rig;
    rig.storePreferences({{},
                          {customSite(QStringLiteral("c1"), QStringLiteral("Team wiki"),
                                      QStringLiteral("http://127.0.0.1:18493/wiki"))}});
    DirectoryPage& page = rig.start(true, false);
    rig.window->setLayoutDirection(Qt::RightToLeft);
    rig.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.window.get()));
    ASSERT_TRUE(waitUntil([&] { return page.isLoaded(); }));
    page.chooseView(DirectoryPage::View::custom);
    drainEvents();
    SiteCard* card = page.cardFor(QStringLiteral("c1"));
    ASSERT_NE(card, nullptr);
    auto* host = card->findChild<ElidedLabel*>(QStringLiteral("siteCardDescription"));
    auto* name = card->findChild<ElidedLabel*>(QStringLiteral("siteCardName"));
    ASSERT_TRUE(host && name);
    EXPECT_EQ(host->text(), QStringLiteral("127.0.0.1"));
    EXPECT_LE(std::abs(inkColumns(host, card).second - inkColumns(name, card).second), 4);

    // Its details title sits beside the back arrow, at the right.
    WebsiteDetails* details = openDetailsByClick(rig, QStringLiteral("c1"));
    ASSERT_NE(details, nullptr);
    drainEvents();
    auto* title = details->findChild<ElidedLabel*>(QStringLiteral("websiteDetailsTitle"));
    ASSERT_NE(title, nullptr);
    const QImage ink = title->grab().toImage();
    const QRgb ground = ink.pixel(0, 0);
    int last = -1;
    for (int x = 0; x < ink.width(); ++x) {
        for (int y = 0; y < ink.height(); ++y) {
            if (ink.pixel(x, y) != ground) {
                last = x;
                break;
            }
        }
    }
    EXPECT_GT(last, ink.width() - 8) << last << " of " << ink.width();
}

// A custom site shows its host under its name; in a right-to-left window a Latin host sits at the
// name's side, the window's start edge (the right), under an Arabic name and a Latin one alike.
TEST(DirectoryLayout, AHostLineSitsOnTheSideOfItsSiteName)
{
    const QString arabicName = QStringLiteral("\u0645\u0648\u0642\u0639\u064a");
    for (const bool arabic : {true, false}) {
        SCOPED_TRACE(arabic);
        DirectoryRig rig;
        rig.storePreferences(
            {{},
             {customSite(QStringLiteral("c1"), arabic ? arabicName : QStringLiteral("Team wiki"),
                         QStringLiteral("https://example.com/wiki"))}});
        DirectoryPage& page = rig.start(true, false);
        rig.window->setLayoutDirection(Qt::RightToLeft);
        rig.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.window.get()));
        ASSERT_TRUE(waitUntil([&] { return page.isLoaded(); }));
        page.chooseView(DirectoryPage::View::custom);
        drainEvents();
        SiteCard* card = page.cardFor(QStringLiteral("c1"));
        ASSERT_NE(card, nullptr);
        auto* name = card->findChild<ElidedLabel*>(QStringLiteral("siteCardName"));
        auto* host = card->findChild<ElidedLabel*>(QStringLiteral("siteCardDescription"));
        ASSERT_TRUE(name && host);
        ASSERT_EQ(host->text(), QStringLiteral("example.com"));
        const auto [nameFirst, nameLast] = inkColumns(name, card);
        const auto [hostFirst, hostLast] = inkColumns(host, card);
        EXPECT_LE(std::abs(nameLast - hostLast), 4) << nameLast << " / " << hostLast;
        EXPECT_GT(hostFirst, card->width() / 2);
        EXPECT_GT(nameFirst, card->width() / 2);
    }
}

// A card mirrors with the window: in right to left the icon stands at the start edge (the right)
// with the card's padding, the name ends beside it whatever its own direction, and the buttons keep
// to the end edge; at 400 pixels too.
TEST(DirectoryLayout, ASiteCardMirrorsInARightToLeftWindow)
{
    const QString arabicName = QStringLiteral("\u0645\u0648\u0642\u0639\u064a");
    for (const int width : {800, 400}) {
        for (const bool arabic : {true, false}) {
            SCOPED_TRACE(testing::Message() << width << (arabic ? " arabic" : " latin"));
            DirectoryRig rig;
            rig.storePreferences(
                {{},
                 {customSite(QStringLiteral("c1"), arabic ? arabicName : QStringLiteral("Team wiki"),
                             QStringLiteral("https://example.com/wiki"))}});
            DirectoryPage& page = rig.start(true, false);
            rig.window->setLayoutDirection(Qt::RightToLeft);
            rig.window->resize(width, 700);
            rig.window->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.window.get()));
            ASSERT_TRUE(waitUntil([&] { return page.isLoaded(); }));
            page.chooseView(DirectoryPage::View::custom);
            drainEvents();
            SiteCard* card = page.cardFor(QStringLiteral("c1"));
            ASSERT_NE(card, nullptr);
            auto* name = card->findChild<ElidedLabel*>(QStringLiteral("siteCardName"));
            auto* icon = card->findChild<WebsiteFavicon*>();
            ASSERT_TRUE(name && icon);
            const QRect iconBox(icon->mapTo(card, QPoint(0, 0)), icon->size());
            const auto [nameFirst, nameLast] = inkColumns(name, card);
            EXPECT_EQ(card->width() - 1 - iconBox.right(), 12 + 1); // the padding inside the outline
            EXPECT_GT(iconBox.left(), nameLast);
            EXPECT_LE(iconBox.left() - nameLast, 24) << iconBox.left() << " / " << nameLast;
            // The open button stays at the window's end, the left, clear of the texts.
            EXPECT_LT(card->openButton()->x() + card->openButton()->width(), nameFirst);
            EXPECT_GE(card->openButton()->x(), 4);
        }
    }
}

// Every destination lays out for the window it is shown in, also when the window changed size
// while another destination was on screen.
TEST(DirectoryLayout, APageShownAfterTheWindowResizedFitsTheNewWidth)
{
    DirectoryRig rig;
    DirectoryPage& page = rig.start();
    // The page's navigator moves into a stack beside another destination, as on the home page.
    auto window = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    auto* stack = new QStackedWidget(window.get());
    column->addWidget(stack);
    auto* other = new QWidget;
    stack->addWidget(other);
    stack->addWidget(rig.navigator);
    stack->setCurrentWidget(other);
    window->resize(1280, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* search = page.findChild<QLineEdit*>(QStringLiteral("directorySearch"));
    ASSERT_TRUE(search);
    for (const int width : {1280, 400, 1280}) {
        SCOPED_TRACE(width);
        stack->setCurrentWidget(other);
        window->resize(width, 700);
        drainEvents();
        stack->setCurrentWidget(rig.navigator);
        drainEvents();
        EXPECT_EQ(page.width(), stack->width());
        const QRect field(search->mapTo(&page, QPoint(0, 0)), search->size());
        EXPECT_LE(field.right(), page.width());
        EXPECT_GE(field.left(), 0);
        // Wide windows show the wide column again, not the narrow one they had.
        if (width == 1280) {
            EXPECT_GT(field.width(), 400);
        }
    }
}

// On a narrow window the home page's floating bar lies over the page's bottom edge: the list ends
// with room for it, so the last card scrolls wholly above it; the insets are the narrow ones.
TEST(DirectoryLayout, TheLastCardScrollsClearOfWhatFloatsOverTheBottomEdge)
{
    DirectoryRig rig;
    DirectoryPage& page = rig.start();
    rig.window->resize(400, 700);
    constexpr int obstruction = 80;
    page.setProperty(AppLayout::kBottomObstructionProperty, obstruction);
    drainEvents();
    const QStringList ids = rig.listedIds();
    ASSERT_FALSE(ids.isEmpty());
    auto* list = page.findChild<QScrollArea*>(QStringLiteral("directoryList"));
    ASSERT_NE(list, nullptr);
    QScrollBar* bar = list->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] {
        bar->setValue(bar->maximum());
        return page.builtCards() == ids.size() && !page.isBuildingCards();
    }));
    drainEvents();
    bar->setValue(bar->maximum());
    drainEvents();
    SiteCard* last = page.cardFor(ids.last());
    ASSERT_NE(last, nullptr);
    const int bottom = last->mapTo(&page, QPoint(0, last->height())).y();
    EXPECT_LE(bottom, page.height() - obstruction);
    auto* filter = page.findChild<QWidget*>(QStringLiteral("directoryFilter"));
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->mapTo(&page, QPoint(0, 0)).x(), 16);
    EXPECT_EQ(last->mapTo(&page, QPoint(0, 0)).x(), 16);

    // Nothing floats over it any more: the end comes back to the list's own margin.
    page.setProperty(AppLayout::kBottomObstructionProperty, 0);
    drainEvents();
    bar->setValue(bar->maximum());
    drainEvents();
    EXPECT_GT(last->mapTo(&page, QPoint(0, last->height())).y(), page.height() - obstruction);
}

// A whole task by keyboard: add a site, open its details, go back; Enter confirms the one-line
// dialog and presses the focused button, and the keyboard comes back where it was.
TEST(DirectoryKeys, AddOpenAndLeaveASiteWithTheKeyboardAlone)
{
    DirectoryRig rig;
    DirectoryPage& page = rig.start();
    KeyboardNavigation::install();
    rig.window->activateWindow();
    page.setSearchText(QStringLiteral("mysite"));
    ASSERT_TRUE(rig.canAdd());
    (*rig.addAction->value())();
    WebsiteEditor* editor = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        editor = rig.window->findChild<WebsiteEditor*>();
        return editor && editor->isVisible();
    }));
    editor->nameField()->setFocus();
    editor->nameField()->setText(QStringLiteral("My site"));
    editor->addressField()->setFocus();
    editor->addressField()->setText(QStringLiteral("https://my.example/"));
    // Enter in the last one-line field saves, as the Save button does.
    QTest::keyClick(editor->addressField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return page.preferences().custom.size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return !rig.window->findChild<WebsiteEditor*>(); }));
    const QString id = page.preferences().custom.first().id;

    SiteCard* card = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (card = page.cardFor(id)) != nullptr; }));
    card->setFocus(Qt::TabFocusReason);
    QTest::keyClick(card, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return rig.navigator->depth() == 1; }));
    auto* details = qobject_cast<WebsiteDetails*>(rig.navigator->topPage());
    ASSERT_NE(details, nullptr);

    // The back arrow is a button: Enter on it leaves the page, and the card has the keyboard again.
    auto* back = details->findChild<QToolButton*>(QStringLiteral("websiteDetailsBack"));
    ASSERT_TRUE(back);
    back->setFocus(Qt::TabFocusReason);
    QTest::keyClick(back, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return rig.navigator->depth() == 0; }));
    EXPECT_EQ(QApplication::focusWidget(), page.cardFor(id));
}

// Arabic has no words of its own for the editor: its English title and labels start at the left,
// and at 400 pixels they wrap rather than being cut.
// A site card draws its focus ring in a sheet of its own, which showed it after a click too: the
// ring is for the keyboard.
TEST(DirectoryKeys, ASiteCardShowsItsFocusRingOnlyForTheKeyboard)
{
    DirectoryRig rig;
    rig.storePreferences(
        {{},
         {customSite(QStringLiteral("c1"), QStringLiteral("Mine"), QStringLiteral("https://mine.example/")),
          customSite(QStringLiteral("c2"), QStringLiteral("Other"),
                     QStringLiteral("https://other.example/"))}});
    DirectoryPage& page = rig.start();
    page.chooseView(DirectoryPage::View::custom);
    drainEvents();
    SiteCard* card = page.cardFor(QStringLiteral("c1"));
    ASSERT_NE(card, nullptr);
    const QColor ring = ThemeContext::of(card).scheme.primary;
    const auto ringShown = [&] {
        const QImage image = card->grab().toImage();
        return image.pixelColor(1, image.height() / 2).rgb() == ring.rgb();
    };
    // Pressed and let go outside, so the details stay shut.
    QTest::mousePress(card, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseRelease(card, Qt::LeftButton, {}, QPoint(-5, -5));
    drainEvents();
    ASSERT_TRUE(card->hasFocus());
    ASSERT_EQ(rig.navigator->depth(), 0);
    EXPECT_FALSE(ringShown());
    QTest::keyClick(card, Qt::Key_Tab);
    drainEvents();
    ASSERT_FALSE(card->hasFocus());
    QTest::keyClick(rig.window->focusWidget(), Qt::Key_Backtab);
    drainEvents();
    ASSERT_TRUE(card->hasFocus());
    EXPECT_TRUE(ringShown());
}

// The favourite button's ring the same: none after a click, one after Tab.
TEST(DirectoryKeys, AFavouriteButtonShowsItsFocusRingOnlyForTheKeyboard)
{
    KeyboardNavigation::install();
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* before = new QPushButton(QStringLiteral("Before"), &window);
    auto* favorite = new SiteFavorite(&window);
    favorite->setState(false, [] {});
    favorite->setFixedSize(48, 48);
    row->addWidget(before);
    row->addWidget(favorite);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    drainEvents();
    const QColor ring = ThemeContext::of(favorite).scheme.primary;
    const auto ringShown = [&] {
        const QImage image = favorite->grab().toImage();
        return image.pixelColor(image.width() / 2, 4).rgb() == ring.rgb();
    };
    QTest::mouseClick(favorite, Qt::LeftButton);
    drainEvents();
    ASSERT_TRUE(favorite->hasFocus());
    EXPECT_FALSE(ringShown());
    before->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    drainEvents();
    ASSERT_TRUE(favorite->hasFocus());
    EXPECT_TRUE(ringShown());
}

TEST(DirectoryLayout, TheAddDialogsEnglishFallbackStartsAtTheLeftInArabic)
{
    Localization::instance().setLanguage(AppLanguage::arabic);
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    {
        DirectoryRig rig;
        DirectoryPage& page = rig.start();
        rig.window->resize(400, 700);
        page.setSearchText(QStringLiteral("mysite"));
        ASSERT_TRUE(rig.canAdd());
        (*rig.addAction->value())();
        WebsiteEditor* editor = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            editor = rig.window->findChild<WebsiteEditor*>();
            return editor && editor->isVisible();
        }));
        drainEvents();
        EXPECT_EQ(editor->layoutDirection(), Qt::RightToLeft);
        int english = 0;
        for (QLabel* label : editor->findChildren<QLabel*>()) {
            if (label->isHidden() || label->text().isEmpty())
                continue;
            SCOPED_TRACE(label->text().toStdString());
            const bool latin = plainTextDirection(label->text(), Qt::RightToLeft) == Qt::LeftToRight;
            english += latin ? 1 : 0;
            EXPECT_EQ(label->layoutDirection(), latin ? Qt::LeftToRight : Qt::RightToLeft);
            ASSERT_TRUE(label->wordWrap());
            EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        }
        EXPECT_GE(english, 3);
        editor->reject();
        drainEvents();
    }
    Localization::instance().setLanguage(AppLanguage::english);
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

} // namespace
} // namespace velk
