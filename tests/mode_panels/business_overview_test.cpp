/*
 * Exercises the business overview panel through its accessors: the place heading and clock,
 * coordinates, forecast strip, and the box with the next task and the countdown. Tests start the
 * controller with or without an environment, host a view and, after changing state, drain the
 * event loop before reading the view again. Time comes from a fake clock and fake timers, and
 * environment requests wait in a fake repository until a test answers them. Parts that don't apply
 * are expected as null pointers, so their absence is checked without looking at visibility.
 */
#include "features/toolbox/application/countdown_state.h"
#include "features/toolbox/application/dashboard_location_tracker.h"
#include "features/toolbox/application/dashboard_record.h"
#include "mode_panels/mode_panels_fixture.h"

#include "core/widgets/app_text_link.h"
#include "features/environment/domain/weather_label.h"
#include "features/toolbox/presentation/modes/business_forecast.h"
#include "features/toolbox/presentation/modes/mode_business_overview.h"
#include "features/toolbox/presentation/shared/tool_readout.h"
#include "features/toolbox/presentation/shared/tool_view_parts.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace velk::test {
namespace {

// The source is a parameter because it alters the wording of the summary. No time zone is set
// here; tests that need a zoned clock assign one afterwards.
DashboardLocation kyoto(DashboardLocationSource source)
{
    DashboardLocation place = panelPlace(35.01, 135.77, source);
    place.name = QStringLiteral("Kyoto");
    place.country = QStringLiteral("Japan");
    return place;
}

// The date must be in ISO form, since anything else would give an invalid QDate. Leaving out the
// code stands for a day without known weather, which then has no weather label.
DashboardForecastDay forecastDay(const QString& date, double low, double high,
                                 std::optional<int> code = std::nullopt)
{
    DashboardForecastDay day;
    day.date = QDate::fromString(date, Qt::ISODate);
    day.low = low;
    day.high = high;
    day.weatherCode = code;
    return day;
}

class BusinessOverviewTest : public ModePanelsTest {
protected:
    // Hosts the panel 640 wide. An empty addTask means the panel offers no Add button, even when
    // no task is pending.
    ModeBusinessOverview* overview(bool wide = false, std::function<void()> addTask = {})
    {
        return host(new ModeBusinessOverview(controller.get(), wide, std::move(addTask)), 640);
    }
};

// The summary falls back from name to region to time zone, and finally to a fixed text. "Near" is
// put before a place found by the device, but not before a network or manual one.
TEST_F(BusinessOverviewTest, PlaceSummaryNamesThePlaceItsCountryOrItsZone)
{
    const AppLocalizations& texts = l10n();
    EXPECT_EQ(ModeBusinessOverview::placeSummary(texts, kyoto(DashboardLocationSource::device)),
              QStringLiteral("Near Kyoto · Japan"));
    EXPECT_EQ(ModeBusinessOverview::placeSummary(texts, kyoto(DashboardLocationSource::network)),
              QStringLiteral("Kyoto · Japan"));
    EXPECT_EQ(ModeBusinessOverview::placeSummary(texts, kyoto(DashboardLocationSource::manual)),
              QStringLiteral("Kyoto · Japan"));

    // Both region and zone are set here, which shows that the region wins.
    DashboardLocation regionOnly = panelPlace(1, 2, DashboardLocationSource::device);
    regionOnly.region = QStringLiteral("Kansai");
    regionOnly.timezone = QStringLiteral("Asia/Tokyo");
    EXPECT_EQ(ModeBusinessOverview::placeSummary(texts, regionOnly), QStringLiteral("Near Kansai"));

    // A country equal to the name is left out, so a city state isn't printed twice.
    DashboardLocation same = panelPlace(1, 2);
    same.name = QStringLiteral("Singapore");
    same.country = QStringLiteral("Singapore");
    EXPECT_EQ(ModeBusinessOverview::placeSummary(texts, same), QStringLiteral("Singapore"));

    DashboardLocation zoneOnly = panelPlace(1, 2);
    zoneOnly.timezone = QStringLiteral("Asia/Tokyo");
    EXPECT_EQ(ModeBusinessOverview::placeSummary(texts, zoneOnly), QStringLiteral("Asia/Tokyo"));
    // Bare coordinates don't count as a name: such a place reads the same as having no place at
    // all.
    EXPECT_EQ(ModeBusinessOverview::placeSummary(texts, panelPlace(1, 2)),
              QStringLiteral("Location not set"));
    EXPECT_EQ(ModeBusinessOverview::placeSummary(texts, std::nullopt), QStringLiteral("Location not set"));
}

// The dashboard asks for the pair by its own width; the overview beside the other panels may be
// far narrower, and then the task box stands under the clock instead of breaking its text into a
// column of single words.
TEST_F(BusinessOverviewTest, TheClockAndTheTaskStandSideBySideOnlyWhereBothFit)
{
    start();
    // The task has to be long enough to wrap, or the narrow layout would have nothing to prove.
    ASSERT_TRUE(completes(
        controller->record().addChecklistItems({QStringLiteral("Send the quarterly report to finance")})));
    // Both views are built with wide set to true, so the width alone decides whether the pair
    // stands side by side.
    for (const int width : {900, 360}) {
        SCOPED_TRACE(width);
        ModeBusinessOverview* view = host(new ModeBusinessOverview(controller.get(), true, {}), width);
        // The layout settles through posted events; sizes and the arrangement are read after they
        // have run.
        drainEvents();
        ASSERT_NE(view->taskLine(), nullptr);
        EXPECT_EQ(view->pairSideBySide(), width == 900);
        // Either way the task's words share lines.
        const QFontMetrics metrics(view->taskLine()->font());
        // The task has six words, so one word per line would take about six line spacings. Staying
        // under four shows that words share lines, without tying the test to one font's exact
        // wrapping.
        EXPECT_LT(view->taskLine()->height(), 4 * metrics.lineSpacing()) << view->taskLine()->width();
    }
}

// Without a place, the status, office hours, coordinates and forecast are not built, while the
// clock, task box and settings button remain.
TEST_F(BusinessOverviewTest, WithoutAPlaceItRunsOnDeviceTime)
{
    start();
    ModeBusinessOverview* view = overview();
    EXPECT_EQ(view->heading()->text(), QStringLiteral("Location not set"));
    EXPECT_EQ(view->clockLabel()->text(), QStringLiteral("Device time"));
    EXPECT_EQ(view->timeReadout()->objectName(), QStringLiteral("agenda.localTime"));
    // The expected time is converted with the machine's own zone, so the test holds wherever it
    // runs.
    EXPECT_EQ(view->timeReadout()->text(),
              clock->now().toLocal().toDateTime().time().toString(QStringLiteral("HH:mm")));
    EXPECT_EQ(view->statusLine(), nullptr);
    EXPECT_EQ(view->hoursLine(), nullptr);
    EXPECT_EQ(view->coordinates(), nullptr);
    EXPECT_EQ(view->forecast(), nullptr);
    EXPECT_EQ(view->taskBox()->objectName(), QStringLiteral("agenda.nextItem"));
    EXPECT_EQ(view->taskLine()->text(), QStringLiteral("No pending tasks"));
    // There is no pending task, yet no button either, because overview() was called without an
    // addTask callback.
    EXPECT_EQ(view->addTaskButton(), nullptr);
    EXPECT_TRUE(view->settingsButton()->isEnabled());
}

// A known zone brings in the local clock with its UTC offset, the day status and the office hours.
// The coordinates are chosen to show rounding: four decimals for the angles and whole metres for
// the elevation, so 40.5 reads 41.
TEST_F(BusinessOverviewTest, AZonedPlaceShowsItsClockStatusAndOfficeHours)
{
    DashboardLocation place = kyoto(DashboardLocationSource::network);
    place.timezone = QStringLiteral("Asia/Tokyo");
    place.latitude = 35.67621;
    place.longitude = 139.65031;
    place.elevation = 40.5;
    startWith(DashboardEnvironment(place));
    ModeBusinessOverview* view = overview();
    EXPECT_EQ(view->heading()->text(), QStringLiteral("Kyoto · Japan"));
    EXPECT_EQ(view->clockLabel()->text(), QStringLiteral("Local time"));
    // 09:00 UTC is 18:00 in Tokyo.
    EXPECT_EQ(view->timeReadout()->text(), QStringLiteral("18:00"));
    // Just the end of the line is compared, which leaves the date's own format out of this test.
    EXPECT_TRUE(view->dateLine()->text().endsWith(QStringLiteral(" · UTC+09:00")));
    ASSERT_NE(view->statusLine(), nullptr);
    // No holiday calendars were loaded.
    EXPECT_EQ(view->statusLine()->text(), QStringLiteral("Calendar unavailable"));
    ASSERT_NE(view->hoursLine(), nullptr);
    // The expected hours come from the same formatter, fed with the region that the view's clock
    // reports. The check is therefore that the panel passes on that region, not what the hours
    // are.
    EXPECT_EQ(view->hoursLine()->text(), QStringLiteral("Typical office hours ") +
                                             formatClockOfficeHours(view->clock()->reading().region, true,
                                                                    QLocale(QStringLiteral("en"))));

    ASSERT_NE(view->coordinates(), nullptr);
    EXPECT_EQ(labelText(named(view->coordinates(), QStringLiteral("agenda.latitude")),
                        QStringLiteral("pair.value")),
              QStringLiteral("35.6762°"));
    EXPECT_EQ(labelText(named(view->coordinates(), QStringLiteral("agenda.longitude")),
                        QStringLiteral("pair.value")),
              QStringLiteral("139.6503°"));
    EXPECT_EQ(labelText(named(view->coordinates(), QStringLiteral("agenda.elevation")),
                        QStringLiteral("pair.value")),
              QStringLiteral("41 m"));
    // A place is enough for the strip to exist; without forecast data it holds a message in place
    // of day columns.
    ASSERT_NE(view->forecast(), nullptr);
    EXPECT_EQ(view->forecast()->messageLine()->text(),
              QStringLiteral("The forecast is currently unavailable."));
    // Nothing to credit: no days and no summary.
    EXPECT_EQ(view->forecast()->credits(), nullptr);
}

// -2.5 must become -3, not the -2 that rounding towards positive infinity or to even would give.
// An unknown elevation has no row, which keeps it apart from a height of 0 m.
TEST_F(BusinessOverviewTest, ElevationRoundsHalvesAwayFromZeroAndIsLeftOutWhenUnknown)
{
    DashboardLocation place = panelPlace(-33.5, 151.2);
    place.elevation = -2.5;
    startWith(DashboardEnvironment(place));
    ModeBusinessOverview* view = overview();
    EXPECT_EQ(labelText(named(view->coordinates(), QStringLiteral("agenda.elevation")),
                        QStringLiteral("pair.value")),
              QStringLiteral("-3 m"));
    // Running the fixture's teardown and setup by hand gives the second half a fresh controller
    // state within one test. The view from the first half is not used beyond this point;
    // overview() builds another.
    TearDown();
    SetUp();
    startWith(DashboardEnvironment(panelPlace(-33.5, 151.2)));
    EXPECT_EQ(named(overview()->coordinates(), QStringLiteral("agenda.elevation")), nullptr);
}

// Today is judged in the place's zone, 2 March in Tokyo. Of the five days given, 1 March is
// dropped as past, 2 to 4 March fill the three columns, and 5 March falls to the limit.
TEST_F(BusinessOverviewTest, ForecastSkipsDaysBeforeTodayAndShowsAtMostThree)
{
    DashboardLocation place = kyoto(DashboardLocationSource::manual);
    place.timezone = QStringLiteral("Asia/Tokyo");
    DashboardEnvironment environment(place);
    // Temperatures show at most one decimal and drop a trailing zero, so 7.04 reads 7. The high of
    // 9.25 below is exact in binary and must read 9.2, so rounding halves up would fail the test.
    environment.temperature = 7.04;
    // Metrics are stored as floating-point numbers, so the weather code has to be turned into an
    // integer: 0.4 must give the label of code 0.
    environment.metrics = {{DashboardWeatherMetric::weatherCode, 0.4}};
    DashboardWeatherForecast forecast;
    forecast.updatedAt = Instant::parse(QStringLiteral("2026-03-02T06:15:00Z")).value();
    forecast.days = {forecastDay(QStringLiteral("2026-03-01"), 1, 5),
                     forecastDay(QStringLiteral("2026-03-02"), 2, 9.25, 0),
                     forecastDay(QStringLiteral("2026-03-03"), -1.5, 4),
                     forecastDay(QStringLiteral("2026-03-04"), 0, 6),
                     forecastDay(QStringLiteral("2026-03-05"), 3, 8)};
    environment.forecast = forecast;
    startWith(environment);
    ModeBusinessOverview* view = overview();
    BusinessForecast* strip = view->forecast();
    ASSERT_NE(strip, nullptr);
    // The size is asserted first because the lines below index the columns directly.
    ASSERT_EQ(strip->dayColumns().size(), 3);
    EXPECT_EQ(labelText(strip->dayColumns()[0], QStringLiteral("forecast.date")), QStringLiteral("Mar 2"));
    EXPECT_EQ(labelText(strip->dayColumns()[0], QStringLiteral("forecast.range")),
              QStringLiteral("2° / 9.2 °C"));
    EXPECT_EQ(labelText(strip->dayColumns()[1], QStringLiteral("forecast.range")),
              QStringLiteral("-1.5° / 4 °C"));
    EXPECT_EQ(labelText(strip->dayColumns()[2], QStringLiteral("forecast.date")), QStringLiteral("Mar 4"));
    const QString clear = dashboardWeatherLabel(l10n(), 0).value();
    EXPECT_EQ(labelText(strip->dayColumns()[0], QStringLiteral("forecast.weather")), clear);
    // The second day was made without a code, so its weather label is missing altogether, not
    // present with empty text.
    EXPECT_EQ(named(strip->dayColumns()[1], QStringLiteral("forecast.weather")), nullptr);
    EXPECT_EQ(strip->summaryLine()->text(), QStringLiteral("7 °C · ") + clear);
    // Made at 06:15 UTC, 15:15 in Tokyo.
    EXPECT_EQ(strip->updatedLine()->text(), l10n().environmentUpdated() + QStringLiteral(" Mar 2 15:15"));
    EXPECT_EQ(strip->messageLine(), nullptr);
    EXPECT_TRUE(strip->updateButton()->isEnabled());

    // The forecast service's credit follows, without the air-quality link, and opens through the
    // hand-over.
    ASSERT_NE(strip->credits(), nullptr);
    EXPECT_FALSE(strip->credits()->showAirQuality());
    QList<QUrl> opened;
    // The link goes to this callback, which records the address, so the test opens no browser. The
    // list is captured by reference and has to outlive the click.
    view->setOpenWebsite([&](QWidget*, const QUrl& address) { opened.append(address); });
    // The strip is fetched from the view again after the callback is set, so the click doesn't
    // depend on the earlier pointer.
    ASSERT_NE(view->forecast()->credits(), nullptr);
    view->forecast()->credits()->licenceLink()->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().scheme(), QStringLiteral("https"));
    EXPECT_EQ(opened.first().path(), QStringLiteral("/en/license"));
}

// Selecting another place starts a request that stays open until the test answers it. That holds
// the panel in its busy state, with the message shown and the update button disabled.
TEST_F(BusinessOverviewTest, ForecastSaysItIsUpdatingWhileBusy)
{
    startWith(DashboardEnvironment(panelPlace(10, 10)));
    ModeBusinessOverview* view = overview();
    controller->location().selectEnvironment(panelPlace(11, 11));
    drainEvents();
    ASSERT_TRUE(controller->location().environmentLoading());
    ASSERT_NE(view->forecast(), nullptr);
    EXPECT_EQ(view->forecast()->messageLine()->text(), QStringLiteral("Updating environment data…"));
    EXPECT_FALSE(view->forecast()->updateButton()->isEnabled());
    // Answers the first request with no result. Loading must end in that case too, or the button
    // would stay disabled and the user couldn't try again.
    repository->answer(0, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !controller->location().environmentLoading(); }));
    drainEvents();
    EXPECT_TRUE(view->forecast()->updateButton()->isEnabled());
    view->forecast()->updateButton()->click();
    // One request came from selecting the place and one from the click. The count is read without
    // draining events, so the click has to send its request at once.
    EXPECT_EQ(repository->requests.size(), 2u);
}

// The box shows the first item not yet done. The item texts contain markup on purpose: the label
// must be plain text, so that what a user typed is shown literally and not rendered.
TEST_F(BusinessOverviewTest, TaskBoxShowsTheOpenTaskTheReminderAndTheCountdown)
{
    start();
    ASSERT_TRUE(completes(controller->record().addChecklistItems(
        {QStringLiteral("<b>done</b>"), QStringLiteral("<i>open</i>")})));
    // Ids are read from the library when needed, since the record assigns them on adding.
    ASSERT_TRUE(completes(
        controller->record().updateChecklistItem(controller->record().library().checklist[0].id, true)));
    bool added = false;
    ModeBusinessOverview* view = overview(false, [&added] { added = true; });
    EXPECT_EQ(view->taskLine()->text(), QStringLiteral("<i>open</i>"));
    EXPECT_EQ(view->taskLine()->textFormat(), Qt::PlainText);
    EXPECT_EQ(view->addTaskButton(), nullptr);
    EXPECT_EQ(view->reminderLine(), nullptr);
    EXPECT_EQ(view->countdownLine(), nullptr);

    // A running countdown without a description has no line.
    controller->countdown().setTimer(std::chrono::minutes(5));
    controller->countdown().toggleTimer();
    drainEvents();
    EXPECT_EQ(view->countdownLine(), nullptr);
    // Setting a timer replaces the running one and leaves it stopped. The toggle that follows
    // therefore starts it; had it still been running, the same call would have halted it.
    controller->countdown().setTimer(std::chrono::minutes(5), QStringLiteral("tea"));
    drainEvents();
    EXPECT_EQ(view->countdownLine(), nullptr); // set, not running
    controller->countdown().toggleTimer();
    drainEvents();
    ASSERT_NE(view->countdownLine(), nullptr);
    EXPECT_EQ(view->countdownLabel()->text(), QStringLiteral("Countdown"));
    EXPECT_EQ(view->countdownLine()->text(), QStringLiteral("tea"));

    // Finishing the last open item brings up the Add button, this time because a callback was
    // given. Clicking it must run that callback.
    ASSERT_TRUE(completes(
        controller->record().updateChecklistItem(controller->record().library().checklist[1].id, true)));
    drainEvents();
    EXPECT_EQ(view->taskLine()->text(), QStringLiteral("No pending tasks"));
    ASSERT_NE(view->addTaskButton(), nullptr);
    EXPECT_EQ(view->addTaskButton()->text(), QStringLiteral("Add"));
    view->addTaskButton()->click();
    EXPECT_TRUE(added);
}

// Calls the static function directly with chosen end times. The flag set to true gives the
// reminder label, and the reading supplies both the current instant and the date that counts as
// today.
TEST_F(BusinessOverviewTest, TargetCountdownShowsItsDateWhenNotToday)
{
    start();
    ModeBusinessOverview* view = overview();
    const LocalClock::Reading& reading = view->clock()->reading();
    const Instant now = reading.now;
    const std::optional<QString> description = QStringLiteral("launch");
    // Offsets are in microseconds. One hour is 3,600,000,000, more than a 32-bit integer holds,
    // hence the LL suffix.
    const QDateTime later = now.addMicroseconds(3600LL * 1000000).toLocal().toDateTime();
    const QDateTime tomorrow = now.addMicroseconds(26LL * 3600 * 1000000).toLocal().toDateTime();

    auto sameDay = ModeBusinessOverview::countdownLine(l10n(), now.addMicroseconds(3600LL * 1000000), true,
                                                       description, reading);
    ASSERT_TRUE(sameDay);
    EXPECT_EQ(sameDay->label, QStringLiteral("In-app reminder"));
    // An hour ahead can already be tomorrow in the machine's zone: 09:00 UTC is 23:00 at UTC+14,
    // and the end then falls on midnight. The text without a date is checked when both fall on the
    // same day.
    if (later.date() == reading.time.date) {
        EXPECT_EQ(sameDay->text,
                  later.time().toString(QStringLiteral("HH:mm")) + QStringLiteral(" · launch"));
    }

    // 26 hours is longer than even a 25-hour day when clocks go back, so the end always falls on a
    // later date and the text must carry it.
    auto nextDay = ModeBusinessOverview::countdownLine(l10n(), now.addMicroseconds(26LL * 3600 * 1000000),
                                                       true, description, reading);
    ASSERT_TRUE(nextDay);
    EXPECT_EQ(nextDay->text, toolparts::compactDate(tomorrow.date()) + u' ' +
                                 tomorrow.time().toString(QStringLiteral("HH:mm")) +
                                 QStringLiteral(" · launch"));

    // Three reasons for no line: the end has passed, even by one microsecond, there is no end
    // time, or there is no description.
    EXPECT_FALSE(
        ModeBusinessOverview::countdownLine(l10n(), now.addMicroseconds(-1), true, description, reading));
    EXPECT_FALSE(ModeBusinessOverview::countdownLine(l10n(), std::nullopt, false, description, reading));
    EXPECT_FALSE(
        ModeBusinessOverview::countdownLine(l10n(), now.addMicroseconds(1000), false, std::nullopt, reading));
}

// The panel keeps one timer, aimed at the next full minute, and drops it when its window is
// hidden, so a hidden panel doesn't wake up.
TEST_F(BusinessOverviewTest, ClockTicksOnTheMinuteOnlyWhileShown)
{
    start();
    ModeBusinessOverview* view = overview();
    ASSERT_EQ(timers->activeCount(), 1);
    // Hours and minutes only: the next tick is the next minute, and none before it.
    const std::chrono::milliseconds toMinute(60'000 - clock->now().millisecondsSinceEpoch() % 60'000);
    EXPECT_EQ(timers->nextDue(), std::optional<std::chrono::milliseconds>(toMinute));
    const QString before = view->timeReadout()->text();
    // The clock and the timers are separate fakes and both must move. The clock goes first so that
    // the tick reads the new time, and 61 seconds changes the displayed minute from any starting
    // second.
    clock->advance(61LL * 1000000);
    timers->advance(toMinute);
    drainEvents();
    EXPECT_NE(view->timeReadout()->text(), before);
    view->window()->hide();
    drainEvents();
    EXPECT_EQ(timers->activeCount(), 0);
}

// At the same hosted width of 640, the wide flag puts the clock left of the task box, and without
// it the clock stands above.
TEST_F(BusinessOverviewTest, WideLaysTheClockBesideTheTasks)
{
    start();
    ModeBusinessOverview* wide = overview(true);
    drainEvents();
    // Earlier builds of the content may still wait for deletion: look beside the task box.
    QWidget* clockColumn = named(wide->taskBox()->parentWidget(), QStringLiteral("agenda.clock"));
    ASSERT_NE(clockColumn, nullptr);
    EXPECT_LT(clockColumn->geometry().right(), wide->taskBox()->geometry().left());
    // Three parts of the width to two.
    EXPECT_NEAR(double(clockColumn->width()) / wide->taskBox()->width(), 1.5, 0.1);
    ModeBusinessOverview* narrow = overview(false);
    drainEvents();
    EXPECT_LT(named(narrow->taskBox()->parentWidget(), QStringLiteral("agenda.clock"))->geometry().bottom(),
              narrow->taskBox()->geometry().top());
}

} // namespace
} // namespace velk::test
