/*
 * Exercises the card that shows a location: coordinates, readings, details, status, and the map,
 * copy and settings actions. Most tests store an environment, load the controller, host a card
 * through `card` and read it back through `reading`, `readings` or `badgeTexts`; others change the
 * controller while the card is up and expect it to follow. Clipboard, map launcher and weather
 * source are fakes that can refuse or answer late. A last test lays out a reading grid by itself,
 * without the fixture, to check its column choice.
 */
#include "features/toolbox/application/dashboard_location_tracker.h"
#include "mode_panels/mode_panels_fixture.h"

#include "core/widgets/bottom_sheet.h"
#include "core/widgets/collapsible_section.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/page_storage.h"
#include "core/widgets/responsive_masonry.h"
#include "core/widgets/safe_text.h"
#include "features/environment/domain/weather_label.h"
#include "features/toolbox/presentation/modes/location_parts.h"
#include "features/toolbox/presentation/modes/mode_position.h"
#include "support/fake_clipboard.h"
#include "support/fake_url_launcher.h"

#include <QApplication>
#include <QPushButton>
#include <QToolButton>

namespace velk::test {
namespace {

class PositionTest : public ModePanelsTest {
protected:
    // The platform decides which map apps the chooser offers; tests that don't care about it get
    // the Linux desktop.
    ModePosition* card(DevicePlatform platform = DevicePlatform::linuxDesktop)
    {
        ModePosition::Services services;
        services.clipboard = clipboard;
        services.urlLauncher = launcher;
        services.platform = platform;
        // Cards made within a test share this storage, so a later card can pick up what an earlier
        // one left there.
        services.storage = &storage;
        return host(new ModePosition(controller.get(), services), 560);
    }

    static QString reading(const QWidget* grid, const QString& name)
    {
        // A null grid and a missing reading both give the marker, so a failed comparison prints
        // something readable and the test doesn't crash.
        auto* r = grid ? grid->findChild<LocationReading*>(name) : nullptr;
        return r ? r->value() : QStringLiteral("<none>");
    }
    static QStringList readings(const LocationGrid* grid)
    {
        // Joins label and value into one string per reading, so a single comparison covers
        // content, order and the absence of extra rows. A missing grid gives an empty list.
        QStringList out;
        if (grid)
            for (LocationReading* r : grid->readings())
                out.append(r->label() + QStringLiteral(" = ") + r->value());
        return out;
    }
    static QStringList badgeTexts(const ModePosition* view)
    {
        QStringList out;
        for (LocationBadge* badge : view->badges())
            out.append(badge->text());
        return out;
    }

    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::shared_ptr<FakeUrlLauncher> launcher = std::make_shared<FakeUrlLauncher>();
    PageStorage storage;
};

TEST_F(PositionTest, CoordinatesAreShownRoundedAndCopiedInFull)
{
    // On screen a coordinate has at most five decimals and no trailing zeros: 1.234567 becomes
    // 1.23457 and 1e-7 becomes 0. The copied text keeps full precision, writes whole numbers with
    // a decimal, so -12 becomes -12.0, and may use an exponent.
    struct Case {
        double latitude, longitude;
        QString shownLatitude, shownLongitude, copied;
    } cases[] = {
        {35.6762, 139.6503, QStringLiteral("35.6762°"), QStringLiteral("139.6503°"),
         QStringLiteral("35.6762,139.6503")},
        {-12, 130.84, QStringLiteral("-12°"), QStringLiteral("130.84°"), QStringLiteral("-12.0,130.84")},
        {1.234567, 2.3314, QStringLiteral("1.23457°"), QStringLiteral("2.3314°"),
         QStringLiteral("1.234567,2.3314")},
        {40, 1e-7, QStringLiteral("40°"), QStringLiteral("0°"), QStringLiteral("40.0,1e-7")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copied.toStdString());
        // SetUp leaves the controller null, so the first case skips this. Later cases rebuild the
        // fixture, because each needs its own stored record before a controller is made.
        if (controller)
            TearDown(), SetUp();
        startWith(DashboardEnvironment(panelPlace(c.latitude, c.longitude)));
        ModePosition* view = card();
        EXPECT_EQ(reading(view->coordinateGrid(), QStringLiteral("location.latitude")), c.shownLatitude);
        EXPECT_EQ(reading(view->coordinateGrid(), QStringLiteral("location.longitude")), c.shownLongitude);
        EXPECT_TRUE(view->coordinateGrid()
                        ->findChild<LocationReading*>(QStringLiteral("location.latitude"))
                        ->highlighted());
        view->copyButton()->click();
        // The clipboard fake lives as long as the fixture object and still holds the previous
        // case's text, so the message is awaited before its content is compared.
        ASSERT_TRUE(waitUntil([&] { return message() == QStringLiteral("Copied"); }));
        EXPECT_EQ(clipboard->current, std::optional<QString>(c.copied));
    }
}

TEST_F(PositionTest, ReadingsAndDetailsFollowTheirPatterns)
{
    DashboardLocation place = panelPlace(48.8686, 2.3314, DashboardLocationSource::device);
    place.name = QStringLiteral("Paris");
    // Name and region are equal here, and the expected details below have no region row. Where the
    // two differ, as with Spot and Coast in a later test, the row appears.
    place.region = QStringLiteral("Paris");
    place.country = QStringLiteral("France");
    place.timezone = QStringLiteral("Europe/Paris");
    place.accuracy = 12.3;
    place.elevation = 35.25;
    DashboardEnvironment environment(place);
    // Most of these numbers need rounding to one decimal, with a trailing zero dropped: 21.04
    // shows as 21, 11.96 as 12 and 64.45 as 64.5. The elevation of 35.25 is an exact tie in binary
    // and comes out as 35.2.
    environment.temperature = 21.04;
    environment.aqi = 42;
    environment.humidity = 64.45;
    // The order is deliberately unlike the one on the card, where wind comes first and visibility
    // last. Visibility is stored in metres and shown in kilometres, so 9870 reads 9.9. The weather
    // code gets no row; it feeds a badge.
    environment.metrics = {{DashboardWeatherMetric::visibility, 9870},
                           {DashboardWeatherMetric::windDirection, 45},
                           {DashboardWeatherMetric::pressure, 1012.8},
                           {DashboardWeatherMetric::wind, 11.96},
                           {DashboardWeatherMetric::weatherCode, 2.5}};
    startWith(environment);
    ModePosition* view = card();

    EXPECT_EQ(view->placeTitle()->text(), QStringLiteral("Paris"));
    // The source of the place comes first among the badges and the weather second, which is what
    // the two index lookups rely on.
    EXPECT_EQ(badgeTexts(view).first(), QStringLiteral("Device location"));
    // A code of 2.5 is read as 3.
    EXPECT_EQ(badgeTexts(view).value(1), dashboardWeatherLabel(l10n(), 3).value_or(QStringLiteral("<none>")));
    EXPECT_EQ(readings(view->readingGrid()),
              (QStringList{QStringLiteral("Elevation = 35.2 m"), QStringLiteral("Temperature = 21 °C"),
                           QStringLiteral("Air quality = 42 US AQI")}));
    ASSERT_NE(view->detailsSection(), nullptr);
    // The section starts closed, yet its grid already exists and can be read without opening it.
    EXPECT_FALSE(view->detailsSection()->isExpanded());
    EXPECT_EQ(readings(view->detailGrid()),
              (QStringList{
                  QStringLiteral("Country / region = France"), QStringLiteral("Time zone = Europe/Paris"),
                  QStringLiteral("Location accuracy = ±12.3 m"), QStringLiteral("Humidity = 64.5 %"),
                  QStringLiteral("Wind = 12 km/h"), QStringLiteral("Wind direction = 45°"),
                  QStringLiteral("Surface pressure = 1012.8 hPa"), QStringLiteral("Visibility = 9.9 km")}));
}

// The card stands in a dashboard column (about 376 wide at 1280) or across a narrow window: no
// reading's label is cut, in a word ("Temperat…") or after one ("Country / re…").
TEST_F(PositionTest, NoReadingLabelIsCutAtTheWidthsACardIsShownAt)
{
    DashboardLocation place = panelPlace(48.8686, 2.3314, DashboardLocationSource::device);
    place.name = QStringLiteral("Paris");
    place.country = QStringLiteral("France");
    place.timezone = QStringLiteral("Europe/Paris");
    place.accuracy = 12.3;
    place.elevation = 35.25;
    place.locatedAt = clock->now();
    DashboardEnvironment environment(place);
    environment.temperature = 21.04;
    environment.aqi = 42;
    environment.humidity = 64.45;
    // Gusts and precipitation are added to the metrics of the previous test so that more labels
    // have to fit; the values themselves aren't checked here.
    environment.metrics = {
        {DashboardWeatherMetric::visibility, 9870}, {DashboardWeatherMetric::windDirection, 45},
        {DashboardWeatherMetric::pressure, 1012.8}, {DashboardWeatherMetric::precipitation, 0.4},
        {DashboardWeatherMetric::gusts, 30},        {DashboardWeatherMetric::wind, 11.96}};
    startWith(environment);
    for (const int width : {300, 376, 400, 560}) {
        SCOPED_TRACE(width);
        ModePosition* view = card();
        // `card` hosts at 560, so the window is resized afterwards to the width under test.
        view->window()->resize(width, 900);
        ASSERT_NE(view->detailsSection(), nullptr);
        // The details have to be open for their grid to be laid out, and the events drained for
        // the new geometry to be in place before anything is measured.
        view->detailsSection()->setExpanded(true);
        drainEvents();
        for (const LocationGrid* grid : {view->readingGrid(), view->detailGrid()}) {
            ASSERT_NE(grid, nullptr);
            for (LocationReading* reading : grid->readings()) {
                auto* label = reading->findChild<ElidedLabel*>(QStringLiteral("reading.label"));
                ASSERT_NE(label, nullptr);
                EXPECT_FALSE(label->isElided())
                    << reading->label().toStdString() << " at " << reading->width();
                // Maps the reading's right edge into the card's coordinates: a label that fits its
                // tile is no use if the tile itself runs past the card.
                EXPECT_LE(reading->mapTo(view, QPoint(reading->width(), 0)).x(), view->width());
            }
        }
    }
}

TEST_F(PositionTest, NoElevationShowsADashAndZeroAccuracyNoRow)
{
    DashboardLocation place = panelPlace(10, 20);
    place.name = QStringLiteral("Spot");
    place.region = QStringLiteral("Coast");
    // Zero is treated as no accuracy at all, so no row with ±0 m may appear in the details.
    place.accuracy = 0;
    startWith(DashboardEnvironment(place));
    ModePosition* view = card();
    // Elevation is the reading that keeps its place when unknown, with a dash for the value.
    // Temperature and air quality are unset here too, and their rows are left out.
    EXPECT_EQ(readings(view->readingGrid()), QStringList{QStringLiteral("Elevation = —")});
    EXPECT_EQ(readings(view->detailGrid()), QStringList{QStringLiteral("Region = Coast")});
    EXPECT_EQ(badgeTexts(view), QStringList{QStringLiteral("Selected location")});
}

TEST_F(PositionTest, NoEnvironmentShowsOnlyTheUnsetTitleAndSettings)
{
    start();
    ModePosition* view = card();
    EXPECT_EQ(view->heading()->text(), QStringLiteral("Location"));
    EXPECT_EQ(view->placeTitle()->text(), QStringLiteral("Location not set"));
    EXPECT_TRUE(view->badges().isEmpty());
    EXPECT_EQ(view->coordinateGrid(), nullptr);
    EXPECT_EQ(view->readingGrid(), nullptr);
    EXPECT_EQ(view->openMapButton(), nullptr);
    EXPECT_EQ(view->copyButton(), nullptr);
    EXPECT_EQ(view->shareButton(), nullptr);
    EXPECT_EQ(view->detailsSection(), nullptr);
    // Unlike the parts checked for null above, this button exists without a place and is merely
    // hidden, so its visibility has to be tested instead.
    EXPECT_FALSE(view->chooseMapButton()->isVisibleTo(view));
    EXPECT_TRUE(view->settingsButton()->isEnabled());
    EXPECT_EQ(view->settingsButton()->text(), QStringLiteral("Location settings"));
    // Following is off by default: nothing to update.
    EXPECT_FALSE(view->updateButton()->isEnabled());
    // Changed on the controller while the card is shown: the card must pick it up without being
    // rebuilt by the test.
    controller->location().setFollowDeviceLocation(true);
    drainEvents();
    EXPECT_TRUE(view->updateButton()->isEnabled());
}

TEST_F(PositionTest, UnloadedControllerDisablesUpdateAndSettings)
{
    // Following is already on in the stored record, so the missing load is what keeps the update
    // button disabled; once loaded, nothing else has to change.
    start([](DashboardSettings& settings) { settings.followDeviceLocation = true; }, false);
    ModePosition* view = card();
    EXPECT_FALSE(view->updateButton()->isEnabled());
    EXPECT_FALSE(view->settingsButton()->isEnabled());
    load();
    drainEvents();
    EXPECT_TRUE(view->updateButton()->isEnabled());
    EXPECT_TRUE(view->settingsButton()->isEnabled());
}

TEST_F(PositionTest, InvalidPlaceKeepsItsNameAndSourceOnly)
{
    // Stored records drop such a place; a weather reply can still bring one back.
    DashboardLocation place = panelPlace(91, 10, DashboardLocationSource::network);
    place.name = QStringLiteral("Nowhere");
    start();
    // A valid place starts the request, and the reply then carries the bad one, whose latitude of
    // 91 is past the limit of 90.
    controller->location().selectEnvironment(panelPlace(10, 10));
    ASSERT_EQ(repository->requests.size(), 1u);
    repository->answer(0, DashboardEnvironment(place));
    ASSERT_TRUE(waitUntil([&] { return !controller->location().environmentLoading(); }));
    // Makes sure the invalid place really reached the controller; otherwise the missing grid and
    // buttons below would prove nothing.
    ASSERT_FALSE(controller->location().environment()->location.valid());
    ModePosition* view = card();
    EXPECT_EQ(view->placeTitle()->text(), QStringLiteral("Nowhere"));
    EXPECT_EQ(badgeTexts(view), QStringList{QStringLiteral("Approximate network location")});
    EXPECT_EQ(view->coordinateGrid(), nullptr);
    EXPECT_EQ(view->openMapButton(), nullptr);
    EXPECT_EQ(view->copyButton(), nullptr);
    EXPECT_FALSE(view->chooseMapButton()->isVisibleTo(view));
}

TEST_F(PositionTest, TitleFallsBackToCountryThenCoordinates)
{
    // No name is set, so the title takes the country. The second half stores bare coordinates and
    // gets the generic word.
    DashboardLocation place = panelPlace(1, 2);
    place.country = QStringLiteral("Kenya");
    startWith(DashboardEnvironment(place));
    EXPECT_EQ(card()->placeTitle()->text(), QStringLiteral("Kenya"));
    // The record must be written before the controller is made, so the second half starts again
    // from a clean fixture.
    TearDown();
    SetUp();
    startWith(DashboardEnvironment(panelPlace(1, 2)));
    EXPECT_EQ(card()->placeTitle()->text(), QStringLiteral("Coordinates"));
}

TEST_F(PositionTest, PlaceNamesAreShownAsPlainText)
{
    DashboardLocation place = panelPlace(1, 2);
    place.name = QStringLiteral("<b>Evil</b>&amp;");
    place.country = QStringLiteral("<i>Land</i>");
    startWith(DashboardEnvironment(place));
    ModePosition* view = card();
    EXPECT_EQ(view->placeTitle()->textFormat(), Qt::PlainText);
    EXPECT_EQ(view->placeTitle()->text(), QStringLiteral("<b>Evil</b>&amp;"));
    // Checks the labels throughout the card, since the country in the details comes from the same
    // kind of outside text. Qt's default text format would guess, and could render such strings as
    // markup.
    for (QLabel* label : view->findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
}

TEST_F(PositionTest, StatusLineTakesTheFirstRuleThatHolds)
{
    // Following and network approval are both stored as on, so making the location visible further
    // down is enough to start a search.
    start([](DashboardSettings& settings) {
        settings.followDeviceLocation = true;
        settings.networkLocationApproved = true;
        settings.environment = DashboardEnvironment(panelPlace(1, 2));
    });
    ModePosition* view = card();
    EXPECT_EQ(view->statusLine(), nullptr);
    controller->location().setLocationVisibility(true, QStringLiteral("en"));
    drainEvents();
    ASSERT_TRUE(controller->location().locating());
    ASSERT_NE(view->statusLine(), nullptr);
    EXPECT_EQ(view->statusLine()->text(), QStringLiteral("Finding your current location…"));
    EXPECT_FALSE(view->updateButton()->isEnabled());

    // An empty delivery ends the search without a place, which moves the line from progress to the
    // location error.
    repository->deliver(std::nullopt);
    drainEvents();
    ASSERT_NE(view->statusLine(), nullptr);
    EXPECT_EQ(view->statusLine()->text(), l10n().environmentLocationError());

    // Visibility is switched off before a place is chosen by hand, so that no search competes with
    // the environment request.
    controller->location().setLocationVisibility(false, QStringLiteral("en"));
    controller->location().selectEnvironment(panelPlace(3, 4));
    drainEvents();
    ASSERT_TRUE(controller->location().environmentLoading());
    EXPECT_EQ(view->statusLine()->text(), QStringLiteral("Updating environment data…"));
    EXPECT_FALSE(view->updateButton()->isEnabled());
    // Earlier steps may have made requests of their own, so the newest is addressed by the list's
    // size rather than a fixed index.
    repository->answer(repository->requests.size() - 1, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !controller->location().environmentLoading(); }));
    drainEvents();
    ASSERT_NE(view->statusLine(), nullptr);
    EXPECT_EQ(view->statusLine()->text(), l10n().environmentUnavailable());
    // After a failure the button is usable again, so the user can retry; while searching or
    // loading it was locked.
    EXPECT_TRUE(view->updateButton()->isEnabled());
}

TEST_F(PositionTest, OpenMapReportsALauncherThatRefuses)
{
    startWith(DashboardEnvironment(panelPlace(48.8584, 2.2945)));
    ModePosition* view = card();
    EXPECT_EQ(view->openMapButton()->text(), QStringLiteral("Open map"));
    view->openMapButton()->click();
    ASSERT_TRUE(waitUntil([&] { return launcher->opened.size() == 1; }));
    drainEvents();
    EXPECT_EQ(message(), QString());

    // A launcher that declines and one that throws must end in the same message, so an exception
    // may not escape from the click.
    launcher->answer = FakeUrlLauncher::Answer::refuse;
    view->openMapButton()->click();
    ASSERT_TRUE(waitUntil(
        [&] { return message() == QStringLiteral("Couldn’t open a map. You can copy the coordinates."); }));
    launcher->answer = FakeUrlLauncher::Answer::raise;
    // The previous failure left the same text on the bar. Without clearing it, the wait below
    // would succeed at once and show nothing about the throwing launcher.
    clearMessage();
    view->openMapButton()->click();
    ASSERT_TRUE(waitUntil(
        [&] { return message() == QStringLiteral("Couldn’t open a map. You can copy the coordinates."); }));
}

TEST_F(PositionTest, ChooserListsThePlatformsMapsAndOpensTheChosenOne)
{
    startWith(DashboardEnvironment(panelPlace(48.8584, 2.2945)));
    ModePosition* view = card();
    // The button is offered on the desktop too, although its chooser holds a single entry there.
    ASSERT_TRUE(view->chooseMapButton()->isVisibleTo(view));
    view->chooseMapButton()->click();
    drainEvents();
    BottomSheet* sheet = BottomSheet::openIn(view);
    ASSERT_NE(sheet, nullptr);
    QList<QPushButton*> entries =
        sheet->content()->findChildren<QPushButton*>(QStringLiteral("position.mapChoice"));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0]->text(), QStringLiteral("Map in browser"));
    entries[0]->click();
    ASSERT_TRUE(waitUntil([&] { return launcher->opened.size() == 1; }));
    EXPECT_TRUE(launcher->opened[0].toString().startsWith(QStringLiteral("https://")));
    // Choosing an entry also closes the sheet.
    EXPECT_EQ(BottomSheet::openIn(view), nullptr);
}

TEST_F(PositionTest, ChooserOnAPhoneListsEveryTargetAndClosingItOpensNothing)
{
    startWith(DashboardEnvironment(panelPlace(48.8584, 2.2945)));
    ModePosition* view = card(DevicePlatform::android);
    view->chooseMapButton()->click();
    drainEvents();
    BottomSheet* sheet = BottomSheet::openIn(view);
    ASSERT_NE(sheet, nullptr);
    QStringList labels;
    for (QPushButton* entry :
         sheet->content()->findChildren<QPushButton*>(QStringLiteral("position.mapChoice")))
        labels.append(entry->text());
    // Built from the launcher's own list rather than written out, so the test checks that the
    // chooser shows each app in the same order and goes on working when an app is added.
    QStringList expected;
    for (DashboardMapApp app : DashboardMapLauncher::apps(DevicePlatform::android))
        expected.append(ModePosition::mapAppLabel(l10n(), app));
    EXPECT_EQ(labels, expected);
    sheet->close();
    drainEvents();
    EXPECT_TRUE(launcher->opened.isEmpty());
}

TEST_F(PositionTest, ACardGoneWhileTheChooserIsOpenOpensNothing)
{
    startWith(DashboardEnvironment(panelPlace(48.8584, 2.2945)));
    ModePosition* view = card();
    view->chooseMapButton()->click();
    drainEvents();
    BottomSheet* sheet = BottomSheet::openIn(view);
    ASSERT_NE(sheet, nullptr);
    // Fetched while the card still exists, because the sheet is looked up through it. The sheet
    // outlives the card, so its entry can still be clicked and must then do nothing.
    QPushButton* entry = sheet->content()->findChild<QPushButton*>(QStringLiteral("position.mapChoice"));
    delete view;
    entry->click();
    drainEvents();
    EXPECT_TRUE(launcher->opened.isEmpty());
}

TEST_F(PositionTest, ACopyTheClipboardRefusesIsNotReportedAsCopied)
{
    startWith(DashboardEnvironment(panelPlace(1, 2)));
    ModePosition* view = card();
    clipboard->refuseWrites = true;
    view->copyButton()->click();
    // No message is expected, so there is nothing to wait for; draining gives a wrong one time to
    // appear.
    drainEvents();
    EXPECT_EQ(message(), QString());
}

TEST_F(PositionTest, DetailsSectionKeepsItsStateInThePageStorage)
{
    DashboardLocation place = panelPlace(1, 2);
    place.country = QStringLiteral("Gabon");
    startWith(DashboardEnvironment(place));
    ModePosition* view = card();
    ASSERT_NE(view->detailsSection(), nullptr);
    EXPECT_EQ(view->detailsSection()->title(), QStringLiteral("Environment details"));
    // Clicking the header takes the user's path; the new state must reach the storage under the
    // card's key.
    view->detailsSection()->header()->click();
    drainEvents();
    EXPECT_EQ(storage.read(QStringLiteral("toolbox.position.environmentDetails")),
              std::optional<QVariant>(true));
    // The first card is removed, so the second can only have learnt the open state from the shared
    // storage.
    delete view;
    ModePosition* again = card();
    ASSERT_NE(again->detailsSection(), nullptr);
    EXPECT_TRUE(again->detailsSection()->isExpanded());
}

TEST_F(PositionTest, UpdatedTimeShowsInTheDetails)
{
    DashboardEnvironment environment(panelPlace(1, 2));
    environment.updatedAt = Instant::parse(QStringLiteral("2026-03-02T08:30:00Z"));
    startWith(environment);
    ModePosition* view = card();
    ASSERT_NE(view->updatedLine(), nullptr);
    EXPECT_TRUE(view->updatedLine()->text().startsWith(l10n().environmentUpdated() + u' '));
    // Converted the same way as on the card, so the test holds in whatever time zone it runs.
    const QDateTime local = environment.updatedAt->toLocal().toDateTime();
    // The fixture's 24-hour override is what makes this pattern the right one.
    EXPECT_TRUE(view->updatedLine()->text().endsWith(local.time().toString(QStringLiteral("HH:mm"))));
}

// At 400 pixels three tiles of about 88 would leave "Temperature" no room beside its icon: the
// grid takes fewer, wider columns, so every label reads whole and stays inside its tile.
TEST(LocationGridNarrow, TilesStayWideEnoughForTheirLabelsWords)
{
    const QString labels[] = {QStringLiteral("Elevation"), QStringLiteral("Temperature"),
                              QStringLiteral("Air quality")};
    QList<LocationReading*> list;
    for (const QString& label : labels)
        list.append(new LocationReading(label, QStringLiteral("21.5 °C"), AppIcon::modeTemperature));
    LocationGrid grid(list, 3);
    // The height follows from the width; 200 stands in if the grid reports no height for it.
    grid.resize(280, grid.heightForWidth(280) > 0 ? grid.heightForWidth(280) : 200);
    grid.show();
    QApplication::processEvents();
    for (LocationReading* reading : grid.readings()) {
        SCOPED_TRACE(reading->label().toStdString());
        auto* label = reading->findChild<ElidedLabel*>(QStringLiteral("reading.label"));
        ASSERT_NE(label, nullptr);
        EXPECT_LE(label->geometry().right(), reading->rect().right());
        const QFontMetrics metrics(label->font());
        const QStringList lines = label->visibleLines();
        ASSERT_FALSE(lines.isEmpty());
        // Each line is measured with the label's own font: a wrapped label may still have a single
        // word wider than the tile, which the geometry check above wouldn't notice.
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), label->width());
        EXPECT_FALSE(label->isElided());
    }
    // The grid was allowed three columns, but 280 pixels would leave each at most about 93 before
    // spacing, so it has to settle for fewer.
    EXPECT_LT(grid.masonry()->columnCountFor(280), 3);
}

} // namespace
} // namespace velk::test
