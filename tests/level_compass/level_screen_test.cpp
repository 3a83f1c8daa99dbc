/*
 * Tests the level tool from typed distance and rises to angles, dial, saved records and dialogs.
 * The page and the card read the same inputs and the same preferences; a save is written to the
 * store, which announces the new data to the views on it. Loading, saving and dialogs finish
 * through the event loop, so tests wait for a condition instead of reading at once. Separate tests
 * check where the dial puts its bubble and how it paints, and the last one goes through labelling
 * with the keyboard.
 */
#include "toolbox_tools/tools_fixture.h"

#include "support/run_task.h"

#include "core/app_services/page_navigator.h"
#include "core/app_services/transient_message_bar.h"
#include "core/design/platform_appearance.h"
#include "core/localization/localization.h"
#include "core/widgets/keyboard_navigation.h"
#include "core/widgets/limited_line_edit.h"
#include "features/toolbox/data/level_store.h"
#include "features/toolbox/presentation/level/level_content.h"
#include "features/toolbox/presentation/level/level_dial.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velk::test {
namespace {

const QString screenLevelKey = LevelStore::key;

class LevelScreenTest : public ToolsTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, as the inputs and preferences used below come from it.
        // English is fixed for the compared texts.
        ToolsTest::SetUp();
        Localization::instance().setLocale(LocaleTag(QStringLiteral("en")));
    }

    LevelContent* make(bool expanded)
    {
        // The view sits in a real, shown window together with a message bar, because failed writes
        // are reported there. The layout makes the holder the view's parent, and the fixture keeps
        // the holder in its list, so the returned pointer is borrowed.
        auto* view = new LevelContent(expanded, inputs->level(), preferences);
        auto holder = std::make_unique<QWidget>();
        holder->resize(420, 900);
        auto* column = new QVBoxLayout(holder.get());
        column->addWidget(view);
        bar = new TransientMessageBar(holder.get());
        holder->show();
        drainEvents();
        views.push_back(std::move(holder));
        return view;
    }
    void type(const QString& distance, const QString& riseX, const QString& riseY)
    {
        // Sets the three shared texts and then drains events, so views are compared after the
        // whole triple is in place.
        inputs->level().distance->setText(distance);
        inputs->level().riseX->setText(riseX);
        inputs->level().riseY->setText(riseY);
        drainEvents();
    }
    void setView(LevelView view) { inputs->level().view->setValue(view); }
    static QDialog* dialogNamed(const QString& name)
    {
        // Dialogs are looked up among the application's widgets by object name. The visibility
        // check skips a closed dialog that has not been deleted yet.
        for (QWidget* w : QApplication::allWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == name)
                return d;
        return nullptr;
    }
    static void answer(const QString& dialog, const QString& button)
    {
        // The dialog may open some events after the click, so this polls for it. An ASSERT here
        // returns from this helper and not from the calling test.
        QDialog* open = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (open = dialogNamed(dialog)) != nullptr; }));
        auto* pressed = open->findChild<QPushButton*>(button);
        ASSERT_NE(pressed, nullptr);
        pressed->click();
        drainEvents();
    }

    // Belongs to the holder window. Each call of make points it at the newest window's bar, so
    // with two views it is the second one's.
    TransientMessageBar* bar = nullptr;
};

TEST_F(LevelScreenTest, EmptyFieldsShowNothing)
{
    auto* page = make(true);
    // The data has no value until the asynchronous load ends; the empty-list text is checked after
    // that.
    ASSERT_TRUE(waitUntil([&] { return page->data().has_value(); }));
    for (QLabel* error : {page->distanceError(), page->riseXError(), page->riseYError()})
        EXPECT_TRUE(error->isHidden());
    EXPECT_FALSE(page->dialOffset());
    EXPECT_FALSE(page->dial()->description().offset);
    EXPECT_TRUE(page->statusLine()->isHidden());
    EXPECT_TRUE(page->saveButton()->isHidden());
    // Pitch comes before roll on the page, the reverse of the order on a record card.
    EXPECT_EQ(page->readoutLines(),
              (QStringList{QStringLiteral("Y Pitch  —°"), QStringLiteral("X Roll  —°")}));
    EXPECT_TRUE(page->recordsSection()->isVisibleTo(page));
    EXPECT_EQ(page->emptyLine()->text(), QStringLiteral("Nothing saved here yet."));
}

TEST_F(LevelScreenTest, DistanceMustBeAboveZero)
{
    auto* card = make(false);
    // Zero, a negative number and text that is no number all get the same message. The rises are
    // valid here, so the distance alone is to blame.
    for (const char* distance : {"0", "-3", "abc"}) {
        SCOPED_TRACE(distance);
        type(QString::fromLatin1(distance), QStringLiteral("1"), QStringLiteral("1"));
        EXPECT_FALSE(card->distanceError()->isHidden());
        EXPECT_EQ(card->distanceError()->text(), QStringLiteral("Enter a distance greater than zero."));
        EXPECT_FALSE(card->measurement());
    }
    // Unreadable text in a rise field is an error, but an empty one is just not filled in yet and
    // stays quiet.
    type(QStringLiteral("10"), QStringLiteral("x"), QStringLiteral(""));
    EXPECT_TRUE(card->distanceError()->isHidden());
    EXPECT_EQ(card->riseXError()->text(), QStringLiteral("Check the input and try again."));
    EXPECT_TRUE(card->riseYError()->isHidden());
    // The card has no save button at all, whereas the page has one and hides it.
    EXPECT_EQ(card->saveButton(), nullptr);
}

TEST_F(LevelScreenTest, BothAxesNeedBothRises)
{
    auto* page = make(true);
    type(QStringLiteral("100"), QStringLiteral("0.3"), QStringLiteral("0.3"));
    ASSERT_TRUE(page->measurement());
    // The angle is the arctangent of rise over distance: atan(0.3 / 100) is about 0.17189 degrees.
    EXPECT_NEAR(*page->xAngle(), 0.17189, 1e-5);
    EXPECT_NEAR(*page->yAngle(), 0.17189, 1e-5);
    // The total tilt joins both axes: hypot(0.17189, 0.17189) is about 0.24308 degrees, which
    // still counts as aligned.
    EXPECT_NEAR(std::hypot(page->dialOffset()->x(), page->dialOffset()->y()), 0.24308, 1e-5);
    EXPECT_TRUE(page->aligned());
    EXPECT_EQ(page->statusLine()->text(), QStringLiteral("Aligned"));
    EXPECT_FALSE(page->statusLine()->isHidden());
    EXPECT_TRUE(page->dial()->description().aligned);
    // One missing rise removes the whole measurement in the two-axis view, not just its own axis.
    type(QStringLiteral("100"), QStringLiteral("0.3"), QString());
    EXPECT_FALSE(page->measurement());
    EXPECT_FALSE(page->dialOffset());
    EXPECT_TRUE(page->statusLine()->isHidden());
}

TEST_F(LevelScreenTest, OneAxisViews)
{
    auto* page = make(true);
    setView(LevelView::x);
    // Only X counts in this view, so the junk in rise Y neither blocks the result nor gives a Y
    // angle. atan(0.9 / 100) is about 0.51565 degrees, beyond what counts as aligned.
    type(QStringLiteral("100"), QStringLiteral("0.9"), QStringLiteral("junk"));
    EXPECT_NEAR(*page->xAngle(), 0.51565, 1e-5);
    EXPECT_FALSE(page->yAngle());
    EXPECT_EQ(page->statusLine()->text(), QStringLiteral("Tilted"));
    EXPECT_EQ(page->readoutLines(), QStringList{QStringLiteral("X Roll  0.5°")});
    // The field's parent is checked because the row is hidden as a whole, and isHidden on the
    // field would not report a hidden parent.
    EXPECT_TRUE(page->riseYField()->parentWidget()->isHidden());
    EXPECT_TRUE(page->viewButton(LevelView::x)->isChecked());

    // The Y view hides rise X and ignores it; back to both shows the text as it was.
    setView(LevelView::y);
    type(QStringLiteral("100"), QStringLiteral("not a number"), QStringLiteral("-0.8"));
    EXPECT_TRUE(page->riseXField()->parentWidget()->isHidden());
    EXPECT_FALSE(page->xAngle());
    ASSERT_TRUE(page->measurement());
    // atan(-0.8 / 100) is about -0.458 degrees, which rounds to -0.5 with its sign kept.
    EXPECT_EQ(page->readoutLines(), QStringList{QStringLiteral("Y Pitch  -0.5°")});
    // A click on the button must change the shared view value, not just this page's look.
    QTest::mouseClick(page->viewButton(LevelView::xy), Qt::LeftButton);
    EXPECT_EQ(inputs->level().view->value(), LevelView::xy);
    EXPECT_FALSE(page->riseXField()->parentWidget()->isHidden());
    EXPECT_EQ(page->riseXField()->text(), QStringLiteral("not a number"));
}

TEST_F(LevelScreenTest, SavingRecordsLabelsAndDeletes)
{
    auto* page = make(true);
    auto* card = make(false);
    ASSERT_TRUE(waitUntil([&] { return page->data().has_value(); }));
    type(QStringLiteral("100"), QStringLiteral("0.3"), QStringLiteral("0.3"));
    EXPECT_TRUE(page->saveButton()->isEnabled());

    // Holding the writes keeps the save unfinished, so the busy state can be looked at without a
    // race.
    preferences->setWritesHeld(true);
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    drainEvents();
    EXPECT_TRUE(page->busy());
    EXPECT_FALSE(page->saveButton()->isEnabled());
    // Called directly because the disabled button would swallow a click. The single record card
    // expected below shows that no second save was queued.
    page->saveAngle(); // ignored while busy
    // Holding is switched off before the waiting write is released, so the later label and delete
    // writes go through without another release.
    preferences->setWritesHeld(false);
    preferences->releaseWrites();
    ASSERT_TRUE(waitUntil([&] { return !page->busy(); }));
    // The record cards are waited for separately, since the end of the busy state need not be the
    // moment the list is rebuilt.
    ASSERT_TRUE(waitUntil([&] { return page->recordCards().size() == 1; }));
    drainEvents();
    EXPECT_EQ(page->data()->records.size(), 1);
    EXPECT_TRUE(page->saved());
    EXPECT_TRUE(page->savedLine()->isVisibleTo(page));
    EXPECT_EQ(page->savedLine()->text(), QStringLiteral("Saved to records"));
    // The card learns of the new record through the announcement.
    EXPECT_EQ(card->data()->records.size(), 1);

    LevelRecordCard* record = page->recordCards().first();
    // Each angle of 0.17189 is shown with one decimal as 0.2.
    EXPECT_EQ(record->readouts()->text(), QStringLiteral("X Roll  0.2°\nY Pitch  0.2°"));
    EXPECT_TRUE(record->labelLine()->isHidden());
    EXPECT_TRUE(record->timeLine()->text().contains(QStringLiteral(" · ")));

    // Cancelling the label dialog writes nothing; the saved line stays.
    const int writes = preferences->writeCount();
    // The click returns while the dialog is still open, so the dialog must not block its caller;
    // the answer comes from the next line.
    record->editButton()->click();
    answer(QStringLiteral("level.labelDialog"), QStringLiteral("level.labelDialog.cancel"));
    EXPECT_EQ(preferences->writeCount(), writes);
    EXPECT_TRUE(page->saved());

    record->editButton()->click();
    QDialog* dialog = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (dialog = dialogNamed(QStringLiteral("level.labelDialog"))) != nullptr; }));
    auto* field = dialog->findChild<LimitedLineEdit*>(QStringLiteral("level.labelDialog.field"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->limit(), 80);
    // The outer spaces must be trimmed before storing, while the markup stays as typed characters.
    field->setText(QStringLiteral("  <b>Shelf</b>  "));
    answer(QStringLiteral("level.labelDialog"), QStringLiteral("level.labelDialog.ok"));
    ASSERT_TRUE(
        waitUntil([&] { return page->data()->records.first().label == QStringLiteral("<b>Shelf</b>"); }));
    EXPECT_FALSE(page->saved()); // the next operation cleared it
    // The card object is kept when its label changes, so the pointer taken earlier stays usable
    // for the steps below.
    EXPECT_EQ(page->recordCards().first(), record);
    EXPECT_EQ(record->labelLine()->text(), QStringLiteral("<b>Shelf</b>"));
    // A QLabel guesses the format by default and would show this text as bold Shelf without the
    // tags.
    EXPECT_EQ(record->labelLine()->textFormat(), Qt::PlainText);

    // Declining the delete writes nothing; confirming removes the record.
    const int before = preferences->writeCount();
    record->deleteButton()->click();
    answer(QStringLiteral("toolbox.confirm"), QStringLiteral("toolbox.confirm.cancel"));
    EXPECT_EQ(preferences->writeCount(), before);
    record->deleteButton()->click();
    answer(QStringLiteral("toolbox.confirm"), QStringLiteral("toolbox.confirm.accept"));
    ASSERT_TRUE(waitUntil([&] { return page->recordCards().isEmpty(); }));
    EXPECT_TRUE(page->emptyLine()->isVisibleTo(page));
}

TEST_F(LevelScreenTest, FailedWriteShowsTheFeedback)
{
    auto* page = make(true);
    ASSERT_TRUE(waitUntil([&] { return page->data().has_value(); }));
    type(QStringLiteral("100"), QStringLiteral("0.3"), QStringLiteral("0.3"));
    // Set after the load has finished, so the failure hits the save itself. Nothing may be left
    // half done: no saved line, no busy state and no record in memory.
    preferences->setWritesFail(true);
    page->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return bar->isShowing(); }));
    EXPECT_EQ(bar->text(), QStringLiteral("Could not save. Please try again."));
    EXPECT_FALSE(page->saved());
    EXPECT_FALSE(page->busy());
    EXPECT_TRUE(page->data()->records.isEmpty());
}

TEST_F(LevelScreenTest, UnreadableStoreOffersRetryAndNoRecords)
{
    // The JSON itself is well formed, but its record lacks the expected members, so the load fails
    // on the shape.
    const QString unreadable = QStringLiteral(R"({"zero":{"x":null,"y":null},"records":[{"broken":true}]})");
    preferences->putString(screenLevelKey, unreadable);
    auto* page = make(true);
    // A complete measurement is typed in, so the save button can be off for no reason but the
    // failed load.
    type(QStringLiteral("100"), QStringLiteral("0.3"), QStringLiteral("0.3"));
    ASSERT_TRUE(waitUntil([&] { return page->loadFailed(); }));
    EXPECT_FALSE(page->loadFailedLine()->isHidden());
    EXPECT_EQ(page->loadFailedLine()->text(), QStringLiteral("Could not load saved calibration and angles."));
    EXPECT_FALSE(page->retryButton()->isHidden());
    EXPECT_TRUE(page->recordsSection()->isHidden());
    EXPECT_FALSE(page->saveButton()->isEnabled());
    // Goes past the disabled button to show that saveAngle itself refuses, as saving would replace
    // text that could not be read.
    page->saveAngle();
    drainEvents();
    EXPECT_EQ(preferences->string(screenLevelKey), unreadable);

    // Retry keeps failing while the text stays unreadable, and reads it once it is mended.
    page->retryButton()->click();
    drainEvents();
    EXPECT_TRUE(page->loadFailed());
    // An empty record list is valid, so the next retry can succeed and bring back the records and
    // the save button.
    preferences->putString(screenLevelKey, QStringLiteral(R"({"zero":{"x":null,"y":null},"records":[]})"));
    page->retryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !page->loadFailed(); }));
    EXPECT_TRUE(page->recordsSection()->isVisibleTo(page));
    EXPECT_TRUE(page->saveButton()->isEnabled());
}

TEST_F(LevelScreenTest, RecordSavedElsewhereAppears)
{
    auto* page = make(true);
    ASSERT_TRUE(waitUntil([&] { return page->data().has_value(); }));
    const LevelStore other(preferences);
    // The task is started but not awaited; the wait below covers both the write and the
    // announcement that brings the record to the page. With no X angle, the record shows a Y line
    // alone.
    startTask(other.save({std::nullopt, 3.0}));
    ASSERT_TRUE(waitUntil([&] { return page->recordCards().size() == 1; }));
    EXPECT_EQ(page->recordCards().first()->readouts()->text(), QStringLiteral("Y Pitch  3.0°"));
}

// ---------------------------------------------------------------- dial

TEST(LevelDialGeometry, BubblePlaces)
{
    // The reach is 0.7 of the radius in the round dial, here 70 pixels, and a tilt of 12 degrees
    // or more uses it fully.
    const QSizeF square(200, 200); // r = 100
    const QPointF c(100, 100);
    EXPECT_FALSE(LevelDial::bubbleCentre(square, std::nullopt, LevelView::xy));
    EXPECT_EQ(*LevelDial::bubbleCentre(square, QPointF(0, 0), LevelView::xy), c);
    // 24 degrees would give 140 pixels without the limit; it is cut to 70, so x is 170.
    const QPointF capped = *LevelDial::bubbleCentre(square, QPointF(24, 0), LevelView::xy);
    EXPECT_NEAR(capped.x(), 170, 1e-9);
    EXPECT_NEAR(capped.y(), 100, 1e-9);
    // The tilt is hypot(3, 4) = 5 degrees, which moves the bubble 70 · 5 / 12, about 29.2 pixels.
    // Split 0.6 to 0.8 that gives (117.5, 76.7): a positive Y offset moves it up, against the
    // image's y axis.
    const QPointF tilted = *LevelDial::bubbleCentre(square, QPointF(3, 4), LevelView::xy);
    const double along = 0.7 * 100 * 5.0 / 12.0;
    EXPECT_NEAR(tilted.x(), 100 + along * 0.6, 1e-9);
    EXPECT_NEAR(tilted.y(), 100 - along * 0.8, 1e-9);
    const QSizeF tall(100, 200); // L = 200 for the vertical tube
    // In a tube the reach is 0.35 of its length. The 30 degrees are cut to 12, so the bubble moves
    // the full 70 pixels, downwards for a negative Y, to 170.
    const QPointF down = *LevelDial::bubbleCentre(tall, QPointF(0, -30), LevelView::y);
    EXPECT_NEAR(down.x(), 50, 1e-9);
    EXPECT_NEAR(down.y(), 100 + 0.35 * 200, 1e-9);
    // 6 of 12 degrees is half the reach: 0.5 · 0.35 · 300 = 52.5, so x is 202.5.
    const QPointF right = *LevelDial::bubbleCentre(QSizeF(300, 100), QPointF(6, 0), LevelView::x);
    EXPECT_NEAR(right.x(), 150 + 0.5 * 0.35 * 300, 1e-9);
}

TEST(LevelDialGeometry, AlignedBubbleIsGreenOnTheCentre)
{
    ThemeContext::instance().apply(Brightness::light);
    const ColorScheme scheme = ThemeContext::instance().theme().scheme;
    EXPECT_EQ(LevelDial::levelGreen(scheme).rgba(), 0xFF16845Au);
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // The painter ends with this block, before the pixel is read.
        QPainter painter(&image);
        LevelDial::paint(painter, QSizeF(200, 200), {QPointF(0, 0), LevelView::xy, true, scheme});
    }
    // The bubble's outline runs 12 from the centre (0.12·r), in the level green.
    const QColor ring = image.pixelColor(112, 100);
    // The wide tolerance of 40 allows for the outline being blended with its surroundings.
    EXPECT_NEAR(ring.red(), 0x16, 40);
    EXPECT_NEAR(ring.green(), 0x84, 40);
    EXPECT_NEAR(ring.blue(), 0x5A, 40);
    // Without an offset nothing is drawn there.
    QImage bare(200, 200, QImage::Format_ARGB32_Premultiplied);
    bare.fill(Qt::white);
    {
        QPainter painter(&bare);
        LevelDial::paint(painter, QSizeF(200, 200), {std::nullopt, LevelView::xy, false, scheme});
    }
    // The same pixel has to differ, which ties the green ring to the bubble and not to the dial's
    // fixed marks.
    EXPECT_NE(bare.pixelColor(112, 100), ring);

    LevelDial::Description one{QPointF(1, 2), LevelView::xy, false, scheme};
    LevelDial::Description same = one;
    EXPECT_FALSE(same.shouldRepaint(one));
    // A change of half a degree on one axis is enough to ask for a repaint.
    same.offset = QPointF(1, 2.5);
    EXPECT_TRUE(same.shouldRepaint(one));
}

} // namespace
} // namespace velk::test

namespace velk::test {
namespace {

// By keyboard alone: Enter on a record's edit button opens the label dialog, Enter in its field
// saves, the keyboard comes back to the button, and Alt+Left still leaves the page.
TEST_F(LevelScreenTest, LabelDialogByKeyboardAndTheBackKeysAfterIt)
{
    // Builds its own window instead of calling make, because going back needs a PageNavigator with
    // a page under the level page.
    KeyboardNavigation::install();
    auto holder = std::make_unique<QWidget>();
    holder->resize(420, 900);
    auto* column = new QVBoxLayout(holder.get());
    auto* navigator = new PageNavigator(holder.get());
    column->addWidget(navigator);
    bar = new TransientMessageBar(holder.get());
    // The root page gives the navigator something to return to; the depth is back at 0 once the
    // level page has been left.
    navigator->setRootPage(new QWidget);
    auto* page = new LevelContent(true, inputs->level(), preferences);
    navigator->push(QStringLiteral("/tools/level"), page);
    holder->show();
    // The window has to be on screen before it is activated and focus is moved about in it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(holder.get()));
    holder->activateWindow();
    drainEvents();
    ASSERT_TRUE(waitUntil([&] { return page->data().has_value(); }));
    type(QStringLiteral("100"), QStringLiteral("0.3"), QStringLiteral("0.3"));
    page->saveAngle();
    ASSERT_TRUE(waitUntil([&] { return page->recordCards().size() == 1; }));
    LevelRecordCard* record = page->recordCards().first();

    // Focus is set explicitly so that there is a defined place for it to return to after the
    // dialog.
    record->editButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(record->editButton(), Qt::Key_Return);
    QDialog* dialog = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (dialog = dialogNamed(QStringLiteral("level.labelDialog"))) != nullptr; }));
    auto* field = dialog->findChild<LimitedLineEdit*>(QStringLiteral("level.labelDialog.field"));
    ASSERT_NE(field, nullptr);
    field->setFocus();
    field->setText(QStringLiteral("Shelf"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return page->data()->records.first().label == QStringLiteral("Shelf"); }));
    // Storing the label and closing the dialog are separate events, so both are waited for before
    // the focus is read.
    ASSERT_TRUE(waitUntil([&] { return dialogNamed(QStringLiteral("level.labelDialog")) == nullptr; }));
    drainEvents();
    // QWidget::focusWidget names the child that holds or would get the focus, even while the
    // window is not active.
    QWidget* focused = holder->focusWidget();
    ASSERT_NE(focused, nullptr);
    // Back on the record (its buttons are off while the label is written, so maybe a neighbour).
    EXPECT_TRUE(page->isAncestorOf(focused)) << focused->metaObject()->className();
    // Active again, as the desktop makes the window when a dialog closes.
    holder->activateWindow();
    drainEvents();
    // Sent to the widget that really got the focus, so the shortcut is tested from where a
    // keyboard user would be.
    QTest::keyClick(focused, Qt::Key_Left, Qt::AltModifier);
    drainEvents();
    EXPECT_EQ(navigator->depth(), 0);
}

} // namespace
} // namespace velk::test
