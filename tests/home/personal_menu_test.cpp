/*
 * Drives the personal menu of the home page with real mouse clicks and checks what follows: the
 * route on the navigator, the page factory called and the arguments it got. A test fills the
 * factories in screens before it calls create(), and the lambdas record each call for the
 * assertions. Other tests move the clock and record tool use to watch the count under the last
 * entry, or measure the menu inside its viewport. The final test needs no home page: it paints a
 * single entry into an image and measures where the dark pixels lie.
 */
#include "features/toolbox/application/dashboard_record.h"
#include "home_rig.h"

#include "core/design/theme_context.h"

#include "shell/home/destination_page.h"
#include "shell/home/personal_menu.h"
#include "shell/home/personal_menu_entry.h"

#include <QTest>

namespace velk {
namespace {

using test::completes;
using test::drainEvents;
using test::waitUntil;

using PersonalMenuTest = test::HomeTest;

// A day in microseconds: 86,400 seconds times 1,000,000 is 86,400,000,000. The LL on the first
// factor makes the whole product 64-bit, as a 32-bit int could not hold it.
constexpr qint64 kDay = 24LL * 60 * 60 * 1'000'000;

// No factory is set in screens here, and the menu must still list every entry, each of them
// disabled.
TEST_F(PersonalMenuTest, SevenEntriesInOrderDisabledUntilTheirPagesExist)
{
    HomePage& home = create();
    PersonalMenu* menu = home.personalMenu();
    // The titles stand in the order of the Entry values, because the loop casts i to Entry and
    // compares with titles[i]. A new or moved entry needs the same change here.
    const QStringList titles = {QStringLiteral("My settings"),   QStringLiteral("Model settings"),
                                QStringLiteral("Favorites"),     QStringLiteral("Saved results"),
                                QStringLiteral("Tool history"),  QStringLiteral("Product watch"),
                                QStringLiteral("Inactive tools")};
    for (int i = 0; i < PersonalMenu::kEntryCount; ++i) {
        PersonalMenuEntry* entry = menu->entry(PersonalMenu::Entry(i));
        EXPECT_EQ(entry->title(), titles[i]);
        EXPECT_FALSE(entry->isEnabled()) << i;
        QTest::mouseClick(entry, Qt::LeftButton);
    }
    // Checked once after all the clicks: a push by any one of the entries would leave the depth
    // above 0.
    EXPECT_EQ(navigator->depth(), 0);
}

TEST_F(PersonalMenuTest, EntriesPushTheirPagesWithWhatTheyNeed)
{
    // One record for each factory call. The flags only say whether an argument was set; a field
    // that a factory does not receive stays false or empty.
    struct Opened {
        QString what;
        std::optional<PersonalCollection> collection;
        bool hasController = false;
        bool hasDiscovery = false;
        bool hasOpenTool = false;
    };
    // The lambdas are stored in screens, which outlives the locals of this function, so they share
    // ownership of the list instead of referring to a local.
    auto opened = std::make_shared<QList<Opened>>();
    screens.userCenterPage = [opened](HomeDiscoveryController* discovery) {
        opened->append({QStringLiteral("user"), std::nullopt, false, discovery != nullptr, false});
        return new QWidget();
    };
    screens.modelSettingsPage = [opened] {
        opened->append({QStringLiteral("models"), std::nullopt, false, false, false});
        return new QWidget();
    };
    screens.personalLibraryPage = [opened](PersonalCollection collection, DashboardController* controller,
                                           ToolInputs::OpenTool openTool) {
        opened->append({QStringLiteral("library"), collection, controller != nullptr, false, bool(openTool)});
        return new QWidget();
    };
    screens.productDiscoveryPage = [opened](HomeDiscoveryController* discovery) {
        opened->append({QStringLiteral("discovery"), std::nullopt, false, discovery != nullptr, false});
        return new QWidget();
    };
    screens.toolMaintenancePage = [opened](DashboardController* controller) {
        opened->append({QStringLiteral("inactive"), std::nullopt, controller != nullptr, false, false});
        return new QWidget();
    };
    HomePage& home = create();
    // The menu sits in the fourth destination. It has to be the shown one, since isVisible()
    // further down also needs every ancestor of the menu to be shown.
    home.select(3);
    PersonalMenu* menu = home.personalMenu();

    struct Case {
        PersonalMenu::Entry entry;
        QString route;
        QString what;
        std::optional<PersonalCollection> collection;
    };
    // Three entries open the same library page and differ only in route and collection, so the
    // collection is what tells their rows apart.
    const Case cases[] = {
        {PersonalMenu::Entry::userCenter, QStringLiteral("/user-center"), QStringLiteral("user"),
         std::nullopt},
        {PersonalMenu::Entry::modelSettings, QStringLiteral("/model-settings"), QStringLiteral("models"),
         std::nullopt},
        {PersonalMenu::Entry::favorites, QStringLiteral("/library/favorites"), QStringLiteral("library"),
         PersonalCollection::favorites},
        {PersonalMenu::Entry::results, QStringLiteral("/library/results"), QStringLiteral("library"),
         PersonalCollection::results},
        {PersonalMenu::Entry::history, QStringLiteral("/library/history"), QStringLiteral("library"),
         PersonalCollection::history},
        {PersonalMenu::Entry::productDiscovery, QStringLiteral("/product-discovery"),
         QStringLiteral("discovery"), std::nullopt},
        {PersonalMenu::Entry::inactiveTools, QStringLiteral("/inactive-tools"), QStringLiteral("inactive"),
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route.toStdString());
        // Emptied for each case, so that a size of 1 below means this click built exactly one
        // page.
        opened->clear();
        PersonalMenuEntry* entry = menu->entry(c.entry);
        ASSERT_TRUE(entry->isEnabled());
        QTest::mouseClick(entry, Qt::LeftButton);
        EXPECT_EQ(navigator->topName(), c.route);
        ASSERT_EQ(opened->size(), 1);
        EXPECT_EQ(opened->at(0).what, c.what);
        // Two empty optionals compare equal, so this line serves the library rows and the others
        // alike.
        EXPECT_EQ(opened->at(0).collection, c.collection);
        if (c.what == QStringLiteral("library")) {
            EXPECT_TRUE(opened->at(0).hasController);
            EXPECT_TRUE(opened->at(0).hasOpenTool);
        }
        if (c.what == QStringLiteral("user") || c.what == QStringLiteral("discovery")) {
            EXPECT_TRUE(opened->at(0).hasDiscovery);
        }
        // Going back returns to the menu.
        navigator->pop();
        EXPECT_EQ(navigator->depth(), 0);
        EXPECT_TRUE(menu->isVisible());
    }
}

TEST_F(PersonalMenuTest, InactiveToolsCountFollowsTheController)
{
    HomePage& home = createLoaded();
    PersonalMenuEntry* entry = home.personalMenu()->entry(PersonalMenu::Entry::inactiveTools);
    DashboardController* controller = home.dashboard();
    // A fresh start: nothing to review.
    EXPECT_TRUE(entry->subtitle().isEmpty());

    // A month later, every tool but three has been used.
    clock->advance(31 * kDay);
    // These three get no use after the clock has moved, so they are the ones the subtitle counts.
    const QList<DashboardTool> unused = {DashboardTool::dice, DashboardTool::qr, DashboardTool::level};
    for (DashboardTool tool : allDashboardTools()) {
        if (!unused.contains(tool)) {
            ASSERT_TRUE(completes(controller->record().recordUse(tool)));
        }
    }
    EXPECT_EQ(entry->subtitle(), QStringLiteral("3 tools to review"));
    // The row grows with its subtitle: 72 high with one, 56 without, as checked again once the
    // count is gone.
    EXPECT_EQ(entry->sizeHint().height(), 72);

    // The count follows review and use.
    ASSERT_TRUE(completes(controller->record().reviewTool(DashboardTool::dice, false)));
    // A review alone takes a tool off the count, without any use of it: 3 becomes 2.
    EXPECT_EQ(entry->subtitle(), QStringLiteral("2 tools to review"));
    ASSERT_TRUE(completes(controller->record().recordUse(DashboardTool::qr)));
    ASSERT_TRUE(completes(controller->record().recordUse(DashboardTool::level)));
    // The two uses bring the count from 2 to 0, and at 0 the subtitle is empty instead of naming a
    // zero.
    EXPECT_TRUE(entry->subtitle().isEmpty());
    EXPECT_EQ(entry->sizeHint().height(), 56);
    // No other entry has a subtitle.
    for (int i = 0; i < PersonalMenu::kEntryCount - 1; ++i)
        EXPECT_TRUE(home.personalMenu()->entry(PersonalMenu::Entry(i))->subtitle().isEmpty());
}

TEST_F(PersonalMenuTest, ListStaysAtTheStartAndAtMost720Wide)
{
    // inset is the expected gap at the top and at the side where reading starts; capped says
    // whether the window is wide enough for the 720 limit to apply.
    struct Case {
        int width;
        Qt::LayoutDirection direction;
        int inset;
        bool capped;
    };
    const Case cases[] = {
        {1400, Qt::LeftToRight, 24, true},
        {1400, Qt::RightToLeft, 24, true},
        {500, Qt::LeftToRight, 16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        SCOPED_TRACE(int(c.direction));
        HomePage& home = create(QSize(c.width, 900));
        home.setLayoutDirection(c.direction);
        home.select(3);
        // The new direction and selection cause layout work that is still queued; the geometry
        // below is only right once it has run.
        drainEvents();
        auto* page = qobject_cast<DestinationPage*>(home.destinationScreen(HomeDestination::mine));
        ASSERT_NE(page, nullptr);
        PersonalMenu* menu = home.personalMenu();
        const int viewport = page->viewport()->width();
        // Mapped into the viewport, so the gaps are measured from the visible area and not from
        // whichever widget is the menu's parent.
        const QRect inViewport(menu->mapTo(page->viewport(), QPoint(0, 0)), menu->size());
        EXPECT_EQ(inViewport.top(), c.inset);
        if (c.capped) {
            EXPECT_EQ(menu->width(), 720);
            // QRect::right() is the last column inside the rectangle, hence the extra 1 when
            // mirrored: in a viewport 1000 wide with an inset of 24 it is 975.
            if (c.direction == Qt::LeftToRight)
                EXPECT_EQ(inViewport.left(), c.inset);
            else
                EXPECT_EQ(inViewport.right(), viewport - c.inset - 1);
        } else {
            // Below the cap the menu fills what the two insets leave, here the viewport's width
            // less 32.
            EXPECT_EQ(menu->width(), viewport - 2 * c.inset);
        }
    }
}

} // namespace
} // namespace velk

namespace velk {
namespace {

// The mean x, as a share of the width, of the dark pixels in a band of columns.
double inkCentreBetween(const QImage& image, int from, int to)
{
    // The band takes in column from and leaves out column to. Dark pixels at 100 and 140 in an
    // image 600 wide have their mean at 120, which gives 0.2.
    double sum = 0;
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = from; x < to; ++x)
            if (image.pixelColor(x, y).lightness() < 110) {
                sum += x;
                ++count;
            }
    // A real share is never negative, so -1 tells a band without dark pixels from ink at the left
    // edge, and it spares a division by zero.
    return count ? sum / count / image.width() : -1;
}

TEST(PersonalMenuEntryLook, TheTitleSitsBesideItsIconInBothDirections)
{
    // The measurement looks for dark pixels, so the title has to be painted dark on a light
    // ground.
    ThemeContext::instance().apply(Brightness::light);
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        PersonalMenuEntry entry(AppIcon::favorites);
        entry.setTitle(QStringLiteral("Favorites"));
        entry.setLayoutDirection(direction);
        entry.resize(600, entry.sizeHint().height());
        const QImage image = entry.grab().toImage();
        // Only the text band between the two icons.
        const double centre = inkCentreBetween(image, 70, 530);
        // Guards the comparison below: the -1 for no ink would otherwise pass as a title at the
        // left.
        ASSERT_GE(centre, 0);
        if (direction == Qt::RightToLeft)
            EXPECT_GT(centre, 0.6) << "beside the icon at the right";
        else
            EXPECT_LT(centre, 0.4);
    }
}

} // namespace
} // namespace velk
