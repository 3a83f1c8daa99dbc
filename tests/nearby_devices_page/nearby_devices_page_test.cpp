/*
 * Drives the page for connecting devices as a user would, by clicking its buttons, answering its
 * dialogs and pressing Tab, with the stores, clipboard, Bluetooth peripheral, timers and file
 * dialogs replaced by fakes. The fixture builds a real window with a navigator, and open() puts
 * the page on top and waits until its model is idle. Tests that need stored tasks or a saved
 * pairing must put them in the fakes before that call. The results are then read from the widgets
 * and from the fakes, mostly after a wait, because the page works in coroutines and builds long
 * lists over several turns of the event loop.
 */
#include "core/app_services/app_lifecycle.h"
#include "core/app_services/page_navigator.h"
#include "core/app_services/transient_message_bar.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/system/timer_source.h"
#include "core/time/instant.h"
#include "core/widgets/app_empty_state.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/filter_chip.h"
#include "features/product_discovery/data/nearby_inbox.h"
#include "features/product_discovery/data/nearby_saved_pairing.h"
#include "features/product_discovery/domain/development/development_report.h"
#include "features/product_discovery/domain/development/development_task.h"
#include "features/product_discovery/presentation/nearby_devices_page.h"
#include "platform/in_memory_preferences_store.h"
#include "platform/qr_code_reading.h"
#include "support/fake_clipboard.h"
#include "support/fake_file_dialogs.h"
#include "support/fake_gatt_peripheral.h"
#include "support/in_memory_secure_store.h"
#include "support/repeated_byte_random.h"
#include "support/run_task.h"
#include "support/test_support.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <optional>

#include <gtest/gtest.h>

using namespace velk;
using namespace velk::test;

namespace {

// Here the proposal varies and the title stays the same, since the card's heading shows the
// proposal. The same proposal gives the same task id again, which lets a test write a report for a
// stored task by rebuilding it.
DevelopmentTask pageTask(const QString& proposal)
{
    return DevelopmentTask(*Instant::fromCivil(2026, 1, 2, 3, 4, 5, 6000, Instant::Utc),
                           QUrl(QStringLiteral("https://example.com/apps/tally")),
                           QStringLiteral("Tally export"), proposal, QStringLiteral("An acceptance"),
                           QStringLiteral("checklist"));
}

// An inbox of `count` tasks ("Task 0" on) as the inbox stores it.
QStringList storedTasks(int count)
{
    QStringList stored;
    for (int i = 0; i < count; ++i)
        stored.append(
            NearbyInboxEntry{pageTask(u"Task "_qs + QString::number(i)), std::nullopt}.toStoredText());
    return stored;
}

// Writes `bytes` to the file `name` in `folder`; its path, or none when it could not be written.
std::optional<QString> writtenFile(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    // A short write counts as a failure too. The file is closed when this function returns, so the
    // page later reads complete contents.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return std::nullopt;
    return path;
}

// Holds the window, the page's surroundings and the fakes for one test.
class NearbyDevicesPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Theme and language are shared by the whole program, so they are set for each test; the
        // checks compare English texts.
        ThemeContext::instance().apply(Brightness::light);
        Localization::instance().setLanguage(AppLanguage::english);
        window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        navigator = new PageNavigator(window.get());
        column->addWidget(navigator);
        messages = new TransientMessageBar(window.get());
        lifecycle = new AppLifecycle(window.get());
        // The navigator needs a root page below the one being tested, so that popping that page
        // has somewhere to return to.
        navigator->setRootPage(new QWidget);
        window->resize(640, 1400);
        window->show();
    }

    void TearDown() override
    {
        // A dialog left open by a failed check is rejected first, so that it does not outlive the
        // window or show up in the next test's search.
        rejectDialogs();
        // The window owns the navigator, message bar and lifecycle. It is destroyed while the
        // fakes still exist, because the page was given plain pointers to the peripheral and the
        // random source.
        window.reset();
        drainEvents();
    }

    static void rejectDialogs()
    {
        for (QWidget* widget : QApplication::allWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
                dialog->reject();
        }
    }

    // Finds the confirmation among the application's widgets, as the page gives no access to it.
    // Only a visible one counts, and null means that none is showing, so tests wait for it before
    // accepting.
    static QDialog* confirmDialog()
    {
        for (QWidget* widget : QApplication::allWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(widget);
                dialog && dialog->isVisible() && dialog->objectName() == u"toolbox.confirm"_qs)
                return dialog;
        }
        return nullptr;
    }

    // Opens the page over the root page and returns it once its model is idle, or null if another
    // page is on top. Stored tasks may still be loading and their cards still being built at that
    // point, so tests wait for the card count they need.
    NearbyDevicesPage* open()
    {
        NearbyDevicesPageServices services;
        services.receiving.preferences = preferences;
        services.receiving.secureStore = secureStore;
        services.receiving.clipboard = clipboard;
        services.receiving.peripheral = &peripheral;
        services.receiving.timers = timers;
        services.receiving.random = &random;
        services.receiving.hostName = [] { return QStringLiteral("workbench"); };
        // The addresses are read when the page asks for them, so a test can change the list
        // beforehand.
        services.receiving.lanAddresses = [this] { return addresses; };
        services.fileDialogs = dialogs;
        services.lifecycle = lifecycle;
        // This task stays unfinished while the page is open, so it is kept instead of awaited; its
        // done flag tells a test that the page has closed.
        closed = startTask(NearbyDevicesPage::open(navigator->rootPage(), services));
        drainEvents();
        auto* page = qobject_cast<NearbyDevicesPage*>(navigator->topPage());
        if (page)
            waitUntil([page] { return !page->model().busy(); });
        return page;
    }

    // Empty when no message is showing, so a test can wait for the first message with a simple
    // check for text.
    QString lastMessage() const { return messages && messages->isShowing() ? messages->text() : QString(); }

    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    std::shared_ptr<InMemorySecureStore> secureStore = std::make_shared<InMemorySecureStore>();
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::shared_ptr<FakeTimerSource> timers = std::make_shared<FakeTimerSource>();
    std::shared_ptr<ScriptedFileDialogs> dialogs = std::make_shared<ScriptedFileDialogs>();
    FakeGattPeripheral peripheral;
    RepeatedByteRandom random{char(0x42)};
    QStringList addresses{QStringLiteral("192.168.1.20")};
    std::unique_ptr<QWidget> window;
    PageNavigator* navigator = nullptr;
    TransientMessageBar* messages = nullptr;
    AppLifecycle* lifecycle = nullptr;
    // Outcome of the latest open() call.
    std::shared_ptr<TaskOutcome<void>> closed;
};

} // namespace

TEST_F(NearbyDevicesPageTest, ShowPairingCodeDrawsAQrCodeThatReadsBackAsTheInvitation)
{
    NearbyDevicesPage* page = open();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), u"Connect devices"_qs);
    EXPECT_FALSE(page->savedPanel()->isVisible());
    EXPECT_TRUE(page->lanChip()->isChecked());
    EXPECT_TRUE(page->emptyState()->isVisible());
    EXPECT_EQ(page->emptyState()->message(), u"No approved development tasks yet."_qs);

    page->showCodeButton()->click();
    ASSERT_TRUE(waitUntil([page] { return page->codePanel()->isVisible(); }));
    EXPECT_TRUE(page->disconnectButton()->isVisible());
    EXPECT_FALSE(page->showCodeButton()->isVisible());
    // The invitation is optional and exists only during a session, so it is read after the code
    // panel has appeared.
    const QString code = page->model().invitation()->encode();
    EXPECT_TRUE(code.startsWith(u"velk-nearby://v1/lan?"_qs));

    // The picture is what the widget really paints. The reader takes one byte per pixel and a row
    // length, which must be bytesPerLine and not the width: QImage pads rows to four bytes, so 201
    // pixels take 204.
    const QImage picture = page->qrCode()->grab().toImage().convertToFormat(QImage::Format_Grayscale8);
    const QList<DetectedCode> codes =
        readQrCodes(picture.constBits(), picture.width(), picture.height(), picture.bytesPerLine());
    ASSERT_EQ(codes.size(), 1);
    EXPECT_EQ(codes.first().text, code);
    EXPECT_EQ(page->qrCode()->accessibleName(), u"Show pairing code"_qs);

    page->copyButton()->click();
    ASSERT_TRUE(waitUntil([this] { return !lastMessage().isEmpty(); }));
    EXPECT_EQ(lastMessage(), u"Copied"_qs);
    ASSERT_EQ(clipboard->attempts.size(), 1);
    // The code carries the pairing key, so it must reach the clipboard marked as secret and not as
    // ordinary text.
    EXPECT_EQ(clipboard->attempts.first().content, ClipboardContent::secret);
    EXPECT_EQ(clipboard->attempts.first().text, code);

    // Minimising ends the session: the code goes and the phone can no longer reach us.
    lifecycle->setState(AppLifecycleState::hidden);
    // There is no wait here: the session has to end within the state change itself, before the
    // window is out of sight.
    EXPECT_FALSE(page->codePanel()->isVisible());
    EXPECT_FALSE(page->model().invitation());
    EXPECT_TRUE(page->showCodeButton()->isVisible());
}

TEST_F(NearbyDevicesPageTest, WithoutAPrivateAddressTheLocalNetworkProblemShows)
{
    // With no address to offer, a local network session cannot start. The list is emptied before
    // the page asks for it.
    addresses.clear();
    NearbyDevicesPage* page = open();
    page->showCodeButton()->click();
    ASSERT_TRUE(waitUntil([this] { return !lastMessage().isEmpty(); }));
    EXPECT_EQ(lastMessage(),
              u"Check that both devices can reach each other on the same network and that local "
              u"network access is allowed."_qs);
    EXPECT_FALSE(page->codePanel()->isVisible());
    // After the failure the button works again, so the user can fix the network and retry.
    EXPECT_TRUE(page->showCodeButton()->isEnabled());
}

TEST_F(NearbyDevicesPageTest, WhileStartingTheControlsWaitAndLeavingEndsTheSession)
{
    NearbyDevicesPage* page = open();
    // The two chips exclude each other, so choosing Bluetooth also clears the local network chip.
    page->bluetoothChip()->click();
    EXPECT_TRUE(page->bluetoothChip()->isChecked());
    EXPECT_FALSE(page->lanChip()->isChecked());
    // Holding the peripheral's add step freezes the page halfway through starting, so the waiting
    // state can be examined without racing against it.
    peripheral.holdAdd = true;
    page->showCodeButton()->click();
    drainEvents();
    EXPECT_TRUE(page->workingLine()->isVisible());
    EXPECT_EQ(page->workingLine()->text(), u"Connecting or transferring…"_qs);
    EXPECT_FALSE(page->showCodeButton()->isEnabled());
    EXPECT_FALSE(page->lanChip()->isEnabled());
    EXPECT_FALSE(page->importButton()->isEnabled());
    peripheral.releaseAdd();
    ASSERT_TRUE(waitUntil([page] { return page->codePanel()->isVisible(); }));
    EXPECT_FALSE(page->workingLine()->isVisible());
    // A Bluetooth invitation names the service the phone has to look for.
    EXPECT_TRUE(page->model().invitation()->service().has_value());

    // Leaving the page must end the session without a press on Disconnect: the open task finishes
    // and the peripheral's service is removed exactly once.
    navigator->pop();
    ASSERT_TRUE(waitUntil([this] { return closed->done; }));
    ASSERT_TRUE(waitUntil([this] { return peripheral.removeCalls == 1; }));
    EXPECT_TRUE(peripheral.services.isEmpty());
}

TEST_F(NearbyDevicesPageTest, ImportedTasksAreListedAndReportsOfOtherTasksAreRefused)
{
    QTemporaryDir folder;
    const DevelopmentTask task = pageTask(u"Export the tally as CSV"_qs);
    const std::optional<QString> taskFile = writtenFile(folder, u"task.json"_qs, task.encode());
    ASSERT_TRUE(taskFile);
    const QString taskPath = *taskFile;
    // This report belongs to a task that is never imported, so it reads correctly and yet has no
    // entry to attach to.
    const DevelopmentReport other(pageTask(u"Other"_qs).id(), u"Step"_qs,
                                  *Instant::fromCivil(2026, 2, 1, 0, 0, 0, 0, Instant::Utc),
                                  DevelopmentRunStatus::coding, DevelopmentBuildTarget::android);
    const std::optional<QString> reportFile = writtenFile(folder, u"report.json"_qs, other.encode());
    ASSERT_TRUE(reportFile);
    const QString reportPath = *reportFile;

    NearbyDevicesPage* page = open();
    // The answer is set before the click, because the click opens the file dialog at once.
    dialogs->answer(taskPath);
    page->importButton()->click();
    // A task that was read is listed only after the user confirms it.
    ASSERT_TRUE(waitUntil([] { return confirmDialog() != nullptr; }));
    confirmDialog()->accept();
    ASSERT_TRUE(waitUntil([page] { return page->entryCards().size() == 1; }));
    EXPECT_FALSE(page->emptyState()->isVisible());

    dialogs->answer(reportPath);
    auto* attach = page->entryCards().first()->findChild<QPushButton*>(u"nearby.attachReport"_qs);
    ASSERT_NE(attach, nullptr);
    EXPECT_EQ(attach->text(), u"Add progress report"_qs);
    attach->click();
    ASSERT_TRUE(waitUntil([this] { return !lastMessage().isEmpty(); }));
    EXPECT_EQ(lastMessage(), u"No approved task on this device matches this report."_qs);

    // A file that is no task gives the import message.
    dialogs->answer(reportPath);
    page->importButton()->click();
    // Waits for this exact text. The earlier message may still be showing, so waiting for any text
    // at all could succeed too soon.
    ASSERT_TRUE(waitUntil([this] { return lastMessage() == u"This task file could not be read."_qs; }));
}

// Past the hundred tasks an earlier version held, an imported task still takes its card on top.
TEST_F(NearbyDevicesPageTest, ATaskImportedIntoALargeInboxTakesItsPlace)
{
    const QStringList stored = storedTasks(120);
    preferences->putStringList(NearbyInbox::key, stored);
    QTemporaryDir folder;
    const DevelopmentTask next = pageTask(u"One more"_qs);
    const std::optional<QString> taskFile = writtenFile(folder, u"task.json"_qs, next.encode());
    ASSERT_TRUE(taskFile);
    const QString taskPath = *taskFile;

    NearbyDevicesPage* page = open();
    // Cards are built over several turns, so the test waits for all 120 before importing; the
    // later count of 121 then means the new card and nothing else.
    ASSERT_TRUE(waitUntil([page] { return page->entryCards().size() == 120; }));
    dialogs->answer(taskPath);
    page->importButton()->click();
    ASSERT_TRUE(waitUntil([] { return confirmDialog() != nullptr; }));
    confirmDialog()->accept();
    ASSERT_TRUE(waitUntil([page] { return page->entryCards().size() == 121; }));
    const std::optional<QStringList> after = preferences->stringList(NearbyInbox::key);
    ASSERT_TRUE(after);
    ASSERT_EQ(after->size(), 121);
    EXPECT_EQ(after->first(), (NearbyInboxEntry{next, std::nullopt}.toStoredText()));
    // The earlier texts follow unchanged and in order, so the import rewrote none of them.
    EXPECT_EQ(after->mid(1), stored);
    EXPECT_NE(lastMessage(), u"This task file could not be read."_qs);
}

// A long inbox builds its cards over a few turns: at every turn each card shown stands in the
// list, below the one before it and as tall as its wrapped proposal, and no card is drawn where
// the list has not placed it.
TEST_F(NearbyDevicesPageTest, ALongInboxListsItsCardsOneUnderAnotherWhileTheyAreBuilt)
{
    QStringList stored;
    // The text after the number is repeated once, twice or three times in turn: task 0 once, task
    // 1 twice, task 2 three times, task 3 once again. Neighbouring cards thus need different
    // heights, and a wrong guess at a card's height would make it overlap the next.
    for (int i = 0; i < 151; ++i)
        stored.append(NearbyInboxEntry{
            pageTask(u"Task "_qs + QString::number(i) +
                     u": export the tally of every counter as a file the "
                     u"spreadsheet opens, with one column per counter"_qs.repeated(1 + i % 3)),
            std::nullopt}
                          .toStoredText());
    preferences->putStringList(NearbyInbox::key, stored);
    window->resize(640, 900);
    // While the inbox is read the page does not say it is empty.
    preferences->setReadsHeld(true);
    NearbyDevicesPage* page = open();
    ASSERT_NE(page, nullptr);
    // isHidden asks about the widget itself, while isVisible would also be false if some parent
    // were not shown.
    EXPECT_TRUE(page->emptyState()->isHidden());
    // Later reads must pass freely, so holding ends before the waiting read is let go.
    preferences->setReadsHeld(false);
    preferences->releaseReads();
    // Checks whatever cards exist at this moment, so it can run in the middle of building. It
    // returns nothing because ASSERT_NE needs a void function, and the trace tells which call
    // failed.
    const auto checkCards = [page](const char* when) {
        SCOPED_TRACE(when);
        const QList<QWidget*> placed = page->entryCards();
        // Starts above the page, so a first card at position 0 passes.
        int previousBottom = -1;
        for (QWidget* card : placed) {
            // On the page: the list may stand its cards in groups of its own.
            const int top = card->mapTo(page, QPoint(0, 0)).y();
            EXPECT_GE(top, previousBottom);
            previousBottom = top + card->height() - 1;
            auto* heading = card->findChild<AppHeading*>();
            ASSERT_NE(heading, nullptr);
            // A wrapped label needs more height the narrower it is. Being lower than
            // heightForWidth at its present width would cut off lines.
            EXPECT_GE(heading->height(), heading->heightForWidth(heading->width()));
            EXPECT_LE(heading->geometry().bottom(), card->height());
        }
        // Nothing else drawn in the list: every shown card is one of those placed.
        for (QWidget* child : page->findChildren<QWidget*>(u"nearby.entry"_qs))
            EXPECT_TRUE(child->isHidden() || placed.contains(child)) << child->geometry().y();
    };
    // Each turn processes the pending events once and then checks, which catches the layouts in
    // between. After 40 turns the wait below takes over, so a slow build does not loop here
    // without end.
    for (int turn = 0; turn < 40 && page->entryCards().size() < 151; ++turn) {
        QApplication::processEvents();
        checkCards("building");
    }
    ASSERT_TRUE(waitUntil([page] { return page->entryCards().size() == 151; }));
    drainEvents();
    checkCards("built");
    EXPECT_TRUE(page->emptyState()->isHidden());
}

// A received task makes its own card on top and a report remakes only its task's card: every
// other card stays the same widget in its place, and Tab still goes through the cards in order.
TEST_F(NearbyDevicesPageTest, ANewTaskOrReportMakesOnlyItsOwnCardAndTabKeepsTheListOrder)
{
    preferences->putStringList(NearbyInbox::key, storedTasks(30));
    QTemporaryDir folder;
    const std::optional<QString> taskFile =
        writtenFile(folder, u"task.json"_qs, pageTask(u"One more"_qs).encode());
    ASSERT_TRUE(taskFile);
    const QString taskPath = *taskFile;
    // Rebuilding the task from its proposal gives the id of the fifth stored one.
    const DevelopmentReport report(pageTask(u"Task 4"_qs).id(), u"Step"_qs,
                                   *Instant::fromCivil(2026, 2, 1, 0, 0, 0, 0, Instant::Utc),
                                   DevelopmentRunStatus::coding, DevelopmentBuildTarget::android);
    const std::optional<QString> reportFile = writtenFile(folder, u"report.json"_qs, report.encode());
    ASSERT_TRUE(reportFile);
    const QString reportPath = *reportFile;

    NearbyDevicesPage* page = open();
    ASSERT_TRUE(waitUntil([page] { return page->entryCards().size() == 30; }));
    const QList<QWidget*> before = page->entryCards();
    // The plain pointers in the first list show whether a card is the same widget. These guarded
    // ones turn null when a card is deleted, which a plain pointer cannot tell.
    QList<QPointer<QWidget>> watched;
    for (QWidget* card : before)
        watched.append(card);

    dialogs->answer(taskPath);
    page->importButton()->click();
    ASSERT_TRUE(waitUntil([] { return confirmDialog() != nullptr; }));
    confirmDialog()->accept();
    ASSERT_TRUE(waitUntil([page] { return page->entryCards().size() == 31; }));
    drainEvents();
    QList<QWidget*> cards = page->entryCards();
    EXPECT_EQ(cards.first()->findChild<AppHeading*>()->text(), u"One more"_qs);
    // Compares widgets, not texts: the thirty old cards have to be the same objects, moved down by
    // one.
    EXPECT_EQ(cards.mid(1), before);
    for (const QPointer<QWidget>& card : watched)
        EXPECT_FALSE(card.isNull());

    dialogs->answer(reportPath);
    // Task 4 stood at index 4 and is at index 5 since the import put a card on top.
    cards.at(5)->findChild<QPushButton*>(u"nearby.attachReport"_qs)->click();
    ASSERT_TRUE(waitUntil([page] {
        // The list is fetched anew on each try because the report replaces this card with another
        // widget. The status appears only on a card that has a report.
        return page->entryCards().at(5)->findChild<QWidget*>(u"nearby.entryStatus"_qs) != nullptr;
    }));
    drainEvents();
    const QList<QWidget*> after = page->entryCards();
    ASSERT_EQ(after.size(), 31);
    EXPECT_EQ(after.at(5)->findChild<AppHeading*>()->text(), u"Task 4"_qs);
    for (int i = 0; i < after.size(); ++i) {
        // Index 5 is left out, since that card was meant to be remade.
        if (i != 5) {
            EXPECT_EQ(after.at(i), cards.at(i)) << i;
        }
    }
    // The watched list dates from before the import, so the old card of Task 4 is at index 4
    // there. It must be deleted, not merely hidden.
    EXPECT_TRUE(watched.at(4).isNull());

    // Tab from the new card on top goes down the list, each card's two buttons in turn.
    window->activateWindow();
    // Keyboard focus needs an active window. The walk starts on the first button of the top card.
    after.first()->findChild<QPushButton*>(u"nearby.saveTask"_qs)->setFocus(Qt::TabFocusReason);
    // Seven cards take the walk past the remade one at index 5. Qt puts newly made widgets at the
    // end of the focus chain, so without reordering, Tab would skip that card and the new top card
    // would come last.
    for (int i = 0; i < 7; ++i) {
        for (const char* name : {"nearby.saveTask", "nearby.attachReport"}) {
            // The focus is already on this button, so no Tab is pressed for it.
            if (i == 0 && QLatin1String(name) == u"nearby.saveTask"_qs)
                continue;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), after.at(i)->findChild<QPushButton*>(QLatin1String(name)))
                << i << ' ' << name;
        }
    }
}

TEST_F(NearbyDevicesPageTest, TheRememberedPairingResumesWithoutACodeAndCanBeForgotten)
{
    // A Bluetooth pairing has no network addresses and no port but does name a service, which the
    // resumed session has to use again.
    const NearbyInvitation saved(NearbyMethod::bluetooth, u"workbench"_qs, QByteArray(32, 'k'), {},
                                 std::nullopt, u"6f0c3e52-1a2b-4c3d-8e9f-0a1b2c3d4e5f"_qs);
    // The page looks for a saved pairing when it opens, so the entry has to be there first.
    secureStore->put(NearbySavedPairing::receiverKey, saved.encode());
    NearbyDevicesPage* page = open();
    ASSERT_TRUE(waitUntil([page] { return page->savedPanel()->isVisible(); }));
    EXPECT_EQ(page->receiveSavedButton()->text(), u"Receive from paired phone"_qs);

    page->receiveSavedButton()->click();
    ASSERT_TRUE(waitUntil([page] { return page->readyPanel()->isVisible(); }));
    EXPECT_FALSE(page->codePanel()->isVisible());
    EXPECT_FALSE(page->savedPanel()->isVisible());
    // The paired phone already knows this service, so a newly made one would leave it unable to
    // find this device.
    EXPECT_EQ(page->model().invitation()->service(), saved.service());
    EXPECT_EQ(peripheral.services.size(), 1);

    // Disconnecting ends the session but keeps the pairing, so the saved panel returns. Only
    // forgetting it, after a confirmation, removes the code from the secure store.
    page->disconnectButton()->click();
    ASSERT_TRUE(waitUntil([page] { return page->savedPanel()->isVisible(); }));
    page->forgetButton()->click();
    ASSERT_TRUE(waitUntil([] { return confirmDialog() != nullptr; }));
    confirmDialog()->accept();
    ASSERT_TRUE(waitUntil([page] { return !page->savedPanel()->isVisible(); }));
    EXPECT_FALSE(secureStore->contains(NearbySavedPairing::receiverKey));
}

TEST_F(NearbyDevicesPageTest, TabGoesFromBackToEachControlInTurnAndTheChipShowsWhereItIs)
{
    NearbyDevicesPage* page = open();
    ASSERT_NE(page, nullptr);
    window->activateWindow();
    auto* back = page->findChild<QWidget*>(QStringLiteral("back"));
    ASSERT_NE(back, nullptr);
    // Taken before anything has the focus, as the picture to compare with once Tab reaches the
    // chip.
    const QImage unfocused = page->lanChip()->grab().toImage();
    back->setFocus(Qt::TabFocusReason);
    // The page's scroll area is no stop of its own: it would take a Tab and show nothing.
    const QList<QWidget*> expected{page->lanChip(), page->bluetoothChip(), page->showCodeButton()};
    for (QWidget* next : expected) {
        // The key goes to whichever widget has the focus, so each step continues from where the
        // last one really landed.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        drainEvents();
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
        if (QApplication::focusWidget() == page->lanChip()) {
            // The chip has to look different with the focus on it, or a keyboard user could not
            // see where they are.
            EXPECT_NE(page->lanChip()->grab().toImage(), unfocused);
        }
    }
}
