/*
 * Drives the location page with typed text, clicks and keys, and checks what reaches the
 * repository and what the controller keeps. open() puts a caller widget on the root page and opens
 * the settings from it; choosing a place then closes the page and leaves the place in the
 * controller, while a refused or failed entry keeps the page open with a message. Searches and
 * look-ups are coroutines, so the tests wait for the page to close or stop being busy instead of
 * reading results right after a click. A search has to be prepared before the input that starts
 * it.
 */
#include "environment_screens/environment_screen_fixture.h"

#include "core/widgets/app_empty_state.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/collapsible_section.h"
#include "core/widgets/dialog_scrim.h"
#include "features/toolbox/application/dashboard_location_tracker.h"
#include "features/toolbox/presentation/environment/location_page.h"
#include "features/toolbox/presentation/shared/panel_box.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace velk::test {
namespace {

class LocationPageTest : public EnvironmentScreenTest {
protected:
    // The page opened from a caller widget on the root page, as the panel opens it.
    LocationPage* open()
    {
        // Keeps an existing controller, so open() can be called repeatedly in one test and finds
        // the settings and place from before.
        if (!controller)
            createEnvironmentController();
        caller = new QWidget;
        navigator->setRootPage(caller);
        root->show();
        loadController();
        openDashboardLocationSettings(caller, controller.get());
        drainEvents();
        auto* page = qobject_cast<LocationPage*>(navigator->topPage());
        EXPECT_TRUE(page);
        EXPECT_EQ(navigator->topName(), u"environment.location"_qs);
        return page;
    }

    static bool shown(const QWidget* widget) { return widget && widget->isVisibleTo(widget->window()); }

    // The root page does not count towards the depth, so zero means that no page lies on top of
    // it.
    bool closed() const { return navigator->depth() == 0; }

    // Turns null by itself when the widget is destroyed, which a test does on purpose while the
    // page is open.
    QPointer<QWidget> caller;
};

TEST_F(LocationPageTest, TypedCoordinatesAreCheckedBeforeTheyAreLookedUp)
{
    const QString invalid = u"Enter a latitude from −90 to 90 and longitude from −180 to 180."_qs;
    struct Case {
        QString latitude;
        QString longitude;
        // The coordinates expected at the look-up; none means that the input must be refused.
        std::optional<std::pair<double, double>> applied;
    };
    // A decimal comma is accepted, so "-33,87" reads as -33.87, blanks around a number are
    // ignored, and the limits 90 and -180 themselves are valid. 90.5 and 180.1 lie just outside,
    // "1,234.5" is refused for mixing both separators, and an empty field is not taken as zero.
    const Case cases[] = {
        {u"-33,87"_qs, u"151,21"_qs, std::pair{-33.87, 151.21}},
        {u" 90 "_qs, u"-180"_qs, std::pair{90.0, -180.0}},
        {u"31,23"_qs, u"121,47"_qs, std::pair{31.23, 121.47}},
        {u"90.5"_qs, u"0"_qs, std::nullopt},
        {u"1,234.5"_qs, u"0"_qs, std::nullopt},
        {u"abc"_qs, u"0"_qs, std::nullopt},
        {u"10"_qs, u"180.1"_qs, std::nullopt},
        {u""_qs, u"10"_qs, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.latitude + u' ' + c.longitude).toStdString());
        LocationPage* page = open();
        ASSERT_TRUE(page);
        // The repository lives through the whole loop, so the records of the previous case must go
        // before this one is counted.
        repository->lookups.clear();
        page->manualSection()->setExpanded(true);
        page->latitudeField()->setText(c.latitude);
        page->longitudeField()->setText(c.longitude);
        QTest::mouseClick(page->applyButton(), Qt::LeftButton);
        if (c.applied) {
            // From the second accepted case on, a place is already set from the one before, so the
            // closed page is what marks the end. The look-up count and the latitude below show
            // that this case's input was applied.
            ASSERT_TRUE(
                waitUntil([this] { return closed() && controller->location().environment().has_value(); }));
            ASSERT_EQ(repository->lookups.size(), 1u);
            EXPECT_DOUBLE_EQ(repository->lookups[0].latitude, c.applied->first);
            EXPECT_DOUBLE_EQ(repository->lookups[0].longitude, c.applied->second);
            EXPECT_EQ(repository->lookups[0].source, DashboardLocationSource::manual);
            EXPECT_DOUBLE_EQ(controller->location().environment()->location.latitude, c.applied->first);
            EXPECT_EQ(controller->location().environment()->location.name, u"Typed"_qs);
            EXPECT_FALSE(controller->location().followsDeviceLocation());
        } else {
            // Gives a look-up started by mistake the chance to run and be recorded before the
            // check that there is none.
            drainEvents();
            EXPECT_TRUE(repository->lookups.empty());
            EXPECT_FALSE(closed());
            EXPECT_TRUE(shown(page->errorLine()));
            EXPECT_EQ(page->errorLine()->text(), invalid);
            // A refused entry leaves the page open, so it is closed by hand; the next case then
            // starts from the bare root page like the others.
            navigator->pop();
        }
        drainEvents();
    }
}

TEST_F(LocationPageTest, AFailedLookUpKeepsThePageOpenWithAMessage)
{
    LocationPage* page = open();
    // The coordinates 1 and 2 are valid, so the message can only come from the look-up and not
    // from the check of the input.
    repository->lookupFails = true;
    page->latitudeField()->setText(u"1"_qs);
    page->longitudeField()->setText(u"2"_qs);
    QTest::mouseClick(page->applyButton(), Qt::LeftButton);
    // The busy state has to end after a failure too, or the page would stay locked.
    ASSERT_TRUE(waitUntil([page] { return !page->busy(); }));
    EXPECT_FALSE(closed());
    EXPECT_EQ(page->errorLine()->text(),
              u"Couldn’t find your current location. Try updating or choose a city."_qs);
    // The page body is enabled again, so the user can correct the input or try once more.
    EXPECT_TRUE(page->bodyWidget()->isEnabled());
    EXPECT_FALSE(controller->location().environment());
}

TEST_F(LocationPageTest, ShortQueriesDoNothing)
{
    LocationPage* page = open();
    // Length is judged after trimming: "  a  " has five characters but counts as one. Two are
    // enough, as the search for "Zu" in the next test shows.
    for (const QString& query : {u"a"_qs, u"  a  "_qs, u""_qs, u"   "_qs}) {
        page->searchField()->setText(query);
        // Tries both ways to start a search, since either could skip the length check.
        QTest::keyClick(page->searchField(), Qt::Key_Return);
        QTest::mouseClick(page->searchButton(), Qt::LeftButton);
        drainEvents();
        EXPECT_TRUE(repository->searches.empty()) << query.toStdString();
        EXPECT_FALSE(page->busy());
        // No results at all, which differs from an empty list: an empty list would mean that a
        // search ran and found nothing.
        EXPECT_FALSE(page->results());
    }
}

TEST_F(LocationPageTest, SearchShowsPlacesAndAChosenOneIsApplied)
{
    LocationPage* page = open();
    // Held at its gate so that the busy page can be examined. The second place has neither country
    // nor time zone, which is why its card has no detail line further down.
    auto search = repository->prepareSearch(
        {namedPlace(u"<b>Zürich</b>"_qs, 47.37, 8.54, u"Switzerland"_qs, u"Europe/Zurich"_qs),
         namedPlace(u"Zug"_qs, 47.17, 8.52)},
        false, true);
    page->searchField()->setText(u"  Zu  "_qs);
    QTest::keyClick(page->searchField(), Qt::Key_Return);
    // Lets the search start and reach its closed gate.
    drainEvents();
    // While the search runs nothing on the page can be used.
    EXPECT_TRUE(page->busy());
    EXPECT_TRUE(shown(page->progress()));
    EXPECT_FALSE(page->bodyWidget()->isEnabled());
    search->gate->open();
    ASSERT_TRUE(waitUntil([page] { return !page->busy(); }));
    ASSERT_EQ(repository->searches.size(), 1u);
    // The blanks typed around the query are removed before it is sent.
    EXPECT_EQ(repository->searches[0]->query, u"Zu"_qs);
    EXPECT_EQ(repository->searches[0]->languageTag, controller->location().languageTag());
    ASSERT_EQ(page->resultCards().size(), 2);
    // A name from the search service is shown as written, never as markup.
    auto* title = page->resultCards().at(0)->findChild<QLabel*>(u"environment.page.result.title"_qs);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_EQ(title->text(), u"<b>Zürich</b>"_qs);
    auto* detail = page->resultCards().at(0)->findChild<QLabel*>(u"environment.page.result.detail"_qs);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->text(), u"Switzerland · Europe/Zurich"_qs);
    EXPECT_FALSE(page->resultCards().at(1)->findChild<QLabel*>(u"environment.page.result.detail"_qs));

    QTest::mouseClick(page->resultCards().at(1), Qt::LeftButton);
    // The place is applied by another task, so the test waits for both the closed page and the
    // stored environment.
    ASSERT_TRUE(waitUntil([this] { return closed() && controller->location().environment().has_value(); }));
    EXPECT_EQ(controller->location().environment()->location.name, u"Zug"_qs);
}

TEST_F(LocationPageTest, AFailedSearchDropsTheEarlierResults)
{
    LocationPage* page = open();
    // This search succeeds at once and puts a card on the page, so the failure that follows has
    // something to drop.
    repository->prepareSearch({namedPlace(u"Oslo"_qs, 59.9, 10.7)});
    page->searchField()->setText(u"Oslo"_qs);
    QTest::mouseClick(page->searchButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([page] { return page->resultCards().size() == 1; }));

    repository->prepareSearch({}, true);
    QTest::mouseClick(page->searchButton(), Qt::LeftButton);
    // The busy state alone is not enough, because it may also be off before the search has begun;
    // the error shows that the failure has arrived.
    ASSERT_TRUE(waitUntil([page] { return !page->busy() && page->error().has_value(); }));
    EXPECT_FALSE(page->results());
    // The results are gone already; events have to run before the cards are expected to be gone as
    // well.
    drainEvents();
    EXPECT_TRUE(page->resultCards().isEmpty());
    EXPECT_TRUE(shown(page->errorLine()));
    EXPECT_EQ(page->errorLine()->text(), u"City search is temporarily unavailable."_qs);

    // A search that finds nothing is a success: it clears the error, and results() holds an empty
    // list, shown as a message of its own.
    repository->prepareSearch({});
    QTest::mouseClick(page->searchButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([page] { return !page->busy() && page->results().has_value(); }));
    EXPECT_FALSE(shown(page->errorLine()));
    ASSERT_TRUE(page->emptyResults());
    EXPECT_EQ(page->emptyResults()->message(), u"No matching cities."_qs);
}

TEST_F(LocationPageTest, ASearchThatEndsAfterThePageClosedChangesNothing)
{
    LocationPage* page = open();
    // Held, so that the page can be closed while the search is still waiting.
    auto search = repository->prepareSearch({namedPlace(u"Late"_qs, 1, 1)}, false, true);
    page->searchField()->setText(u"Late"_qs);
    QTest::mouseClick(page->searchButton(), Qt::LeftButton);
    drainEvents();
    // The page pointer must not be used from here on, since the page may be destroyed once it is
    // popped.
    navigator->pop();
    drainEvents();
    // Resumes the search after its page has closed; it must end quietly, without reopening a page
    // or setting a place.
    search->gate->open();
    drainEvents();
    EXPECT_TRUE(closed());
    EXPECT_FALSE(controller->location().environment());
}

TEST_F(LocationPageTest, APlaceChosenAfterTheCallerWentIsNotApplied)
{
    LocationPage* page = open();
    repository->prepareSearch({namedPlace(u"Lima"_qs, -12, -77)});
    page->searchField()->setText(u"Lima"_qs);
    QTest::mouseClick(page->searchButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([page] { return page->resultCards().size() == 1; }));
    // Removes the root page widget under the open location page. The card can still be clicked,
    // but the choice has no caller to return to, so the page closes and no place is set.
    delete caller.data();
    QTest::mouseClick(page->resultCards().at(0), Qt::LeftButton);
    drainEvents();
    EXPECT_TRUE(closed());
    EXPECT_FALSE(controller->location().environment());
}

TEST_F(LocationPageTest, TurningFollowingOnClosesThePageWithoutAPlace)
{
    LocationPage* page = open();
    EXPECT_FALSE(page->followSwitch()->isChecked());
    // Following off and the device not allowed: no device switch.
    EXPECT_FALSE(shown(page->deviceRow()));
    // Following needs no place of its own: the switch closes the page at once, and the environment
    // stays empty until the device reports one.
    QTest::mouseClick(page->followSwitch(), Qt::LeftButton);
    drainEvents();
    EXPECT_TRUE(closed());
    EXPECT_TRUE(controller->location().followsDeviceLocation());
    EXPECT_FALSE(controller->location().environment());

    // Reopened while following: the device switch shows and stays on the page when used.
    page = open();
    EXPECT_TRUE(page->followSwitch()->isChecked());
    EXPECT_TRUE(shown(page->deviceRow()));
    // Remembered so that the test checks for a change and does not depend on the starting value.
    const bool allowed = controller->location().deviceLocationAllowed();
    QTest::mouseClick(page->deviceSwitch(), Qt::LeftButton);
    drainEvents();
    EXPECT_FALSE(closed());
    EXPECT_EQ(controller->location().deviceLocationAllowed(), !allowed);
}

TEST_F(LocationPageTest, ClearingAsksFirstAndCancelChangesNothing)
{
    // The steps of open() are written out because the place has to be selected on a loaded
    // controller before the page opens.
    createEnvironmentController();
    caller = new QWidget;
    navigator->setRootPage(caller);
    root->show();
    loadController();
    runTask(controller->location().selectEnvironment(namedPlace(u"Rome"_qs, 41.9, 12.5)));
    ASSERT_TRUE(controller->location().environment());

    openDashboardLocationSettings(caller, controller.get());
    drainEvents();
    auto* page = qobject_cast<LocationPage*>(navigator->topPage());
    ASSERT_TRUE(page);
    ASSERT_TRUE(shown(page->clearButton()));
    QTest::mouseClick(page->clearButton(), Qt::LeftButton);
    drainEvents();
    auto* cancel = dialog<QPushButton>(u"environment.page.clearDialog.cancel"_qs);
    ASSERT_TRUE(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    drainEvents();
    EXPECT_FALSE(closed());
    // Cancel leaves both the page and the place as they were, so the same button can be used again
    // below for the confirmed case.
    ASSERT_TRUE(controller->location().environment());
    EXPECT_EQ(controller->location().environment()->location.name, u"Rome"_qs);

    QTest::mouseClick(page->clearButton(), Qt::LeftButton);
    drainEvents();
    auto* ok = dialog<QPushButton>(u"environment.page.clearDialog.ok"_qs);
    ASSERT_TRUE(ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    // Confirming clears the place and closes the page in a task, so the test waits for the page to
    // go.
    ASSERT_TRUE(waitUntil([this] { return closed(); }));
    EXPECT_FALSE(controller->location().environment());
    // Clearing leaves following off; it does not fall back to the device's location.
    EXPECT_FALSE(controller->location().followsDeviceLocation());
}

// The question shows on a dimmed layer inside the window, not in a window of its own, with the
// keyboard on Cancel; Escape keeps the place and the keyboard goes back to the clear button.
TEST_F(LocationPageTest, ClearingAsksInsideTheWindowAndEscapeHandsTheKeyboardBack)
{
    // The place is selected first; open() then finds the controller made and loaded, and keeps
    // both it and the place.
    createEnvironmentController();
    loadController();
    runTask(controller->location().selectEnvironment(namedPlace(u"Rome"_qs, 41.9, 12.5)));
    LocationPage* page = open();
    ASSERT_TRUE(page);
    // A widget has keyboard focus only in an active window, so without this wait focusWidget()
    // could be null below.
    root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
    ASSERT_TRUE(shown(page->clearButton()));
    // Opens the question from the keyboard, which puts the focus on the clear button first and so
    // gives Escape a place to return it to.
    page->clearButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(page->clearButton(), Qt::Key_Space);
    drainEvents();
    // The local variable hides the fixture's helper of the same name, even inside its own
    // initializer, so the helper has to be called through this.
    auto* dialog = this->dialog<QDialog>(u"environment.page.clearDialog"_qs);
    ASSERT_TRUE(dialog);
    // A child widget inside the main window and not a top-level one, hence its window() is the
    // root.
    EXPECT_FALSE(dialog->isWindow());
    EXPECT_EQ(dialog->window(), root.get());
    auto* scrim = qobject_cast<DialogScrim*>(dialog->parentWidget());
    ASSERT_TRUE(scrim);
    // The dimmed layer covers the window from edge to edge, and the dialog must fit within it.
    EXPECT_EQ(scrim->geometry(), root->rect());
    EXPECT_TRUE(root->rect().contains(dialog->geometry()));
    EXPECT_EQ(QApplication::focusWidget(),
              dialog->findChild<QPushButton*>(u"environment.page.clearDialog.cancel"_qs));

    // Sent to the widget that has the focus, as a real key press would be.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    drainEvents();
    EXPECT_FALSE(this->dialog<QDialog>(u"environment.page.clearDialog"_qs));
    EXPECT_FALSE(closed());
    ASSERT_TRUE(controller->location().environment());
    EXPECT_EQ(controller->location().environment()->location.name, u"Rome"_qs);
    // The focus returns to where it was before the question, so a keyboard user can go on from
    // there.
    EXPECT_EQ(QApplication::focusWidget(), page->clearButton());
}

TEST_F(LocationPageTest, WithoutASavedPlaceThereIsNothingToClear)
{
    // No place was selected, so the button is missing here, whereas the tests that select one
    // first find it shown.
    LocationPage* page = open();
    EXPECT_FALSE(shown(page->clearButton()));
    EXPECT_EQ(page->title(), u"Location settings"_qs);
}

} // namespace
} // namespace velk::test
