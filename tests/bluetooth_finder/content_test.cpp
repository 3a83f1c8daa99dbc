/*
 * Drives the Bluetooth finder through whole runs and checks what it shows, which state it is in
 * and what it asks of the platform. Each fixture test scripts the central, shows a finder, then
 * moves the fake timers or sends advertisements and clicks. A plain scan lasts 16 seconds and
 * widens in three stages; tapping a device turns it into a 45 second tracking run on the same
 * discovery. The recorded central calls prove the order of starts and stops, which the shown text
 * alone could not.
 */
#include "bluetooth_finder/finder_fixture.h"

#include "core/app_services/page_navigator.h"
#include "core/widgets/safe_text.h"

#include <QLabel>

namespace velk::test {
namespace {

const QString deviceA = QStringLiteral("AA:AA:AA:AA:AA:AA");
const QString deviceB = QStringLiteral("BB:BB:BB:BB:BB:BB");

// Each floor is tried on both sides and belongs to the stronger word: -65 is still strong and -66
// medium, -82 is still medium and -83 weak.
TEST(BluetoothFinderTexts, StrengthWordsFollowTheStageFloors)
{
    const AppLocalizations english = englishLocalizations();
    const struct {
        int dbm;
        const char* text;
    } cases[] = {{-40, "Strong signal"}, {-65, "Strong signal"}, {-66, "Medium signal"},
                 {-82, "Medium signal"}, {-83, "Weak signal"},   {-127, "Weak signal"}};
    for (const auto& c : cases)
        EXPECT_EQ(bluetoothFinderStrength(english, c.dbm), QString::fromUtf8(c.text)) << c.dbm;
}

TEST_F(FinderTest, OpeningStartsAScanThatWidensItsStages)
{
    open();
    EXPECT_EQ(central->calls, QStringList{u"start"_qs});
    EXPECT_EQ(finder->state(), State::scanning);
    EXPECT_EQ(finder->statusText(), u"Scanning for nearby devices…"_qs);
    EXPECT_EQ(finder->stageText(), u"1/3 · Strong signals (≥ −65 dBm)"_qs);
    EXPECT_EQ(finder->emptyText(), u"Looking for signals in this stage…"_qs);
    EXPECT_EQ(finder->mainButton()->text(), u"Stop"_qs);
    ASSERT_TRUE(finder->indicator());

    seconds(2);
    // A reading of -90 is below the floors of the first two stages, -65 and -82, so the device is
    // heard now but listed only in the third.
    central->advertise(deviceA, -90, u"Tag"_qs);
    seconds(6);
    // Second 8 is the last one of the second stage; the tag is known by now but neither listed nor
    // counted.
    EXPECT_EQ(finder->elapsed(), 8);
    EXPECT_EQ(finder->stageText(), u"2/3 · Wider match (≥ −82 dBm)"_qs);
    EXPECT_TRUE(finder->deviceCards().isEmpty());
    EXPECT_TRUE(finder->countText().isEmpty());
    // Second 9 opens the last stage, which has no floor, and the reading from second 2 is listed
    // without a new advertisement.
    seconds(1);
    EXPECT_EQ(finder->stageText(), u"3/3 · All detected signals"_qs);
    EXPECT_EQ(listedLabels(), QStringList{u"Tag"_qs});
    EXPECT_EQ(finder->countText(), u"1 device found"_qs);
    EXPECT_TRUE(finder->emptyText().isEmpty());
    EXPECT_EQ(finder->helpText(),
              u"Only broadcasting devices appear. Select your device to follow changes in its signal."_qs);
}

// The same two devices change places when the scan ends, because the list is then sorted by
// strength instead of by how recently each was heard.
TEST_F(FinderTest, RecentDevicesComeFirstWhileScanningAndStrongestFirstOnceComplete)
{
    open();
    seconds(1);
    central->advertise(deviceA, -70, u"Alpha"_qs);
    seconds(5);
    // Sent without a name, so the card falls back to a number: 2, as this is the second device
    // heard.
    central->advertise(deviceB, -75);
    seconds(1);
    // Alpha was last heard at second 1 and is 6 seconds old here, while the other device, heard at
    // second 6, is 1 second old.
    ASSERT_EQ(finder->elapsed(), 7);
    EXPECT_EQ(listedLabels(), (QStringList{u"Unnamed device 2"_qs, u"Alpha"_qs}));
    EXPECT_EQ(finder->deviceCard(deviceA)->strengthText(), u"No recent signal"_qs);
    EXPECT_EQ(finder->deviceCard(deviceB)->strengthText(), u"Medium signal"_qs);
    EXPECT_EQ(finder->deviceCard(deviceB)->readingText(), u"-75 dBm"_qs);
    EXPECT_EQ(finder->countText(), u"2 devices found"_qs);

    BluetoothDeviceCard* alphaCard = finder->deviceCard(deviceA);
    // 7 + 9 reaches second 16, the end of the scan.
    seconds(9);
    EXPECT_EQ(finder->state(), State::complete);
    EXPECT_EQ(finder->statusText(), u"Scan complete"_qs);
    // By strength, -70 comes before -75.
    EXPECT_EQ(listedLabels(), (QStringList{u"Alpha"_qs, u"Unnamed device 2"_qs}));
    // Cards are kept by device across the reorder.
    EXPECT_EQ(finder->deviceCard(deviceA), alphaCard);
    // Once the scan is over, the old reading counts again: -70 shows as medium instead of "No
    // recent signal".
    EXPECT_EQ(alphaCard->strengthText(), u"Medium signal"_qs);
    EXPECT_EQ(finder->mainButton()->text(), u"Scan again"_qs);
    EXPECT_FALSE(finder->indicator());
    EXPECT_EQ(central->calls, (QStringList{u"start"_qs, u"stop"_qs}));
}

TEST_F(FinderTest, AScanThatHearsNothingSaysSo)
{
    open();
    // Second 15 is still part of the scan; the next one ends it. With no device heard, a hint
    // takes the place of "Scan complete".
    seconds(15);
    EXPECT_EQ(finder->state(), State::scanning);
    seconds(1);
    EXPECT_EQ(finder->state(), State::complete);
    EXPECT_EQ(finder->statusText(),
              u"No broadcasting devices found. Wake the device, move closer, then scan again."_qs);
    EXPECT_TRUE(finder->helpText().isEmpty());
}

// Two different values of one device are in use: the strongest reading decides whether it is
// listed, the median is what its card shows.
TEST_F(FinderTest, AStrongDeviceStaysListedByItsStrongestReadingAndShowsItsMedian)
{
    open();
    central->advertise(deviceA, -60);
    seconds(1);
    central->advertise(deviceA, -90);
    central->advertise(deviceA, -90);
    // The strongest reading, -60, keeps the device above the -65 floor. The median of -60, -90 and
    // -90 is -90, which would not pass.
    EXPECT_EQ(listedLabels(), QStringList{u"Unnamed device 1"_qs});
    EXPECT_EQ(finder->deviceCard(deviceA)->readingText(), u"-90 dBm"_qs);
    EXPECT_EQ(finder->deviceCard(deviceA)->strengthText(), u"Weak signal"_qs);
}

// Qt tool tips render text that looks like markup, so the tip has to differ from the raw name,
// while the label keeps the name unchanged.
TEST_F(FinderTest, AdvertisedNamesAreShownAsPlainText)
{
    open();
    central->advertise(deviceA, -50, u"<b>x</b>"_qs);
    BluetoothDeviceCard* card = finder->deviceCard(deviceA);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->label(), u"<b>x</b>"_qs);
    EXPECT_EQ(card->toolTip(), plainToolTip(u"<b>x</b>"_qs));
    EXPECT_NE(card->toolTip(), u"<b>x</b>"_qs);
}

TEST_F(FinderTest, TrackingFollowsOneDeviceUntilFortyFiveSecondsAfterTheTap)
{
    open();
    seconds(2);
    central->advertise(deviceA, -60, u"Keys"_qs);
    central->advertise(deviceB, -55, u"Phone"_qs);
    click(finder->deviceCard(deviceA));
    ASSERT_TRUE(finder->tracking());
    // Tracking counts its own time: the 2 seconds of scanning before the tap are not carried over.
    EXPECT_EQ(finder->elapsed(), 0);
    EXPECT_TRUE(finder->deviceCards().isEmpty());
    EXPECT_TRUE(finder->countText().isEmpty());
    EXPECT_TRUE(finder->stageText().isEmpty());
    EXPECT_EQ(finder->statusText(), u"Tracking selected device"_qs);
    ASSERT_TRUE(finder->targetCard());
    EXPECT_EQ(finder->targetCard()->label(), u"Keys"_qs);
    EXPECT_EQ(finder->backButton()->text(), u"Back to device list"_qs);
    // Tapping a device changes nothing on the platform.
    EXPECT_EQ(central->calls, QStringList{u"start"_qs});

    const QString collecting = u"Stand still briefly, then walk a few steps and pause to compare."_qs;
    EXPECT_EQ(finder->targetCard()->message(), collecting);
    // Four readings are too few for a comparison, so the message stays the same through the whole
    // loop.
    for (int i = 0; i < 4; ++i) {
        central->advertise(deviceA, -70);
        central->advertise(deviceB, -40); // other devices are left alone
        seconds(1);
        EXPECT_EQ(finder->targetCard()->message(), collecting) << i;
    }
    EXPECT_EQ(finder->targetCard()->readingText(), u"-70 dBm"_qs);
    EXPECT_EQ(finder->targetCard()->strengthText(), u"Medium signal"_qs);
    // The fifth reading since the tap completes the set; the -60 from before the tap is not among
    // the samples. All five are -70, so the signal counts as similar.
    central->advertise(deviceA, -70);
    EXPECT_EQ(finder->targetSignal().samples().size(), 5);
    EXPECT_EQ(
        finder->targetCard()->message(),
        u"Signal is similar to the starting point. Try moving a little farther or in another direction."_qs);
    // The device records stay as they were at the tap.
    EXPECT_EQ(finder->devices().at(1).strongest(), -55);

    // The loop took 4 seconds, so this reaches second 44, and the next second ends the run at 45.
    seconds(40);
    EXPECT_EQ(finder->state(), State::scanning);
    seconds(1);
    EXPECT_EQ(finder->state(), State::complete);
    EXPECT_EQ(finder->statusText(), u"Tracking ended"_qs);
    EXPECT_EQ(finder->mainButton()->text(), u"Track again"_qs);
    EXPECT_TRUE(finder->targetCard()->lost());
    // One start served both the scan and the tracking; the stop comes only with the end of the
    // run.
    EXPECT_EQ(central->calls, (QStringList{u"start"_qs, u"stop"_qs}));

    click(finder->mainButton());
    EXPECT_EQ(finder->state(), State::scanning);
    EXPECT_TRUE(finder->tracking());
    // Tracking again drops the old samples, so the comparison begins anew, but keeps the target
    // and the list of devices.
    EXPECT_TRUE(finder->targetSignal().samples().isEmpty());
    EXPECT_EQ(finder->devices().size(), 2);
}

TEST_F(FinderTest, TheKeyboardFollowsADeviceToo)
{
    open();
    central->advertise(deviceA, -60, u"Keys"_qs);
    BluetoothDeviceCard* card = finder->deviceCard(deviceA);
    ASSERT_TRUE(card);
    // Strong focus lets the card be reached by Tab as well as by a click.
    EXPECT_EQ(card->focusPolicy(), Qt::StrongFocus);
    QTest::keyClick(card, Qt::Key_Return);
    EXPECT_TRUE(finder->tracking());
    EXPECT_EQ(finder->targetCard()->label(), u"Keys"_qs);
}

TEST_F(FinderTest, TheTargetCardTellsStrongerAndWeakerAndALostSignal)
{
    open();
    central->advertise(deviceA, -60);
    click(finder->deviceCard(deviceA));
    // No time passes between these readings. They climb from -70 to -60, which puts the latest
    // ones 10 dB above the first.
    for (int rssi : {-70, -70, -70, -60, -60, -60})
        central->advertise(deviceA, rssi);
    EXPECT_EQ(finder->targetCard()->message(),
              u"Stronger than at the starting point. Try a few more steps in the same direction."_qs);
    // Five readings of -80 are now 10 dB below the first ones, so the verdict turns round.
    for (int rssi : {-80, -80, -80, -80, -80})
        central->advertise(deviceA, rssi);
    EXPECT_EQ(finder->targetCard()->message(),
              u"Weaker than at the starting point. Try returning there and taking another direction."_qs);
    // Five silent seconds replace the comparison with the lost message and clear the reading.
    seconds(5);
    EXPECT_TRUE(finder->targetCard()->lost());
    EXPECT_EQ(finder->targetCard()->message(), u"No recent signal"_qs);
    EXPECT_TRUE(finder->targetCard()->readingText().isEmpty());
}

// The five second limit also runs when nothing has been heard since the tap: 4 seconds are not
// enough, the fifth is.
TEST_F(FinderTest, NoReadingAtAllForFiveSecondsIsALostSignal)
{
    open();
    central->advertise(deviceA, -60);
    click(finder->deviceCard(deviceA));
    seconds(4);
    EXPECT_FALSE(finder->targetCard()->lost());
    seconds(1);
    EXPECT_TRUE(finder->targetCard()->lost());
}

// A hidden tracking run ends but keeps its samples and does not restart by itself, unlike a plain
// scan, which is dropped and begins again.
TEST_F(FinderTest, HidingATrackingRunKeepsItsReadingsAndWaitsForTheUser)
{
    open();
    central->advertise(deviceA, -60, u"Keys"_qs);
    click(finder->deviceCard(deviceA));
    central->advertise(deviceA, -66);
    central->advertise(deviceA, -68);
    seconds(3);
    window->hide();
    drainEvents();
    EXPECT_EQ(finder->state(), State::stopped);
    EXPECT_EQ(finder->statusText(), u"Tracking ended"_qs);
    EXPECT_EQ(finder->targetSignal().samples().size(), 2);
    EXPECT_EQ(central->calls, (QStringList{u"start"_qs, u"stop"_qs}));

    window->show();
    drainEvents();
    // Time is moved on after showing the window, so that a delayed restart would be caught too.
    seconds(2);
    EXPECT_EQ(finder->state(), State::stopped);
    EXPECT_EQ(central->calls.size(), 2);
    EXPECT_TRUE(finder->tracking());
    EXPECT_EQ(finder->targetCard()->message(), u"Last signal reading"_qs);
    // Of the two samples, -66 and -68, the card shows the higher one, not the mean of -67.
    EXPECT_EQ(finder->targetCard()->readingText(), u"-66 dBm"_qs);
}

// Going back does not resume the scan. Discovery stops, and the devices heard before the tap are
// shown as a finished list, strongest first: -60, then -62.
TEST_F(FinderTest, BackToTheListStopsDiscoveryAndShowsTheEarlierListAsComplete)
{
    open();
    central->advertise(deviceA, -60, u"Keys"_qs);
    central->advertise(deviceB, -62, u"Phone"_qs);
    seconds(3);
    click(finder->deviceCard(deviceB));
    seconds(4);
    click(finder->backButton());
    EXPECT_EQ(central->calls, (QStringList{u"start"_qs, u"stop"_qs}));
    EXPECT_FALSE(finder->tracking());
    EXPECT_EQ(finder->state(), State::complete);
    EXPECT_EQ(finder->statusText(), u"Scan complete"_qs);
    EXPECT_EQ(listedLabels(), (QStringList{u"Keys"_qs, u"Phone"_qs}));
    EXPECT_FALSE(finder->backButton());
    EXPECT_EQ(finder->mainButton()->text(), u"Scan again"_qs);
    // Late readings of the released run change nothing.
    central->advertise(deviceA, -30, u"Other"_qs);
    // The new name is not taken over, although the device is in the list.
    EXPECT_EQ(listedLabels(), (QStringList{u"Keys"_qs, u"Phone"_qs}));
}

TEST_F(FinderTest, BluetoothSwitchedOffDuringAScanEndsItAndRetryStartsAgain)
{
    open();
    central->advertise(deviceA, -60);
    seconds(2);
    // setState() also emits the change, which is how the running scan learns of it. The check
    // follows without draining events, so the finder has to react at once.
    central->setState(BleCentralState::poweredOff);
    EXPECT_EQ(finder->state(), State::off);
    EXPECT_EQ(finder->statusText(), u"Turn on Bluetooth in system settings, then retry."_qs);
    EXPECT_EQ(finder->mainButton()->text(), u"Retry"_qs);
    // Unlike a stop by the user, losing Bluetooth clears the devices.
    EXPECT_TRUE(finder->devices().isEmpty());
    EXPECT_TRUE(finder->deviceCards().isEmpty());
    EXPECT_EQ(central->calls, (QStringList{u"start"_qs, u"stop"_qs}));

    // Only the field is set and no signal is sent, so it is the Retry click that has to find
    // Bluetooth on again.
    central->currentState = BleCentralState::poweredOn;
    click(finder->mainButton());
    EXPECT_EQ(finder->state(), State::scanning);
    EXPECT_EQ(finder->elapsed(), 0);
    EXPECT_EQ(central->calls, (QStringList{u"start"_qs, u"stop"_qs, u"start"_qs}));
}

TEST_F(FinderTest, ABluetoothThatNeverGetsReadyIsWaitedForThenGivenUp)
{
    central->currentState = BleCentralState::unknown;
    open();
    EXPECT_EQ(finder->state(), State::starting);
    EXPECT_EQ(finder->statusText(), u"Checking Bluetooth…"_qs);
    ASSERT_TRUE(finder->indicator());
    // The length of the wait is not known, so the indicator has no progress value.
    EXPECT_FALSE(finder->indicator()->progress());
    // One millisecond short of 5 seconds, to pin the moment the text changes.
    timers->advance(std::chrono::milliseconds(4999));
    drainEvents();
    EXPECT_EQ(finder->statusText(), u"Checking Bluetooth…"_qs);
    timers->advance(std::chrono::milliseconds(1));
    drainEvents();
    EXPECT_EQ(finder->statusText(),
              u"Waiting for Bluetooth. If a system permission prompt appears, respond to it to continue."_qs);
    // 5 + 55 seconds make up the 60 second limit of the wait.
    timers->advance(std::chrono::seconds(55));
    drainEvents();
    EXPECT_EQ(finder->state(), State::failed);
    EXPECT_EQ(finder->statusText(), u"Could not scan. Check that Bluetooth is on, then retry."_qs);
    EXPECT_EQ(finder->mainButton()->text(), u"Retry"_qs);
    // Discovery was never asked for, so there is nothing to stop either.
    EXPECT_TRUE(central->calls.isEmpty());
}

TEST_F(FinderTest, BluetoothGettingReadyLateStartsTheScan)
{
    central->currentState = BleCentralState::unknown;
    open();
    seconds(10);
    central->setState(BleCentralState::poweredOn);
    EXPECT_EQ(finder->state(), State::scanning);
    // The scan counts from its own start, not from the 10 seconds of waiting before it.
    EXPECT_EQ(finder->elapsed(), 0);
    // The limit no longer applies.
    timers->advance(std::chrono::seconds(60));
    drainEvents();
    // The jump of 60 seconds passes both the scan's 16 and the limit of the wait. Complete rather
    // than failed shows that only the scan's end took effect.
    EXPECT_EQ(finder->state(), State::complete);
}

TEST_F(FinderTest, StopThenScanAgainStopsAndRestartsInThatOrder)
{
    // The platform's stop stays unanswered until releaseHeld(), yet the finder has to show the
    // stopped state right away.
    central->stopAnswer = FakeBleCentral::Answer::hold;
    open();
    central->advertise(deviceA, -60, u"Keys"_qs);
    click(finder->mainButton());
    EXPECT_EQ(finder->state(), State::stopped);
    EXPECT_EQ(finder->statusText(), u"Scan stopped. Showing the last readings."_qs);
    EXPECT_EQ(listedLabels(), QStringList{u"Keys"_qs});
    EXPECT_EQ(finder->mainButton()->text(), u"Scan again"_qs);

    click(finder->mainButton());
    EXPECT_EQ(finder->state(), State::starting);
    EXPECT_TRUE(finder->deviceCards().isEmpty());
    // The new start waits for the stop before it.
    EXPECT_EQ(central->calls, (QStringList{u"start"_qs, u"stop"_qs}));
    // The only held call is the stop; once it is answered, the waiting start can go out.
    central->releaseHeld();
    drainEvents();
    EXPECT_EQ(central->calls, (QStringList{u"start"_qs, u"stop"_qs, u"start"_qs}));
    EXPECT_EQ(finder->state(), State::scanning);
}

// With no readings to show, the text leaves out the part about them.
TEST_F(FinderTest, AStoppedScanWithNothingHeardSaysScanStopped)
{
    open();
    click(finder->mainButton());
    EXPECT_EQ(finder->statusText(), u"Scan stopped."_qs);
}

TEST_F(FinderTest, ResultsOfAnOlderRunAreIgnored)
{
    central->startAnswer = FakeBleCentral::Answer::hold;
    open();
    EXPECT_EQ(finder->state(), State::starting);
    click(finder->mainButton()); // Stop while the start is pending
    EXPECT_EQ(finder->state(), State::stopped);
    central->advertise(deviceA, -50);
    // The old start now succeeds late. It must not bring the stopped run back to life.
    central->releaseHeld();
    drainEvents();
    EXPECT_EQ(finder->state(), State::stopped);
    EXPECT_TRUE(finder->devices().isEmpty());
    // And the stop still came after the start.
    EXPECT_EQ(central->calls, (QStringList{u"start"_qs, u"stop"_qs}));
    // The late start turned discovery on, so it is off here only because the stop ran after it.
    // The other order would leave it on.
    EXPECT_FALSE(central->discovering);
}

TEST_F(FinderTest, AFailedStartEndsTheRun)
{
    central->startAnswer = FakeBleCentral::Answer::fail;
    open();
    EXPECT_EQ(finder->state(), State::failed);
    EXPECT_EQ(finder->statusText(), u"Could not scan. Check that Bluetooth is on, then retry."_qs);
}

TEST_F(FinderTest, AHungStartFailsTheRunAfterItsTimeOut)
{
    // The start is never answered, so only the 5 second limit can end the run.
    central->startAnswer = FakeBleCentral::Answer::hold;
    open();
    timers->advance(std::chrono::seconds(5));
    drainEvents();
    EXPECT_EQ(finder->state(), State::failed);
}

TEST_F(FinderTest, ADiscoveryErrorEndsTheRun)
{
    open();
    central->advertise(deviceA, -60);
    // Emitted directly and checked without draining events, so the finder has to handle the error
    // at once.
    emit central->errorOccurred(u"adapter gone"_qs);
    EXPECT_EQ(finder->state(), State::failed);
    EXPECT_TRUE(finder->devices().isEmpty());
}

TEST_F(FinderTest, APlainScanCoveredByAPageIsDroppedAndStartsAfreshWhenShownAgain)
{
    // Built by hand instead of with open(), because the finder has to be a navigator page that
    // another page can cover.
    window = std::make_unique<QWidget>();
    window->resize(420, 900);
    auto* column = new QVBoxLayout(window.get());
    auto* navigator = new PageNavigator(window.get());
    column->addWidget(navigator);
    finder = new BluetoothFinderContent([this] { return scanner.get(); }, timers);
    finder->setLifecycle(lifecycle.get());
    navigator->setRootPage(finder);
    window->show();
    drainEvents();
    ASSERT_EQ(finder->state(), State::scanning);
    central->advertise(deviceA, -60);
    seconds(3);

    navigator->push(u"other"_qs, new QWidget);
    drainEvents();
    // Covering the page hides the finder, which ends the scan and clears what it heard.
    EXPECT_EQ(finder->state(), State::stopped);
    EXPECT_TRUE(finder->devices().isEmpty());
    EXPECT_EQ(central->calls, (QStringList{u"start"_qs, u"stop"_qs}));

    navigator->pop();
    drainEvents();
    EXPECT_EQ(finder->state(), State::scanning);
    EXPECT_EQ(finder->elapsed(), 0);
    EXPECT_EQ(central->calls, (QStringList{u"start"_qs, u"stop"_qs, u"start"_qs}));
}

// The window stays shown throughout, so the app's lifecycle alone causes the stop and the restart.
TEST_F(FinderTest, LeavingTheForegroundStopsAPlainScanAndComingBackRestartsIt)
{
    open();
    central->advertise(deviceA, -60);
    lifecycle->setState(AppLifecycleState::hidden);
    EXPECT_EQ(finder->state(), State::stopped);
    EXPECT_TRUE(finder->devices().isEmpty());
    lifecycle->setState(AppLifecycleState::resumed);
    EXPECT_EQ(finder->state(), State::scanning);
    // The three calls are the first start, the stop and the second start.
    EXPECT_EQ(central->calls.size(), 3);
}

// The factory answers null here, so the finder has to cope without a scanner.
TEST_F(FinderTest, NoScannerMeansUnavailableWithoutAMainButton)
{
    open(false);
    EXPECT_EQ(finder->state(), State::unsupported);
    EXPECT_EQ(
        finder->statusText(),
        u"Bluetooth Low Energy scanning is unavailable on this device. Try a device that supports BLE."_qs);
    EXPECT_FALSE(finder->mainButton());
    EXPECT_FALSE(finder->indicator());
}

// A scanner exists this time; it is the central's own state that rules out a scan.
TEST_F(FinderTest, AnUnsupportedCentralAlsoHasNoMainButton)
{
    central->currentState = BleCentralState::unsupported;
    open();
    EXPECT_EQ(finder->state(), State::unsupported);
    EXPECT_FALSE(finder->mainButton());
}

TEST_F(FinderTest, DeniedAccessOffersRetryWhereThePlatformCannotAsk)
{
    central->currentState = BleCentralState::unauthorized;
    open();
    EXPECT_EQ(finder->state(), State::denied);
    EXPECT_EQ(
        finder->statusText(),
        u"Allow Velk to use Bluetooth or nearby devices, then scan again. You can change access in system settings."_qs);
    EXPECT_EQ(finder->mainButton()->text(), u"Retry"_qs);
    // The central cannot ask for permission, so Retry has to check the state again without a
    // request, which the fake would answer with an error.
    click(finder->mainButton());
    EXPECT_EQ(central->permissionRequests, 0);
    EXPECT_EQ(finder->state(), State::denied);
}

TEST_F(FinderTest, AGrantedPermissionStartsTheScanEvenIfTheStateLags)
{
    // The fake keeps reporting this state even after the grant, so the finder has to go by the
    // answer to its request.
    central->currentState = BleCentralState::unauthorized;
    central->permissionAskable = true;
    open();
    ASSERT_EQ(finder->mainButton()->text(), u"Allow and scan"_qs);
    // The platform still reports the old state once after the grant.
    central->grantPermission = true;
    click(finder->mainButton());
    EXPECT_EQ(central->permissionRequests, 1);
    EXPECT_EQ(finder->state(), State::scanning);
}

TEST_F(FinderTest, ARefusedPermissionStaysDenied)
{
    central->currentState = BleCentralState::unauthorized;
    central->permissionAskable = true;
    central->grantPermission = false;
    open();
    click(finder->mainButton());
    EXPECT_EQ(central->permissionRequests, 1);
    EXPECT_EQ(finder->state(), State::denied);
    // The button stays usable, so the user can ask again.
    EXPECT_TRUE(finder->mainButton()->isEnabled());
}

TEST_F(FinderTest, ClosingTheFinderStopsDiscovery)
{
    open();
    // Destroys the finder with its window and leaves the fixture's pointer dangling, so only the
    // central is examined from here on.
    window.reset();
    drainEvents();
    EXPECT_EQ(central->calls, (QStringList{u"start"_qs, u"stop"_qs}));
    EXPECT_FALSE(central->discovering);
}

TEST_F(FinderTest, TheProgressMarkFollowsTheElapsedSeconds)
{
    open();
    seconds(4);
    ASSERT_TRUE(finder->indicator());
    // 4 of the scan's 16 seconds are a quarter.
    EXPECT_DOUBLE_EQ(*finder->indicator()->progress(), 4.0 / 16);
    // Reduced motion: the mark jumps to each value.
    EXPECT_DOUBLE_EQ(finder->indicator()->shownProgress(), 4.0 / 16);
    EXPECT_FALSE(finder->indicator()->spinning());
}

} // namespace
} // namespace velk::test
