/*
 * Checks how openWebsite and confirmOpenWebsite hand an address to the launcher and what the
 * window shows when that does not work. The tests build a LinkRig, whose fake launcher and
 * clipboard get their answers before the click or call that uses them and are read afterwards. A
 * failed launch leads to a bar with a copy button, and a failed copy to a dialog with the address
 * to select. The confirming tests start their task without waiting, because it ends only when the
 * dialog is answered.
 */
#include "core/app_services/transient_message_bar.h"
#include "core/widgets/dialog_scrim.h"
#include "core/widgets/persistent_message_bar.h"
#include "features/web_directory/presentation/open_website.h"
#include "support/fake_clipboard.h"
#include "support/fake_url_launcher.h"
#include "support/run_task.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace velk;
using namespace velk::test;

namespace {

// A shown window with the shell's short-message bar, and a page in it that asks to open links.
struct LinkRig {
    // Declared first because the page and the bar below are built as its children. The window owns
    // them, so the raw pointers need no delete.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QWidget* page = new QWidget(window.get());
    TransientMessageBar* transient = new TransientMessageBar(window.get());
    std::shared_ptr<FakeUrlLauncher> launcher = std::make_shared<FakeUrlLauncher>();
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();

    LinkRig()
    {
        window->resize(640, 480);
        page->resize(640, 480);
        window->show();
        // An EXPECT, because the ASSERT macros return from the function and cannot be used in a
        // constructor. The window has to be shown, since isVisible() is false for children of a
        // hidden one.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // Hands over the rig's own fakes, so that a test can read from them what the call did.
    WebsiteLinkServices services() const { return {launcher, clipboard}; }
    // Looked up afresh on each call, since the bar does not exist until a launch has failed; null
    // until then.
    PersistentMessageBar* bar() const
    {
        return window->findChild<PersistentMessageBar*>(QString::fromLatin1(websiteLinkNames::failedBar));
    }
    QDialog* dialog(const char* name) const { return window->findChild<QDialog*>(QString::fromLatin1(name)); }
};

// Takes the first label with any text as the title, so it relies on the title coming before other
// labelled text in the dialog. Without such a label the result is empty.
QString linkDialogTitle(QDialog* dialog)
{
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        if (!label->text().isEmpty())
            return label->text();
    }
    return {};
}

} // namespace

TEST(OpenWebsite, ALaunchedAddressShowsNothing)
{
    LinkRig rig;
    const auto outcome =
        runTask(openWebsite(rig.page, QUrl(QStringLiteral("https://example.com/a%20b")), rig.services()));
    ASSERT_TRUE(outcome.done);
    ASSERT_EQ(rig.launcher->opened.size(), 1);
    // Compared fully encoded, because QUrl's default text form would turn %20 into a space and
    // hide a change in the address.
    EXPECT_EQ(rig.launcher->opened.front().toString(QUrl::FullyEncoded),
              QStringLiteral("https://example.com/a%20b"));
    // Either no bar was made or it is hidden; both count as showing nothing.
    EXPECT_TRUE(!rig.bar() || !rig.bar()->isVisible());
}

TEST(OpenWebsite, AFailedLaunchOffersToCopyTheExactAddress)
{
    // A launcher that refuses and one that raises an error must lead to the same bar.
    for (const FakeUrlLauncher::Answer answer :
         {FakeUrlLauncher::Answer::refuse, FakeUrlLauncher::Answer::raise}) {
        LinkRig rig;
        rig.launcher->answer = answer;
        // An escape, a query and a fragment together: the clipboard must receive this text
        // character for character.
        const QString address = QStringLiteral("https://example.com/a%20b?q=1#f");
        const auto outcome = runTask(openWebsite(rig.page, QUrl(address), rig.services()));
        ASSERT_TRUE(outcome.done);
        // The launcher's error must be dealt with inside the task and not reach its caller.
        EXPECT_FALSE(outcome.error);
        PersistentMessageBar* bar = rig.bar();
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->isVisible());
        EXPECT_EQ(bar->text(), QStringLiteral("Could not open the link. Copy it to use in your browser."));
        EXPECT_EQ(bar->actionButton()->text(), QStringLiteral("Copy"));

        QTest::mouseClick(bar->actionButton(), Qt::LeftButton);
        // The copy finishes after the click returns, so the short message is awaited before the
        // clipboard is read.
        ASSERT_TRUE(waitUntil([&] { return rig.transient->isShowing(); }));
        ASSERT_EQ(rig.clipboard->attempts.size(), 1);
        EXPECT_EQ(rig.clipboard->current, address);
        EXPECT_EQ(rig.transient->text(), QStringLiteral("Copied"));
        // Once the address is copied, the bar has served its purpose and goes.
        EXPECT_FALSE(bar->isVisible());
    }
}

TEST(OpenWebsite, AFailedCopyShowsTheAddressToSelect)
{
    LinkRig rig;
    rig.launcher->answer = FakeUrlLauncher::Answer::refuse;
    // Both ways out are closed here: the launch is refused and the copy will be too, which leaves
    // showing the address.
    rig.clipboard->refuseWrites = true;
    runTask(openWebsite(rig.page, QUrl(QStringLiteral("https://example.com/x")), rig.services()));
    ASSERT_NE(rig.bar(), nullptr);
    QTest::mouseClick(rig.bar()->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return rig.dialog(websiteLinkNames::addressDialog) != nullptr; }));
    QDialog* dialog = rig.dialog(websiteLinkNames::addressDialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(linkDialogTitle(dialog), QStringLiteral("HTTPS or HTTP address"));
    auto* text = dialog->findChild<QTextEdit*>(QString::fromLatin1(websiteLinkNames::addressText));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->toPlainText(), QStringLiteral("https://example.com/x"));
    EXPECT_TRUE(text->isReadOnly());
    // "Copied" must not appear for a copy that failed.
    EXPECT_FALSE(rig.transient->isShowing());
    auto* close = dialog->findChild<QPushButton*>(QString::fromLatin1(websiteLinkNames::closeButton));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QStringLiteral("Close"));
    // Watches for the dialog's destruction: a dialog that was merely hidden would keep the pointer
    // set and fail the wait.
    QPointer<QDialog> watched(dialog);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return watched.isNull(); }));
}

TEST(OpenWebsite, ACallerNoLongerShownGetsNothing)
{
    LinkRig rig;
    rig.launcher->answer = FakeUrlLauncher::Answer::refuse;
    // The page is hidden before the launch fails, so no bar may even be created, hence the check
    // for null and not for visibility.
    rig.page->hide();
    runTask(openWebsite(rig.page, QUrl(QStringLiteral("https://example.com/")), rig.services()));
    EXPECT_EQ(rig.bar(), nullptr);

    // The copy that ends after the page went away shows neither message nor dialog.
    rig.page->show();
    runTask(openWebsite(rig.page, QUrl(QStringLiteral("https://example.com/")), rig.services()));
    ASSERT_NE(rig.bar(), nullptr);
    // The page was visible when the launch failed, so the bar exists; it is hidden only now,
    // between the offer and the copy.
    rig.clipboard->refuseWrites = true;
    rig.page->hide();
    QTest::mouseClick(rig.bar()->actionButton(), Qt::LeftButton);
    // Nothing is expected to appear, so there is no condition to wait for. Events are run for a
    // while to give a wrong message or dialog the chance to show up.
    drainEvents(10);
    EXPECT_EQ(rig.dialog(websiteLinkNames::addressDialog), nullptr);
    EXPECT_FALSE(rig.transient->isShowing());
}

TEST(OpenWebsite, OnlyWebAddressesReachTheLauncher)
{
    // The first four have schemes other than http and https. The last is https but carries a user
    // name before the host, and is kept from the launcher too.
    for (const char* address : {"file:///x", "javascript:alert(1)", "mailto:a@b.c", "custom-app://open?x=1",
                                "https://u@example.com/"}) {
        SCOPED_TRACE(address);
        LinkRig rig;
        runTask(openWebsite(rig.page, QUrl(QString::fromUtf8(address)), rig.services()));
        EXPECT_TRUE(rig.launcher->opened.isEmpty());
        // The user is told, as with any address the browser did not take, and can still copy it.
        ASSERT_NE(rig.bar(), nullptr);
        EXPECT_TRUE(rig.bar()->isVisible());
    }
}

TEST(ConfirmOpenWebsite, DismissingItOpensNothing)
{
    const struct {
        const char* name;
        bool escape;
    } cases[] = {{"Escape", true}, {"Cancel", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinkRig rig;
        int confirmed = 0;
        const auto outcome =
            startTask(confirmOpenWebsite(rig.page, QUrl(QStringLiteral("https://example.com/")),
                                         rig.services(), [&confirmed] { ++confirmed; }));
        // Looked up without a wait: a QCoro task runs at once up to its first suspension, and the
        // question must be there by then.
        QDialog* dialog = rig.dialog(websiteLinkNames::confirmDialog);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(linkDialogTitle(dialog), QStringLiteral("Open this website?"));
        auto* cancel = dialog->findChild<QPushButton*>(QString::fromLatin1(websiteLinkNames::cancelButton));
        EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
        if (c.escape)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(cancel, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
        // Dismissing must skip the callback as well as the launch.
        EXPECT_EQ(confirmed, 0);
        EXPECT_TRUE(rig.launcher->opened.isEmpty());
    }
}

TEST(ConfirmOpenWebsite, OpeningCallsBackFirstThenOpens)
{
    LinkRig rig;
    QStringList order;
    rig.launcher->answer = FakeUrlLauncher::Answer::accept;
    const auto outcome = startTask(
        confirmOpenWebsite(rig.page, QUrl(QStringLiteral("https://example.com/p?q=1")), rig.services(), [&] {
            // Notes how many addresses had been opened when the callback ran: "confirmed:0" means
            // it came before the launch, "confirmed:1" would mean after it. A second call would
            // add a second entry.
            order.append(QStringLiteral("confirmed:%1").arg(rig.launcher->opened.size()));
        }));
    QDialog* dialog = rig.dialog(websiteLinkNames::confirmDialog);
    ASSERT_NE(dialog, nullptr);
    auto* text = dialog->findChild<QTextEdit*>(QString::fromLatin1(websiteLinkNames::addressText));
    EXPECT_EQ(text->toPlainText(), QStringLiteral("https://example.com/p?q=1"));
    auto* open = dialog->findChild<QPushButton*>(QString::fromLatin1(websiteLinkNames::openButton));
    EXPECT_EQ(open->text(), QStringLiteral("Open in browser"));
    QTest::mouseClick(open, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    EXPECT_EQ(order, QStringList{QStringLiteral("confirmed:0")});
    ASSERT_EQ(rig.launcher->opened.size(), 1);
    EXPECT_EQ(rig.launcher->opened.front(), QUrl(QStringLiteral("https://example.com/p?q=1")));
}

TEST(ConfirmOpenWebsite, AYesAfterTheCallerWentAwayOpensNothing)
{
    LinkRig rig;
    int confirmed = 0;
    const auto outcome = startTask(confirmOpenWebsite(rig.page, QUrl(QStringLiteral("https://example.com/")),
                                                      rig.services(), [&confirmed] { ++confirmed; }));
    QDialog* dialog = rig.dialog(websiteLinkNames::confirmDialog);
    ASSERT_NE(dialog, nullptr);
    // Removes the caller while the question is still up. The dialog survives because it does not
    // hang below the page, and a deleted child leaves its parent's list, so the window will not
    // delete the page again.
    delete rig.page;
    rig.page = nullptr;
    QTest::mouseClick(dialog->findChild<QPushButton*>(QString::fromLatin1(websiteLinkNames::openButton)),
                      Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    // The answer was yes, yet neither the callback nor the launch may follow for a caller that is
    // gone.
    EXPECT_EQ(confirmed, 0);
    EXPECT_TRUE(rig.launcher->opened.isEmpty());
}

TEST(ConfirmOpenWebsite, TheQuestionSitsCentredOnADimmedWindowAtEveryWidth)
{
    LinkRig rig;
    const auto outcome = startTask(confirmOpenWebsite(
        rig.page,
        QUrl(QStringLiteral("https://example.com/a/rather/long/address/that/has/to/wrap/somewhere")),
        rig.services(), [] {}));
    QDialog* dialog = rig.dialog(websiteLinkNames::confirmDialog);
    ASSERT_NE(dialog, nullptr);
    // The dialog sits inside the dimming layer, so its geometry is measured in that layer's
    // coordinates.
    auto* scrim = dynamic_cast<DialogScrim*>(dialog->parentWidget());
    ASSERT_NE(scrim, nullptr);
    ASSERT_TRUE(scrim->isVisible());
    // One wide and one narrow window, then back to the rig's starting size, with the same dialog
    // open throughout so that it has to follow each resize.
    for (const QSize size : {QSize(1280, 800), QSize(400, 700), QSize(640, 480)}) {
        SCOPED_TRACE(size.width());
        rig.window->resize(size);
        auto* text = dialog->findChild<QTextEdit*>(QString::fromLatin1(websiteLinkNames::addressText));
        // The whole address shows once the dialog has laid out for the new width.
        EXPECT_TRUE(waitUntil([&] { return text->height() >= int(text->document()->size().height()); }));
        EXPECT_EQ(scrim->geometry(), rig.window->rect());
        const QRect placed = dialog->geometry();
        EXPECT_TRUE(rig.window->rect().contains(placed));
        // One pixel of slack for whole-number rounding: in a window 400 wide the centre is at 199,
        // and a dialog 301 wide has its centre at 199 or 200, depending on whether it starts at 49
        // or 50.
        EXPECT_LE(std::abs(placed.center().x() - scrim->rect().center().x()), 1);
        EXPECT_LE(std::abs(placed.center().y() - scrim->rect().center().y()), 1);
        // Nothing is cut: the buttons and the whole address are inside the dialog.
        auto* open = dialog->findChild<QPushButton*>(QString::fromLatin1(websiteLinkNames::openButton));
        // A button's geometry is relative to its parent, so it is shifted by the parent's place in
        // the dialog before the comparison.
        EXPECT_TRUE(dialog->rect().contains(
            open->geometry().translated(open->parentWidget()->mapTo(dialog, QPoint()))));
    }
    // Answers the question so that the task ends while the rig still exists.
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    // The window is no longer dimmed once the question is answered.
    EXPECT_TRUE(rig.window->findChildren<DialogScrim*>().isEmpty() ||
                !rig.window->findChild<DialogScrim*>()->isVisible());
}
