/*
 * Drives the website import dialog through clicks, keys and field text, first alone in a window
 * and at the end through the directory page. The rig gives the dialog a save operation that the
 * test answers, and a scripted local server supplies the page to read. A submit checks the fields,
 * fetches the page, filters its links by domain, path and known addresses, and passes what is left
 * to the save, whose result becomes a message or an accepted close. A script has to be queued
 * before the submit that needs it. Fetching and saving finish in the event loop, so the tests wait
 * before they check results.
 */
#include "directory_page/directory_page_rig.h"

#include "core/widgets/dialog_scrim.h"
#include "core/widgets/limited_line_edit.h"
#include "features/web_directory/presentation/website_import_dialog.h"
#include "support/scripted_http_server.h"

#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

namespace velk {
namespace {

using namespace velk::test;

// Each link tests a filter. The domain a.example lets the three docs.a.example links through, as a
// subdomain counts, and the path /guide/ then cuts them to two. The link on other.example has a
// matching path, so only the domain filter can keep it out.
const QByteArray importTestPage = "<html><body>"
                                  "<a href=\"https://docs.a.example/guide/one\">Guide one</a>"
                                  "<a href=\"https://docs.a.example/guide/two\">Guide two</a>"
                                  "<a href=\"https://docs.a.example/blog/three\">Blog three</a>"
                                  "<a href=\"https://other.example/guide/four\">Guide four</a>"
                                  "</body></html>";

// The content type matters as much as the body: a 200 answer with application/json is treated as a
// page that could not be read.
HttpScript importTestResponse(const QByteArray& body = importTestPage)
{
    return HttpScript::response(200, body, {{"content-type", "text/html"}});
}

// The dialog on its own, in a shown window, with a save operation the test answers.
struct ImportDialogRig {
    // Declared first and so destroyed last, after everything that may still hold a connection to
    // it.
    ScriptedHttpServer server;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Owned by the window through Qt's parent link, so resetting the window deletes it and this
    // pointer must not be used afterwards.
    WebsiteImportDialog* dialog = nullptr;
    // One entry for each call of the save, so the outer size counts calls and the inner list holds
    // the links of that call.
    QList<QList<WebsiteCollectedLink>> saved;
    // What the save returns when it is not held: a number of saved links, 0 for nothing new, or
    // nullopt for a failed save.
    std::optional<int> answer = 1;
    bool holdSave = false;
    // Null until a held save begins. The test then ends the save by adding a result and finishing
    // the promise.
    std::shared_ptr<QPromise<std::optional<int>>> pending;

    // The save callback captures this rig's address, so a rig must stay where it was built for as
    // long as its dialog lives.
    explicit ImportDialogRig(QSet<QString> known = {})
    {
        window->resize(700, 700);
        dialog = new WebsiteImportDialog(
            std::move(known), [this](QList<WebsiteCollectedLink> links) { return save(links); }, HttpClient(),
            window.get());
        window->show();
        dialog->open();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    ~ImportDialogRig()
    {
        // A save still held here would leave its coroutine suspended for good, so it is answered
        // as failed while the dialog still exists.
        if (pending) {
            pending->addResult(std::nullopt);
            pending->finish();
        }
        // The window goes before the members it uses. Events are drained after it, so that work
        // still queued runs while the server and the saved list are alive.
        window.reset();
        drainEvents();
    }

    QCoro::Task<std::optional<int>> save(QList<WebsiteCollectedLink> links)
    {
        // Recorded before the hold, so a test can inspect the links while the save is still open.
        saved.append(links);
        if (!holdSave)
            co_return answer;
        pending = std::make_shared<QPromise<std::optional<int>>>();
        pending->start();
        // The future lives in the coroutine's frame and shares its state with the promise. The
        // test may therefore reset the pending pointer right after finishing it, and the result
        // can still be read here.
        QFuture<std::optional<int>> future = pending->future();
        co_await future;
        co_return future.result();
    }

    // Sets all four fields, so an omitted path or keyword clears what an earlier call put there.
    void fill(const QString& source, const QString& domain, const QString& path = {},
              const QString& keyword = {})
    {
        dialog->sourceField()->setText(source);
        dialog->domainField()->setText(domain);
        dialog->pathField()->setText(path);
        dialog->keywordField()->setText(keyword);
    }
    QString page() const { return server.url(QStringLiteral("/links")).toString(); }
    void submit() { QTest::mouseClick(dialog->submitButton(), Qt::LeftButton); }
    // True only when all four fields are enabled. A false result therefore says that at least one
    // is disabled, not that all are.
    bool fieldsEnabled() const
    {
        return dialog->sourceField()->isEnabled() && dialog->domainField()->isEnabled() &&
               dialog->pathField()->isEnabled() && dialog->keywordField()->isEnabled();
    }
};

// Missing filters are reported in the message under the form, while a bad source, domain or path
// is reported as that field's own error and leaves the message empty.
TEST(WebsiteImportDialog, RefusesBeforeAnyRequest)
{
    struct Case {
        const char* name;
        QString source;
        QString domain;
        QString path;
        QString keyword;
        // An empty expected text is checked too: that place has to stay silent when the error
        // belongs elsewhere.
        QString message;
        QString sourceError;
        QString domainError;
    };
    const QString invalid = QStringLiteral("Check the input and try again.");
    const QString required = QStringLiteral("Enter at least one filter.");
    const QString page = QStringLiteral("https://list.example/");
    const Case cases[] = {
        {"no filter", page, {}, {}, {}, required, {}, {}},
        {"filters of blanks",
         page,
         QStringLiteral("  "),
         QStringLiteral(" "),
         QStringLiteral("   "),
         required,
         {},
         {}},
        {"a source without a web scheme",
         QStringLiteral("ftp://list.example/"),
         QStringLiteral("a.example"),
         {},
         {},
         {},
         invalid,
         {}},
        {"a domain of one label", page, QStringLiteral("localhost"), {}, {}, {}, {}, invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case keeps a message or error of one case from showing up in the
        // next.
        ImportDialogRig rig;
        rig.fill(c.source, c.domain, c.path, c.keyword);
        rig.submit();
        drainEvents();
        EXPECT_EQ(rig.dialog->message(), c.message);
        EXPECT_EQ(rig.dialog->sourceError(), c.sourceError);
        EXPECT_EQ(rig.dialog->domainError(), c.domainError);
        EXPECT_FALSE(rig.dialog->isBusy());
        EXPECT_TRUE(rig.dialog->isVisible());
        EXPECT_EQ(rig.server.connectionCount(), 0);
    }
    // The path prefix must begin with "/".
    ImportDialogRig rig;
    rig.fill(page, {}, QStringLiteral("docs"));
    rig.submit();
    EXPECT_EQ(rig.dialog->pathError(), invalid);
}

// The form takes the room its lines need, its errors' lines too: measured by the size hint it had
// when opened, the errors pushed the last field below the fold of a dialog with room to spare.
TEST(WebsiteImportDialog, ShowsItsWholeFormWithItsErrors)
{
    ImportDialogRig rig;
    // The source, domain and path are all bad at once, so the form has to find room for several
    // error lines together.
    rig.fill(QStringLiteral("ftp://list.example/"), QStringLiteral("localhost"), QStringLiteral("docs"));
    rig.submit();
    drainEvents();
    // Without an error line the height check below would say nothing about errors, so the test
    // stops here if the path was accepted.
    ASSERT_FALSE(rig.dialog->pathError().isEmpty());
    auto* scroll = rig.dialog->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_LE(scroll->widget()->height(), scroll->viewport()->height());
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
}

// The message shows under the form when it appears, also in a dialog too short to show the
// whole form, and the form stays where it was: the help at its top is not scrolled away for it.
TEST(WebsiteImportDialog, TheMessageShowsWithoutScrollingTheHelpAway)
{
    ImportDialogRig rig;
    // On the window's layer, as the app shows it, in a window too short for the whole form: a
    // dialog of its own window grows to show it.
    DialogScrim::cover(rig.window.get(), rig.dialog, {WebsiteImportDialog::kMaxWidth, 24, false});
    rig.dialog->show();
    rig.window->resize(700, 360);
    drainEvents();
    auto* scroll = rig.dialog->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the form must not fit for this test";
    // A valid source with no filter is refused at once, which brings up the message without a page
    // being read.
    rig.fill(QStringLiteral("https://list.example/"), {});
    rig.submit();
    drainEvents();
    ASSERT_FALSE(rig.dialog->message().isEmpty());
    auto* message = rig.dialog->findChild<QWidget*>(QStringLiteral("websiteImportMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->isVisible());
    // The message's corner is mapped into the dialog's coordinates, so its rectangle can be
    // compared with the dialog's own however deeply the message is nested.
    const QRect shown(message->mapTo(rig.dialog, QPoint(0, 0)), message->size());
    EXPECT_TRUE(rig.dialog->rect().contains(shown)) << shown.top() << ".." << shown.bottom();
    // Between the form and the buttons.
    EXPECT_GE(shown.top(), scroll->geometry().bottom());
    // QRect::bottom() is the last row inside the rectangle, top + height - 1. A message that ends
    // directly above the button gives y() - 1 and passes.
    EXPECT_LE(shown.bottom(), rig.dialog->submitButton()->y());
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
}

// Covers the outcomes that keep the dialog open. Each has to leave a message and give the fields
// and the button back, so that the user can try again.
TEST(WebsiteImportDialog, OutcomesOfACollection)
{
    // The call count separates cases that show the same message: with both guide links known
    // nothing is left and the save is not called, while an answer of 0 comes from a save that was
    // called once.
    struct Case {
        const char* name;
        HttpScript script;
        QSet<QString> known;
        std::optional<int> answer;
        QString message;
        int saveCalls;
    };
    const QString failed = QStringLiteral("Couldn’t read the page. Check the address and try again.");
    const Case cases[] = {
        {"nothing new",
         importTestResponse(),
         {QStringLiteral("https://docs.a.example/guide/one"),
          QStringLiteral("https://docs.a.example/guide/two")},
         1,
         QStringLiteral("No new links match these filters."),
         0},
        {"the save fails",
         importTestResponse(),
         {},
         std::nullopt,
         QStringLiteral("Could not save. Please try again."),
         1},
        {"the save finds nothing new",
         importTestResponse(),
         {},
         0,
         QStringLiteral("No new links match these filters."),
         1},
        {"the page is missing",
         HttpScript::response(404, "gone", {{"content-type", "text/html"}}),
         {},
         1,
         failed,
         0},
        {"not a page",
         HttpScript::response(200, "{}", {{"content-type", "application/json"}}),
         {},
         1,
         failed,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImportDialogRig rig(c.known);
        // Set before the submit, because the save reads it at the moment it is called.
        rig.answer = c.answer;
        rig.server.queueScript("/links", c.script);
        rig.fill(rig.page(), QStringLiteral("a.example"), QStringLiteral("/guide/"));
        rig.submit();
        // Not being busy is also true of a dialog that has not begun, so the wait asks for a
        // message as well.
        ASSERT_TRUE(waitUntil([&] { return !rig.dialog->isBusy() && !rig.dialog->message().isEmpty(); }));
        EXPECT_EQ(rig.dialog->message(), c.message);
        EXPECT_EQ(rig.saved.size(), c.saveCalls);
        EXPECT_TRUE(rig.dialog->isVisible());
        EXPECT_TRUE(rig.fieldsEnabled());
        EXPECT_TRUE(rig.dialog->submitButton()->isEnabled());
    }
}

TEST(WebsiteImportDialog, ASuccessfulImportClosesWithTheCount)
{
    ImportDialogRig rig;
    rig.answer = 2;
    // Holding the save keeps the dialog in its saving state long enough to try to close it.
    rig.holdSave = true;
    rig.server.queueScript("/links", importTestResponse());
    // The blanks and capitals in the domain must not matter: the text has to match docs.a.example
    // just as a.example does.
    rig.fill(rig.page(), QStringLiteral(" A.Example "), QStringLiteral("/guide/"));
    rig.submit();
    ASSERT_TRUE(waitUntil([&] { return rig.dialog->isSaving(); }));
    ASSERT_EQ(rig.saved.size(), 1);
    const QList<WebsiteCollectedLink> links = rig.saved.first();
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[0].name, QStringLiteral("Guide one"));
    EXPECT_EQ(links[1].url, QUrl(QStringLiteral("https://docs.a.example/guide/two")));

    // While saving, nothing closes the dialog.
    EXPECT_FALSE(rig.dialog->cancelButton()->isEnabled());
    EXPECT_FALSE(rig.fieldsEnabled());
    // Escape and a direct reject() are both tried, since either would normally close a QDialog.
    QTest::keyClick(rig.dialog, Qt::Key_Escape);
    rig.dialog->reject();
    drainEvents();
    EXPECT_TRUE(rig.dialog->isVisible());
    EXPECT_TRUE(rig.dialog->isSaving());

    // The spy starts after the refused attempts to close, when the dialog is known to be open, so
    // the one signal it counts is the close that follows the save.
    QSignalSpy finished(rig.dialog, &QDialog::finished);
    rig.pending->addResult(2);
    rig.pending->finish();
    // Clears the pointer so that the rig's destructor does not answer the same promise a second
    // time.
    rig.pending.reset();
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 1; }));
    EXPECT_EQ(finished.first().first().toInt(), int(QDialog::Accepted));
    EXPECT_EQ(rig.dialog->savedCount(), 2);
}

TEST(WebsiteImportDialog, ClosingWhileCollectingCancelsAndTheLateAnswerChangesNothing)
{
    ImportDialogRig rig;
    // The whole answer is held back until release(), so the dialog can be closed while it waits.
    // The length is taken from the page itself, which makes the late answer complete and usable if
    // anything still listened.
    rig.server.queueScript("/links",
                           HttpScript().waitForRelease().write(
                               "HTTP/1.1 200 OK\r\ncontent-type: text/html\r\ncontent-length: " +
                               QByteArray::number(importTestPage.size()) + "\r\n\r\n" + importTestPage));
    rig.fill(rig.page(), QStringLiteral("a.example"));
    rig.submit();
    ASSERT_TRUE(
        waitUntil([&] { return rig.server.connectionCount() == 1 && !rig.server.requests().isEmpty(); }));
    EXPECT_TRUE(rig.dialog->isCollecting());
    EXPECT_TRUE(rig.dialog->progressBar()->isVisible());
    EXPECT_FALSE(rig.dialog->submitButton()->isEnabled());
    QSignalSpy finished(rig.dialog, &QDialog::finished);
    QTest::keyClick(rig.dialog, Qt::Key_Escape);
    // The key click is delivered directly, so the close has to be finished here without any wait.
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.first().first().toInt(), int(QDialog::Rejected));
    EXPECT_FALSE(rig.dialog->isCollecting());
    // The connection was dropped with the collection.
    ASSERT_TRUE(waitUntil([&] { return rig.server.openConnectionCount() == 0; }));
    // Released only once the server has no open connection. The checks below then show that the
    // late page neither reaches the save nor leaves a message.
    rig.server.release();
    drainEvents();
    EXPECT_TRUE(rig.saved.isEmpty());
    EXPECT_TRUE(rig.dialog->message().isEmpty());
    EXPECT_EQ(rig.dialog->savedCount(), 0);
}

TEST(WebsiteImportDialog, TheReturnKeyWalksTheFieldsAndLimitsCutInput)
{
    ImportDialogRig rig;
    rig.dialog->sourceField()->setFocus();
    // The widgets expected to have the focus after each Return, starting from the source field.
    // The last step reaches the submit button without pressing it, which the connection count of 0
    // confirms.
    const QList<QWidget*> order{rig.dialog->domainField(), rig.dialog->pathField(),
                                rig.dialog->keywordField(), rig.dialog->submitButton()};
    for (QWidget* next : order) {
        // The dialog's focusWidget() names the child that holds its focus even when the window is
        // not the active one, so the walk does not depend on window activation.
        QTest::keyClick(rig.dialog->focusWidget(), Qt::Key_Return);
        EXPECT_EQ(rig.dialog->focusWidget(), next);
    }
    EXPECT_EQ(rig.server.connectionCount(), 0);
    // The limit has to hold for text set by code as well as typed text: five characters too many
    // are cut off.
    rig.dialog->domainField()->setText(QString(WebsiteImportDialog::kFilterLimit + 5, u'a'));
    EXPECT_EQ(rig.dialog->domainField()->text().size(), WebsiteImportDialog::kFilterLimit);
    EXPECT_EQ(rig.dialog->sourceField()->limit(), WebsiteImportDialog::kSourceLimit);
}

// Through the page: the entry, the dialog against a local page, the save and the report.
TEST(DirectoryImport, AnImportFromMySitesSavesShowsThemAndReportsTheCount)
{
    ScriptedHttpServer server;
    server.queueScript("/links", importTestResponse());
    DirectoryRig rig;
    DirectoryPage& page = rig.start();
    page.chooseView(DirectoryPage::View::custom);
    page.chooseView(DirectoryPage::View::custom);
    drainEvents();
    ASSERT_NE(page.emptyBlock(), nullptr);
    auto* entry = page.emptyBlock()->findChild<QPushButton*>(QStringLiteral("directoryImportEntry"));
    ASSERT_NE(entry, nullptr);
    QTest::mouseClick(entry, Qt::LeftButton);
    // The wait below assigns this on each try and ends with the first dialog it finds under the
    // window.
    WebsiteImportDialog* dialog = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (dialog = rig.window->findChild<WebsiteImportDialog*>()) != nullptr; }));
    // A click beside the dialog does not close it.
    QWidget* scrim = rig.window->findChild<QWidget*>(QStringLiteral("websiteImportScrim"));
    ASSERT_NE(scrim, nullptr);
    // Without a position mouseClick aims at the widget's centre, so a point near the corner is
    // given to hit the scrim beside the dialog.
    QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(3, 3));
    drainEvents();
    ASSERT_EQ(rig.window->findChild<WebsiteImportDialog*>(), dialog);
    EXPECT_TRUE(dialog->isVisible());
    dialog->sourceField()->setText(server.url(QStringLiteral("/links")).toString());
    // With only the domain set, the two guide links and the blog link pass and other.example does
    // not, which gives the 3 sites expected below.
    dialog->domainField()->setText(QStringLiteral("a.example"));
    // Meanwhile the user moved on: the import brings "My sites" back, without filter or search.
    page.chooseView(DirectoryPage::View::updates);
    page.chooseCategory(WebsiteCategory::news);
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    // First the dialog has to be gone, then the report has to appear; the two need not happen in
    // the same turn of the event loop.
    ASSERT_TRUE(waitUntil([&] { return rig.window->findChild<WebsiteImportDialog*>() == nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return !rig.message().isEmpty(); }));
    EXPECT_EQ(rig.message(), QStringLiteral("Saved 3 sites"));
    EXPECT_EQ(page.view(), DirectoryPage::View::custom);
    EXPECT_FALSE(page.category().has_value());
    EXPECT_TRUE(page.searchText().isEmpty());
    EXPECT_EQ(page.preferences().custom.size(), 3);
    EXPECT_EQ(rig.listedIds().size(), 3);
    // The import above yields only the plural, so the singular wording is checked directly.
    EXPECT_EQ(l10n().directoryImportSaved(1), QStringLiteral("Saved 1 site"));
}

} // namespace
} // namespace velk
