/*
 * Drives the dice tool as a user would, on the expanded page and on the small card, against a real
 * dashboard controller fed with scripted random draws. A test loads the controller, sets up the
 * dice through it, queues draws and clicks the roll button, then reads the outcome from the tray,
 * the modifier dialog or the controller itself. Draws have to be queued before the roll that uses
 * them. A roll normally tumbles first, so tests that read a settled result switch on reduced
 * motion, wait for the animation to end, or make the roll before the page exists.
 */
#include "core/design/app_icons.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/system/secure_random.h"
#include "core/widgets/app_dropdown.h"
#include "core/widgets/collapsible_section.h"
#include "core/widgets/keyboard_navigation.h"
#include "features/toolbox/application/dice_state.h"
#include "features/toolbox/presentation/shared/panel_box.h"
#include "features/toolbox/presentation/tools/dice_content.h"
#include "features/toolbox/presentation/tools/dice_cube.h"
#include "toolbox_tools/tools_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

namespace velk::test {
namespace {

TEST(DiceModifier, ReadsWholeNumbersWithinRange)
{
    // Both the typographic minus U+2212 and the plain hyphen count as a sign, and spaces around
    // the number are ignored. The bounds are tried on both sides: 99 and -99 pass, 100 and -100 do
    // not. The last entry is 4294967296 + 5, which cut down to 32 bits would look like a valid 5.
    const struct {
        QString text;
        std::optional<int> value;
    } cases[] = {
        {QStringLiteral("\u22125"), -5},
        {QStringLiteral("+7"), 7},
        {QStringLiteral(" 12 "), 12},
        {QStringLiteral("99"), 99},
        {QStringLiteral("-99"), -99},
        {QStringLiteral("100"), std::nullopt},
        {QStringLiteral("-100"), std::nullopt},
        {QStringLiteral("2.5"), std::nullopt},
        {QString(), std::nullopt},
        // Beyond 32 bits: refused, never wrapped to 5.
        {QStringLiteral("4294967301"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseDiceModifier(c.text), c.value) << c.text.toStdString();
}

// Swaps the base fixture's controller for one whose dice draws come from a ScriptedRandom that the
// test still holds. GoogleTest builds a new fixture object for each test, so queued draws and dice
// settings kept in these members do not carry over.
class DiceContentTest : public ToolsTest {
protected:
    void SetUp() override
    {
        // Has to come first, because the next line already uses the controller that the base
        // fixture provides.
        ToolsTest::SetUp();
        // The old controller is shut down before its replacement is assembled on the same
        // preferences.
        controller->dispose();
        DashboardControllerServices services;
        services.store = std::make_shared<DashboardStore>(*preferences);
        services.environment = std::make_shared<UnavailableEnvironmentRepository>();
        services.calculatorHistory = std::make_shared<CalculatorHistoryStore>(preferences);
        services.clock = clock;
        services.monotonic = std::make_shared<StillMonotonic>();
        // The dice do not draw from this constant; the faces in these tests follow the values
        // pushed to secureRandom.
        services.random = [] { return 0.5; };
        // The pointer is shared rather than moved, so a test can go on pushing draws after the
        // controller has been built.
        services.secureRandom = random;
        controller = std::make_unique<DashboardController>(std::move(services));
    }
    void TearDown() override
    {
        // The appearance object is a singleton that outlives the test. Without this, reduced
        // motion set in one test would still hold in the next one run in the same process.
        PlatformAppearance::instance().clearOverrides();
        ToolsTest::TearDown();
    }
    // True gives the full page, false the card. Tests that depend on the width call show()
    // themselves instead of taking the 520 used here.
    DiceContent* make(bool expanded) { return show(new DiceContent(controller.get(), expanded), 520); }

    // Initialised with the fixture object, so it already exists when SetUp() hands it to the
    // services.
    std::shared_ptr<ScriptedRandom> random = std::make_shared<ScriptedRandom>();
};

TEST_F(DiceContentTest, ControlsAreDisabledUntilLoaded)
{
    // Built before load() on purpose: the same page has to go from disabled to enabled without
    // being made again.
    DiceContent* page = make(true);
    EXPECT_FALSE(page->rollButton()->isEnabled());
    EXPECT_FALSE(page->modifierButton()->isEnabled());
    for (AppDropdownBase* dropdown : page->body()->findChildren<AppDropdownBase*>())
        EXPECT_FALSE(dropdown->isEnabled());
    load();
    EXPECT_TRUE(page->rollButton()->isEnabled());
    // The drop-downs are looked up afresh instead of being kept from before load(), so the check
    // also holds if loading replaces them.
    for (AppDropdownBase* dropdown : page->body()->findChildren<AppDropdownBase*>())
        EXPECT_TRUE(dropdown->isEnabled());
}

TEST_F(DiceContentTest, CardShowsTheNotationOnceItIsNotPlain)
{
    load();
    DiceContent* card = make(false);
    EXPECT_EQ(card->notationLine(), nullptr);
    // An empty optional leaves that setting as it was, so the dice stay 1d6 and just the rule
    // changes. The card is already on screen and has to pick up the change by itself, turning from
    // no notation line to "1d6kh1".
    controller->dice().configureDice(
        controller->dice().diceSetup().copyWith(std::nullopt, std::nullopt, DiceRule::highest));
    ASSERT_NE(card->notationLine(), nullptr);
    EXPECT_EQ(card->notationLine()->text(), QStringLiteral("1d6kh1"));
}

TEST_F(DiceContentTest, ModifierDialogRefusesOutOfRangeAndStaysOpen)
{
    load();
    DiceContent* page = make(true);
    // The call has to return while the dialog is still open. If it ran the dialog in a blocking
    // loop, the lines below would not be reached until someone closed it.
    page->editModifier();
    QDialog* dialog = page->modifierDialog();
    ASSERT_NE(dialog, nullptr);
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("dice.modifierField"));
    auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("dice.modifier.ok"));
    auto* error = dialog->findChild<QLabel*>(QStringLiteral("dice.modifierError"));
    ASSERT_TRUE(field && ok && error);
    // isHidden() asks about the label's own state. isVisible() would also be false merely because
    // a parent is not shown.
    EXPECT_TRUE(error->isHidden());
    // One value just past the limit and one past 32 bits have to end in the same message, with the
    // dialog left open for another try.
    for (const QString& text : {QStringLiteral("100"), QStringLiteral("4294967301")}) {
        field->setText(text);
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(error->text(), QStringLiteral("Enter a whole number from \u221299 to 99."));
    }
    // Neither refused value has reached the controller, so the modifier is still the default 0.
    EXPECT_EQ(controller->dice().diceSetup().modifier, 0);
    // Uses the same U+2212 sign as the error message, so a user who copies the sign from that text
    // is understood.
    field->setText(QStringLiteral("\u22125"));
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(controller->dice().diceSetup().modifier, -5);
}

// The dialog sits in the page's window with the keyboard in its field; the error takes room of
// its own below the field instead of squeezing the typed value, and after OK the keyboard is back
// on the Modifier button, which the change rebuilt.
TEST_F(DiceContentTest, TheModifierDialogOpensInTheWindowAndItsErrorSqueezesNothing)
{
    KeyboardNavigation::install();
    load();
    DiceContent* page = make(true);
    // Qt reports a focus widget only for the active window, and the focus checks below depend on
    // it.
    page->window()->activateWindow();
    auto* section = page->findChild<CollapsibleSection*>(QStringLiteral("dice.rules"));
    ASSERT_NE(section, nullptr);
    // The Modifier button lives in this section, and a widget that is not visible cannot take the
    // keyboard focus.
    section->setExpanded(true);
    drainEvents();
    page->modifierButton()->setFocus(Qt::TabFocusReason);
    // Opens the dialog by key press, not by calling editModifier(), so the way in by keyboard is
    // covered too.
    QTest::keyClick(page->modifierButton(), Qt::Key_Space);
    drainEvents();
    QDialog* dialog = page->modifierDialog();
    ASSERT_NE(dialog, nullptr);
    // The dialog is a child widget inside the page's window and not a top-level window of its own.
    EXPECT_FALSE(dialog->isWindow());
    EXPECT_EQ(dialog->window(), page->window());
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("dice.modifierField"));
    auto* error = dialog->findChild<QLabel*>(QStringLiteral("dice.modifierError"));
    ASSERT_TRUE(field && error);
    EXPECT_EQ(QApplication::focusWidget(), field);
    // Taken before the error appears, as the reference for the check that the field keeps its
    // height.
    const int fieldHeight = field->height();
    EXPECT_GE(fieldHeight, field->sizeHint().height());
    field->setText(QStringLiteral("100"));
    QTest::keyClick(field, Qt::Key_Return);
    drainEvents();
    ASSERT_FALSE(error->isHidden());
    EXPECT_EQ(field->height(), fieldHeight);
    // The label's position is translated into dialog coordinates, so that it can be compared with
    // the dialog's rectangle and with the field whatever their parents are.
    const QRect line(error->mapTo(dialog, QPoint(0, 0)), error->size());
    EXPECT_TRUE(dialog->rect().contains(line));
    // The mapped point is the first row below the field. With a field at y 40 that is 30 high, the
    // error may start at 70 or lower.
    EXPECT_GE(line.top(), field->mapTo(dialog, QPoint(0, field->height())).y());

    field->setText(QStringLiteral("+2"));
    QTest::keyClick(field, Qt::Key_Return);
    drainEvents();
    EXPECT_EQ(controller->dice().diceSetup().modifier, 2);
    // The button is asked for again here, since a pointer taken before the change would refer to
    // the old one.
    EXPECT_EQ(QApplication::focusWidget(), page->modifierButton());
}

TEST_F(DiceContentTest, TheRuleAndTheModifierStandOnOneLine)
{
    load();
    DiceContent* page = make(true);
    auto* section = page->findChild<CollapsibleSection*>(QStringLiteral("dice.rules"));
    ASSERT_NE(section, nullptr);
    section->setExpanded(true);
    drainEvents();
    auto* rule = page->findChild<AppDropdownBase*>(QStringLiteral("dice.rule"));
    QPushButton* modifier = page->modifierButton();
    ASSERT_TRUE(rule && modifier);
    ASSERT_TRUE(rule->isVisible() && modifier->isVisible());
    // The two controls may have different parents, so both boxes are mapped to the page before
    // their centres are compared.
    const QRect ruleBox(rule->mapTo(page, QPoint()), rule->size());
    const QRect modifierBox(modifier->mapTo(page, QPoint()), modifier->size());
    // One pixel is allowed because integer centres round down: boxes 40 and 41 high that both
    // start at 0 have their centres at 19 and 20.
    EXPECT_LE(std::abs(ruleBox.center().y() - modifierBox.center().y()), 1);
}

TEST_F(DiceContentTest, WithReducedMotionTheResultComesAtOnce)
{
    PlatformAppearance::Overrides overrides;
    overrides.reducedMotion = true;
    PlatformAppearance::instance().setOverrides(overrides);
    load();
    controller->dice().configureDice(
        controller->dice().diceSetup().copyWith(std::nullopt, std::nullopt, DiceRule::highest));
    DiceContent* page = make(true);
    random->pushWhole(3); // face 4
    QTest::mouseClick(page->rollButton(), Qt::LeftButton);
    DiceTray* tray = page->tray();
    // Read straight after the click, with no event processing in between, so the result has to be
    // in place when the click handler returns.
    EXPECT_FALSE(tray->animating());
    EXPECT_EQ(tray->totalLabel()->text(), QStringLiteral("4"));
    ASSERT_EQ(tray->cubes().size(), 1);
    // With a single die the highest is that die itself, so it carries the mark.
    EXPECT_NE(tray->cubes().first()->findChild<QWidget*>(QStringLiteral("dice.kept")), nullptr);
    EXPECT_EQ(tray->accessibleName(), QStringLiteral("Result 1d6kh1 \u00b7 [4] = 4"));
}

TEST_F(DiceContentTest, ThreeDiceRollIntoThreeCubesAndEleventhDropsTheOldest)
{
    load();
    controller->dice().configureDice(controller->dice().diceSetup().copyWith(3));
    DiceContent* page = make(true);
    // Eleven rolls of three dice take 33 draws at one per die, so 40 leaves a few to spare.
    for (int i = 0; i < 40; ++i)
        random->pushWhole(quint32(i));
    QTest::mouseClick(page->rollButton(), Qt::LeftButton);
    EXPECT_EQ(page->tray()->cubes().size(), 3);
    EXPECT_FALSE(page->tray()->totalLabel()->text().isEmpty());
    // These clicks follow one another without waiting for the tumble, and each has to count as a
    // roll. Together with the first that makes eleven, of which ten remain.
    for (int i = 0; i < 10; ++i)
        QTest::mouseClick(page->rollButton(), Qt::LeftButton);
    EXPECT_EQ(controller->dice().diceRolls().size(), 10);
    EXPECT_EQ(page->findChildren<QToolButton*>(QStringLiteral("dice.repeat")).size(), 10);
}

// The tray is a raised, rounded panel holding a centred wrap: the dice (themselves a centred wrap)
// and the texts side by side where they fit, the texts under the dice where they do not, each
// centred; the total in semi-bold.
TEST_F(DiceContentTest, TheTrayCentresTheDiceAndTheTotalOnARaisedPanel)
{
    PlatformAppearance::Overrides overrides;
    overrides.reducedMotion = true;
    PlatformAppearance::instance().setOverrides(overrides);
    load();
    controller->dice().configureDice(
        controller->dice().diceSetup().copyWith(3, std::nullopt, DiceRule::highest));
    for (int i = 0; i < 6; ++i)
        random->pushWhole(quint32(i));
    const struct {
        bool expanded;
        int width;
        bool sideBySide;
    } cases[] = {{true, 640, true}, {false, 200, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        DiceContent* page = show(new DiceContent(controller.get(), c.expanded), c.width);
        // Rolls just in the first case. The card in the second case is created when the controller
        // already holds that roll, so both widths show the same dice.
        if (controller->dice().diceRolls().isEmpty())
            QTest::mouseClick(page->rollButton(), Qt::LeftButton);
        drainEvents();
        // The height depends on the width because the tray wraps. The page gets the height it asks
        // for at this width, and the events after it let the layout settle before anything is
        // measured.
        page->resize(c.width, page->heightForWidth(c.width));
        drainEvents();
        DiceTray* tray = page->tray();
        ASSERT_EQ(tray->cubes().size(), 3);
        const QRectF panel = tray->panelRect();
        const QRect dice = tray->diceGroup()->geometry();
        const QRect texts = tray->textGroup()->geometry();
        EXPECT_TRUE(panel.contains(dice) && panel.contains(texts));
        if (c.sideBySide) {
            EXPECT_LT(dice.right(), texts.left());
            // This and the next check together mean that the two vertical spans overlap. Dice at
            // 10 to 60 and texts at 20 to 50 pass, since 10 < 50 and 20 < 60.
            EXPECT_LT(dice.top(), texts.bottom());
            EXPECT_LT(texts.top(), dice.bottom());
            // The pair as a whole stands in the middle.
            EXPECT_NEAR(dice.left() - panel.left(), panel.right() - texts.right(), 2);
        } else {
            EXPECT_GE(texts.top(), dice.bottom());
            EXPECT_NEAR(dice.center().x(), panel.center().x(), 2);
            EXPECT_NEAR(texts.center().x(), panel.center().x(), 2);
        }
        // The cubes sit in the middle of their own group, the total in the middle of its column.
        const QRect first = tray->cubes().first()->geometry();
        const QRect last = tray->cubes().last()->geometry();
        // QRect::right() is the last column inside the rectangle, hence the extra 1. In a group
        // 100 wide with the last cube ending at column 89, the gap is 100 - 1 - 89 = 10, to match
        // a first cube starting at 10.
        EXPECT_NEAR(first.left(), dice.width() - 1 - last.right(), 1);
        EXPECT_NEAR(tray->totalLabel()->geometry().center().x(), texts.width() / 2, 1);
        // Semi-bold and in headline size also on a card built with its roll before it first showed.
        EXPECT_EQ(tray->totalLabel()->font().weight(), QFont::DemiBold);
        const AppTheme& theme = ThemeContext::of(tray);
        EXPECT_EQ(tray->totalLabel()->font().pixelSize(),
                  qRound((c.expanded ? theme.text.headlineLarge : theme.text.headlineSmall).size));
        // Kept: a check circle at the top end corner.
        int kept = 0;
        for (DiceCube* cube : tray->cubes()) {
            if (auto* mark = cube->findChild<IconView*>(QStringLiteral("dice.kept"))) {
                ++kept;
                EXPECT_EQ(mark->icon(), AppIcon::usageCompleted);
            }
        }
        EXPECT_EQ(kept, 1);

        // The panel is painted in the card's colour with rounded corners over the tool's ground.
        const QImage shot = tray->grab().toImage();
        // The grabbed image is addressed in device pixels while the panel is measured in logical
        // ones, so points are multiplied by this ratio; at ratio 2, logical 3 becomes 6.
        const qreal ratio = shot.devicePixelRatio();
        const QColor card = ThemeContext::of(tray).card.color;
        const QPoint inside((panel.center().x()) * ratio, (panel.top() + 3) * ratio);
        EXPECT_EQ(shot.pixelColor(inside).rgb(), card.rgb());
        // One pixel in from both edges lies inside a square panel but outside a rounded one, so
        // the card's colour here would mean that the corner is not rounded.
        const QPoint corner((panel.left() + 1) * ratio, (panel.top() + 1) * ratio);
        EXPECT_NE(shot.pixelColor(corner).rgb(), card.rgb());
    }
}

// Each drop-down stands in its own small outlined box.
TEST_F(DiceContentTest, EachDropdownSitsInAnOutlinedBox)
{
    load();
    DiceContent* page = make(true);
    // The section is opened so that the drop-downs in it are laid out before their geometry is
    // compared.
    page->findChild<CollapsibleSection*>()->setExpanded(true);
    drainEvents();
    const QList<AppDropdownBase*> dropdowns = page->findChildren<AppDropdownBase*>();
    ASSERT_EQ(dropdowns.size(), 3);
    for (AppDropdownBase* dropdown : dropdowns) {
        SCOPED_TRACE(dropdown->objectName().toStdString());
        auto* box = qobject_cast<PanelBox*>(dropdown->parentWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->kind(), PanelBox::Kind::outlined);
        // A widget's geometry is given in its parent's coordinates, so equality means that the
        // drop-down fills its box to the edges.
        EXPECT_EQ(dropdown->geometry(), box->rect());
    }
}

TEST_F(DiceContentTest, TheWaitingTrayReadsReadyToRollInTheLabelStyle)
{
    load();
    DiceContent* page = make(false);
    DiceTray* tray = page->tray();
    ASSERT_EQ(tray->cubes().size(), 1);
    // Before any roll the tray shows a placeholder die with a 5, although no roll stands behind
    // it.
    EXPECT_EQ(tray->cubes().first()->look().value, 5);
    auto* caption = tray->findChild<QLabel*>(QStringLiteral("dice.caption"));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QStringLiteral("Ready to roll"));
    EXPECT_EQ(caption->font().pixelSize(), qRound(ThemeContext::of(tray).text.labelLarge.size));
    EXPECT_TRUE(tray->totalLabel()->isHidden());
}
} // namespace
} // namespace velk::test

namespace velk::test {
namespace {

TEST_F(DiceContentTest, ARollMadeBeforeTheScreenOpenedShowsAtRestAndANewOneTumbles)
{
    load();
    random->pushWhole(2);
    // Rolled through the controller while no page exists. The draw 2 gives face 3, because faces
    // count from 1.
    controller->dice().roll();
    DiceContent* page = make(true);
    EXPECT_FALSE(page->tray()->animating());
    EXPECT_EQ(page->tray()->totalLabel()->text(), QStringLiteral("3"));
    ASSERT_EQ(page->tray()->cubes().size(), 1);
    EXPECT_EQ(page->tray()->cubes().first()->motion(), std::nullopt);

    // The same face again is still a new roll.
    random->pushWhole(2);
    QTest::mouseClick(page->rollButton(), Qt::LeftButton);
    EXPECT_TRUE(page->tray()->animating());
    // While the dice tumble the accessible name falls back to the waiting text, so a screen reader
    // is not given the result ahead of the animation.
    EXPECT_EQ(page->tray()->accessibleName(), QStringLiteral("Ready to roll"));
    // The tumble starts from the face shown last. That equals the new one here, which is why the
    // animation cannot be triggered by a change of value alone.
    EXPECT_EQ(page->tray()->cubes().first()->look().previousFace, 3);
    EXPECT_TRUE(waitUntil([&] { return !page->tray()->animating(); }));
    EXPECT_EQ(page->tray()->accessibleName(),
              QStringLiteral("Result ") + controller->dice().diceRolls().first().summary());
}

} // namespace
} // namespace velk::test
