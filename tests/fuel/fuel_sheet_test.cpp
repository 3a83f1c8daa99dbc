/*
 * Exercises the fuel settings: the short texts for units and region, the button that shows the
 * units in force, and the bottom sheet it opens. Sheet tests share one path: build the button,
 * load the draft, click, then drive the sheet through its own controls. Outcomes are read from the
 * sheet, the shared fuel draft, the preferences store and the window. Location reads and their
 * time limit run on a scripted environment and manual timers, so no test waits for a real position
 * or a real clock.
 */
#include "features/toolbox/application/dashboard_location_tracker.h"
#include "fuel_screen_fixture.h"

#include "core/widgets/bottom_sheet.h"
#include "features/toolbox/presentation/tools/fuel_settings_sheet.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace velk::test {
namespace {

TEST(FuelSettingsTexts, ButtonUnitsAndRegionLabels)
{
    const AppLocalizations& en = l10n();
    EXPECT_EQ(fuelUnitsButtonText(fuelUnitsForRegion(QStringLiteral("DE"))), QStringLiteral("km/EUR"));
    EXPECT_EQ(fuelUnitsButtonText(fuelUnitsForRegion(QStringLiteral("US"))), QStringLiteral("mi/USD"));
    // China's currency is shown as RMB rather than by its ISO code CNY.
    EXPECT_EQ(fuelUnitsButtonText(fuelUnitsForRegion(QStringLiteral("CN"))), QStringLiteral("km/RMB"));
    // Without a region there is no currency, so the button puts a dash in its place, while the
    // longer text further down ends with the bare volume unit.
    EXPECT_EQ(fuelUnitsButtonText(fuelUnitsForRegion(std::nullopt)), QStringLiteral("km/\u2014"));
    EXPECT_EQ(fuelAutomaticUnitsText(fuelUnitsForRegion(QStringLiteral("DE"))),
              QStringLiteral("km \u00b7 L/100 km \u00b7 EUR/L"));
    EXPECT_EQ(fuelAutomaticUnitsText(fuelUnitsForRegion(QStringLiteral("US"))),
              QStringLiteral("mi \u00b7 MPG (US) \u00b7 USD/US gal"));
    EXPECT_EQ(fuelAutomaticUnitsText(fuelUnitsForRegion(std::nullopt)),
              QStringLiteral("km \u00b7 L/100 km \u00b7 L"));
    EXPECT_EQ(
        fuelRegionLabel({QStringLiteral("DE"), QStringLiteral("Germany"), FuelRegionSource::device}, en),
        QStringLiteral("Device location \u00b7 Germany"));
    // Without a country name the label falls back to the region code; the source decides the words
    // in front of it.
    EXPECT_EQ(fuelRegionLabel({QStringLiteral("DE"), std::nullopt, FuelRegionSource::system}, en),
              QStringLiteral("Device region \u00b7 DE"));
    EXPECT_EQ(fuelRegionLabel({}, en), QStringLiteral("Metric defaults"));
}

// Adds the steps for reaching an open settings sheet to the screen fixture. Call showButton()
// first, since the button can't be clicked until the draft has loaded, then pass the button to
// openSheet().
class FuelSheetTest : public FuelScreenTest {
protected:
    // Returns null when no bottom sheet opened or its content holds no settings sheet, so callers
    // assert the result before using it. The search goes through the content's descendants because
    // the settings sheet sits inside a scroll area.
    FuelSettingsSheet* openSheet(FuelSettingsButton* button)
    {
        button->click();
        drainEvents();
        BottomSheet* sheet = BottomSheet::openIn(button);
        return sheet ? sheet->content()->findChild<FuelSettingsSheet*>() : nullptr;
    }
    // Builds the button before loading the draft, to check that it starts disabled. The checks are
    // EXPECTs because a fatal gtest assertion can't be used in a function that returns a value.
    FuelSettingsButton* showButton()
    {
        auto* button = show(new FuelSettingsButton(inputs->fuel(), controller.get()));
        EXPECT_FALSE(button->isEnabled());
        EXPECT_TRUE(completes(inputs->fuel()->load()));
        drainEvents();
        return button;
    }
    // The coordinates are the same for every place, so tests tell places apart by code and country
    // name alone.
    DashboardLocation place(const QString& code, const QString& country)
    {
        DashboardLocation location;
        location.latitude = 52.5;
        location.longitude = 13.4;
        location.countryCode = code;
        location.country = country;
        location.source = DashboardLocationSource::device;
        return location;
    }
};

TEST_F(FuelSheetTest, ButtonFollowsTheUnits)
{
    setLocales({u"en-DE"});
    FuelSettingsButton* button = showButton();
    // The region comes from the locale here: en-DE leads to DE and so to km and EUR.
    inputs->fuel()->updateContext(resolveFuelRegion(std::nullopt, Localization::deviceLocales()),
                                  FuelNumbers(), true);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(button->text().contains(QStringLiteral("km/EUR")));
    inputs->fuel()->updateContext({QStringLiteral("US"), std::nullopt, FuelRegionSource::system},
                                  FuelNumbers(), true);
    EXPECT_TRUE(button->text().contains(QStringLiteral("mi/USD")));
}

TEST_F(FuelSheetTest, WithoutFollowingOnlyLocationSettings)
{
    FuelSettingsSheet* sheet = openSheet(showButton());
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->automatic());
    EXPECT_EQ(sheet->regionLine()->text(), QStringLiteral("Metric defaults"));
    EXPECT_FALSE(sheet->locateButton()->isVisible());
    EXPECT_TRUE(sheet->locationButton()->isVisible());
    // The click closes the sheet as well as going to the location settings, so no sheet is left
    // over the window.
    sheet->locationButton()->click();
    drainEvents();
    EXPECT_EQ(BottomSheet::openIn(window.get()), nullptr);
    EXPECT_EQ(navigator->depth(), 1);
}

TEST_F(FuelSheetTest, LocationReadUpdatesTheRegionOrTimesOut)
{
    // Following is switched on before the sheet opens; without it the sheet offers the settings
    // button instead of the locate button.
    controller->location().setFollowDeviceLocation(true);
    FuelSettingsSheet* sheet = openSheet(showButton());
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->locateButton()->isVisible());
    // The count is compared with its earlier value because runs other than the sheet's own may be
    // active.
    const int before = environment->activeRuns();
    sheet->locateButton()->click();
    EXPECT_TRUE(sheet->reading());
    EXPECT_EQ(environment->activeRuns(), before + 1);
    EXPECT_TRUE(environment->runs.back()->networkAllowed);
    environment->deliver(place(QStringLiteral("DE"), QStringLiteral("Germany")));
    drainEvents();
    EXPECT_FALSE(sheet->reading());
    EXPECT_EQ(inputs->fuel()->region().code, QStringLiteral("DE"));
    EXPECT_EQ(sheet->regionLine()->text(), QStringLiteral("Device location \u00b7 Germany"));

    // No event for 16 s: the message, and the region stays.
    sheet->locateButton()->click();
    ASSERT_TRUE(sheet->reading());
    // Moves the manual timers on by the whole limit, so the read expires at once in real time.
    timers->advance(std::chrono::milliseconds(FuelSettingsSheet::readLimitMs));
    drainEvents();
    EXPECT_FALSE(sheet->reading());
    EXPECT_TRUE(sheet->readFailed());
    EXPECT_EQ(sheet->errorLine()->text(),
              QStringLiteral("Couldn\u2019t find your current location. Try updating or choose a city."));
    EXPECT_EQ(inputs->fuel()->region().code, QStringLiteral("DE"));
    // A late event of the ended read changes nothing.
    environment->runs.back()->listener(place(QStringLiteral("FR"), QStringLiteral("France")));
    EXPECT_EQ(inputs->fuel()->region().code, QStringLiteral("DE"));
}

TEST_F(FuelSheetTest, ManualOrLeavingTheForegroundCancelsSilently)
{
    controller->location().setFollowDeviceLocation(true);
    FuelSettingsSheet* sheet = openSheet(showButton());
    ASSERT_TRUE(sheet);
    sheet->readLocation();
    ASSERT_TRUE(sheet->reading());
    // Choosing Manual ends the read within the click, with no event loop turn between. It counts
    // as a cancellation, so no error may appear.
    sheet->manualChoice()->click();
    EXPECT_FALSE(sheet->reading());
    EXPECT_FALSE(sheet->readFailed());
    // Back to automatic before the second read, which is then ended by the app's pause instead.
    sheet->automaticChoice()->click();
    sheet->readLocation();
    ASSERT_TRUE(sheet->reading());
    lifecycle->setState(AppLifecycleState::paused);
    EXPECT_FALSE(sheet->reading());
    EXPECT_FALSE(sheet->readFailed());
    lifecycle->setState(AppLifecycleState::resumed);
}

// Choosing Manual shows the four choosers at their full height, each under its own caption and
// inside the sheet, so they take clicks at once (they once shrank to a sliver until reopened).
TEST_F(FuelSheetTest, ManualShowsFourChoosersThatFitTheSheet)
{
    FuelSettingsSheet* sheet = openSheet(showButton());
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->automatic());
    sheet->manualChoice()->click();
    // Qt applies layout changes through posted events, so the choosers have their final geometry
    // only after this.
    drainEvents();
    ASSERT_FALSE(sheet->automatic());
    for (QComboBox* chooser : {sheet->distanceChooser(), sheet->consumptionChooser(), sheet->volumeChooser(),
                               sheet->currencyChooser()}) {
        SCOPED_TRACE(chooser->objectName().toStdString());
        ASSERT_TRUE(chooser->isVisible());
        EXPECT_GE(chooser->height(), chooser->minimumSizeHint().height());
        // Chooser and caption are compared in the sheet's coordinates, as their own positions are
        // relative to their parents.
        const QRect inSheet(chooser->mapTo(sheet, QPoint(0, 0)), chooser->size());
        EXPECT_TRUE(sheet->rect().contains(inSheet));
        auto* caption = sheet->findChild<QLabel*>(chooser->objectName() + QStringLiteral(".label"));
        ASSERT_TRUE(caption);
        EXPECT_LE(caption->mapTo(sheet, QPoint(0, caption->height())).y(), inSheet.top());
        // A click in its middle reaches it.
        EXPECT_EQ(sheet->childAt(inSheet.center()) == chooser ||
                      chooser->isAncestorOf(sheet->childAt(inSheet.center())),
                  true);
        // The editable currency chooser, with less padding round its text, is as high as the others.
        EXPECT_EQ(chooser->height(), sheet->distanceChooser()->height());
    }
}

// In a short window Manual's choosers keep their height and the sheet scrolls to the last one;
// they were squeezed, the editable currency chooser cut off under the Save button.
TEST_F(FuelSheetTest, InAShortWindowManualScrollsInsteadOfSqueezing)
{
    FuelSettingsButton* button = showButton();
    // Resized before the sheet opens, so the sheet is laid out for the short window from the
    // start.
    window->resize(800, 480);
    drainEvents();
    FuelSettingsSheet* sheet = openSheet(button);
    ASSERT_TRUE(sheet);
    sheet->manualChoice()->click();
    drainEvents();
    auto* scroll = qobject_cast<QScrollArea*>(BottomSheet::openIn(button)->content());
    ASSERT_NE(scroll, nullptr);
    for (QComboBox* chooser : {sheet->distanceChooser(), sheet->consumptionChooser(), sheet->volumeChooser(),
                               sheet->currencyChooser()}) {
        SCOPED_TRACE(chooser->objectName().toStdString());
        EXPECT_GE(chooser->height(), chooser->sizeHint().height());
        // Tests against the whole settings sheet, not the visible part: a chooser may lie below
        // the fold as long as scrolling can reach it.
        EXPECT_TRUE(sheet->rect().contains(QRect(chooser->mapTo(sheet, QPoint(0, 0)), chooser->size())));
    }
    // A maximum above zero means the content is taller than the viewport, so there is something to
    // scroll.
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
}

TEST_F(FuelSheetTest, SavingClosesOrReportsAFailure)
{
    FuelSettingsSheet* sheet = openSheet(showButton());
    ASSERT_TRUE(sheet);
    // The units in force already: closed, nothing written.
    const int writes = preferences->writeCount();
    sheet->saveButton()->click();
    drainEvents();
    EXPECT_EQ(BottomSheet::openIn(window.get()), nullptr);
    EXPECT_EQ(preferences->writeCount(), writes);

    // The first sheet has closed, so its pointer is replaced by that of a newly opened one.
    sheet = openSheet(window->findChild<FuelSettingsButton*>());
    ASSERT_TRUE(sheet);
    sheet->manualChoice()->click();
    sheet->distanceChooser()->setCurrentIndex(1);
    // QComboBox emits activated() for a user's choice but not for setCurrentIndex(), so the test
    // emits it itself. Index 1 is the mile.
    emit sheet->distanceChooser()->activated(1);
    preferences->setWritesFail(true);
    sheet->saveButton()->click();
    ASSERT_TRUE(waitUntil([this] { return !lastMessage().isEmpty(); }));
    EXPECT_EQ(lastMessage(), QStringLiteral("Could not save. Please try again."));
    // After a failed write the sheet stays open and the draft keeps its automatic units, so the
    // user's choice isn't lost and saving again is enough.
    EXPECT_NE(BottomSheet::openIn(window.get()), nullptr);
    EXPECT_FALSE(inputs->fuel()->manualUnits().has_value());
    preferences->setWritesFail(false);
    sheet->saveButton()->click();
    ASSERT_TRUE(waitUntil([this] { return BottomSheet::openIn(window.get()) == nullptr; }));
    ASSERT_TRUE(inputs->fuel()->manualUnits().has_value());
    EXPECT_EQ(inputs->fuel()->manualUnits()->distance, LengthUnit::mile);
}

} // namespace
} // namespace velk::test
