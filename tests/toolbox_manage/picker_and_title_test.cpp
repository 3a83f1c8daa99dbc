/*
 * Drives the toolbox's mode title and tool picker as live widgets and checks them against the
 * DashboardController's record. A test builds a controller, puts the widget in a window, acts on
 * it by click, key or direct call, lets pending events run, and then compares widget and record.
 * Events must be drained or waited for before reading a result, because menus close and pages
 * change through the event loop. The theme and the platform overrides are shared singletons, so a
 * test that changes them touches state beyond its own widgets.
 */
#include "features/toolbox/application/dashboard_record.h"
#include "manage_fixture.h"

#include "core/design/app_style_sheet.h"
#include "core/design/theme_context.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/keyboard_navigation.h"
#include "core/widgets/safe_text.h"
#include "features/toolbox/presentation/manage/dashboard_mode_title.h"
#include "features/toolbox/presentation/manage/tool_picker.h"
#include "support/contrast.h"

#include <QCheckBox>
#include <QImage>
#include <QPainter>

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>

namespace velk::test {
namespace {

using T = DashboardTool;

class ModeTitleTest : public ManageTest {};

TEST_F(ModeTitleTest, DisabledBeforeLoadThenSwitchesModesFromItsMenu)
{
    DashboardController& dashboard = create();
    auto* title = new DashboardModeTitle(&dashboard);
    push(title);
    EXPECT_FALSE(title->isEnabled());
    EXPECT_EQ(title->nameLabel()->text(), QStringLiteral("Everyday mode"));
    // The direct call goes past the blocking of input that Qt does for a disabled widget, so a
    // null menu shows that toggleMenu() itself declines before the record is loaded.
    title->toggleMenu();
    EXPECT_EQ(title->menu(), nullptr);

    ASSERT_TRUE(run(dashboard.load()));
    EXPECT_TRUE(title->isEnabled());
    title->toggleMenu();
    ASSERT_NE(title->menu(), nullptr);
    // The mark on the current mode is found by its object name, "check", and the other entry must
    // have no such child at all; a hidden one would fail the next expectation.
    EXPECT_NE(title->menu()->entry(DashboardProfile::general)->findChild<QWidget*>(QStringLiteral("check")),
              nullptr);
    EXPECT_EQ(title->menu()->entry(DashboardProfile::study)->findChild<QWidget*>(QStringLiteral("check")),
              nullptr);
    // The menu is gone once the events have run, so no pointer to it or its entries may be used
    // after this point.
    title->menu()->choose(DashboardProfile::study);
    drainEvents();
    EXPECT_EQ(dashboard.record().profile(), DashboardProfile::study);
    EXPECT_EQ(title->nameLabel()->text(), QStringLiteral("Study mode"));
    EXPECT_EQ(title->menu(), nullptr);
}

TEST_F(ModeTitleTest, ItsMenuStaysInsideTheWindowBesideTheTitle)
{
    DashboardController& dashboard = create();
    ASSERT_TRUE(run(dashboard.load()));
    // The title at the window's top and at its foot, in a window the menu fits under and in short
    // ones where it scrolls inside the room left.
    for (const auto& [height, atFoot] :
         {std::pair{560, false}, std::pair{260, false}, std::pair{300, true}}) {
        SCOPED_TRACE(testing::Message() << height << (atFoot ? " foot" : " top"));
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        if (atFoot)
            column->addStretch();
        auto* title = new DashboardModeTitle(&dashboard, &window);
        column->addWidget(title);
        if (!atFoot)
            column->addStretch();
        window.resize(700, height);
        window.show();
        // Global positions and visibility mean something only once the window is on screen, so the
        // geometry is read after this wait.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        title->toggleMenu();
        ASSERT_TRUE(waitUntil([&] { return title->menu() && title->menu()->isVisible(); }));
        // The three rectangles are compared in screen coordinates. The window and the title are
        // mapped there by hand, while geometry() already gives them for a widget that is a window
        // of its own.
        const QRect inside(window.mapToGlobal(QPoint(0, 0)), window.size());
        const QRect opener(title->mapToGlobal(QPoint(0, 0)), title->size());
        const QRect menu = title->menu()->geometry();
        EXPECT_TRUE(inside.contains(menu)) << menu.y() << "+" << menu.height();
        EXPECT_FALSE(menu.intersects(opener));
        // A floor on the height: without it a menu squeezed to a sliver beside the title would
        // still pass the two checks above.
        EXPECT_GE(menu.height(), 4 * DashboardModeTitle::kMinHeight);
        // The last mode is still reached: the list scrolls to it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QWidget* last = title->menu()->entry(allDashboardProfiles().back());
        ASSERT_EQ(QApplication::focusWidget(), last);
        // The entry's position is read after the End key while the menu's rectangle is from before
        // it, so this holds only if the list scrolled along with the focus.
        EXPECT_TRUE(menu.contains(QRect(last->mapToGlobal(QPoint(0, 0)), last->size())));
        title->menu()->close();
        // The window lives on the stack and dies at the end of this turn, so the menu has to be
        // gone first.
        ASSERT_TRUE(waitUntil([&] { return title->menu() == nullptr; }));
    }
}

// A mode chosen from the menu by the mouse leaves the title without a ring; chosen by the keys,
// the ring is back on it.
TEST_F(ModeTitleTest, AChoiceByTheMouseLeavesNoRingOnTheTitle)
{
    KeyboardNavigation::install();
    DashboardController& dashboard = create();
    ASSERT_TRUE(run(dashboard.load()));
    auto* title = new DashboardModeTitle(&dashboard);
    push(title);
    // The order matters. The record starts in the general mode, the mouse pass moves it to study
    // and the key pass back to general, so each wait for the new profile sees a real change and
    // cannot succeed on the old value.
    for (const bool byKeys : {false, true}) {
        SCOPED_TRACE(byKeys);
        if (byKeys) {
            title->setFocus(Qt::TabFocusReason);
            QTest::keyClick(title, Qt::Key_Return);
        } else {
            QTest::mouseClick(title, Qt::LeftButton);
        }
        ASSERT_TRUE(waitUntil([&] { return title->menu() && title->menu()->isVisible(); }));
        const DashboardProfile next = byKeys ? DashboardProfile::general : DashboardProfile::study;
        QWidget* entry = title->menu()->entry(next);
        if (byKeys) {
            // Home goes to the first entry and Return chooses it, so this pass relies on the
            // general mode being listed first.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        } else {
            QTest::mouseClick(entry, Qt::LeftButton);
        }
        ASSERT_TRUE(waitUntil([&] { return title->menu() == nullptr; }));
        ASSERT_TRUE(waitUntil([&] { return dashboard.record().profile() == next; }));
        // Closing the menu can leave the application with no active window. Qt then has no focus
        // widget and hasFocus() would be false whatever the title did, so the window is activated
        // again first.
        if (!QApplication::activeWindow()) {
            title->window()->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(title->window()));
        }
        drainEvents();
        ASSERT_TRUE(title->hasFocus());
        // The property is true when the focus came by the mouse, which is the case without a ring.
        EXPECT_EQ(title->property(kMouseFocusProperty).toBool(), !byKeys);
    }
}

TEST_F(ModeTitleTest, EnterOnTheFocusedTitleOpensItsMenu)
{
    KeyboardNavigation::install();
    DashboardController& dashboard = create();
    auto* title = new DashboardModeTitle(&dashboard);
    push(title);
    ASSERT_TRUE(run(dashboard.load()));
    // A disabled widget cannot take the focus, so this has to come after load(), which enables the
    // title.
    title->setFocus();
    QTest::keyClick(title, Qt::Key_Return);
    drainEvents();
    EXPECT_NE(title->menu(), nullptr);
}

TEST_F(ModeTitleTest, BarHeightFollowsTheTextScale)
{
    PlatformAppearance::Overrides overrides;
    overrides.textScale = 1.5;
    PlatformAppearance::instance().setOverrides(overrides);
    ThemeContext::instance().apply(Brightness::light);
    // Read after apply(), so that the expected height is worked out from the theme in force under
    // the new scale.
    const double size = ThemeContext::instance().theme().text.titleLarge.size;
    // At this scale the bar holds two lines of the title text at 1.12 times its size, plus 8. A
    // size of 30, for example, would give 2 * 30 * 1.12 + 8 = 75.2. At 1.4 the height is a plain
    // 56 instead.
    EXPECT_NEAR(DashboardModeTitle::toolbarHeight(nullptr), 2 * size * 1.12 + 8, 1e-9);
    overrides.textScale = 1.4;
    PlatformAppearance::instance().setOverrides(overrides);
    ThemeContext::instance().apply(Brightness::light);
    EXPECT_DOUBLE_EQ(DashboardModeTitle::toolbarHeight(nullptr), 56);
}

TEST_F(ModeTitleTest, NarrowTitleDropsTheIconFirst)
{
    DashboardController& dashboard = createLoaded();
    // The holder has no layout, so the sizes set on the title below stay as given; as the pushed
    // page itself, the title could be resized by whatever holds it.
    auto* holder = new QWidget;
    auto* title = new DashboardModeTitle(&dashboard, holder);
    push(holder);
    title->resize(title->sizeHint());
    drainEvents();
    EXPECT_TRUE(title->iconShown());
    title->resize(title->sizeHint().width() - 40, 48);
    drainEvents();
    EXPECT_FALSE(title->iconShown());
}

TEST_F(ModeTitleTest, ItsTipNamesACutModeAndStillSaysItSwitchesModes)
{
    DashboardController& dashboard = createLoaded();
    auto* holder = new QWidget;
    auto* title = new DashboardModeTitle(&dashboard, holder);
    push(holder);
    title->resize(title->sizeHint());
    drainEvents();
    EXPECT_EQ(title->toolTip(), plainToolTip(QStringLiteral("Switch mode")));

    title->resize(90, 48);
    drainEvents();
    // Stops here if 90 pixels were enough for the whole name, since the longer tip is only due
    // when the name is cut.
    ASSERT_TRUE(title->nameLabel()->isElided());
    EXPECT_EQ(title->toolTip(), plainToolTip(QStringLiteral("Everyday mode\nSwitch mode")));
    // Whatever lies under the pointer on the title, the title's own tip is the one shown.
    for (const QPoint point : {title->rect().center(), QPoint(8, title->height() / 2)}) {
        // Walks from the deepest child under the point up to the title. Qt passes a tip request on
        // to the parent when a widget's own tip is empty, so a single child with a tip that also
        // receives the mouse would hide the title's.
        for (QWidget* under = title->childAt(point); under && under != title; under = under->parentWidget())
            EXPECT_TRUE(under->testAttribute(Qt::WA_TransparentForMouseEvents) || under->toolTip().isEmpty());
    }
}

class PickerTest : public ManageTest {
protected:
    // Returns null when the page on top is not a ToolPicker, so callers check the result before
    // using it. The callback is handed on to the picker and runs when it closes, so whatever it
    // captures must live until then.
    ToolPicker* openPicker(std::function<void()> onClosed = {})
    {
        window();
        openDashboardToolPicker(navigator->rootPage(), controller.get(), std::move(onClosed));
        drainEvents();
        return qobject_cast<ToolPicker*>(navigator->topPage());
    }
    // Toggles the box instead of setting it: a second call for the same tool unticks it. click()
    // needs no pointer position, so rows scrolled out of view work too. The drain lets the list
    // catch up with the record.
    void tick(ToolPicker* picker, T tool)
    {
        picker->list()->row(tool)->box()->click();
        drainEvents();
    }
};

// A click anywhere on a row ticks its box: on the tool's name, its use count, its icon or the
// space between them, as on the box itself.
TEST_F(PickerTest, AClickOnARowsLabelTicksItsBox)
{
    DashboardController& dashboard = createLoaded();
    ToolPicker* picker = openPicker();
    ASSERT_NE(picker, nullptr);
    // Tall enough that every row is on screen, where the pointer reaches it.
    picker->window()->resize(picker->window()->width(), 2400);
    drainEvents();
    ToolPickerRow* row = nullptr;
    // Takes the first tool that is not on the dashboard, so the row starts unticked.
    for (T tool : allDashboardTools()) {
        if (!dashboard.record().visibleTools().contains(tool)) {
            row = picker->list()->row(tool);
            break;
        }
    }
    ASSERT_NE(row, nullptr);
    const QList<ElidedLabel*> labels = row->findChildren<ElidedLabel*>();
    // The name and the use count. Another label in the row would change the points clicked below.
    ASSERT_EQ(labels.size(), 2);
    QList<QPoint> points;
    for (ElidedLabel* label : labels)
        points.append(label->mapTo(row, QPoint(4, label->height() / 2)));
    // The icon at the row's start.
    points.append(
        QPoint(row->layoutDirection() == Qt::LeftToRight ? 28 : row->width() - 28, row->height() / 2));
    // Each click must flip the box exactly once. With three points the expected state runs true,
    // false, true, so both ticking and unticking are covered, and a click handled twice would show
    // up as no change.
    bool ticked = false;
    for (const QPoint& point : points) {
        SCOPED_TRACE(point.x());
        // QTest hands the click straight to the widget it is given, so the target is looked up
        // first as the pointer would find it; the row takes the click where no child wants it.
        QWidget* under = row->childAt(point);
        QTest::mouseClick(under && !under->testAttribute(Qt::WA_TransparentForMouseEvents) ? under : row,
                          Qt::LeftButton, {}, under ? under->mapFrom(row, point) : point);
        drainEvents();
        ticked = !ticked;
        EXPECT_EQ(row->box()->isChecked(), ticked);
        EXPECT_EQ(dashboard.record().visibleTools().contains(row->tool()), ticked);
    }
}

TEST_F(PickerTest, TickingInTheEverydayModeAppendsAndTurnsTheAutomaticOrderOff)
{
    DashboardController& dashboard = createLoaded();
    ToolPicker* picker = openPicker();
    ASSERT_NE(picker, nullptr);
    ToolPickerList* list = picker->list();
    EXPECT_TRUE(list->layoutRow()->isVisible());
    EXPECT_TRUE(list->layoutSwitch()->isChecked());

    const QList<T> before = dashboard.record().visibleTools();
    // Only a starting value: the loop replaces it with the first tool not on the dashboard, and
    // the check on its box below fails if there is none.
    T hidden = T::calculator;
    for (T tool : allDashboardTools()) {
        if (!before.contains(tool)) {
            hidden = tool;
            break;
        }
    }
    EXPECT_FALSE(list->row(hidden)->box()->isChecked());
    tick(picker, hidden);
    // The new tool goes to the end and the rest keep their places: {A, B} and a tick on C give {A,
    // B, C}. An order with a value is a fixed one; without a value the order is automatic, which
    // is what the switch shows.
    EXPECT_EQ(dashboard.record().visibleTools(), before + QList<T>{hidden});
    EXPECT_TRUE(dashboard.record().order().has_value());
    EXPECT_FALSE(list->layoutSwitch()->isChecked());
    EXPECT_TRUE(list->row(hidden)->box()->isChecked());

    // The switch brings the automatic order back.
    list->layoutSwitch()->click();
    drainEvents();
    EXPECT_FALSE(dashboard.record().order().has_value());
    EXPECT_TRUE(list->layoutSwitch()->isChecked());
}

namespace {

// The strongest contrast any pixel of the image has against the given background.
double pickerStrongestContrast(const QImage& image, const QColor& background)
{
    // Equal colours have a ratio of 1, so an image of plain background, or an empty one, gives
    // exactly 1.
    double best = 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            best = std::max(best, contrastRatio(image.pixelColor(x, y), background));
    return best;
}

} // namespace

TEST_F(PickerTest, UntickedBoxesStandOutInBothThemes)
{
    DashboardController& dashboard = createLoaded();
    for (const Brightness brightness : {Brightness::dark, Brightness::light}) {
        ThemeContext::instance().apply(brightness);
        ToolPicker* picker = openPicker();
        ASSERT_NE(picker, nullptr);
        T hidden = T::calculator;
        for (T tool : allDashboardTools()) {
            if (!dashboard.record().visibleTools().contains(tool)) {
                hidden = tool;
                break;
            }
        }
        QCheckBox* box = picker->list()->row(hidden)->box();
        ASSERT_FALSE(box->isChecked());
        // The row's own window colour is what the box stands on, so the contrast is measured
        // against it and not against a fixed colour.
        const QColor surface = picker->list()->row(hidden)->palette().color(QPalette::Window);
        QImage image(box->size(), QImage::Format_ARGB32);
        image.fill(surface);
        // DrawChildren alone leaves out the window background, so any pixel that differs from the
        // fill was drawn by the box itself.
        box->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // Non-text parts of a control need at least 3:1 against what they stand on.
        EXPECT_GE(pickerStrongestContrast(image, surface), 3.0) << int(brightness);
        EXPECT_GE(box->width(), 40);
        // The page is popped so that the next turn opens a new picker under the other theme.
        navigator->pop();
        drainEvents();
    }
    // The theme context is shared by the whole process, so the light theme is put back for
    // whatever runs next.
    ThemeContext::instance().apply(Brightness::light);
}

// The box's ring is for the keyboard: ticked with a click it paints as it does without the focus.
TEST_F(PickerTest, ABoxTickedWithAClickShowsNoRing)
{
    KeyboardNavigation::install();
    DashboardController& dashboard = createLoaded();
    ToolPicker* picker = openPicker();
    ASSERT_NE(picker, nullptr);
    T hidden = T::calculator;
    for (T tool : allDashboardTools()) {
        if (!dashboard.record().visibleTools().contains(tool)) {
            hidden = tool;
            break;
        }
    }
    // A real mouse click is sent here, not tick(): click() toggles a button without giving it the
    // focus, and the focus is what could bring the ring.
    QTest::mouseClick(picker->list()->row(hidden)->box(), Qt::LeftButton);
    drainEvents();
    QCheckBox* box = picker->list()->row(hidden)->box();
    ASSERT_TRUE(box->isChecked());
    ASSERT_TRUE(box->hasFocus());
    const QImage clicked = box->grab().toImage();
    box->clearFocus();
    EXPECT_EQ(clicked, box->grab().toImage());
    // Tab: a key, then the keyboard's move.
    QTest::keyClick(box, Qt::Key_Shift);
    box->setFocus(Qt::TabFocusReason);
    // Shows that the comparison can see a ring at all; without this the equality above could hold
    // merely because the ring is never painted.
    EXPECT_NE(clicked, box->grab().toImage());
}

TEST_F(PickerTest, ReTickingAStudyToolDropsTheModesOwnList)
{
    DashboardController& dashboard = createLoaded();
    dashboard.record().selectProfile(DashboardProfile::study);
    ToolPicker* picker = openPicker();
    ToolPickerList* list = picker->list();
    EXPECT_FALSE(list->layoutRow()->isVisible());
    const QList<T> defaults = profileTools(DashboardProfile::study);
    ASSERT_FALSE(defaults.isEmpty());
    // The last default is chosen because a ticked tool goes to the end. From {A, B, C}, unticking
    // and ticking C gives the defaults again, while doing so with B would give {A, C, B}.
    const T last = defaults.last();
    tick(picker, last);
    EXPECT_FALSE(dashboard.record().visibleTools().contains(last));
    EXPECT_TRUE(dashboard.record().modeToolOrders().contains(DashboardProfile::study));
    tick(picker, last);
    EXPECT_EQ(dashboard.record().visibleTools(), defaults);
    // A list equal to the mode's defaults is not kept as its own, so the mode is back to having
    // none.
    EXPECT_FALSE(dashboard.record().modeToolOrders().contains(DashboardProfile::study));
}

TEST_F(PickerTest, ClosingRevealsTheLaterOfTheNewTools)
{
    DashboardController& dashboard = createLoaded();
    // Gives the opening something to clear, so that the empty selection checked below is a real
    // change.
    dashboard.selectedTool()->setValue(T::calculator);
    bool closed = false;
    ToolPicker* picker = openPicker([&] { closed = true; });
    EXPECT_EQ(dashboard.selectedTool()->value(), std::nullopt);
    QList<T> hidden;
    for (T tool : allDashboardTools()) {
        if (!dashboard.record().visibleTools().contains(tool))
            hidden.append(tool);
    }
    ASSERT_GE(hidden.size(), 2);
    // Ticked against their order in the full list on purpose: the dashboard ends with hidden 1 and
    // then hidden 0, so a reveal that went by the full list's order would pick the wrong one.
    tick(picker, hidden.at(1));
    tick(picker, hidden.at(0));
    navigator->pop();
    drainEvents();
    EXPECT_TRUE(closed);
    // Both were appended in tick order, so the one ticked last comes later.
    EXPECT_EQ(dashboard.selectedTool()->value(), hidden.at(0));

    // Closing without new ticks reveals nothing.
    openPicker();
    // Opening had already cleared the selection, so it stays empty only if closing sets nothing.
    navigator->pop();
    drainEvents();
    EXPECT_EQ(dashboard.selectedTool()->value(), std::nullopt);
}

TEST_F(PickerTest, SearchHidesTheLayoutRowAndSaysWhenNothingMatches)
{
    DashboardController& dashboard = createLoaded();
    ToolPicker* picker = openPicker();
    ToolPickerList* list = picker->list();
    list->searchField()->setText(QStringLiteral("dice"));
    drainEvents();
    EXPECT_FALSE(list->layoutRow()->isVisible());
    EXPECT_TRUE(list->row(T::dice)->isVisible());
    EXPECT_FALSE(list->row(T::calculator)->isVisible());
    EXPECT_FALSE(list->noMatches()->isVisible());
    list->searchField()->setText(QStringLiteral("zzzz"));
    drainEvents();
    EXPECT_TRUE(list->noMatches()->isVisible());
    list->searchField()->clear();
    drainEvents();
    // Counts the rows to show that clearing the field brings every one back, not just those the
    // last searches hid.
    int shown = 0;
    for (T tool : allDashboardTools())
        shown += list->row(tool)->isVisible() ? 1 : 0;
    EXPECT_EQ(shown, dashboardToolCount);
    EXPECT_EQ(dashboard.record().profile(), DashboardProfile::general);
}

TEST_F(PickerTest, BeforeLoadingATickChangesNothing)
{
    DashboardController& dashboard = create();
    ToolPicker* picker = openPicker();
    const QList<T> before = dashboard.record().visibleTools();
    // There is no break in the loop, so this ends as the last tool not on the dashboard; any such
    // tool would do.
    T hidden = T::calculator;
    for (T tool : allDashboardTools()) {
        if (!before.contains(tool))
            hidden = tool;
    }
    tick(picker, hidden);
    EXPECT_EQ(dashboard.record().visibleTools(), before);
    // The click flips the box at first, so it has to be set back to match the record, which
    // refused the change.
    EXPECT_FALSE(picker->list()->row(hidden)->box()->isChecked());
    ASSERT_TRUE(run(dashboard.load()));
}

} // namespace
} // namespace velk::test
