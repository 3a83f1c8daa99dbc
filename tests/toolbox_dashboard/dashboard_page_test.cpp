/*
 * Drives the dashboard page through the fixture's controller: a test changes the record (mode,
 * visibility, checklist, reminders), lets pending events run or waits for a condition, and then
 * reads the cards, overview, alert or navigator for the outcome. Most tests begin with
 * createPage(), because the page and a loaded controller have to exist before either is used.
 * Clock and timers are stepped by hand, so due times are exact and nothing sleeps through real
 * minutes. The tests run from what a mode shows, through masonry layout and dragging, to full tool
 * pages and reminder alerts.
 */
#include "dashboard_fixture.h"

#include "core/widgets/dialog_scrim.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/domain/checklist/checklist_reminder.h"
#include "features/toolbox/presentation/checklist/checklist_content.h"
#include "features/toolbox/presentation/dashboard/tool_card.h"
#include "features/toolbox/presentation/dashboard/tool_masonry.h"
#include "features/toolbox/presentation/full_page/full_tool_page.h"
#include "features/toolbox/presentation/manage/dashboard_overview.h"
#include "features/toolbox/presentation/reminders/checklist_reminder_alert.h"
#include "features/toolbox/presentation/shared/dashboard_palette.h"
#include "features/toolbox/presentation/shared/tool_accent.h"
#include "features/toolbox/presentation/tool_host/tool_content.h"
#include "support/reparent_watch.h"

#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVariantAnimation>

namespace velk::test {
namespace {

using namespace std::chrono_literals;

// Searches the modes in their listed order for one that shows neither location nor scenarios, so
// the caller need not name a mode. The result is empty when no mode qualifies, and the caller has
// to check that before dereferencing it.
std::optional<DashboardProfile> modeWithoutPanels()
{
    for (DashboardProfile mode : allDashboardProfiles()) {
        if (mode == DashboardProfile::general || mode == DashboardProfile::officeAdministration ||
            mode == DashboardProfile::softwareDevelopment || mode == DashboardProfile::outdoor ||
            mode == DashboardProfile::outdoorExploration)
            continue;
        if (!profileShowsLocation(mode) && profileScenarios(mode).isEmpty())
            return mode;
    }
    return std::nullopt;
}

// Builds an enabled, silent reminder. With the defaults it has no weekdays to repeat on and no
// snooze minutes. The minute stays 9 * 60 = 540 whatever the due time is, so a test must not
// expect the two to agree.
ChecklistReminder reminderAt(const Instant& due, std::set<int> weekdays = {}, int snooze = 0)
{
    ChecklistReminder reminder;
    reminder.dueAt = due;
    reminder.minute = 9 * 60;
    reminder.weekdays = std::move(weekdays);
    reminder.snooze = snooze;
    reminder.sound = false;
    reminder.enabled = true;
    return reminder;
}

// ---- what a mode shows

TEST_F(DashboardTest, CodingModeFoldsTextIntoTheJsonCardTitledPasteAndProcess)
{
    createPage();
    controller->record().selectProfile(DashboardProfile::softwareDevelopment);
    // The page follows the record through queued events, so they have to run before the plan and
    // the cards are read.
    drainEvents();
    ASSERT_TRUE(controller->record().visibleTools().contains(DashboardTool::json));
    EXPECT_EQ(page->plan().lead, DashboardTool::json);
    // Text has no card of its own here, because the JSON card takes its place; the title and the
    // content kind below show the merged form.
    EXPECT_EQ(page->card(DashboardTool::text), nullptr);
    ToolCard* json = page->card(DashboardTool::json);
    ASSERT_NE(json, nullptr);
    EXPECT_EQ(json->title(), QStringLiteral("Paste and process"));
    EXPECT_EQ(json->content()->kind(), ToolContent::Kind::programmingWorkbench);
    EXPECT_FALSE(json->reorderable());
}

// A mode switch costs the cards it shows, not what they hold: a card that comes out the same in
// the new mode stays as it is (a long checklist keeps its laid-out rows); one whose look follows
// the mode is made again for it.
TEST_F(DashboardTest, AModeSwitchKeepsTheCardsThatLookTheSameInTheNewMode)
{
    // One switch between two modes and the tool whose card is followed through it; kept says
    // whether the very same card object must come out at the other end.
    struct Case {
        DashboardProfile from;
        DashboardProfile to;
        DashboardTool tool;
        bool kept;
    };
    const Case cases[] = {
        {DashboardProfile::study, DashboardProfile::home, DashboardTool::checklist, true},
        {DashboardProfile::study, DashboardProfile::home, DashboardTool::countdown, true},
        {DashboardProfile::home, DashboardProfile::study, DashboardTool::checklist, true},
        {DashboardProfile::study, DashboardProfile::training, DashboardTool::notes, true},
        // The business mode's countdown has its own look.
        {DashboardProfile::study, DashboardProfile::officeAdministration, DashboardTool::countdown, false},
    };
    createPage();
    QStringList texts;
    for (int i = 0; i < 150; ++i)
        texts << QStringLiteral("Item %1: pick up the parcel and the groceries on the way home").arg(i);
    // The long checklist goes in before the first switch, so the cases that keep the checklist
    // card carry all 150 rows along.
    ASSERT_TRUE(finishTask(controller->record().addChecklistItems(texts)));
    ASSERT_EQ(controller->record().library().checklist.size(), 150);
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 to %2, %3")
                         .arg(profileId(c.from), profileId(c.to), toolName(c.tool))
                         .toStdString());
        // Each case sets its own starting mode, since the case before it may have ended in another
        // one. Waiting for the pending cards keeps late builds of this mode out of the count taken
        // next.
        controller->record().selectProfile(c.from);
        ASSERT_TRUE(waitUntil([this] { return page->pendingCards() == 0; }));
        ToolCard* before = page->card(c.tool);
        ASSERT_NE(before, nullptr);
        const int madeBefore = page->cardsMade();
        // Collected before the switch and as tools, not card pointers, because cards that do not
        // fit the new mode may be gone afterwards.
        QList<DashboardTool> carried;
        for (ToolCard* card : page->cards()) {
            if (card->fitsMode(c.to))
                carried << card->tool();
        }

        controller->record().selectProfile(c.to);
        ASSERT_TRUE(waitUntil([this] { return page->pendingCards() == 0; }));
        drainEvents();
        ToolCard* after = page->card(c.tool);
        ASSERT_NE(after, nullptr);
        // The old pointer is only compared here, never followed: when the card was made again, the
        // old one may no longer exist.
        EXPECT_EQ(after == before, c.kept);
        // A kept card must still take on the new mode, in its own configuration as well as in its
        // content's arguments.
        EXPECT_EQ(after->config().mode, c.to);
        EXPECT_EQ(after->content()->args().profile, c.to);
        EXPECT_TRUE(after->isVisible());
        EXPECT_TRUE(page->isAncestorOf(after));
        // Only the cards the new mode adds, or shows differently, are made.
        int made = 0;
        for (DashboardTool tool : page->builtTools())
            made += carried.contains(tool) ? 0 : 1;
        // Checks the exact number, so a needless rebuild fails as much as a missing one. If the
        // new mode builds six tools and four of them were carried, two cards must have been made.
        EXPECT_EQ(page->cardsMade() - madeBefore, made);
    }
}

// The mode change's fade looks like the content column at 80 % opacity shifted down by 8, while
// nothing renders the whole column (however long a checklist card makes it) into a picture.
TEST_F(DashboardTest, TheModeChangeFadeVeilsOnlyWhatIsOnScreen)
{
    createPage();
    QStringList texts;
    for (int i = 0; i < 150; ++i)
        texts << QStringLiteral("Item %1").arg(i);
    ASSERT_TRUE(finishTask(controller->record().addChecklistItems(texts)));
    controller->record().selectProfile(DashboardProfile::study);
    // The first switch has to be over entirely, or the animation found below could still be
    // showing that one.
    ASSERT_TRUE(waitUntil([this] { return !page->transitionRunning() && page->pendingCards() == 0; }));

    controller->record().selectProfile(DashboardProfile::home);
    auto* animation = page->findChild<QVariantAnimation*>(QStringLiteral("toolbox.dashboard.transition"));
    ASSERT_NE(animation, nullptr);
    ASSERT_TRUE(page->transitionRunning());
    // Pausing holds the fade near its start while the remaining cards are built, so the picture
    // taken below does not depend on how fast the machine is.
    animation->pause();
    ASSERT_TRUE(waitUntil([this] { return page->pendingCards() == 0; }));
    drainEvents();
    QWidget* column = page->findChild<QWidget*>(QStringLiteral("toolbox.dashboard.content"));
    ASSERT_NE(column, nullptr);
    // A graphics effect makes Qt render its widget and all children into a picture first. This
    // loop starts at the column and climbs to the window; the next one covers everything inside
    // the column.
    for (QWidget* w = column; w; w = w->parentWidget())
        EXPECT_EQ(w->graphicsEffect(), nullptr) << w->objectName().toStdString();
    for (QWidget* w : column->findChildren<QWidget*>())
        EXPECT_EQ(w->graphicsEffect(), nullptr) << w->objectName().toStdString();
    QWidget* viewport = page->scrollArea()->viewport();
    const QColor ground = ThemeContext::of(page).pageBackground;
    // As the window shows them: over the page's ground.
    const auto onGround = [&ground](const QPixmap& picture) {
        // An opaque format filled with the ground settles any transparent parts of the grab, so
        // both pictures can be compared by plain colour values.
        QImage image(picture.size(), QImage::Format_RGB32);
        // Without the same pixel ratio the painter would scale the grab, and the sample points
        // would no longer match on high-density screens.
        image.setDevicePixelRatio(picture.devicePixelRatio());
        image.fill(ground);
        QPainter painter(&image);
        painter.drawPixmap(0, 0, picture);
        return image;
    };
    const QImage fading = onGround(viewport->grab());

    // Setting the time to the full duration ends the animation even though it is paused, so the
    // settled state is reached without playing the fade.
    animation->setCurrentTime(animation->duration());
    ASSERT_TRUE(waitUntil([this] { return !page->transitionRunning(); }));
    drainEvents();
    const QImage settled = onGround(viewport->grab());
    ASSERT_EQ(fading.size(), settled.size());

    // The column's visible part in viewport coordinates. The intersection is needed because the
    // long checklist makes the column reach far below the viewport, where there are no pixels to
    // read.
    const QRect shown = QRect(column->mapTo(viewport, QPoint(0, 0)), column->size()) & viewport->rect();
    ASSERT_GT(shown.height(), 100);
    int compared = 0;
    int worst = 0;
    QPoint worstAt;
    int bad = 0;
    const qreal dpr = fading.devicePixelRatio();
    // The margin of 8 keeps the shifted row inside the visible part: the first y is top + 8, and
    // its partner in the settled picture is top. Steps of 7 and 5 sample the area instead of
    // reading every pixel.
    for (int y = shown.top() + 8; y < shown.bottom() - 8; y += 7) {
        for (int x = shown.left(); x < shown.right(); x += 5) {
            // The fading picture lies 8 lower, so its point at y shows what the settled picture
            // has at y - 8. Points are logical and become device pixels through the ratio.
            const QColor was = settled.pixelColor(QPoint(x, y - 8) * dpr);
            const QColor now = fading.pixelColor(QPoint(x, y) * dpr);
            // Four fifths of the settled channel plus one fifth of the ground: a channel of 100
            // over a ground of 250 gives 80 + 50 = 130.
            const auto blend = [](int c, int g) { return int(std::lround(0.8 * c + 0.2 * g)); };
            const int off = std::max({std::abs(now.red() - blend(was.red(), ground.red())),
                                      std::abs(now.green() - blend(was.green(), ground.green())),
                                      std::abs(now.blue() - blend(was.blue(), ground.blue()))});
            // Up to 3 steps per channel are allowed for rounding in the blending; only the worst
            // of the three channels counts.
            if (off > 3)
                ++bad;
            if (off > worst) {
                worst = off;
                worstAt = QPoint(x, y);
            }
            ++compared;
        }
    }
    // Guards against an empty or tiny sample, with which the colour check below would pass without
    // proving anything.
    EXPECT_GT(compared, 1000);
    EXPECT_LE(worst, 3) << "at " << worstAt.x() << "," << worstAt.y() << ", " << bad << " points off";
    // Settled, nothing lies over the cards.
    for (QWidget* w : column->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // The veil may still exist after the fade, so the check is that it is hidden, not that it
        // is gone.
        if (w->objectName() == QStringLiteral("toolbox.dashboard.veil")) {
            EXPECT_FALSE(w->isVisible());
        }
    }
}

TEST_F(DashboardTest, ModeWithEveryToolHiddenAndNoPanelsShowsOnlyOverviewAndChooseTools)
{
    // The mode must bring no panels, otherwise blocks would remain once the tools are hidden and
    // the empty state could not be tested.
    const auto mode = modeWithoutPanels();
    ASSERT_TRUE(mode);
    createPage();
    controller->record().selectProfile(*mode);
    for (DashboardTool tool : controller->record().visibleTools())
        controller->record().setVisible(tool, false);
    drainEvents();
    // Confirms the setup before the page is judged: with even one tool still visible, the empty
    // button would not be expected.
    ASSERT_TRUE(controller->record().visibleTools().isEmpty());
    EXPECT_TRUE(page->cards().isEmpty());
    EXPECT_TRUE(page->blocks().isEmpty());
    ASSERT_NE(page->emptyButton(), nullptr);
    EXPECT_TRUE(page->emptyButton()->isVisible());
    EXPECT_EQ(page->emptyButton()->text(), QStringLiteral("Choose tools for the dashboard."));
    EXPECT_TRUE(page->overview()->parentWidget() != nullptr);
}

TEST_F(DashboardTest, OverviewTilesStandFirstInTheEverydayModeAndLastInTheOthers)
{
    createPage();
    // A fixed window size makes the positions compared below repeatable.
    root->resize(1000, 800);
    drainEvents();
    DashboardOverview* overview = page->overview();
    ASSERT_NE(overview, nullptr);
    // Overview tiles get their height from layout, which runs later; comparing geometry before
    // that would read zeros.
    ASSERT_TRUE(waitUntil([&] { return overview->isVisible() && overview->height() > 0; }));
    EXPECT_TRUE(overview->clockTile()->isVisible());
    QWidget* content = page->findChild<QWidget*>(QStringLiteral("toolbox.dashboard.content"));
    ASSERT_NE(content, nullptr);
    // Both rectangles are relative to their parents, so the comparison means something only while
    // the overview and the content share one.
    EXPECT_LT(overview->geometry().bottom(), content->geometry().top());

    controller->record().selectProfile(DashboardProfile::study);
    // Waits for the move instead of draining once, because the new order takes effect when the
    // page is laid out again.
    ASSERT_TRUE(waitUntil([&] { return overview->geometry().top() > content->geometry().bottom(); }));
    EXPECT_GT(overview->height(), 0);

    // Choosing a tile's detail opens it under the tiles; choosing it again closes it.
    QTest::mouseClick(overview->clockTile(), Qt::LeftButton);
    // The same click opens and closes the detail, so the state after the first click has to be
    // checked before the second.
    EXPECT_EQ(overview->detail(), DashboardOverviewDetail::clock);
    QTest::mouseClick(overview->clockTile(), Qt::LeftButton);
    EXPECT_EQ(overview->detail(), std::nullopt);
}

TEST_F(DashboardTest, StartingInAThemeGivesTheSameAccentsAsSwitchingToIt)
{
    // The home page puts the page under the toolbox palette after the page made its cards.
    const auto accentsAfter = [this](Brightness start, Brightness end) {
        // The theme is set before the page is made, so the cards take their first accents from the
        // starting brightness.
        ThemeContext::instance().apply(start);
        createPage(false);
        DashboardPalette::scope(root.get());
        // The switch comes while the cards exist but before the window is shown. When start and
        // end are equal nothing is switched, and the accents must be right from creation and the
        // palette scope alone.
        if (end != start)
            ThemeContext::instance().apply(end);
        root->show();
        drainEvents();
        // Keyed by tool, since the two runs build separate pages whose cards have nothing else in
        // common.
        QMap<DashboardTool, QRgb> accents;
        for (ToolCard* card : page->cards())
            accents.insert(card->tool(), card->accent().rgba());
        return accents;
    };
    // Each brightness is reached both ways. For dark, one page starts light and switches to dark,
    // and the other starts dark; then the same is done for light.
    for (const Brightness shown : {Brightness::dark, Brightness::light}) {
        const Brightness other = shown == Brightness::dark ? Brightness::light : Brightness::dark;
        const QMap<DashboardTool, QRgb> switched = accentsAfter(other, shown);
        root->hide();
        // An empty root page takes the dashboard's place, so the second run builds its page anew
        // instead of reusing cards that have already been through a switch.
        navigator->setRootPage(new QWidget);
        drainEvents();
        const QMap<DashboardTool, QRgb> started = accentsAfter(shown, shown);
        ASSERT_FALSE(started.isEmpty());
        EXPECT_EQ(started, switched) << int(shown);
        const ColorScheme& toolbox = ThemeContext::instance().dashboardTheme().scheme;
        // Two equal maps could both be wrong, so each accent is also compared with the one worked
        // out from the theme's own scheme.
        for (auto it = started.begin(); it != started.end(); ++it)
            EXPECT_EQ(it.value(), toolAccent(toolbox, toolCategory(it.key())).rgba())
                << toolName(it.key()).toStdString();
        root->hide();
        navigator->setRootPage(new QWidget);
        drainEvents();
    }
    // The theme context is shared by the whole process; leaving it dark would change what later
    // tests start from.
    ThemeContext::instance().apply(Brightness::light);
}

TEST_F(DashboardTest, EverydayModeKeepsCardsAcrossRefreshesAndDropsHiddenOnes)
{
    createPage();
    const QList<DashboardTool> visible = controller->record().visibleTools();
    // With three or more tools the first and the last are different cards, so one can be hidden
    // while the other is watched.
    ASSERT_GE(visible.size(), 3);
    ToolCard* first = page->card(visible.first());
    ASSERT_NE(first, nullptr);
    controller->record().setVisible(visible.last(), false);
    drainEvents();
    // Compares the pointer taken before the refresh: an equal card made anew would fail.
    EXPECT_EQ(page->card(visible.first()), first);
    EXPECT_EQ(page->card(visible.last()), nullptr);
}

// ---- masonry

TEST(ToolMasonryMetrics, ColumnsFollowTheWidthAndTheTextScale)
{
    struct Case {
        double width;
        double scale;
        double tile;
        int columns;
    };
    // Columns follow from tile width and gap. Three tiles of 296 need 3 * 296 + 2 * 16 = 920 and
    // fit in 1000; two need 608, so 624 holds two and 600 only one. At scale 2 the tile is 472,
    // and two need 960. A width of 5000 stays at the limit of three, and a width of 0 still gives
    // one column.
    const Case cases[] = {
        {1000, 1, 296, 3}, {624, 1, 296, 2},  {600, 1, 296, 1},
        {1000, 2, 472, 2}, {5000, 1, 296, 3}, {0, 1, 296, 1},
    };
    for (const Case& c : cases) {
        // The first three arguments are the base tile width, the column limit and the gap; the
        // available width and the text scale vary by case. The largest block width below is 3 *
        // 600 + 2 * 16 = 1832.
        const auto m = ToolMasonry::metrics(296, 3, 16, c.width, c.scale);
        EXPECT_DOUBLE_EQ(m.tileWidth, c.tile) << c.width << " " << c.scale;
        EXPECT_EQ(m.columns, c.columns) << c.width << " " << c.scale;
    }
    // Columns stop growing at 600 on very wide screens.
    EXPECT_DOUBLE_EQ(ToolMasonry::metrics(296, 3, 16, 5000, 1).maxWidth, 3 * 600 + 2 * 16);
}

TEST_F(DashboardTest, MasonryBlockOfTheDashboardLaysOutThreeColumnsAt1000)
{
    ToolMasonry block(296, 3, 16);
    for (int i = 0; i < 4; ++i) {
        auto* tile = new QLabel(QStringLiteral("tile"));
        tile->setMinimumHeight(40);
        block.addTile(tile);
    }
    // The height is asked for at the same width the block is given, as a parent layout would do;
    // four tiles in three columns need a second row.
    block.resize(1000, block.heightForWidth(1000));
    block.show();
    drainEvents();
    EXPECT_EQ(block.columnCount(), 3);
    const QList<QWidget*> tiles = block.tiles();
    ASSERT_EQ(tiles.size(), 4);
    // Two gaps of 16 leave 968 for three columns, about 322.67 each. Widget widths are whole
    // pixels, hence the tolerance of 1.
    EXPECT_NEAR(tiles[0]->width(), (1000 - 32) / 3.0, 1.0);
}

// The checklist card's "Add item" drops its label where the label would not fit beside the title,
// and where the label shows the button has the whole width it asks for: the label was cut at
// widths where half the header held it but half the row beside the title did not.
TEST_F(DashboardTest, TheChecklistCardsAddButtonShowsItsWholeLabelOrNone)
{
    createPage();
    // The starting mode need not show the checklist, so it is switched on before its card is
    // looked up.
    controller->record().setVisible(DashboardTool::checklist, true);
    drainEvents();
    ToolCard* checklist = nullptr;
    for (ToolCard* card : page->cards()) {
        if (card->tool() == DashboardTool::checklist)
            checklist = card;
    }
    ASSERT_NE(checklist, nullptr);
    ChecklistAddButton* add = checklist->checklistAddButton();
    ASSERT_NE(add, nullptr);
    bool labelled = false;
    bool iconOnly = false;
    // Goes through 53 widths in steps of 20, so the change between the two forms is crossed
    // wherever the font and style put it. Events are drained after each resize, because the header
    // chooses its form during layout.
    for (int width = 360; width <= 1400; width += 20) {
        root->resize(width, 800);
        drainEvents();
        QPushButton* button = add->button();
        // Either form is right at any width; what must not happen is a label narrower than the
        // button's size hint, which would be cut.
        if (add->iconOnly()) {
            iconOnly = true;
            EXPECT_TRUE(button->text().isEmpty()) << width;
        } else {
            labelled = true;
            EXPECT_GE(button->width(), button->sizeHint().width()) << width;
        }
    }
    // Both forms turn up over these widths.
    EXPECT_TRUE(labelled);
    // Had just one form turned up, the checks for the other would never have run, and the test
    // would pass without covering it.
    EXPECT_TRUE(iconOnly);
}

// ---- dragging

TEST_F(DashboardTest, DroppingInTheAutomaticEverydayOrderSwitchesToAManualOrder)
{
    createPage();
    // No stored order means the automatic one; the drop below must be what creates a manual order.
    ASSERT_FALSE(controller->record().order().has_value());
    const QList<DashboardTool> visible = controller->record().visibleTools();
    ASSERT_GE(visible.size(), 3);
    const DashboardTool dragged = visible[0];
    // Two places below the dragged tool, so the drop is a real move downwards past a card in
    // between.
    const DashboardTool target = visible[2];
    ToolCard* targetCard = page->card(target);
    ASSERT_NE(targetCard, nullptr);
    ASSERT_NE(targetCard->dragHandle(), nullptr);
    // The refused drop comes first and must leave no order behind, so the order read later comes
    // from the second drop.
    EXPECT_FALSE(targetCard->dropTool(target)) << "a card never takes itself";
    EXPECT_TRUE(targetCard->dropTool(dragged));
    drainEvents();
    ASSERT_TRUE(controller->record().order().has_value());
    const QList<DashboardTool> order = *controller->record().order();
    // With visible tools a, b, c, dropping a on c gives b, c, a: a is at 2 and c at 1. The check
    // is relative, so tools further down do not matter.
    EXPECT_EQ(order.indexOf(dragged), order.indexOf(target) + 1)
        << "moved down, it lands just behind the target";
}

TEST_F(DashboardTest, OtherModesHaveNoDragHandleAndTakeNoDrops)
{
    createPage();
    controller->record().selectProfile(DashboardProfile::study);
    drainEvents();
    const QList<ToolCard*> cards = page->cards();
    ASSERT_FALSE(cards.isEmpty());
    for (ToolCard* card : cards) {
        EXPECT_EQ(card->dragHandle(), nullptr);
        // The calculator stands for any known tool dragged in. Its own card makes the condition
        // false whatever acceptsDrop returns, so the check bears on all the other cards.
        EXPECT_FALSE(card->acceptsDrop(DashboardTool::calculator) &&
                     card->tool() != DashboardTool::calculator);
    }
}

TEST_F(DashboardTest, OnlyDragsFromThisWindowWithAKnownToolCount)
{
    createPage();
    // A widget without a parent is a window of its own and stands for a drag begun elsewhere in
    // the application.
    QWidget other;
    QMimeData mime;
    mime.setData(QString::fromLatin1(dashboardToolMimeType), QByteArrayLiteral("calculator"));
    // The payload is a tool's name, the second argument the widget the drag came from, and the
    // third the window that would take the drop.
    EXPECT_EQ(draggedDashboardTool(&mime, page, root.get()), DashboardTool::calculator);
    EXPECT_EQ(draggedDashboardTool(&mime, &other, root.get()), std::nullopt);
    // Qt reports no source widget for a drag that comes from another application, so a null source
    // has to be refused even though the tool's name is known.
    EXPECT_EQ(draggedDashboardTool(&mime, nullptr, root.get()), std::nullopt);
    // Names are matched exactly, so a capital letter makes the tool unknown.
    mime.setData(QString::fromLatin1(dashboardToolMimeType), QByteArrayLiteral("Calculator"));
    EXPECT_EQ(draggedDashboardTool(&mime, page, root.get()), std::nullopt);
    // These bytes are not valid UTF-8; a payload that cannot be decoded must end as no tool.
    mime.setData(QString::fromLatin1(dashboardToolMimeType), QByteArrayLiteral("\xff\xfe"));
    EXPECT_EQ(draggedDashboardTool(&mime, page, root.get()), std::nullopt);
}

// ---- full tool page

TEST_F(DashboardTest, OpeningTheCalculatorPushesItsPageAndRecordsOneUse)
{
    createPage();
    // The count is compared with its earlier value, and a tool without an entry reads as 0.
    const qint64 before = controller->record().usage().value(DashboardTool::calculator);
    bool closed = false;
    // The coroutine refers to the test's locals, so it has to finish before the test returns; the
    // wait for closed at the end sees to that as well as to the result.
    auto opening = [&]() -> QCoro::Task<> {
        auto openDashboardToolTask =
            openDashboardTool(page, DashboardTool::calculator, controller.get(), inputs.get());
        co_await openDashboardToolTask;
        closed = true;
    };
    // Started without awaiting: the task stays suspended as long as the tool page is open, so
    // waiting for it here would never reach the checks.
    opening();
    drainEvents();
    EXPECT_EQ(navigator->topName(), QStringLiteral("/tools/calculator"));
    // The use is recorded asynchronously and may arrive after the page is already showing.
    EXPECT_TRUE(waitUntil(
        [&] { return controller->record().usage().value(DashboardTool::calculator) == before + 1; }));
    auto* frame = navigator->topPage()->findChild<ToolPageFrame*>();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->maxBodyWidth(), 720);
    ASSERT_NE(frame->toolContent(), nullptr);
    EXPECT_TRUE(frame->toolContent()->args().expanded);
    // Still false, because the awaited task ends when the page is closed, not when it has opened.
    EXPECT_FALSE(closed);
    EXPECT_FALSE(page->visibleForLocation()) << "a page on top stops location tracking";
    QTest::mouseClick(frame->backButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return closed; }));
    // Depth counts the pages above the root, so 0 means the dashboard is on top again.
    EXPECT_EQ(navigator->depth(), 0);
}

// The page and its frame are made where they show, so neither finished tree is put into the window
// afterwards (each such move took every widget's style, font and palette afresh).
TEST_F(DashboardTest, AToolPageIsMadeInsideTheNavigatorNotMovedThere)
{
    createPage();
    // Set up after createPage(), so that building the dashboard is not part of what is watched.
    ReparentWatch watch;
    bool closed = false;
    auto opening = [&]() -> QCoro::Task<> {
        auto openDashboardToolTask =
            openDashboardTool(page, DashboardTool::dice, controller.get(), inputs.get());
        co_await openDashboardToolTask;
        closed = true;
    };
    opening();
    drainEvents();
    ASSERT_EQ(navigator->topName(), QStringLiteral("/tools/dice"));
    QWidget* top = navigator->topPage();
    ASSERT_NE(top->findChild<ToolPageFrame*>(), nullptr);
    // The page hangs directly in the navigator, and the counts below show that it was not moved
    // there: neither named widget changed its parent while it was being opened.
    EXPECT_EQ(top->parentWidget(), navigator);
    EXPECT_EQ(watch.count(QStringLiteral("toolbox.fullPage")), 0);
    EXPECT_EQ(watch.count(QStringLiteral("toolbox.toolPage")), 0);
    EXPECT_TRUE(top->isVisible());
    EXPECT_TRUE(top->findChild<ToolPageFrame*>()->isVisible());
    // Closing the page lets the suspended coroutine finish while the locals it refers to still
    // exist.
    navigator->pop();
    EXPECT_TRUE(waitUntil([&] { return closed; }));
}

TEST_F(DashboardTest, WorldClockPageGrowsTo1440)
{
    // The frame is made directly, without a controller or a navigator, because the width limit
    // depends on the tool alone; the calculator's is 720.
    ToolPageFrame frame(DashboardTool::worldClock, nullptr, nullptr, false);
    EXPECT_EQ(frame.maxBodyWidth(), 1440);
}

TEST_F(DashboardTest, NothingOpensBeforeLoadingOrForARemovedTool)
{
    // Only the controller is made here, since the first half needs a record that has not been
    // loaded.
    createController();
    // Not loaded yet: no page, no use.
    auto* context = new QWidget;
    navigator->setRootPage(context);
    root->show();
    // The task can be finished at once because no page opens; with a page open it would wait for
    // that page to close.
    finishTask(openDashboardTool(context, DashboardTool::calculator, controller.get(), inputs.get()));
    EXPECT_EQ(navigator->depth(), 0);
    EXPECT_EQ(controller->record().usage().value(DashboardTool::calculator), 0);

    finishTask(controller->load());
    ASSERT_TRUE(controller->record().loaded());
    // Unused for more than a month, then removed in the review.
    clock->advance(40LL * 24 * 3600 * 1000000);
    // The review removes the tool only after the 40 days just added to the clock. That step is
    // 3,456,000,000,000 microseconds, too large for 32 bits, which is why its first factor is a
    // long long.
    ASSERT_TRUE(finishTask(controller->record().reviewTool(DashboardTool::dice, true)));
    ASSERT_FALSE(controller->record().isToolEnabled(DashboardTool::dice));
    finishTask(openDashboardTool(context, DashboardTool::dice, controller.get(), inputs.get()));
    EXPECT_EQ(navigator->depth(), 0);
    EXPECT_EQ(controller->record().usage().value(DashboardTool::dice), 0);
}

// ---- reminders

TEST_F(DashboardTest, OverdueReminderOpensOnResumeAndNothingWhileInactive)
{
    // Set before the page is made, so the page never sees the application as active before the
    // reminder is added.
    lifecycle->setState(AppLifecycleState::inactive);
    createPage();
    // Due 60,000,000 microseconds, that is one minute, before the clock's present time, so it is
    // overdue from the start.
    ASSERT_TRUE(finishTask(controller->record().addChecklistReminder(
        QStringLiteral("Call back"), reminderAt(clock->now().addMicroseconds(-60000000)))));
    drainEvents();
    advance(1s);
    // An overdue reminder would get a timer at once; while the application is inactive there must
    // be neither a timer nor an alert.
    EXPECT_FALSE(page->reminderTimerPending());
    EXPECT_EQ(page->reminderAlert(), nullptr);

    lifecycle->setState(AppLifecycleState::resumed);
    // Time does not move, but timers with no delay left fire, which is how an overdue reminder
    // opens.
    advance(0ms);
    ASSERT_NE(page->reminderAlert(), nullptr);
    EXPECT_TRUE(page->reminderAlert()->isVisible());
    EXPECT_EQ(page->reminderAlert()->findChild<QLabel*>(QStringLiteral("toolbox.reminderAlert.text"))->text(),
              QStringLiteral("Call back"));
    EXPECT_EQ(page->reminderAlert()->snoozeButton(), nullptr) << "no snooze with 0 snooze minutes";
    // Inside the window on the dimmed layer every other dialog has, not in a window of its own.
    EXPECT_FALSE(page->reminderAlert()->isWindow());
    auto* scrim = qobject_cast<DialogScrim*>(page->reminderAlert()->parentWidget());
    ASSERT_NE(scrim, nullptr);
    EXPECT_TRUE(scrim->isVisible());
    // The layer covers the whole window, so nothing beneath it can be clicked while the alert
    // waits.
    EXPECT_EQ(scrim->geometry(), page->window()->rect());
    // Escape does not close it.
    QTest::keyClick(page->reminderAlert(), Qt::Key_Escape);
    // An alert closed by Escape would leave the reminder unanswered, neither stopped nor snoozed.
    EXPECT_TRUE(page->reminderAlert()->isVisible());
}

TEST_F(DashboardTest, TwoRemindersDueAtOneInstantShowInListOrder)
{
    createPage();
    // Computed once and used for both reminders, so their due times are equal to the microsecond
    // and only the list order can decide.
    const Instant due = clock->now().addMicroseconds(5LL * 60 * 1000000);
    ASSERT_TRUE(
        finishTask(controller->record().addChecklistReminder(QStringLiteral("first"), reminderAt(due))));
    ASSERT_TRUE(
        finishTask(controller->record().addChecklistReminder(QStringLiteral("second"), reminderAt(due))));
    drainEvents();
    // Both reminders are armed through the page, and the alert must not come before the five
    // minutes are up.
    EXPECT_TRUE(page->reminderTimerPending());
    advance(5min);
    ChecklistReminderAlert* alert = page->reminderAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->findChild<QLabel*>(QStringLiteral("toolbox.reminderAlert.text"))->text(),
              QStringLiteral("first"));
    QTest::mouseClick(alert->stopButton(), Qt::LeftButton);
    // The next reminder is armed only after the first answer has been stored, so the zero-delay
    // timers are fired on every poll. The old alert's pointer is only compared, as the alert may
    // be gone by now.
    ASSERT_TRUE(waitUntil([&] {
        timers->advance(0ms);
        return page->reminderAlert() && page->reminderAlert() != alert && page->reminderAlert()->isVisible();
    }));
    EXPECT_EQ(page->reminderAlert()->findChild<QLabel*>(QStringLiteral("toolbox.reminderAlert.text"))->text(),
              QStringLiteral("second"));
}

TEST_F(DashboardTest, StopOnAWeeklyReminderKeepsItForItsNextWeekday)
{
    createPage();
    const Instant due = clock->now().addMicroseconds(-1000000);
    // Weekdays make the reminder repeat, and 5 snooze minutes give the alert its snooze button,
    // unlike the reminders above.
    ASSERT_TRUE(finishTask(
        controller->record().addChecklistReminder(QStringLiteral("weekly"), reminderAt(due, {1, 3, 5}, 5))));
    advance(0ms);
    ChecklistReminderAlert* alert = page->reminderAlert();
    ASSERT_NE(alert, nullptr);
    ASSERT_NE(alert->snoozeButton(), nullptr);
    QTest::mouseClick(alert->stopButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !page->reminderAlert() || !page->reminderAlert()->isVisible(); }));
    // Reading past the end would give a default item without a reminder, which the next check
    // catches.
    const auto item = controller->record().library().checklist.value(0);
    ASSERT_TRUE(item.reminder);
    EXPECT_TRUE(item.reminder->enabled);
    // Stopping moves a weekly reminder on to a later due time and leaves it enabled; a due time
    // still in the past would open the alert again at once.
    EXPECT_GT(item.reminder->dueAt, clock->now());
    EXPECT_TRUE(page->reminderTimerPending());
}

TEST_F(DashboardTest, DisablingTheChecklistCancelsThePendingTimer)
{
    createPage();
    // Ninety days ahead, so 50 are still left after the clock moves on by 40. The timer must
    // therefore vanish because the tool is disabled, not because the reminder fell due.
    const Instant due = clock->now().addMicroseconds(90LL * 24 * 3600 * 1000000);
    ASSERT_TRUE(
        finishTask(controller->record().addChecklistReminder(QStringLiteral("later"), reminderAt(due))));
    drainEvents();
    ASSERT_TRUE(page->reminderTimerPending());
    // Moves the clock alone, not the timers, so the pending timer does not fire on the way.
    clock->advance(40LL * 24 * 3600 * 1000000);
    ASSERT_TRUE(finishTask(controller->record().reviewTool(DashboardTool::checklist, true)));
    drainEvents();
    ASSERT_FALSE(controller->record().isToolEnabled(DashboardTool::checklist));
    EXPECT_FALSE(page->reminderTimerPending());
}

TEST_F(DashboardTest, AFailedSaveKeepsTheAlertOpenButLetsTheUserCloseItAndItComesBack)
{
    createPage();
    ASSERT_TRUE(finishTask(
        controller->record().addChecklistReminder(QStringLiteral("pay"), reminderAt(clock->now()))));
    advance(0ms);
    ChecklistReminderAlert* alert = page->reminderAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_FALSE(alert->closeButton()->isVisible()) << "no way around an answer before a failure";
    // Writes start failing only now, because adding the reminder above had to be saved.
    preferences->setWritesFail(true);
    QTest::mouseClick(alert->stopButton(), Qt::LeftButton);
    // The failure arrives asynchronously after the click; until then the alert is still saving.
    ASSERT_TRUE(waitUntil([&] { return alert->failed(); }));
    EXPECT_TRUE(alert->isVisible());
    EXPECT_TRUE(alert->findChild<QLabel*>(QStringLiteral("toolbox.reminderAlert.failure"))->isVisible());
    // Stop stays usable so the answer can be tried again, and the close button now offers a way
    // out without one.
    EXPECT_TRUE(alert->stopButton()->isEnabled());
    ASSERT_TRUE(alert->closeButton()->isVisible());
    EXPECT_TRUE(message().isEmpty()) << "never a success message";

    QTest::mouseClick(alert->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !page->reminderAlert() || !page->reminderAlert()->isVisible(); }));
    EXPECT_TRUE(page->reminderTimerPending()) << "the reminder stays armed";
    // Together with the next step this brackets the return: still closed after 30 seconds, open
    // again after 61.
    advance(30s);
    EXPECT_TRUE(!page->reminderAlert() || !page->reminderAlert()->isVisible())
        << "not at once: the window stays usable";
    advance(31s);
    ASSERT_NE(page->reminderAlert(), nullptr);
    EXPECT_TRUE(page->reminderAlert()->isVisible());
}

// The failure's line fits under the item's text, however many lines that takes: measured by the
// size hint the alert had when it opened, the failure went below the fold of a window with room.
TEST_F(DashboardTest, TheAlertShowsItsFailureWithoutScrolling)
{
    // A plain window is enough, as the alert needs just a host and a way to save, not a dashboard.
    QWidget window;
    window.resize(1280, 720);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // From one word to 32, so the text runs from a single line to several and the failure line
    // starts at different heights.
    for (const int words : {1, 8, 16, 32}) {
        // The save callback always answers false, so every click on Stop leads to the failure
        // state.
        auto* alert = new ChecklistReminderAlert(
            QStringList(words, QStringLiteral("errand")).join(QLatin1Char(' ')), true,
            [](bool) -> QCoro::Task<bool> { co_return false; }, &window);
        DialogScrim::open(&window, alert,
                          {ChecklistReminderAlert::kMaxWidth, 16, false, ChecklistReminderAlert::kMinWidth});
        drainEvents();
        QTest::mouseClick(alert->stopButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return alert->failed(); })) << words;
        drainEvents();
        auto* scroll = alert->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        // The content must fit the viewport as it stands after the failure line was added, and a
        // scroll maximum of 0 confirms that nothing lies below the fold.
        EXPECT_LE(scroll->widget()->height(), scroll->viewport()->height()) << words;
        EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << words;
        // Ends this alert without an answer before the next text is tried, so two never share the
        // window.
        alert->done(ChecklistReminderAlert::ClosedUnanswered);
        drainEvents();
    }
}

} // namespace
} // namespace velk::test
