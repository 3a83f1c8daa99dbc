/*
 * Exercises the pages and dialogs that take an approved finding through development: handing the
 * task over, importing progress reports, changing the status and listing the tasks. The fixture
 * stores one approved brief and loads it into the rig's controller; a test then pushes a page or
 * starts a dialog flow, presses buttons through the rig and reads the outcome from the widgets,
 * the message bar or the controller's briefs. Flows that ask something are started and left
 * waiting while the test answers, and file dialogs get their answer beforehand. Events are drained
 * before widgets are read, because pages follow the controller with a delay.
 */
#include "discovery_screens_rig.h"

#include "core/widgets/app_empty_state.h"
#include "core/widgets/dialog_scrim.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/eliding_push_button.h"
#include "core/widgets/keyboard_navigation.h"
#include "core/widgets/safe_text.h"
#include "features/product_discovery/presentation/development_pages.h"

#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QTemporaryDir>

using namespace velk;
using namespace velk::test;

namespace {

// The replacement brief in APrunedBriefLeavesOnlyTheEmptyState uses this address again, so it
// differs from the fixture's brief in its time and its missing approval, not in its finding.
const QString taskUrl = fdUrl("net.example.tally");

// The values given to found and approved where they are declared only fill the members until SetUp
// replaces them with a matching pair: approved is the brief in which found has been approved.
class DevelopmentPagesTest : public ::testing::Test {
public:
    // One brief of today with one approved finding.
    void SetUp() override
    {
        // approve hands back the approved brief, so that result, not the brief built here, is what
        // must go into the store.
        ProductBrief stored = brief("2026-03-05T09:00:00Z", DashboardTool::countdown, {taskUrl});
        found = stored.findings().first();
        approved = stored.approve(found);
        // The store has to be filled before load, which is what brings the brief into the
        // controller's list.
        rig.storeBriefs({approved});
        rig.load();
    }

    // Reads the controller's current brief, because approved is the fixture's own copy and stays
    // as it was when a status or report is applied. The list must not be empty, since first()
    // requires an element.
    ProductBrief storedBrief() const { return rig.controller->briefs().first(); }

    // Puts the bytes where the import flow will be told to look. Each call uses the same name, and
    // opening with WriteOnly empties the file first, so a later table row replaces the earlier
    // one. The QFile closes as the function returns, which flushes the bytes before anyone reads
    // the path.
    QString writeFile(const QByteArray& bytes)
    {
        const QString path = folder.filePath(QStringLiteral("report.json"));
        QFile file(path);
        // EXPECT rather than ASSERT: a failing ASSERT returns without a value, which a function
        // with a result cannot do.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Opens the page the way the app does, by the static open, and gives null when the page on top
    // is of another type, so callers assert on the result before using it.
    DevelopmentTaskPage* openTaskPage()
    {
        DevelopmentTaskPage::open(rig.navigator->rootPage(), rig.controller.get(), rig.services(), approved,
                                  found);
        drainEvents();
        return qobject_cast<DevelopmentTaskPage*>(rig.navigator->topPage());
    }

    // These members are public because the rows of ReportImportOutcomes reach them through a
    // DevelopmentPagesTest reference, which the derived test class could not do if they were
    // protected.
    DiscoveryScreensRig rig;
    // The directory and the files in it are deleted with the fixture, so nothing written by one
    // test reaches the next.
    QTemporaryDir folder;
    ProductFinding found = finding(taskUrl);
    ProductBrief approved = brief("2026-03-05T09:00:00Z", DashboardTool::countdown, {taskUrl});
};

// A card's focus layer is for the keyboard: clicked, it paints as it does without the focus; reached
// with Tab, it shows the layer.
TEST(DiscoveryCard, ShowsItsFocusLayerOnlyForTheKeyboard)
{
    KeyboardNavigation::install();
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    // Created before the card, so it comes first in the tab order and the Tab pressed on it later
    // lands on the card.
    auto* before = new QPushButton(QStringLiteral("Before"), &window);
    auto* card = new DiscoveryCardButton(&window);
    row->addWidget(before);
    row->addWidget(card);
    window.resize(400, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    drainEvents();
    // Both comparisons below are made against this picture, so it has to be taken before the card
    // gets the focus.
    const QImage unfocused = card->grab().toImage();
    // Pressed and let go outside, so the card does not act; away from the pointer, no hover.
    QTest::mousePress(card, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(card, Qt::LeftButton, {}, QPoint(-5, -5));
    QEvent leave(QEvent::HoverLeave);
    QApplication::sendEvent(card, &leave);
    drainEvents();
    // Without the focus on the card, equal pictures would prove nothing about the hidden layer.
    ASSERT_TRUE(card->hasFocus());
    EXPECT_EQ(card->grab().toImage(), unfocused);
    // The focus returns to the first button for a mouse reason, so the Tab key that follows is the
    // only keyboard step that can bring the layer out.
    before->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    drainEvents();
    ASSERT_TRUE(card->hasFocus());
    EXPECT_NE(card->grab().toImage(), unfocused);
}

TEST_F(DevelopmentPagesTest, TransferOffersWhatThePlatformHas)
{
    // The task can be taken out directly because SetUp approved this very finding.
    const DevelopmentTask task = *approved.developmentTask(found);
    QWidget* context = rig.push(new DiscoveryScaffold);
    int nearby = 0;
    // Linux: no share sheet, so nearby and the file only.
    startTask(transferDevelopmentTask(context, rig.services(), task, [&] { ++nearby; }));
    // The flow waits for an answer that the test itself gives, so it is started rather than run to
    // its end, and the dialog is awaited before its buttons are read.
    ASSERT_NE(rig.waitForDialog(discoveryDialogNames::transfer), nullptr);
    EXPECT_EQ(rig.dialogButtonTexts(discoveryDialogNames::transfer),
              (QStringList{QStringLiteral("Connect devices"), QStringLiteral("Save task file")}));
    rig.click(rig.dialogButton(discoveryDialogNames::transfer, "discoveryTransferNearby"));
    // The nearby choice does nothing but call the function passed in; the count of one shows it
    // ran once.
    EXPECT_EQ(nearby, 1);

    // Without the nearby page only the file is offered; saving writes the task file.
    rig.dialogs->answer(folder.filePath(task.fileName()));
    // The save path was queued beforehand, so the file dialog finds its answer as soon as it is
    // asked. The empty function is what takes the nearby choice away.
    startTask(transferDevelopmentTask(context, rig.services(), task, {}));
    ASSERT_NE(rig.waitForDialog(discoveryDialogNames::transfer), nullptr);
    EXPECT_EQ(rig.dialogButtonTexts(discoveryDialogNames::transfer),
              QStringList{QStringLiteral("Save task file")});
    rig.click(rig.dialogButton(discoveryDialogNames::transfer, "discoveryTransferFile"));
    // Saving ends some time after the click, and the message is the sign that it is over; the
    // recorded save is looked at only then.
    ASSERT_TRUE(waitUntil([&] { return !rig.message().isEmpty(); }));
    EXPECT_EQ(rig.message(), QStringLiteral("Task file saved. Open it with the desktop development runner."));
    ASSERT_EQ(rig.dialogs->saves.size(), 1);
    EXPECT_EQ(rig.dialogs->saves.first().suggestedName, task.fileName());

    // With a share sheet: three choices, and sharing hands over the task file by its name.
    ShareSheetScope share;
    // The share scope was opened after the first two flows and lasts to the end of the test, so
    // only this flow finds a share sheet.
    startTask(transferDevelopmentTask(context, rig.services(), task, [&] { ++nearby; }));
    ASSERT_NE(rig.waitForDialog(discoveryDialogNames::transfer), nullptr);
    EXPECT_EQ(rig.dialogButtonTexts(discoveryDialogNames::transfer).size(), 3);
    rig.click(rig.dialogButton(discoveryDialogNames::transfer, "discoveryTransferShare"));
    ASSERT_TRUE(waitUntil([&] { return share.service->attachments.size() == 1; }));
    // Only the end is compared: the attachment is a path, and the folder it lies in does not
    // matter here.
    EXPECT_TRUE(share.service->attachments.first().endsWith(task.fileName()));
}

// Runs importDevelopmentReport over files it must turn away. Each row sets up the stored state,
// writes a file and expects one message, with no confirmation dialog left on screen.
TEST_F(DevelopmentPagesTest, ReportImportOutcomes)
{
    QWidget* context = rig.push(new DiscoveryScaffold);
    // Never stored, so a report on its finding is well formed and yet belongs to no task the
    // controller knows.
    const ProductBrief other =
        brief("2026-03-04T09:00:00Z", DashboardTool::notes, {fdUrl("org.example.other")});
    // arrange takes the fixture as an argument and changes the stored state; file is a function so
    // that its bytes are made when the row runs. An ASSERT inside arrange leaves only that lambda,
    // and the row then carries on to its own checks.
    struct Case {
        const char* name;
        std::function<void(DevelopmentPagesTest&)> arrange;
        std::function<QByteArray()> file;
        QString message;
    };
    const QString alreadyApplied = QStringLiteral("This task is up to date or has been completed.");
    // Two kinds of refusal share a message: a task the user has completed, and a report of 10:00
    // when one of 11:00 is already stored. The size row is one byte past its limit, 32769 against
    // 32768.
    const Case cases[] = {
        {"completed by the user",
         [](DevelopmentPagesTest& t) {
             // The report of this row is made for the right brief and finding, so the completed
             // status alone is what turns it away.
             ASSERT_TRUE(finishTask(t.rig.controller->updateDevelopmentStatus(t.approved, t.found,
                                                                              DevelopmentStatus::completed)));
         },
         [&] { return report(approved, found, "2026-03-05T10:00:00Z").encode(); }, alreadyApplied},
        {"older than the stored report",
         [](DevelopmentPagesTest& t) {
             // Applied straight through the controller, without the dialog, to leave a report one
             // hour newer than the one in the file.
             ASSERT_TRUE(finishTask(t.rig.controller->applyDevelopmentReport(
                 t.approved, t.found, report(t.approved, t.found, "2026-03-05T11:00:00Z"))));
         },
         [&] { return report(approved, found, "2026-03-05T10:00:00Z").encode(); }, alreadyApplied},
        {"for no approved task", [](DevelopmentPagesTest&) {},
         [&] { return report(other, other.findings().first(), "2026-03-05T10:00:00Z").encode(); },
         QStringLiteral("No approved task on this device matches this report.")},
        {"over 32768 bytes", [](DevelopmentPagesTest&) {}, [] { return QByteArray(32769, ' '); },
         QStringLiteral("This progress file could not be read.")},
        {"not a report", [](DevelopmentPagesTest&) {}, [] { return QByteArray("{\"kind\":\"other\"}"); },
         QStringLiteral("This progress file could not be read.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows before may have completed the task or given it a report, so each row starts
        // again from the freshly approved brief.
        rig.storeBriefs({approved});
        finishTask(rig.controller->load());
        c.arrange(*this);
        // The first two rows expect the same text, so a message left over from the row before
        // could pass for a new one if the bar stayed up.
        rig.bar->hide();
        rig.dialogs->answer(writeFile(c.file()));
        // Nothing is asked after the file is chosen, so this flow can run to its end here; done
        // confirms that it did not stop at a question.
        const auto outcome = runTask(importDevelopmentReport(context, rig.controller.get(), rig.services()));
        EXPECT_TRUE(outcome.done);
        EXPECT_EQ(rig.message(), c.message);
        EXPECT_EQ(rig.dialog(discoveryDialogNames::importReport), nullptr);
    }
}

// Asks the same question twice, first declined and then accepted, so that the unchanged status
// after the first answer and the new one after the second come from the answer and not from
// opening the dialog.
TEST_F(DevelopmentPagesTest, ConfirmingAReportAppliesIt)
{
    QWidget* context = rig.push(new DiscoveryScaffold);
    const DevelopmentReport failed =
        report(approved, found, "2026-03-05T10:00:00Z", DevelopmentRunStatus::failed);
    // Declining changes nothing.
    startTask(confirmDevelopmentReport(context, rig.controller.get(), failed));
    ASSERT_NE(rig.waitForDialog(discoveryDialogNames::importReport), nullptr);
    auto* text = rig.dialog(discoveryDialogNames::importReport)
                     ->findChild<QLabel*>(QStringLiteral("discoveryImportText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(),
              QStringLiteral("Add a tally mode\n\nDevelopment run failed\n\nWindows · Writing tests"));
    // The label holds words taken from the finding and the report; as plain text, any markup in
    // them is shown as typed rather than interpreted.
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
    rig.click(rig.dialogButton(discoveryDialogNames::importReport, discoveryDialogNames::cancel));
    EXPECT_EQ(storedBrief().developmentStatus(found), DevelopmentStatus::pending);

    // Saving applies it and says so.
    startTask(confirmDevelopmentReport(
        context, rig.controller.get(),
        report(approved, found, "2026-03-05T10:00:00Z", DevelopmentRunStatus::coding)));
    // This report carries the same time as the declined one, 10:00, which is no obstacle because
    // the declined report was never applied.
    ASSERT_NE(rig.waitForDialog(discoveryDialogNames::importReport), nullptr);
    EXPECT_TRUE(rig.dialog(discoveryDialogNames::importReport)
                    ->findChild<QLabel*>(QStringLiteral("discoveryImportText"))
                    ->text()
                    .contains(QStringLiteral("In development")));
    rig.click(rig.dialogButton(discoveryDialogNames::importReport, discoveryDialogNames::accept));
    ASSERT_TRUE(waitUntil([&] { return !rig.message().isEmpty(); }));
    EXPECT_EQ(rig.message(), QStringLiteral("Development progress updated"));
    // A run status of coding is stored as the development status inProgress, the one the dialog
    // calls In development.
    EXPECT_EQ(storedBrief().developmentStatus(found), DevelopmentStatus::inProgress);
}

TEST_F(DevelopmentPagesTest, ProgressPageListsApprovedTasks)
{
    auto* page = rig.push(new DevelopmentProgressPage(rig.controller.get(), rig.services()));
    EXPECT_EQ(page->title(), QStringLiteral("Development progress"));
    ASSERT_EQ(page->taskCards().size(), 1);
    EXPECT_TRUE(page->emptyState()->isHidden());
    EXPECT_TRUE(page->importButton()->isEnabled());
    // The characters around the date are Unicode isolates: they keep its direction apart from the
    // text beside it when the line reads right to left.
    EXPECT_EQ(page->taskCards().first()->accessibleDescription(),
              QStringLiteral("Awaiting development · \u2068Mar 5, 2026\u2069"));
    // A refresh keeps the row; a new status remakes it with the new label.
    DiscoveryCardButton* row = page->taskCards().first();
    // Comparing pointers shows that the same widget survives, not merely an equal one. After the
    // status change row must not be used any more, so the card is fetched from the page again.
    page->refresh();
    EXPECT_EQ(page->taskCards().first(), row);
    ASSERT_TRUE(
        finishTask(rig.controller->updateDevelopmentStatus(approved, found, DevelopmentStatus::inProgress)));
    drainEvents();
    ASSERT_EQ(page->taskCards().size(), 1);
    EXPECT_EQ(page->taskCards().first()->accessibleDescription(),
              QStringLiteral("In development · \u2068Mar 5, 2026\u2069"));
    rig.click(page->connectButton());
    ASSERT_EQ(rig.nearbyOpened.size(), 1);
    // From the list the nearby page opens without a task; TaskPageSendsToTheNearbyPageWithItsTask
    // covers the case with one.
    EXPECT_FALSE(rig.nearbyOpened.first().has_value());
    rig.click(page->taskCards().first());
    EXPECT_NE(qobject_cast<DevelopmentTaskPage*>(rig.navigator->topPage()), nullptr);
}

// Save follows the choice: it is enabled only while the chosen status differs from the stored one.
// The test goes from pending to completed, back to pending and to completed again, then saves.
TEST_F(DevelopmentPagesTest, StatusDialogOffersFourAndSavesAnother)
{
    DevelopmentTaskPage* page = openTaskPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->heading()->text(), QStringLiteral("New Velk tool"));
    EXPECT_EQ(page->statusLabel()->text(), QStringLiteral("Awaiting development"));
    // The fixture applies no report, so the page has none to describe.
    EXPECT_TRUE(page->reportLabel()->isHidden());
    EXPECT_EQ(page->estimateLabel()->text(),
              QStringLiteral("Development estimate · 5,000–20,000 input and output tokens · 15–45 min"));
    rig.click(page->updateButton());
    QDialog* dialog = rig.waitForDialog(discoveryDialogNames::updateStatus);
    ASSERT_NE(dialog, nullptr);
    QStringList options;
    // The radio buttons come in the order they were added to the dialog, and the indexes 3 and 0
    // used below for completed and pending rest on that order.
    for (QRadioButton* radio : dialog->findChildren<QRadioButton*>())
        options.append(radio->text());
    EXPECT_EQ(options, (QStringList{QStringLiteral("Awaiting development"), QStringLiteral("In development"),
                                    QStringLiteral("Awaiting verification"), QStringLiteral("Completed")}));
    QPushButton* save = rig.dialogButton(discoveryDialogNames::updateStatus, discoveryDialogNames::accept);
    ASSERT_NE(save, nullptr);
    EXPECT_FALSE(save->isEnabled());
    QRadioButton* completed = dialog->findChildren<QRadioButton*>().at(3);
    // The press goes near the left end, at half height, where the indicator is. A radio button
    // reacts only within its click area, which can be narrower than the widget, so its centre
    // could miss.
    QTest::mouseClick(completed, Qt::LeftButton, {}, QPoint(8, completed->height() / 2));
    EXPECT_TRUE(save->isEnabled());
    QRadioButton* pending = dialog->findChildren<QRadioButton*>().at(0);
    QTest::mouseClick(pending, Qt::LeftButton, {}, QPoint(8, pending->height() / 2));
    EXPECT_FALSE(save->isEnabled());
    QTest::mouseClick(completed, Qt::LeftButton, {}, QPoint(8, completed->height() / 2));
    rig.click(save);
    // The status is awaited in the controller first, and the events are drained after it so that
    // the page's label has caught up.
    ASSERT_TRUE(
        waitUntil([&] { return storedBrief().developmentStatus(found) == DevelopmentStatus::completed; }));
    drainEvents();
    EXPECT_EQ(page->statusLabel()->text(), QStringLiteral("Completed"));
}

// The status cannot be pressed: a label in the accent colour, with no pointer or link of its own.
TEST_F(DevelopmentPagesTest, TheTaskStatusIsStatusTextNotALink)
{
    DevelopmentTaskPage* page = openTaskPage();
    ASSERT_NE(page, nullptr);
    QLabel* status = page->statusLabel();
    EXPECT_EQ(status->text(), QStringLiteral("Awaiting development"));
    // With plain text, no tag in the status could turn into a link.
    EXPECT_EQ(status->textFormat(), Qt::PlainText);
    EXPECT_FALSE(status->openExternalLinks());
    EXPECT_NE(status->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(DevelopmentPagesTest, TaskPageSendsToTheNearbyPageWithItsTask)
{
    DevelopmentTaskPage* page = openTaskPage();
    ASSERT_NE(page, nullptr);
    rig.click(page->transferButton());
    ASSERT_NE(rig.waitForDialog(discoveryDialogNames::transfer), nullptr);
    rig.click(rig.dialogButton(discoveryDialogNames::transfer, "discoveryTransferNearby"));
    ASSERT_EQ(rig.nearbyOpened.size(), 1);
    ASSERT_TRUE(rig.nearbyOpened.first().has_value());
    // The expected task is derived again from the approved brief, and the two are matched by their
    // id.
    EXPECT_EQ(rig.nearbyOpened.first()->id(), approved.developmentTask(found)->id());
}

// On a narrow window the task page's three actions wrap onto lines of their own when one line
// cannot hold them: each shows its whole label inside the page, none overlaps another, and none is
// cut at both ends. At 400 the labels may fit on one line in the tests' font; at 320 they cannot.
TEST_F(DevelopmentPagesTest, TaskPageActionsWrapOnANarrowWindow)
{
    // The window gets its height and first width before the page opens, so the page is laid out
    // narrow from the start.
    rig.window->resize(400, 1000);
    DevelopmentTaskPage* page = openTaskPage();
    ASSERT_NE(page, nullptr);
    for (const int width : {400, 320}) {
        SCOPED_TRACE(width);
        rig.window->resize(width, 1000);
        drainEvents();
        const QList<QPushButton*> buttons{page->copyButton(), page->updateButton(), page->transferButton()};
        QList<QRect> placed;
        // Adds up the widths the three labels ask for, leaving out the gaps between them. It is
        // therefore the least a single line would need: once it exceeds the room, the buttons have
        // to wrap.
        int oneLine = 0;
        for (QPushButton* button : buttons) {
            SCOPED_TRACE(button->text().toStdString());
            ASSERT_TRUE(button->isVisible());
            // The box is in window coordinates, so buttons can be compared whatever their parents
            // are. QRect::right() is left + width - 1, hence the limit of 319 in a window 320
            // wide.
            const QRect box(button->mapTo(rig.window.get(), QPoint(0, 0)), button->size());
            EXPECT_GE(box.left(), 0);
            EXPECT_LE(box.right(), rig.window->width() - 1);
            EXPECT_GE(button->width(), button->sizeHint().width()) << "the whole label has its width";
            EXPECT_EQ(static_cast<ElidingPushButton*>(button)->shownText(), button->text());
            // Compares the button with those placed before it, which covers each pair once.
            for (const QRect& other : std::as_const(placed))
                EXPECT_FALSE(box.intersects(other));
            placed.append(box);
            oneLine += button->sizeHint().width();
        }
        const int room = page->copyButton()->parentWidget()->width();
        if (width == 320) {
            ASSERT_GT(oneLine, room) << "the case needs labels wider than the page";
        }
        // Wrapping shows as the last button lying lower than the first. When all three fit, as
        // they may at 400, this check is passed over.
        if (oneLine > room) {
            EXPECT_GT(placed.last().top(), placed.first().top()) << "all on one line";
        }
    }

    // Given less than its label, a button ends in an ellipsis and carries the label as its tip.
    auto* copy = static_cast<ElidingPushButton*>(page->copyButton());
    // The size is set past the layout, and no events are drained afterwards, so the layout has no
    // chance to restore the width before the label is read.
    copy->resize(copy->sizeHint().width() / 2, copy->height());
    EXPECT_TRUE(copy->shownText().endsWith(QChar(0x2026))) << copy->shownText().toStdString();
    EXPECT_TRUE(copy->shownText().startsWith(copy->text().left(2)));
    // The expected tip goes through plainToolTip too, because the button stores the label in that
    // form and not as the bare text.
    EXPECT_EQ(copy->toolTip(), plainToolTip(copy->text()));
}

// Right to left, a task card's chevron points the way the text reads: the left-to-right one mirrored.
TEST_F(DevelopmentPagesTest, TheProgressCardChevronIsMirroredRightToLeft)
{
    auto* page = rig.push(new DevelopmentProgressPage(rig.controller.get(), rig.services()));
    ASSERT_EQ(page->taskCards().size(), 1);
    auto* chevron = page->taskCards().first()->findChild<QLabel*>(QStringLiteral("discoveryCardChevron"));
    ASSERT_NE(chevron, nullptr);
    // Kept as an image of its own, because the label is given another pixmap when the direction
    // changes.
    const QImage ahead = chevron->pixmap().toImage();
    ASSERT_FALSE(ahead.isNull());
    rig.window->setLayoutDirection(Qt::RightToLeft);
    drainEvents();
    const QImage back = chevron->pixmap().toImage();
    // The difference is checked as well as the mirroring: a symmetrical glyph would pass the
    // second check without having turned. mirrored(true, false) flips it from left to right only.
    EXPECT_NE(back, ahead);
    EXPECT_EQ(back, ahead.mirrored(true, false));
    // The card's start is at the right: the chevron at its left end.
    EXPECT_LT(chevron->geometry().center().x(), page->taskCards().first()->width() / 2);
    rig.window->setLayoutDirection(Qt::LeftToRight);
}

TEST_F(DevelopmentPagesTest, APrunedBriefLeavesOnlyTheEmptyState)
{
    DevelopmentTaskPage* page = openTaskPage();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->taskCard()->isHidden());
    // The brief is gone from the store (replaced by another of the same slot made later).
    rig.storeBriefs({brief("2026-03-05T09:30:00Z", DashboardTool::countdown, {taskUrl})});
    // The new brief has the same day, tool and address but was made at 09:30 instead of 09:00 and
    // carries no approval. The open page must not take it for its own.
    finishTask(rig.controller->load());
    drainEvents();
    // isHidden looks at the widget's own state, while isVisible also takes its parents into
    // account. The checks on the card and the update button therefore hold whether they are hidden
    // themselves or through a parent.
    EXPECT_FALSE(page->emptyState()->isHidden());
    EXPECT_EQ(page->emptyState()->message(), QStringLiteral("No approved development tasks yet."));
    EXPECT_FALSE(page->taskCard()->isVisible());
    EXPECT_FALSE(page->updateButton()->isVisible());
}

// The dialog sits inside the window on a dimmed layer over all of it, centred, not in a window of
// its own; the keyboard starts on the first choice, and Escape gives it back to the button.
TEST_F(DevelopmentPagesTest, TheTransferDialogSitsOnADimmedLayerAndGivesTheKeyboardBack)
{
    DevelopmentTaskPage* page = openTaskPage();
    ASSERT_NE(page, nullptr);
    rig.window->activateWindow();
    // A widget has the focus only in an active window, so without this wait the focus checks below
    // could fail for no fault of the dialog.
    ASSERT_TRUE(QTest::qWaitForWindowActive(rig.window.get()));
    // Sets the place the keyboard has to come back to when the dialog closes.
    page->transferButton()->setFocus(Qt::OtherFocusReason);
    rig.click(page->transferButton());
    QDialog* dialog = rig.waitForDialog(discoveryDialogNames::transfer);
    ASSERT_NE(dialog, nullptr);
    drainEvents();
    EXPECT_FALSE(dialog->isWindow());
    // Held in a QPointer because the layer may be deleted along with the dialog; the later check
    // accepts a deleted layer as well as a hidden one.
    QPointer<DialogScrim> scrim = qobject_cast<DialogScrim*>(dialog->parentWidget());
    ASSERT_NE(scrim, nullptr);
    EXPECT_TRUE(scrim->isVisible());
    EXPECT_EQ(scrim->geometry(), rig.window->rect());
    // One pixel is allowed for rounding, as the centre of an even width falls between two pixels.
    EXPECT_LE(std::abs(dialog->geometry().center().x() - scrim->rect().center().x()), 1);
    EXPECT_LE(std::abs(dialog->geometry().center().y() - scrim->rect().center().y()), 1);
    EXPECT_GE(dialog->width(), 280);
    EXPECT_LE(dialog->width(), 560);
    // Every choice reads whole on its line.
    for (QPushButton* option : dialog->findChildren<QPushButton*>())
        EXPECT_GE(option->width(), option->sizeHint().width()) << option->text().toStdString();
    QWidget* first = dialog->findChild<QPushButton*>(QStringLiteral("discoveryTransferNearby"));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->hasFocus());
    QTest::keyClick(first, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return rig.dialog(discoveryDialogNames::transfer) == nullptr; }));
    EXPECT_FALSE(scrim && scrim->isVisible());
    EXPECT_TRUE(page->transferButton()->hasFocus());
    // Escape must choose nothing, although the focused button was the nearby one.
    EXPECT_TRUE(rig.nearbyOpened.isEmpty());
}

// A press on the dimmed layer beside the dialog cancels it, as Escape does.
TEST_F(DevelopmentPagesTest, APressBesideTheImportQuestionCancelsIt)
{
    QWidget* context = rig.push(new DiscoveryScaffold);
    startTask(confirmDevelopmentReport(context, rig.controller.get(),
                                       report(approved, found, "2026-03-05T10:00:00Z")));
    QDialog* dialog = rig.waitForDialog(discoveryDialogNames::importReport);
    ASSERT_NE(dialog, nullptr);
    drainEvents();
    auto* scrim = qobject_cast<DialogScrim*>(dialog->parentWidget());
    ASSERT_NE(scrim, nullptr);
    // The question opens with the keyboard on Cancel, so pressing Enter by habit does not apply a
    // report.
    EXPECT_TRUE(
        rig.dialogButton(discoveryDialogNames::importReport, discoveryDialogNames::cancel)->hasFocus());
    // The point (4, 4) lies in the layer's corner, well away from the centred dialog.
    QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_TRUE(waitUntil([&] { return rig.dialog(discoveryDialogNames::importReport) == nullptr; }));
    drainEvents();
    EXPECT_EQ(storedBrief().developmentStatus(found), DevelopmentStatus::pending);
    EXPECT_EQ(rig.message(), QString());
}

// A proposal far longer than two lines of a narrow window.
const QString longProposal = QStringLiteral(
    "Add a tally mode that keeps several named counters side by side, each with its own step, a reset "
    "that asks first, and a history of the last twenty changes that can be copied as plain text");

// Uses no fixture, because each window width needs a rig of its own.
TEST(DevelopmentProgressRows, ShowTwoLinesOfTheProposalEndingInAnEllipsis)
{
    for (const int width : {400, 720}) {
        SCOPED_TRACE(width);
        DiscoveryScreensRig rig{QSize(width, 800)};
        // Built by hand instead of with the brief helper, so that the finding can carry the long
        // proposal.
        const ProductBrief stored(instantAt("2026-03-05T09:00:00Z"), QStringLiteral("2026-03-05"),
                                  {finding(taskUrl, longProposal)}, DashboardTool::countdown, std::nullopt);
        rig.storeBriefs({stored.approve(stored.findings().first())});
        rig.load();
        auto* page = rig.push(new DevelopmentProgressPage(rig.controller.get(), rig.services()));
        ASSERT_EQ(page->taskCards().size(), 1);
        DiscoveryCardButton* row = page->taskCards().first();
        auto* title = row->findChild<ElidedLabel*>();
        ASSERT_NE(title, nullptr);
        // The lines depend on the label's width, so the layout has to give it one before they are
        // read.
        ASSERT_TRUE(waitUntil([&] { return title->width() > 0; }));
        drainEvents();
        const QStringList lines = title->visibleLines();
        ASSERT_EQ(lines.size(), 2);
        EXPECT_TRUE(title->isElided());
        EXPECT_TRUE(lines.last().endsWith(QChar(0x2026))) << lines.last().toStdString();
        // The card gives the title the room of both lines, so the second is drawn, not cut off,
        // and the status line below it shows whole.
        EXPECT_GE(title->height(), title->heightForWidth(title->width()));
        auto* subtitle = row->findChild<QLabel*>(QStringLiteral("discoveryTaskSubtitle"));
        ASSERT_NE(subtitle, nullptr);
        EXPECT_GE(subtitle->y(), title->geometry().bottom());
        EXPECT_GE(subtitle->height(), subtitle->heightForWidth(subtitle->width()));
        EXPECT_LE(subtitle->geometry().bottom(), row->height());
        // The tip carries the whole proposal, including the part the two lines leave out.
        EXPECT_EQ(title->toolTip(), plainToolTip(longProposal));
    }
}

} // namespace
