/*
 * Drives the toolbox pages through real widgets: clicks, typed keys, resizes and theme or
 * direction switches go in, and the tests read back lists, geometry, focus, messages and the
 * controller's record. The fixture supplies the controller, a clock moved by hand, the host window
 * and the preferences, and recorder() stands in for opening a tool. Order matters in most steps:
 * time must pass before a tool can be reviewed, and posted events must be drained, or a condition
 * waited for, before results of asynchronous work are read. Language and theme are shared by the
 * whole process, so tests that change them put them back.
 */
#include "features/toolbox/application/dashboard_record.h"
#include "manage_fixture.h"

#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/app_empty_state.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/dialog_scrim.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/filter_chip.h"
#include "features/toolbox/presentation/manage/dashboard_mode_title.h"
#include "features/toolbox/presentation/manage/dashboard_overview.h"
#include "features/toolbox/presentation/manage/personal_library_page.h"
#include "features/toolbox/presentation/manage/tool_browser_page.h"
#include "features/toolbox/presentation/manage/tool_catalog.h"
#include "features/toolbox/presentation/manage/tool_maintenance_page.h"
#include "features/toolbox/presentation/shared/favorite_tool_button.h"
#include "features/toolbox/presentation/shared/tool_readout.h"
#include "support/reparent_watch.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <algorithm>

namespace velk::test {
namespace {

using T = DashboardTool;

// Adds to the shared fixture what page tests need for telling which tools were opened and for
// giving tools a past. GoogleTest builds a new object for each test, so the list of opened tools
// starts empty.
class PagesTest : public ManageTest {
protected:
    // The tool-opening hand-over of the home page, recording what it was asked to open.
    ToolInputs::OpenTool recorder()
    {
        // The co_return makes this a coroutine, as the hand-over type requires. It has nothing to
        // wait for, so the tool is in the list as soon as a click has been handled. It captures
        // the fixture, which must outlive the page holding it.
        return [this](QWidget*, DashboardTool tool) -> QCoro::Task<> {
            opened.append(tool);
            co_return;
        };
    }

    // Uses of the tools in this order, each a minute after the one before.
    void use(const QList<T>& tools)
    {
        for (T tool : tools) {
            // The clock counts microseconds, so this is one minute. Distinct times give the
            // history a definite newest-first order.
            clock->advance(60LL * 1000000);
            EXPECT_EQ(finish(controller->record().recordUse(tool)), true);
        }
    }

    // Removes a tool in the review: it must have gone unused for over 30 days.
    void removeTool(T tool)
    {
        // The time must pass before the review, since 31 days is the first whole day beyond the
        // 30-day limit. The clock stays advanced for the rest of the test.
        clock->advance(31 * kDay);
        EXPECT_EQ(finish(controller->record().reviewTool(tool, true)), true);
        EXPECT_FALSE(controller->record().isToolEnabled(tool));
    }

    // Tools in the order they were asked for, repeats included, so a test can also prove that
    // nothing was opened.
    QList<T> opened;
};

TEST_F(PagesTest, RecentlyUsedListsTheSixNewestAndTheSelectedChipTogglesBack)
{
    DashboardController& dashboard = createLoaded();
    // Seven uses against a limit of six: calculator, the oldest, must drop out, and the others
    // appear in reverse order of use.
    use({T::calculator, T::converter, T::countdown, T::notes, T::dice, T::text, T::json});
    auto* page = new ToolBrowserPage(&dashboard, recorder());
    push(page);
    EXPECT_EQ(page->results().size(), dashboardToolCount);
    page->chips().at(2)->click(); // Recently used
    drainEvents();
    EXPECT_EQ(page->results(), (QList<T>{T::json, T::text, T::dice, T::notes, T::countdown, T::converter}));
    EXPECT_EQ(page->catalog()->tools(), page->results());
    EXPECT_TRUE(page->chips().at(2)->isChecked());

    // Opening one again puts it in front.
    use({T::countdown});
    EXPECT_EQ(page->results().first(), T::countdown);

    // A second click on the selected chip returns the page to the default filter, which the first
    // chip stands for.
    page->chips().at(2)->click();
    drainEvents();
    EXPECT_EQ(page->filter(), ToolBrowserPage::Filter{});
    EXPECT_TRUE(page->chips().at(0)->isChecked());
    // "All tools" cannot be turned off.
    page->chips().at(0)->click();
    drainEvents();
    EXPECT_TRUE(page->chips().at(0)->isChecked());
    EXPECT_EQ(page->results().size(), dashboardToolCount);
}

// A row mirrors with the window: in Arabic the icon stands at the start edge (the right) with the
// card's padding, the title ends beside it, and the favourite button keeps to the end edge; at 400
// pixels too.
// In a right-to-left window a summary tile's English caption and value keep to the start edge
// (the right), the caption beside its icon rather than by the expand arrow.
TEST(SummaryTileLines, KeepToTheStartEdgeInARightToLeftWindow)
{
    SummaryTile tile;
    tile.setLayoutDirection(Qt::RightToLeft);
    SummaryTile::Content content;
    content.title = QStringLiteral("Environment");
    content.value = QStringLiteral("Location not set");
    tile.setContent(content);
    tile.resize(360, 140);
    // The tile is its own top-level window here, so it needs no controller or navigator, but it
    // has to be exposed before its lines have their final geometry.
    tile.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tile));
    for (const char* name : {"caption", "value"}) {
        SCOPED_TRACE(name);
        auto* line = tile.findChild<ElidedLabel*>(QString::fromLatin1(name));
        ASSERT_NE(line, nullptr);
        const QImage image = line->grab().toImage();
        // The corner pixel serves as the background colour; any pixel that differs from it counts
        // as ink, including the blended edges of letters.
        const QRgb background = image.pixel(0, 0);
        // Starts one past the last column, so the first ink pixel found lowers it and later ones
        // can only move it further left.
        int leftmostInk = image.width();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != background)
                    leftmostInk = std::min(leftmostInk, x);
        // The text is far shorter than the line: at the right edge, its ink starts past the middle.
        EXPECT_GT(leftmostInk, image.width() / 2);
    }
}

TEST_F(PagesTest, BrowserRowsMirrorInARightToLeftWindow)
{
    // The language is process-wide, so it is set back at the end; other tests compare English
    // text.
    Localization::instance().setLanguage(AppLanguage::arabic);
    DashboardController& dashboard = createLoaded();
    auto* page = new ToolBrowserPage(&dashboard, recorder());
    push(page);
    // Set on the host after the push, so the rows must react to a change of direction and not
    // merely be built in it.
    host->setLayoutDirection(Qt::RightToLeft);
    for (const int width : {900, 400}) {
        SCOPED_TRACE(width);
        host->resize(width, 700);
        drainEvents();
        for (const T tool : {T::calculator, T::json}) {
            ToolCatalogRow* row = page->catalog()->row(tool);
            ASSERT_NE(row, nullptr);
            // The icon may sit inside nested widgets, so its corner is mapped into the row's
            // coordinates before it is compared with the row's edges.
            const QRect tile(row->iconTile()->mapTo(row, QPoint(0, 0)), row->iconTile()->size());
            // QRect::right() is the last pixel inside, hence the extra 1: in a row 300 wide with
            // the tile's right() at 286, the gap is 300 - 1 - 286 = 13, the padding of 12 plus the
            // outline of 1.
            EXPECT_EQ(row->width() - 1 - tile.right(), 12 + 1); // the padding inside the outline
            const QImage ink = row->title()->grab().toImage();
            // Finds the last column with ink, scanning from left to right; one differing pixel
            // settles a column. The start value -1 means no ink, which the assertion below rejects
            // before the number is used.
            int last = -1;
            for (int x = 0; x < ink.width(); ++x) {
                for (int y = 0; y < ink.height(); ++y) {
                    if (ink.pixel(x, y) != ink.pixel(0, 0)) {
                        last = x;
                        break;
                    }
                }
            }
            ASSERT_GE(last, 0);
            // Moves the column from the title's own coordinates to the row's, so that it can be
            // compared with the tile.
            last += row->title()->mapTo(row, QPoint(0, 0)).x();
            // The first check forbids overlap and the second allows a gap of at most 24 pixels. A
            // title left at the far side of the row would pass the first but fail the second.
            EXPECT_LT(last, tile.left());
            EXPECT_LE(tile.left() - last, 24) << tile.left() << " / " << last;
            // Mirrored, the end edge is the left one: the button must lie wholly in the left half,
            // yet keep at least 4 pixels from the edge.
            EXPECT_LT(row->favoriteButton()->geometry().right(), row->width() / 2);
            EXPECT_GE(row->favoriteButton()->x(), 4);
        }
    }
    // Both switches are undone here, with the language last, so that later tests find English
    // again.
    host->setLayoutDirection(Qt::LeftToRight);
    Localization::instance().setLanguage(AppLanguage::english);
}

TEST_F(PagesTest, BrowserEmptyStatesAndCategorySearch)
{
    DashboardController& dashboard = createLoaded();
    auto* page = new ToolBrowserPage(&dashboard, recorder());
    push(page);
    // Chips are addressed by position: 0 is all tools, 1 favorites, 2 recently used, and
    // categories follow from 3 in the order of their enum values.
    page->chips().at(1)->click(); // Favorites
    drainEvents();
    ASSERT_NE(page->emptyState(), nullptr);
    EXPECT_EQ(page->emptyState()->message(), QStringLiteral("Star a tool to keep it here."));
    // An empty favorites list has nothing to clear, so no button is offered. Once a query is
    // typed, the message changes and a button to clear it appears.
    EXPECT_EQ(page->emptyState()->action(), nullptr);
    page->searchField()->setText(QStringLiteral("dice"));
    drainEvents();
    ASSERT_NE(page->emptyState(), nullptr);
    EXPECT_EQ(page->emptyState()->message(), QStringLiteral("No matches. Try another search."));
    auto* clear = qobject_cast<QPushButton*>(page->emptyState()->action());
    ASSERT_NE(clear, nullptr);
    clear->click();
    drainEvents();
    EXPECT_TRUE(page->searchField()->text().isEmpty());

    // A category and a query narrow together; clearing the query shows the category again.
    page->chips().at(3 + int(ToolCategory::time))->click();
    page->searchField()->setText(QStringLiteral("laps"));
    drainEvents();
    EXPECT_EQ(page->results(), QList<T>{T::stopwatch});
    page->searchField()->clear();
    drainEvents();
    EXPECT_EQ(page->results(), (QList<T>{T::countdown, T::dateDifference, T::stopwatch, T::worldClock}));
}

// The browser is made inside the navigator, so its push moves no finished tree into the window;
// it still shows, with its rows.
TEST_F(PagesTest, TheBrowserIsMadeInsideTheNavigatorNotMovedThere)
{
    DashboardController& dashboard = createLoaded();
    // The window is built before the watch starts, so moves made while setting it up are not
    // counted.
    PageNavigator& navigator = window();
    // Must exist before the browser is opened, since it can only count moves that happen during
    // its lifetime.
    ReparentWatch watch;
    openDashboardToolBrowser(navigator.rootPage(), &dashboard, recorder());
    drainEvents();
    auto* page = qobject_cast<ToolBrowserPage*>(navigator.topPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(navigator.topName(), QStringLiteral("/tools/browser"));
    // Checked twice, by object name and by the page itself, so that a move is caught whichever way
    // it was recorded.
    EXPECT_EQ(watch.count(QStringLiteral("toolBrowser")), 0);
    EXPECT_EQ(watch.count(page), 0);
    EXPECT_TRUE(page->isVisible());
    EXPECT_FALSE(page->results().isEmpty());
}

// The search field keeps its shared clear button through theme changes: shown while the field
// holds text, it empties the field; the search sign stays the only other action.
TEST_F(PagesTest, TheSearchFieldKeepsItsClearButtonThroughThemeChanges)
{
    DashboardController& dashboard = createLoaded();
    auto* page = new ToolBrowserPage(&dashboard, recorder());
    push(page);
    QLineEdit* field = page->searchField();
    // Goes to dark, to light and back to dark, so changes in both directions are covered. Each
    // round leaves the field empty, which the next one relies on when it expects the clear button
    // to be hidden.
    for (const Brightness brightness : {Brightness::dark, Brightness::light, Brightness::dark}) {
        SCOPED_TRACE(int(brightness));
        ThemeContext::instance().apply(brightness);
        drainEvents();
        // The exact count matters: a theme change that added a new action without taking the old
        // one away would make it three.
        ASSERT_EQ(field->actions().size(), 2);
        QAction* clear = nullptr;
        for (QAction* action : field->actions()) {
            if (action->objectName() == QStringLiteral("clearField"))
                clear = action;
        }
        ASSERT_NE(clear, nullptr);
        // The icon has to survive the theme change too; an action with no icon would still be
        // found by name.
        EXPECT_FALSE(clear->icon().isNull());
        EXPECT_FALSE(clear->isVisible());
        QTest::keyClicks(field, QStringLiteral("dice"));
        EXPECT_TRUE(clear->isVisible());
        clear->trigger();
        EXPECT_TRUE(field->text().isEmpty());
        // Clearing through the action must also reach the search, so the full list is back without
        // any further event handling.
        EXPECT_EQ(page->results().size(), dashboardToolCount);
    }
    // The theme is shared by the whole process, so the light one is put back for the tests that
    // follow.
    ThemeContext::instance().apply(Brightness::light);
}

// The field has the keyboard as soon as the page shows: typed text searches at once.
TEST_F(PagesTest, TheSearchFieldTakesTheKeyboardWhenThePageShows)
{
    DashboardController& dashboard = createLoaded();
    // Called for its effect: the host has to be there before it can be activated.
    window();
    host->activateWindow();
    // Keyboard focus belongs to the active window, so without this wait the focus check could run
    // too early and find no widget.
    ASSERT_TRUE(QTest::qWaitForWindowActive(host));
    auto* page = new ToolBrowserPage(&dashboard, recorder());
    push(page);
    EXPECT_EQ(QApplication::focusWidget(), page->searchField());
    // The keys go to whichever widget has the focus and not to the field by name, so the text
    // arriving there proves the focus was right.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("laps"));
    EXPECT_EQ(page->searchField()->text(), QStringLiteral("laps"));
    EXPECT_EQ(page->results(), QList<T>{T::stopwatch});
}

TEST_F(PagesTest, AtFourHundredPixelsTheWrappedChipsPushTheResultsDown)
{
    DashboardController& dashboard = createLoaded();
    window();
    // Narrowed before the page exists, so its very first layout is already the wrapped one.
    host->resize(400, 700);
    auto* page = new ToolBrowserPage(&dashboard, recorder());
    push(page);
    // Queries with one result and with several: the catalog's own height must not decide the chips'.
    for (const QString& query : {QStringLiteral("laps"), QStringLiteral("calc"), QString()}) {
        page->searchField()->setText(query);
        drainEvents();
        // An empty list would have no rows to measure, and the loop over results below would pass
        // without checking anything.
        ASSERT_FALSE(page->results().isEmpty()) << query.toStdString();
        QWidget* chips = page->chips().first()->parentWidget();
        int chipsBottom = 0;
        for (FilterChip* chip : page->chips()) {
            // A chip's geometry is in its parent's coordinates, so it is held against the parent's
            // rect. A chip that sticks out means the parent took its height from fewer lines than
            // the chips need.
            EXPECT_TRUE(chips->rect().contains(chip->geometry()))
                << query.toStdString() << " " << chip->label().toStdString();
            // Chips and catalog have different parents; mapping both into the body gives positions
            // that can be compared. The point at y = height is the first one below the chip.
            chipsBottom =
                std::max(chipsBottom, chip->mapTo(page->bodyWidget(), QPoint(0, chip->height())).y());
        }
        // The chips wrap at this width.
        EXPECT_GT(page->chips().last()->y(), page->chips().first()->y());
        const int catalogTop = page->catalog()->mapTo(page->bodyWidget(), QPoint(0, 0)).y();
        EXPECT_GE(catalogTop, chipsBottom) << query.toStdString();
        for (DashboardTool tool : page->results()) {
            ToolCatalogRow* row = page->catalog()->row(tool);
            ASSERT_NE(row, nullptr);
            EXPECT_TRUE(page->catalog()->rect().contains(row->geometry())) << query.toStdString();
            // Being inside the catalog is not enough, as rows could be squeezed to fit; each must
            // also keep its minimum height.
            EXPECT_GE(row->height(), row->minimumSizeHint().height()) << query.toStdString();
        }
        const int catalogBottom =
            page->catalog()->mapTo(page->bodyWidget(), QPoint(0, page->catalog()->height())).y();
        // The body has to grow with the catalog; otherwise the last rows would be cut off at its
        // lower edge.
        EXPECT_LE(catalogBottom, page->bodyWidget()->height()) << query.toStdString();
    }
}

TEST_F(PagesTest, RemovedFavouriteIsNotListedAnywhere)
{
    DashboardController& dashboard = createLoaded();
    // The star is set while the tool is still enabled, and the removal comes after it.
    EXPECT_EQ(finish(dashboard.record().toggleFavorite(T::dice)), true);
    removeTool(T::dice);
    // Removing a tool leaves its star in the record, so each page that lists favorites has to
    // filter out disabled tools itself. Reading the stored list directly would bring dice back.
    EXPECT_TRUE(dashboard.record().library().favorites.contains(T::dice));

    auto* browser = new ToolBrowserPage(&dashboard, recorder());
    push(browser);
    browser->chips().at(1)->click();
    drainEvents();
    EXPECT_TRUE(browser->results().isEmpty());
    ASSERT_NE(browser->emptyState(), nullptr);
    EXPECT_EQ(browser->emptyState()->message(), QStringLiteral("Star a tool to keep it here."));

    auto* favorites = new PersonalLibraryPage(PersonalCollection::favorites, &dashboard, recorder());
    push(favorites);
    EXPECT_TRUE(favorites->catalog()->tools().isEmpty());
    ASSERT_NE(favorites->emptyState(), nullptr);
    EXPECT_EQ(favorites->emptyState()->message(), QStringLiteral("Star a tool to keep it here."));
}

TEST_F(PagesTest, CatalogRowsOpenToolsOnlyOnceLoaded)
{
    // The controller is created but not yet loaded: rows already show, while clicks on them must
    // do nothing until load() has finished.
    DashboardController& dashboard = create();
    auto* catalog = new ToolCatalog({T::calculator, T::dice}, &dashboard, recorder());
    push(catalog);
    ASSERT_NE(catalog->row(T::dice), nullptr);
    EXPECT_EQ(catalog->row(T::dice)->objectName(), QStringLiteral("catalog-dice"));
    QTest::mouseClick(catalog->row(T::dice), Qt::LeftButton);
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_TRUE(run(dashboard.load()));
    QTest::mouseClick(catalog->row(T::dice), Qt::LeftButton);
    EXPECT_EQ(opened, QList<T>{T::dice});
    // Rows keep their identity when the list changes.
    ToolCatalogRow* dice = catalog->row(T::dice);
    catalog->setTools({T::dice, T::json});
    EXPECT_EQ(catalog->row(T::dice), dice);
    EXPECT_EQ(catalog->row(T::calculator), nullptr);
}

// A long catalog makes its first rows with itself and the rest a few a turn, in the listing's order;
// a row made early keeps its identity (and so its focus) while the others come.
TEST_F(PagesTest, LongCatalogMakesItsRowsAFewATurnInOrder)
{
    DashboardController& dashboard = createLoaded();
    const QList<T> tools(allDashboardTools().begin(), allDashboardTools().end());
    auto* catalog = new ToolCatalog(tools, &dashboard, recorder());
    // Pushed through the navigator directly, and counted below before this test handles any
    // events, because each turn of the event loop makes more rows.
    window().push(QStringLiteral("/test"), catalog);
    // Counts from the front and stops at the first tool without a row. A row made out of order
    // would therefore not be counted, so the numbers below also prove the order.
    const auto made = [&] {
        qsizetype count = 0;
        while (count < tools.size() && catalog->row(tools.at(count)))
            ++count;
        return count;
    };
    EXPECT_EQ(made(), 8);
    EXPECT_EQ(catalog->row(tools.at(8)), nullptr);
    ToolCatalogRow* first = catalog->row(tools.first());
    // One turn of the event loop adds one batch of four, taking the eight first rows to twelve.
    QCoreApplication::processEvents();
    EXPECT_EQ(made(), 12);
    drainEvents(10);
    ASSERT_EQ(made(), tools.size());
    EXPECT_EQ(catalog->row(tools.first()), first);
    // Each row sits after the one before it in reading order.
    for (qsizetype i = 1; i < tools.size(); ++i) {
        // Reading order means further down, or on the same line and further right, so this holds
        // for one column as well as for several.
        const QPoint before = catalog->row(tools.at(i - 1))->pos(), here = catalog->row(tools.at(i))->pos();
        EXPECT_TRUE(here.y() > before.y() || (here.y() == before.y() && here.x() > before.x())) << i;
    }
    // A filter that lists fewer tools than are made shows exactly those.
    catalog->setTools({T::json, T::dice});
    EXPECT_NE(catalog->row(T::json), nullptr);
    EXPECT_EQ(catalog->row(T::calculator), nullptr);
}

TEST_F(PagesTest, ClearHistoryStaysWhileASearchHidesEveryEntry)
{
    DashboardController& dashboard = createLoaded();
    use({T::dice, T::calculator});
    auto* page = new PersonalLibraryPage(PersonalCollection::history, &dashboard, recorder());
    push(page);
    EXPECT_EQ(page->cards().size(), 2);
    EXPECT_TRUE(page->clearButton()->isVisible());
    // The query is not the tool's name, yet it must find the dice entry and leave the calculator
    // out.
    page->searchField()->setText(QStringLiteral("d20"));
    drainEvents();
    ASSERT_EQ(page->shownRecords().size(), 1);
    EXPECT_EQ(page->shownRecords().first().tool, T::dice);
    page->searchField()->setText(QStringLiteral("zzzz"));
    drainEvents();
    EXPECT_TRUE(page->shownRecords().isEmpty());
    // The button follows the stored history, not the filtered list: clearing acts on every entry,
    // including those the search hides.
    EXPECT_TRUE(page->clearButton()->isVisible());
    ASSERT_NE(page->emptyState(), nullptr);
    EXPECT_EQ(page->emptyState()->message(), QStringLiteral("No matches. Try another search."));

    // Declining changes nothing; confirming empties the history and the button goes.
    page->clearButton()->click();
    // Asserting the answer also proves that a confirmation was shown; without one there would be
    // nothing to decline.
    ASSERT_TRUE(answer(false));
    EXPECT_EQ(dashboard.record().library().history.size(), 2);
    page->clearButton()->click();
    ASSERT_TRUE(answer(true));
    // Clearing runs on after the dialog has closed, so the record is waited for, and the events
    // are drained before the button is checked.
    ASSERT_TRUE(waitUntil([&] { return dashboard.record().library().history.isEmpty(); }));
    drainEvents();
    EXPECT_FALSE(page->clearButton()->isVisible());
}

TEST_F(PagesTest, HistoryCardOfARemovedToolDoesNotOpenButCanBeDeleted)
{
    DashboardController& dashboard = createLoaded();
    use({T::dice, T::calculator});
    // Removed after its use, so the history still holds an entry for a tool that can no longer be
    // opened.
    removeTool(T::dice);
    auto* page = new PersonalLibraryPage(PersonalCollection::history, &dashboard, recorder());
    push(page);
    ASSERT_EQ(page->cards().size(), 2);
    // History is newest first: calculator was used last and stands at 0, dice at 1.
    PersonalRecordCard* dice = page->cards().at(1);
    ASSERT_EQ(dice->record().tool, T::dice);
    QTest::mouseClick(dice, Qt::LeftButton);
    EXPECT_TRUE(opened.isEmpty());
    // The same click on an enabled tool's card does open it, which shows that the silence above
    // came from the removal and not from the click.
    QTest::mouseClick(page->cards().at(0), Qt::LeftButton);
    EXPECT_EQ(opened, QList<T>{T::calculator});

    dice->deleteButton()->click();
    ASSERT_TRUE(answer(true));
    ASSERT_TRUE(waitUntil([&] { return dashboard.record().library().history.size() == 1; }));
    EXPECT_EQ(dashboard.record().library().history.first().tool, T::calculator);
    drainEvents();
    EXPECT_EQ(page->cards().size(), 1);
    // A deletion that succeeds is visible in the list and gives no message.
    EXPECT_TRUE(message().isEmpty());
}

TEST_F(PagesTest, SavedResultsAreFoundByTheirTextAndShownInDetails)
{
    DashboardController& dashboard = createLoaded();
    EXPECT_EQ(finish(dashboard.record().saveResult(T::calculator, QStringLiteral("Budget for Zanzibar: 42"))),
              true);
    auto* page = new PersonalLibraryPage(PersonalCollection::results, &dashboard, recorder());
    push(page);
    // Spaces around the query and its upper case must not matter: it has to match "Zanzibar"
    // inside the saved text.
    page->searchField()->setText(QStringLiteral("  ZANZIBAR "));
    drainEvents();
    ASSERT_EQ(page->cards().size(), 1);
    QTest::mouseClick(page->cards().first(), Qt::LeftButton);
    drainEvents();
    ASSERT_NE(page->detailsDialog(), nullptr);
    auto* text = page->detailsDialog()->findChild<QLabel*>(QStringLiteral("resultText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("Budget for Zanzibar: 42"));
    // A click on a saved result opens its details and leaves the tool closed, unlike a click on a
    // history card.
    EXPECT_TRUE(opened.isEmpty());
    page->detailsDialog()->findChild<QPushButton*>(QStringLiteral("copy"))->click();
    drainEvents();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Budget for Zanzibar: 42"));
    // Copying must not close the details; they stay until Close is pressed.
    EXPECT_TRUE(page->detailsDialog() && page->detailsDialog()->isVisible());
    EXPECT_EQ(message(), QStringLiteral("Copied"));
    page->detailsDialog()->findChild<QPushButton*>(QStringLiteral("close"))->click();
    drainEvents();
}

// The details show on a dimmed layer inside the window, not in a window of its own, with the
// keyboard on Close; Escape closes them and the keyboard goes back to where the card was pressed.
TEST_F(PagesTest, DetailsOpenInsideTheWindowAndEscapeHandsTheKeyboardBack)
{
    DashboardController& dashboard = createLoaded();
    EXPECT_EQ(finish(dashboard.record().saveResult(T::calculator, QStringLiteral("42"))), true);
    window();
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host));
    auto* page = new PersonalLibraryPage(PersonalCollection::results, &dashboard, recorder());
    push(page);
    ASSERT_EQ(page->cards().size(), 1);
    PersonalRecordCard* card = page->cards().first();
    QTest::mouseClick(card, Qt::LeftButton);
    drainEvents();
    // A QPointer turns null when the dialog is deleted, so the wait after Escape proves that the
    // dialog is gone and not merely hidden.
    QPointer<QDialog> dialog = page->detailsDialog();
    ASSERT_TRUE(dialog);
    // As a plain child of the host it has no window of its own, and window() leads to the host.
    EXPECT_FALSE(dialog->isWindow());
    EXPECT_EQ(dialog->window(), host);
    auto* scrim = qobject_cast<DialogScrim*>(dialog->parentWidget());
    ASSERT_NE(scrim, nullptr);
    // The dimmed layer covers the whole host and starts at its origin, so the dialog's position
    // inside the layer can be compared with the host's rect directly.
    EXPECT_EQ(scrim->geometry(), host->rect());
    EXPECT_TRUE(host->rect().contains(dialog->geometry()));
    EXPECT_EQ(QApplication::focusWidget(), dialog->findChild<QPushButton*>(QStringLiteral("close")));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !dialog; }));
    EXPECT_EQ(page->detailsDialog(), nullptr);
    // A card takes no keyboard itself: the keyboard goes back to the list that holds it.
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_TRUE(QApplication::focusWidget()->isAncestorOf(card));
}

// The details show the whole result where the window has room for it, in a wide window and a
// narrow one: measured by the size hint the dialog had when it opened, a result of a few lines
// scrolled in a dialog with room to spare. A result longer than the dialog's room still scrolls.
TEST_F(PagesTest, TheDetailsShowTheWholeResultWhereItFits)
{
    DashboardController& dashboard = createLoaded();
    // Thirty times 23 characters, less the trimmed last space, makes 689: long enough to wrap over
    // several lines at both widths.
    const QString result = QStringLiteral("Budget line with words ").repeated(30).trimmed();
    EXPECT_EQ(finish(dashboard.record().saveResult(T::calculator, result)), true);
    auto* page = new PersonalLibraryPage(PersonalCollection::results, &dashboard, recorder());
    push(page);
    // The page is kept and the dialog opened anew at each size, so its height has to be worked out
    // from the current window at every opening.
    for (const QSize size : {QSize(1280, 720), QSize(400, 720)}) {
        page->window()->resize(size);
        drainEvents();
        ASSERT_EQ(page->cards().size(), 1);
        QTest::mouseClick(page->cards().first(), Qt::LeftButton);
        drainEvents();
        QDialog* details = page->detailsDialog();
        ASSERT_NE(details, nullptr);
        auto* scroll = details->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        EXPECT_LE(scroll->widget()->height(), scroll->viewport()->height()) << size.width();
        // A maximum of 0 means that there is nothing to scroll to, so the whole text is in view.
        EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << size.width();
        details->findChild<QPushButton*>(QStringLiteral("close"))->click();
        drainEvents();
    }
}

// Adds no members; it gives the review tests a suite name of their own while they keep the helpers
// of PagesTest.
class ReviewTest : public PagesTest {};

TEST_F(ReviewTest, AFreshInstallListsNothingForThirtyDays)
{
    createLoaded();
    // Exactly 30 days is still within the limit, as a tool must be unused for longer. One more
    // day, further below, brings in all the tools at once.
    clock->advance(30 * kDay);
    auto* page = new ToolMaintenancePage(controller.get(), clock);
    push(page);
    EXPECT_TRUE(page->reviewed().isEmpty());
    EXPECT_TRUE(page->emptyState()->isVisible());
    EXPECT_EQ(page->emptyState()->message(), QStringLiteral("No tools to review."));
    EXPECT_FALSE(page->removedHeading()->isVisible());
    clock->advance(kDay);
    // Moving the clock does not tell the page anything; the list is worked out again when
    // refresh() is called.
    page->refresh();
    EXPECT_EQ(page->reviewed().size(), dashboardToolCount);
    EXPECT_FALSE(page->emptyState()->isVisible());
}

TEST_F(ReviewTest, DecliningChangesNothingAndARestoredToolStaysOffTheList)
{
    DashboardController& dashboard = createLoaded();
    clock->advance(31 * kDay);
    auto* page = new ToolMaintenancePage(&dashboard, clock);
    push(page);
    ASSERT_TRUE(page->reviewed().contains(T::dice));

    // Buttons are looked up by tool and object name. The lookup is repeated before each click, as
    // the cards may have been rebuilt in between.
    page->button(T::dice, QStringLiteral("remove"))->click();
    ASSERT_TRUE(answer(false));
    EXPECT_TRUE(dashboard.record().isToolEnabled(T::dice));
    EXPECT_TRUE(page->reviewed().contains(T::dice));
    EXPECT_TRUE(message().isEmpty());

    page->button(T::dice, QStringLiteral("remove"))->click();
    ASSERT_TRUE(answer(true));
    // The record changes before the page has finished with the decision, so both are waited for;
    // the message and the lists are read after that.
    ASSERT_TRUE(waitUntil([&] { return !dashboard.record().isToolEnabled(T::dice) && !page->busy(); }));
    drainEvents();
    EXPECT_EQ(message(), QStringLiteral("Tool preference saved"));
    EXPECT_FALSE(page->reviewed().contains(T::dice));
    EXPECT_EQ(page->removed(), QList<T>{T::dice});
    EXPECT_TRUE(page->removedHeading()->isVisible());

    page->button(T::dice, QStringLiteral("restore"))->click();
    ASSERT_TRUE(waitUntil([&] { return dashboard.record().isToolEnabled(T::dice) && !page->busy(); }));
    drainEvents();
    // Builds the list again from the record. Dice is still unused, but restoring it counts as a
    // recent decision, so it must not come straight back for review.
    page->refresh();
    EXPECT_FALSE(page->reviewed().contains(T::dice));
    EXPECT_TRUE(page->removed().isEmpty());
    EXPECT_FALSE(page->removedHeading()->isVisible());
}

TEST_F(ReviewTest, KeepingAToolLeavesTheScrollPositionAndTheOtherCardsAsTheyWere)
{
    DashboardController& dashboard = createLoaded();
    clock->advance(31 * kDay);
    auto* page = new ToolMaintenancePage(&dashboard, clock);
    push(page);
    const QList<T> listed = page->reviewed();
    // Six tools are enough for the middle one to have cards on both sides: with six, index 3 is
    // kept and index 4 is the next.
    ASSERT_GE(listed.size(), 6);
    QScrollBar* scroll = page->scrollArea()->verticalScrollBar();
    // The scroll range exists once the cards are laid out, and it must be long enough for a
    // position in the middle.
    ASSERT_TRUE(waitUntil([&] { return scroll->maximum() > 200; }));
    // Somewhere in the middle of the list, as a user reviewing tool after tool would be.
    const T kept = listed[listed.size() / 2];
    const T next = listed[listed.size() / 2 + 1];
    page->scrollArea()->ensureWidgetVisible(page->reviewCard(kept));
    drainEvents();
    const int position = scroll->value();
    // At position 0 a jump to the top would go unnoticed, so the test needs to start further down.
    ASSERT_GT(position, 0);
    // Guarded pointers: if the page rebuilt its cards, the old ones would be deleted and these
    // would turn null, failing the comparisons below. A plain pointer could match a new card
    // placed at the same address.
    QPointer<QWidget> nextCard = page->reviewCard(next);
    QPointer<QPushButton> nextKeep = page->button(next, QStringLiteral("keep"));
    QPointer<QWidget> firstCard = page->reviewCard(listed.first());

    QPushButton* keep = page->button(kept, QStringLiteral("keep"));
    // The focus is put on the button that is about to vanish, so the page has to find it a new
    // place.
    keep->setFocus();
    QTest::mouseClick(keep, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !page->busy() && !page->reviewed().contains(kept); }));
    drainEvents();
    EXPECT_EQ(scroll->value(), position);
    // One card below and one above the kept one are compared, so a rebuild of either part of the
    // list would show.
    EXPECT_EQ(page->reviewCard(next), nextCard.data());
    EXPECT_EQ(page->button(next, QStringLiteral("keep")), nextKeep.data());
    EXPECT_EQ(page->reviewCard(listed.first()), firstCard.data());
    // The focus goes to the card that took the kept one's place, not down the list.
    EXPECT_TRUE(nextKeep && nextKeep->hasFocus());
}

TEST_F(ReviewTest, WithAFailedSaveEveryDecisionSaysSo)
{
    DashboardController& dashboard = createLoaded();
    clock->advance(31 * kDay);
    // Set after loading, so reading has worked and writing fails from here on.
    preferences->setWritesFail(true);
    // One failed save is enough to put the record into its failed state, which the page then shows
    // from its first moment.
    EXPECT_EQ(finish(dashboard.record().recordUse(T::calculator)), false);
    ASSERT_TRUE(dashboard.record().saveFailed());
    auto* page = new ToolMaintenancePage(&dashboard, clock);
    push(page);
    EXPECT_TRUE(page->saveFailedLine()->isVisible());
    EXPECT_EQ(page->saveFailedLine()->text(), QStringLiteral("Could not save dashboard preferences."));
    EXPECT_FALSE(page->emptyState()->isVisible());

    page->button(T::dice, QStringLiteral("keep"))->click();
    ASSERT_TRUE(waitUntil([&] { return !message().isEmpty(); }));
    EXPECT_EQ(message(), QStringLiteral("Could not save. Please try again."));
    // Both decisions give the same text, so the first message has to go; otherwise the wait below
    // would end on the old one.
    bar->hide();
    page->button(T::json, QStringLiteral("remove"))->click();
    ASSERT_TRUE(answer(true));
    ASSERT_TRUE(waitUntil([&] { return !message().isEmpty(); }));
    EXPECT_EQ(message(), QStringLiteral("Could not save. Please try again."));
    // A removal that could not be saved must not take effect: the tool stays enabled.
    EXPECT_TRUE(dashboard.record().isToolEnabled(T::json));
}

// Derives from ManageTest directly, because the overview reports a detail through its own callback
// and opens no tool here.
class OverviewTest : public ManageTest {};

TEST_F(OverviewTest, WithoutEnvironmentThePlaceIsShownAsText)
{
    DashboardController& dashboard = createLoaded();
    // Empty until the callback runs, so the comparison after the click fails if the tile reports
    // nothing.
    std::optional<DashboardOverviewDetail> tapped;
    auto* overview =
        new DashboardOverview(&dashboard, std::nullopt, [&](DashboardOverviewDetail d) { tapped = d; });
    push(overview);
    SummaryTile* tile = overview->environmentTile();
    EXPECT_EQ(tile->objectName(), QStringLiteral("toolbox.environmentSummary"));
    EXPECT_EQ(tile->content().value, QStringLiteral("Location not set"));
    EXPECT_FALSE(tile->content().numericValue);
    // The readout for numbers exists all the time and is hidden while the value is plain text;
    // numericValue decides between the two.
    EXPECT_FALSE(tile->findChild<ToolReadout*>(QStringLiteral("readout"))->isVisible());
    EXPECT_TRUE(tile->content().subtitle.isEmpty());
    EXPECT_FALSE(tile->content().status.has_value());
    QTest::mouseClick(tile, Qt::LeftButton);
    EXPECT_EQ(tapped, DashboardOverviewDetail::environment);
    EXPECT_TRUE(overview->clockTile()->isVisible());
    EXPECT_TRUE(overview->clockTile()->content().numericValue);
}

TEST_F(OverviewTest, TilesStackBelowTheThresholdAndTheClockLeavesWithItsTool)
{
    DashboardController& dashboard = createLoaded();
    auto* holder = new QWidget;
    // The holder has no layout, so the sizes set below stay as given. Pushed by itself, the
    // overview would get its size from the window.
    auto* overview = new DashboardOverview(&dashboard, DashboardOverviewDetail::clock, {}, holder);
    push(holder);
    // Two tiles at their minimum width plus the one gap between them. This width is the smallest
    // that still fits both side by side; one pixel less must stack them.
    const int threshold = 2 * DashboardOverview::kTileMinWidth + DashboardOverview::kSpacing;
    overview->resize(threshold, 400);
    drainEvents();
    EXPECT_TRUE(overview->sideBySide());
    overview->resize(threshold - 1, 400);
    drainEvents();
    EXPECT_FALSE(overview->sideBySide());
    EXPECT_EQ(overview->effectiveDetail(), DashboardOverviewDetail::clock);
    EXPECT_NE(overview->detailView(), nullptr);

    clock->advance(31 * kDay);
    // Removing the world clock takes the clock tile away, and with it the detail that was open
    // below.
    EXPECT_EQ(finish(dashboard.record().reviewTool(T::worldClock, true)), true);
    drainEvents();
    EXPECT_FALSE(overview->clockTile()->isVisible());
    // The chosen detail is set aside, not forgotten: effectiveDetail() is empty while the tool is
    // disabled and gives the clock again once it is restored, without a new click.
    EXPECT_EQ(overview->effectiveDetail(), std::nullopt);
    EXPECT_EQ(overview->detailView(), nullptr);
    EXPECT_EQ(finish(dashboard.record().reviewTool(T::worldClock, false)), true);
    drainEvents();
    EXPECT_EQ(overview->effectiveDetail(), DashboardOverviewDetail::clock);
    EXPECT_NE(overview->detailView(), nullptr);
}

} // namespace
} // namespace velk::test

namespace velk::test {
namespace {

TEST_F(PagesTest, TheModeMenuMovesWithTheArrowKeysAndEnterChooses)
{
    DashboardController& dashboard = createLoaded();
    auto* title = new DashboardModeTitle(&dashboard);
    push(title);
    title->click();
    ASSERT_TRUE(waitUntil([&] { return title->menu() && title->menu()->isVisible(); }));
    DashboardModeMenu* menu = title->menu();
    const QList<DashboardProfile> modes(allDashboardProfiles().begin(), allDashboardProfiles().end());
    // With three modes, the last one differs from the first two, so wrapping can be told from a
    // single step, and modes[2] exists for the choice at the end.
    ASSERT_GE(modes.size(), 3);
    // The keyboard starts on the current mode.
    EXPECT_EQ(QApplication::focusWidget(), menu->entry(modes[0]));
    // Each key goes to the entry that has the focus at that moment, so the focus widget is asked
    // for again every time. The steps run 0, 1, 2, 1, 0 and then up to the last; Home and two
    // Downs end on 2.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), menu->entry(modes[1]));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), menu->entry(modes[1]));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), menu->entry(modes.last()))
        << "up from the first wraps to the last";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Enter starts the change of mode and the record follows later, so it is waited for; the menu
    // must then be gone, not just hidden.
    ASSERT_TRUE(waitUntil([&] { return dashboard.record().profile() == modes[2]; }));
    EXPECT_TRUE(waitUntil([&] { return title->menu() == nullptr; }));
}

} // namespace
} // namespace velk::test

namespace velk::test {
namespace {

TEST_F(PagesTest, TheBackArrowPointsBackInEitherDirectionAndFollowsASwitch)
{
    createLoaded();
    auto* page = new ToolMaintenancePage(controller.get(), clock);
    push(page);
    // Renders the icon afresh at each call, so a picture kept from before the switch cannot pass
    // for the new one.
    const auto iconImage = [page] { return page->backButton()->icon().pixmap(24).toImage(); };
    const QImage leftToRight = iconImage();
    page->setLayoutDirection(Qt::RightToLeft);
    drainEvents();
    // Flipped left to right and not top to bottom. The images are compared pixel by pixel, so the
    // arrow must be the exact mirror image and not a similar icon.
    EXPECT_EQ(iconImage(), leftToRight.mirrored(true, false));
    page->setLayoutDirection(Qt::LeftToRight);
    drainEvents();
    // Switching back must give the first image again; mirroring an already mirrored icon wrongly,
    // or missing the second change, would show here.
    EXPECT_EQ(iconImage(), leftToRight);
}

} // namespace
} // namespace velk::test
