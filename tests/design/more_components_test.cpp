/*
 * Drives the app's small widgets (text fields, chips, layouts, bars, sheets, dialogs) with
 * simulated typing, clicks and resizes, then compares their text, signals and pixel geometry with
 * worked-out numbers. Where a size or a closing settles on later turns of the event loop, a test
 * drains events or waits on a condition before it reads the result. Objects that delete themselves
 * on closing are held through QPointer, so that their end can be seen. PlatformAppearance is one
 * instance for the whole process, so tests that override it clear the override before they end.
 * The other tests build their own window and share nothing.
 */
#include "design_test_support.h"

#include "core/design/platform_appearance.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/clear_field_action.h"
#include "core/widgets/collapsible_section.h"
#include "core/widgets/dialog_scrim.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/filter_chip.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/limited_line_edit.h"
#include "core/widgets/page_top_bar.h"
#include "core/widgets/persistent_message_bar.h"
#include "core/widgets/scroll_into_view.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace velk;

TEST(LimitedLineEdit, CutsPastesAtWholeCharactersAndCounts)
{
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* edit = new LimitedLineEdit(6, TextLimitUnit::graphemes, &host);
    layout->addWidget(edit);
    // The counter is not added to the layout here: attach() puts it there itself, right after the
    // field, which already sits at index 0.
    TextCounter* counter = TextCounter::attach(edit);
    EXPECT_EQ(counter->text(), QStringLiteral("0/6"));
    EXPECT_EQ(layout->indexOf(counter), 1);

    int reached = 0;
    QObject::connect(edit, &LimitedLineEdit::limitReached, [&reached] { ++reached; });
    // Three flags are six code points and twelve UTF-16 units, but three characters.
    const QString flags = QStringLiteral("\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7\U0001F1EF\U0001F1F5");
    edit->insert(QStringLiteral("ab"));
    // Two characters are in already; three flags and "cd" make seven, one over the limit of six.
    // Only the "d" is dropped, and the signal comes once for the whole insert. Counted in code
    // points, "ab" and the flags alone would be eight, and the cut would fall inside the flags.
    edit->insert(flags + QStringLiteral("cd"));
    EXPECT_EQ(edit->text(), QStringLiteral("ab") + flags + QStringLiteral("c"));
    EXPECT_EQ(edit->length(), 6);
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(counter->text(), QStringLiteral("6/6"));
    // The field is full, so nothing goes in, yet limitReached comes again: it reports each refused
    // insert, not just the moment the field fills up.
    edit->insert(QStringLiteral("x"));
    EXPECT_EQ(edit->text(), QStringLiteral("ab") + flags + QStringLiteral("c"));
    EXPECT_EQ(reached, 2);
    // Takes off the "c", which leaves "ab" and the three flags: five.
    edit->backspace();
    EXPECT_EQ(edit->length(), 5);
    EXPECT_EQ(counter->text(), QStringLiteral("5/6"));
}

TEST(ClearFieldAction, ShowsWithTextAndClearsAsAnEdit)
{
    test::useBuiltIcons();
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* edit = new QLineEdit(&host);
    layout->addWidget(edit);
    QAction* clear = addClearAction(edit);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // No theme icon is asked for: the field's own clear button stays off.
    EXPECT_FALSE(edit->isClearButtonEnabled());
    EXPECT_FALSE(clear->icon().isNull());
    EXPECT_FALSE(clear->isVisible());

    QTest::keyClicks(edit, QStringLiteral("news"));
    ASSERT_TRUE(clear->isVisible());
    QToolButton* button = nullptr;
    // QLineEdit makes its own tool button for an action added to it and offers no accessor for it,
    // so the button is found among the children by its default action.
    for (QToolButton* candidate : edit->findChildren<QToolButton*>()) {
        if (candidate->defaultAction() == clear)
            button = candidate;
    }
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    // At the trailing end, clear of the text.
    EXPECT_GT(button->geometry().center().x(), edit->width() / 2);

    // Created after the typing, so the four edits of "news" are not counted. QLineEdit emits
    // textEdited for a user's edits but not for setText() or clear(), so one signal here shows
    // that the action clears the way a user would, and listeners to textEdited hear of it.
    QSignalSpy edited(edit, &QLineEdit::textEdited);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(edit->text().isEmpty());
    // An assertion that stops the test, since the next line reads the first recorded signal.
    ASSERT_EQ(edited.count(), 1);
    EXPECT_TRUE(edited.at(0).at(0).toString().isEmpty());
    EXPECT_FALSE(clear->isVisible());

    // Text set by the program shows it too; triggering on an empty field emits nothing.
    edit->setText(QStringLiteral("x"));
    EXPECT_TRUE(clear->isVisible());
    // Empties the field as a program would, without textEdited, so the count can stay at 1 only if
    // the trigger on the now empty field is silent too.
    edit->clear();
    clear->trigger();
    EXPECT_EQ(edited.count(), 1);
}

TEST(LimitedPlainTextEdit, KeepsTheLimitOnMultiLineText)
{
    // The line break counts as a character: "a", the break, "b" and "c" make four, and "def" is
    // cut.
    LimitedPlainTextEdit edit(4);
    edit.insertPlainText(QStringLiteral("a\nbcdef"));
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("a\nbc"));
    EXPECT_EQ(edit.length(), 4);
}

TEST(FlowLayout, WrapsAndMirrors)
{
    QWidget host;
    // The two numbers are the gaps between items in a row and between rows. They show below as the
    // second item at x = 60 + 8 = 68 and the second row at y = 20 + 8 = 28.
    auto* flow = new FlowLayout(&host, 8, 8);
    QList<QWidget*> items;
    for (int i = 0; i < 3; ++i) {
        auto* w = new QWidget(&host);
        w->setFixedSize(60, 20);
        flow->addWidget(w);
        items.append(w);
    }
    EXPECT_EQ(flow->heightForWidth(200), 20); // 60 + 8 + 60 + 8 + 60 = 196
    // Two items take 60 + 8 + 60 = 128 and fit in 150; the third would need 196 and starts a new
    // row, so the height is 20 + 8 + 20 = 48.
    EXPECT_EQ(flow->heightForWidth(150), 48); // two rows
    host.resize(150, 48);
    host.show();
    // Lays the items out now instead of on the layout request that waits in the event queue, so
    // the positions can be read on the next line.
    flow->activate();
    EXPECT_EQ(items[0]->geometry(), QRect(0, 0, 60, 20));
    EXPECT_EQ(items[1]->geometry(), QRect(68, 0, 60, 20));
    EXPECT_EQ(items[2]->geometry(), QRect(0, 28, 60, 20));
    host.setLayoutDirection(Qt::RightToLeft);
    // activate() returns early on a layout that is not marked as changed; this marks it, so the
    // items are really placed again for the new direction.
    flow->invalidate();
    flow->activate();
    // QRect::right() is the last column inside the rectangle, so an item flush with the right edge
    // of a 150 wide host ends at 149.
    EXPECT_EQ(items[0]->geometry().right(), 149);
}

TEST(FlowLayout, ItemsOfARowShareItsMiddleLine)
{
    QWidget host;
    auto* flow = new FlowLayout(&host, 8, 8);
    const int heights[] = {48, 40, 20, 30};
    QList<QWidget*> items;
    for (const int height : heights) {
        auto* w = new QWidget(&host);
        w->setFixedSize(60, height);
        flow->addWidget(w);
        items.append(w);
    }
    // Two rows at 150: 48 and 40 high, then 20 and 30 high.
    EXPECT_EQ(flow->heightForWidth(150), 48 + 8 + 30);
    host.resize(150, 86);
    host.show();
    flow->activate();
    EXPECT_EQ(items[0]->geometry().center().y(), items[1]->geometry().center().y());
    // The first row is 48 high, so the 40 high item has 8 spare, 4 of it above.
    EXPECT_EQ(items[1]->geometry().top(), 4);
    // The second row starts at 48 + 8 = 56 and is 30 high; the 20 high item sits (30 - 20) / 2 = 5
    // lower.
    EXPECT_EQ(items[2]->geometry().top(), 56 + 5);
    EXPECT_EQ(items[3]->geometry().top(), 56);

    // Labelled values ask for the top: their labels stay level whatever their heights.
    flow->setAlignment(items[1], Qt::AlignTop);
    // An alignment set on one item replaces the middle line for that item alone. The 20 high item
    // now ends level with the 30 high one, which fills its row. setAlignment() invalidates the
    // layout itself, so activate() is enough afterwards.
    flow->setAlignment(items[2], Qt::AlignBottom);
    flow->activate();
    EXPECT_EQ(items[1]->geometry().top(), 0);
    EXPECT_EQ(items[2]->geometry().bottom(), items[3]->geometry().bottom());
}

// Centred rows share the spare width on both sides, in either direction; a nested flow wider than
// the row is cut to it and wraps inside, taking the height of its own rows.
TEST(FlowLayout, CentredRowsAndANestedFlowThatWraps)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QWidget host;
        host.setLayoutDirection(direction);
        auto* flow = new FlowLayout(&host, 8, 8);
        flow->setCentred(true);
        auto* inner = new QWidget(&host);
        auto* innerFlow = new FlowLayout(inner, 8, 8);
        innerFlow->setCentred(true);
        QList<QWidget*> cubes;
        for (int i = 0; i < 3; ++i) {
            auto* w = new QWidget(inner);
            w->setFixedSize(60, 60);
            innerFlow->addWidget(w);
            cubes.append(w);
        }
        auto* text = new QWidget(&host);
        text->setFixedSize(50, 20);
        flow->addWidget(inner);
        flow->addWidget(text);

        // 196 + 8 + 50 = 254 in 300: one row, 23 spare on each side.
        EXPECT_EQ(flow->heightForWidth(300), 60);
        host.resize(300, 60);
        host.show();
        flow->activate();
        // Which of the two stands on the left depends on the direction, so the margins are
        // measured on the rectangle around both.
        const QRect outer = inner->geometry().united(text->geometry());
        EXPECT_EQ(outer.left(), 23);
        EXPECT_EQ(outer.right(), 300 - 23 - 1);

        // At 140 the cubes wrap to two rows in the inner flow, the text below, everything centred.
        EXPECT_EQ(flow->heightForWidth(140), 60 + 8 + 60 + 8 + 20);
        host.resize(140, 156);
        flow->activate();
        // The inner flow would like 196 but gets the row's 140, and its height follows from that
        // width: 60 + 8 + 60 = 128. The text comes one gap below, at 136, with (140 - 50) / 2 = 45
        // on its left.
        EXPECT_EQ(inner->geometry(), QRect(0, 0, 140, 128));
        EXPECT_EQ(text->geometry(), QRect(45, 136, 50, 20));
        // The inner rows: two cubes (128 wide, 6 spare each side), then one alone in the middle.
        const int firstLeft = std::min(cubes[0]->geometry().left(), cubes[1]->geometry().left());
        EXPECT_EQ(firstLeft, 6);
        // Alone in its row, the third cube has (140 - 60) / 2 = 40 on each side, and its row
        // starts at 60 + 8 = 68. Centred, it has the same place in both directions.
        EXPECT_EQ(cubes[2]->geometry(), QRect(40, 68, 60, 60));
    }
}

namespace {

// Grows in steps on later turns of the event loop, as a text view whose document lays out late.
class LateGrower : public QWidget {
public:
    // Growth steps still to run; grow() sets it and step() counts it down.
    int steps = 0;
    // Hides QWidget::height(): inside this class the name means the height asked for through
    // sizeHint(), not the one the layout gave.
    int height = 10;
    QSize sizeHint() const override { return {100, height}; }
    void grow(int count)
    {
        steps = count;
        step();
    }

private:
    // Grows once and queues itself for the next turn, until the count is used up. The first step
    // runs inside grow(), so grow(5) has asked for 160 when it returns and for 10 + 5 * 150 = 760
    // at the end. The widget is the context of the queued call, so a step still waiting is dropped
    // if the widget is destroyed.
    void step()
    {
        if (steps-- <= 0)
            return;
        height += 150;
        // Tells the parent layout that the size hint changed; without it the column would keep the
        // old height.
        updateGeometry();
        QMetaObject::invokeMethod(
            this, [this] { step(); }, Qt::QueuedConnection);
    }
};

} // namespace

// A new answer is brought into view while the reply above it still takes its height; it stays in
// view until the user scrolls, and after that the page is left where the user put it.
TEST(ScrollIntoView, AWidgetStaysInViewWhileThePageAboveItSettles)
{
    QScrollArea area;
    // Lets the content widget grow with its layout's size hint; otherwise the added height would
    // not make the page longer.
    area.setWidgetResizable(true);
    area.resize(300, 300);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* grower = new LateGrower;
    column->addWidget(grower);
    auto* target = new QWidget;
    target->setFixedHeight(40);
    column->addWidget(target);
    column->addStretch(1);
    area.setWidget(content);
    area.show();
    test::drainEvents();

    grower->grow(5);
    // Called when only the first of five steps has been taken: the target is still to be pushed
    // down by four more, 600 pixels in a viewport less than 300 high. Scrolling once to where it
    // stands now would lose it.
    scrollIntoView(target);
    test::drainEvents(30);
    const int top = target->mapTo(area.viewport(), QPoint(0, 0)).y();
    EXPECT_GE(top, 0);
    EXPECT_LE(top + target->height(), area.viewport()->height()) << top;

    // triggerAction() emits actionTriggered as a user's move of the bar does, while setValue()
    // would only report a new value.
    area.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    test::drainEvents();
    // The page grows by another 300 pixels above the target. The bar must stay at 0, which shows
    // that the following ended with the user's scroll.
    grower->grow(2);
    test::drainEvents(30);
    EXPECT_EQ(area.verticalScrollBar()->value(), 0);
}

// In right to left the back arrow keeps its narrow padding at the right edge, and a title that
// falls back to English stays beside the arrow instead of running off to the far edge.
TEST(PageTopBar, MirrorsItsPaddingAndKeepsTheTitleBesideTheArrow)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction);
        QWidget window;
        window.setLayoutDirection(direction);
        auto* column = new QVBoxLayout(&window);
        // With no margins the bar spans the window, so a gap measured inside the bar is also the
        // gap to the window's edge.
        column->setContentsMargins(0, 0, 0, 0);
        auto* bar = new PageTopBar({}, &window);
        column->addWidget(bar);
        column->addStretch(1);
        bar->title()->setText(QStringLiteral("More tools"));
        // As its page does when the theme or direction changes.
        bar->restyle();
        window.resize(600, 200);
        window.show();
        test::drainEvents();
        const QRect back = bar->backButton()->geometry();
        // The gap on the side the arrow stands at. In right to left it is counted from the last
        // column: in a 600 wide bar an arrow whose right() is 595 leaves 600 - 1 - 595 = 4.
        const int gapBeside = direction == Qt::LeftToRight ? back.left() : bar->width() - 1 - back.right();
        EXPECT_EQ(gapBeside, 4);
        // Where the title's ink is: beside the arrow.
        const QImage ink = bar->title()->grab().toImage();
        // The middle of the top row is taken as the background colour; a pixel that differs from
        // it counts as ink.
        const QRgb ground = ink.pixel(ink.width() / 2, 0);
        int first = ink.width();
        int last = -1;
        // Columns are walked from left to right and each is left at its first ink pixel, so
        // "first" keeps the leftmost inked column and "last" ends on the rightmost.
        for (int x = 0; x < ink.width(); ++x) {
            for (int y = 0; y < ink.height(); ++y) {
                if (ink.pixel(x, y) != ground) {
                    first = std::min(first, x);
                    last = x;
                    break;
                }
            }
        }
        // With no ink at all, "first" is still the width and "last" is -1, so a blank title stops
        // here instead of passing one of the edge checks.
        ASSERT_LE(first, last);
        if (direction == Qt::LeftToRight)
            EXPECT_LT(first, 8);
        else
            EXPECT_GT(last, ink.width() - 8) << last << " of " << ink.width();
    }
}

TEST(FilterChip, TogglesWithoutACheckMark)
{
    FilterChip chip(QStringLiteral("Search & reference"));
    EXPECT_TRUE(chip.isCheckable());
    EXPECT_EQ(chip.sizeHint().height(), FilterChip::kHeight);
    chip.show();
    QTest::mouseClick(&chip, Qt::LeftButton);
    EXPECT_TRUE(chip.isChecked());
    QTest::mouseClick(&chip, Qt::LeftButton);
    EXPECT_FALSE(chip.isChecked());
    // A button normally reads an ampersand in its text as a mnemonic and makes a shortcut of it.
    // None may come from the "&" in this label.
    EXPECT_TRUE(chip.shortcut().isEmpty());
}

TEST(AppSwitch, ReducedMotionJumpsAndReportsItsState)
{
    PlatformAppearance::Overrides still;
    // Without motion the thumb must be at its end as soon as the click returns; the check below
    // runs no event loop in which an animation could finish.
    still.reducedMotion = true;
    PlatformAppearance::instance().setOverrides(still);
    AppSwitch toggle;
    toggle.show();
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle.isChecked());
    EXPECT_EQ(toggle.thumbPosition(), 1.0);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&toggle);
    EXPECT_EQ(a->role(), QAccessible::CheckBox);
    EXPECT_TRUE(a->state().checked);
    // The instance outlives this test, and an override left in place would reach the tests that
    // run after it.
    PlatformAppearance::instance().clearOverrides();
    EXPECT_GE(toggle.sizeHint().height(), 48);
}

TEST(CollapsibleSection, HeaderFoldsTheContent)
{
    auto* content = new QLabel(QStringLiteral("Inside"));
    CollapsibleSection section(QStringLiteral("More"), content);
    section.show();
    EXPECT_FALSE(content->isVisible());
    QList<bool> changes;
    QObject::connect(&section, &CollapsibleSection::expandedChanged,
                     [&changes](bool e) { changes.append(e); });
    QTest::mouseClick(section.header(), Qt::LeftButton);
    EXPECT_TRUE(section.isExpanded());
    EXPECT_TRUE(content->isVisible());
    section.setExpanded(true); // no change, no signal
    QTest::mouseClick(section.header(), Qt::LeftButton);
    EXPECT_FALSE(content->isVisible());
    // Two entries for three calls: the first click gives true, setExpanded(true) on an open
    // section gives nothing, and the second click gives false.
    EXPECT_EQ(changes, (QList<bool>{true, false}));
}

TEST(PersistentMessageBar, StaysUntilActedOn)
{
    QWidget host;
    host.resize(600, 400);
    host.show();
    PersistentMessageBar bar(&host);
    int undone = 0;
    int dismissed = 0;
    QObject::connect(&bar, &PersistentMessageBar::dismissed, [&dismissed] { ++dismissed; });
    // The message holds tags and an ampersand, and text() must return them as given. The action's
    // label is doubled to "&&", because a button would take a single "&" as a mnemonic and not
    // show it.
    bar.showMessage(QStringLiteral("<i>Removed</i> Search & reference"), QStringLiteral("Undo & redo"),
                    [&undone] { ++undone; });
    EXPECT_TRUE(bar.isVisible());
    EXPECT_EQ(bar.text(), QStringLiteral("<i>Removed</i> Search & reference"));
    EXPECT_EQ(bar.actionButton()->text(), QStringLiteral("Undo && redo"));
    EXPECT_LE(bar.width(), PersistentMessageBar::kMaxWidth);
    // bottom() is the last row inside the bar, hence the -1: the bar ends kMargin above the lower
    // edge of the 400 high host.
    EXPECT_EQ(bar.geometry().bottom(), 400 - PersistentMessageBar::kMargin - 1);
    QTest::mouseClick(bar.actionButton(), Qt::LeftButton);
    EXPECT_EQ(undone, 1);
    EXPECT_FALSE(bar.isVisible());
    // Using the action runs its callback, hides the bar and emits dismissed as well, so a listener
    // to dismissed hears of both ways to end a message.
    EXPECT_EQ(dismissed, 1);

    // A message without an action hides the action button, and closing it must not run the
    // callback of the message before: undone stays at 1 while dismissed goes to 2.
    bar.showMessage(QStringLiteral("Saved"));
    EXPECT_FALSE(bar.actionButton()->isVisible());
    QTest::mouseClick(bar.closeButton(), Qt::LeftButton);
    EXPECT_FALSE(bar.isVisible());
    EXPECT_EQ(undone, 1);
    EXPECT_EQ(dismissed, 2);
}

TEST(BottomSheet, OpensWithoutBlockingAndClosesOnce)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    int closed = 0;
    auto* content = new QPushButton(QStringLiteral("Inside"));
    // Closing deletes the sheet, and the guarded pointer turns null when that happens.
    QPointer<BottomSheet> sheet = BottomSheet::open(&window, content, [&closed] { ++closed; });
    ASSERT_TRUE(sheet);
    EXPECT_EQ(BottomSheet::openIn(&window), sheet.data());
    EXPECT_LE(sheet->sheetGeometry().width(), BottomSheet::kMaxWidth);
    EXPECT_EQ(sheet->sheetGeometry().bottom(), 599);
    // A tap on the sheet keeps it; a tap on the dimmed page closes it.
    QTest::mouseClick(sheet.data(), Qt::LeftButton, {}, sheet->sheetGeometry().center());
    test::drainEvents();
    EXPECT_EQ(closed, 0);
    // The click goes to the sheet object, which also receives taps on the dimmed page around its
    // panel. (5, 5) is near the window's top left corner, outside the panel at the bottom.
    QTest::mouseClick(sheet.data(), Qt::LeftButton, {}, QPoint(5, 5));
    // The deletion and the callback may come on later turns of the event loop, so both are waited
    // for together.
    test::waitUntil([&] { return sheet.isNull() && closed == 1; });
    EXPECT_TRUE(sheet.isNull());
    EXPECT_EQ(closed, 1);

    QPointer<BottomSheet> second =
        BottomSheet::open(&window, new QPushButton(QStringLiteral("Again")), [&closed] { ++closed; });
    // The key is sent to the button inside, so Escape has to work from wherever the focus is
    // within the sheet.
    QTest::keyClick(second->content(), Qt::Key_Escape);
    test::waitUntil([&] { return second.isNull() && closed == 2; });
    EXPECT_EQ(closed, 2);

    // The callback may take the whole window down.
    auto* host = new QWidget;
    QPointer<QWidget> hostGuard(host);
    host->resize(400, 300);
    host->show();
    // The callback deletes the window the sheet was opened in, so nothing may touch that window or
    // the sheet once it has run. The plain pointer is used for close() and not again; the guard on
    // the window tells when it is gone.
    BottomSheet* third =
        BottomSheet::open(host, new QPushButton(QStringLiteral("Last")), [host] { delete host; });
    third->close();
    test::waitUntil([&] { return hostGuard.isNull(); });
    EXPECT_TRUE(hostGuard.isNull());
}

TEST(PlatformAppearance, EnvironmentTextAndOverrides)
{
    // Entries are split at commas, with a space around one allowed, and an unknown word is passed
    // over without spoiling the rest. "12h" gives false for the 24 hour format, a set value and
    // not a missing one.
    const PlatformAppearance::Overrides o = PlatformAppearance::parseEnvironment(
        QStringLiteral("dark, reduced-motion,high-contrast,12h,text-scale=1.25,bogus"));
    EXPECT_EQ(o.darkMode, true);
    EXPECT_EQ(o.reducedMotion, true);
    EXPECT_EQ(o.highContrast, true);
    EXPECT_EQ(o.use24HourFormat, false);
    EXPECT_EQ(o.textScale, 1.25);
    // A scale out of range is left unset, not pulled to the nearest allowed value.
    EXPECT_FALSE(PlatformAppearance::parseEnvironment(QStringLiteral("text-scale=9")).textScale.has_value());

    PlatformAppearance& appearance = PlatformAppearance::instance();
    int changes = 0;
    // Context of the connection: it is destroyed with this test and takes the connection along.
    // The lambda writes to a local counter, while the emitter lives on.
    QObject guard;
    QObject::connect(&appearance, &PlatformAppearance::changed, &guard, [&changes] { ++changes; });
    PlatformAppearance::Overrides flipped;
    // The opposite of the mode in force, so the first call is a real change whatever the platform
    // reports.
    flipped.darkMode = !appearance.darkMode();
    appearance.setOverrides(flipped);
    EXPECT_EQ(changes, 1);
    appearance.setOverrides(flipped); // same values: no signal
    EXPECT_EQ(changes, 1);
    appearance.clearOverrides();
}

namespace {

// A dialog whose content asks for `wanted` pixels of width.
QDialog* scrimDialog(QWidget* parent, int wanted)
{
    auto* dialog = new QDialog(parent);
    // Closing or rejecting the dialog also deletes it, so the tests never delete one themselves.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(dialog);
    auto* content = new QWidget(dialog);
    content->setMinimumSize(wanted, 40);
    column->addWidget(content);
    auto* close = new QPushButton(QStringLiteral("Close"), dialog);
    close->setObjectName(QStringLiteral("close"));
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    column->addWidget(close);
    return dialog;
}

} // namespace

TEST(DialogScrim, CentresTheDialogAtTheWidthItsContentAsksAndGivesTheKeyboardBack)
{
    QWidget window;
    auto* opener = new QPushButton(QStringLiteral("Open"), &window);
    opener->setGeometry(10, 10, 100, 40);
    window.resize(800, 600);
    window.show();
    window.activateWindow();
    // A widget has the focus only in the active window, so the hasFocus() check below depends on
    // this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    opener->setFocus(Qt::OtherFocusReason);

    struct Case {
        int wanted;
        int windowWidth;
        // 0: the content's own width with the dialog's margins.
        int width;
    };
    // Between the least and the most, the content's own width; the window's margins come first.
    const Case cases[] = {{100, 800, 280}, {400, 800, 0}, {900, 800, 560}, {900, 400, 400 - 2 * 16}};
    for (const Case& c : cases) {
        window.resize(c.windowWidth, 600);
        QDialog* dialog = scrimDialog(&window, c.wanted);
        const QMargins margins = dialog->layout()->contentsMargins();
        // The layout margins come from the widget style, so they are read from the dialog and not
        // written down as a number.
        const int expected = c.width > 0 ? c.width : c.wanted + margins.left() + margins.right();
        // At most 560 wide, at least 16 from the window's edges and at least 280 wide. Content of
        // 100 is raised to 280, 400 keeps its own width, and 900 is cut to 560 or, in a window of
        // 400, to 400 - 32 = 368.
        QPointer<DialogScrim> scrim = DialogScrim::cover(opener, dialog, {560, 16, false, 280});
        dialog->open();
        // Moves the focus into the dialog, so that finding it on the opener afterwards shows it
        // was given back and not merely kept.
        dialog->findChild<QPushButton*>(QStringLiteral("close"))->setFocus(Qt::OtherFocusReason);
        test::drainEvents();
        EXPECT_EQ(scrim->geometry(), window.rect());
        EXPECT_EQ(dialog->width(), expected) << c.wanted << " " << c.windowWidth;
        // One pixel is allowed because halving an odd width rounds.
        EXPECT_LE(std::abs(dialog->geometry().center().x() - scrim->rect().center().x()), 1);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("close")), Qt::LeftButton);
        // The scrim of this case must be gone before the next one covers the same window.
        ASSERT_TRUE(test::waitUntil([&] { return scrim.isNull(); }));
        EXPECT_TRUE(opener->hasFocus()) << c.wanted;
    }

    // Without a least width the dialog takes the most the window allows, as before.
    QDialog* wide = scrimDialog(&window, 50);
    QPointer<DialogScrim> scrim = DialogScrim::cover(opener, wide, {560, 16, false});
    wide->open();
    test::drainEvents();
    // The window is still 400 wide from the last case, so the most allowed is 368, far more than
    // the 50 the content asks for.
    EXPECT_EQ(wide->width(), 400 - 2 * 16);
    wide->reject();
    ASSERT_TRUE(test::waitUntil([&] { return scrim.isNull(); }));
}
