/*
 * Drives a directory page in a test window and checks what its details view and site editor show,
 * store and drop. The page tests set up a DirectoryRig, seed history, preferences or language
 * before start(), open a site by a click, and then act through menu actions, keys or the mouse.
 * Saves and dialogs finish later than the call that starts them, so a test waits for a condition
 * before it reads state, and the order of holding, releasing and waiting matters. The description
 * test needs no rig: it lays out a SiteDescription in a bare widget.
 */
#include "directory_page_rig.h"

#include "core/localization/qt_translations.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/limited_line_edit.h"
#include "features/web_directory/domain/website_catalog.h"
#include "features/web_directory/domain/website_source.h"
#include "features/web_directory/presentation/directory_page_dialogs.h"
#include "features/web_directory/presentation/website_details.h"
#include "features/web_directory/presentation/website_editor.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QUuid>

namespace velk {
namespace {

using namespace velk::test;

// The wait's condition stores its latest lookup in the outer variable, so the pointer returned is
// the one last seen. It is null when no editor turned up before the wait ended, hence the callers'
// null checks.
WebsiteEditor* shownEditor(DirectoryRig& rig)
{
    WebsiteEditor* editor = nullptr;
    waitUntil([&] {
        editor = rig.window->findChild<WebsiteEditor*>();
        return editor && editor->isVisible();
    });
    return editor;
}

// Looks the dialog up by object name, because a search by type alone would return whichever
// QDialog comes first in the window.
QDialog* shownConfirmation(DirectoryRig& rig)
{
    QDialog* dialog = nullptr;
    waitUntil([&] {
        dialog = rig.window->findChild<QDialog*>(QStringLiteral("toolbox.confirm"));
        return dialog && dialog->isVisible();
    });
    return dialog;
}

// Folds order, text and enabled state into one list, so a single comparison checks them together:
// a disabled entry "Copy" would read "Copy (off)" and no longer match.
QStringList menuLabels(WebsiteDetails* details)
{
    QStringList labels;
    for (const auto& [action, label, enabled] : details->menuEntries())
        labels.append(label + (enabled ? QString() : QStringLiteral(" (off)")));
    return labels;
}

TEST(WebsiteDetailsPage, CitedSourcesHaveNoFavouriteNorEditAndStayDeletableWhileSaving)
{
    DirectoryRig rig;
    // Recorded before the page starts, so the cited site is there to click. The false marks the
    // record as not automatic; an automatic one is dropped while the history's switch is off.
    finishTask(
        rig.history->record({*WebsiteSource::restore(QStringLiteral("https://cited.example/a"))}, false));
    DirectoryPage& page = rig.start();
    // A cited source is listed under its key, "ai:" followed by its address.
    WebsiteDetails* details = openDetailsByClick(rig, QStringLiteral("ai:https://cited.example/a"));
    ASSERT_NE(details, nullptr);
    EXPECT_FALSE(details->favoriteButton()->isVisible());
    // Holding writes first freezes the favourite of another site in mid-save, which keeps
    // isSaving() true while the menu is read and the deletion is asked for.
    rig.store->setWritesHeld(true);
    page.favorite(*websiteCatalogEntry(u"github"), &page);
    ASSERT_TRUE(waitUntil([&] { return page.isSaving() && rig.store->heldWrites() == 1; }));
    // No label carries " (off)", so Delete has to stay enabled during the save, and neither a
    // favourite nor an edit entry may appear.
    EXPECT_EQ(menuLabels(details),
              (QStringList{toolkitTexts::copy(), l10n().directoryUseInAssistant(), l10n().personalDelete()}));

    details->runAction(WebsiteDetails::Action::remove);
    QDialog* confirm = shownConfirmation(rig);
    ASSERT_NE(confirm, nullptr);
    // The question names the site that goes.
    auto* subject = confirm->findChild<QLabel*>(QStringLiteral("toolbox.confirm.subject"));
    ASSERT_NE(subject, nullptr);
    EXPECT_EQ(subject->text(), QStringLiteral("cited.example"));
    QTest::mouseClick(confirm->findChild<QPushButton*>(QStringLiteral("toolbox.confirm.accept")),
                      Qt::LeftButton);
    // The hold is lifted before the release. The other way round, the deletion's own write, coming
    // after the favourite's, would be held again and the details would not close.
    rig.store->setWritesHeld(false);
    rig.store->releaseWrites();
    ASSERT_TRUE(waitUntil([&] { return rig.navigator->depth() == 0; }));
    EXPECT_TRUE(rig.history->sources().isEmpty());
}

// The menu dots take no focus from a click; as their menu closed the keyboard went back to the
// back arrow, and Escape on the delete confirmation left it there. It goes back to the dots.
TEST(WebsiteDetailsPage, EscapeOnTheDeleteConfirmationReturnsTheKeyboardToTheMenuDots)
{
    DirectoryRig rig;
    // The first list holds favourite ids, empty here, and the second the user's own sites.
    rig.storePreferences({{},
                          {customSite(QStringLiteral("c1"), QStringLiteral("Mine"),
                                      QStringLiteral("https://mine.example/"))}});
    DirectoryPage& page = rig.start();
    page.chooseView(DirectoryPage::View::custom);
    WebsiteDetails* details = openDetailsByClick(rig, QStringLiteral("c1"));
    ASSERT_NE(details, nullptr);
    // Runs the events left over from opening the details before focus starts to matter.
    drainEvents();
    auto* dots = details->findChild<QToolButton*>(QStringLiteral("websiteDetailsMenu"));
    ASSERT_NE(dots, nullptr);
    QTest::mouseClick(dots, Qt::LeftButton);
    QMenu* menu = nullptr;
    // An open QMenu is the application's active popup. Until it opens the lookup gives null, which
    // qobject_cast passes on.
    ASSERT_TRUE(waitUntil([&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu && menu->isVisible();
    }));
    // Delete is the last entry.
    QTest::keyClick(menu, Qt::Key_Up);
    // With no entry highlighted yet, Up lands on the last one, and Return then triggers it.
    QTest::keyClick(menu, Qt::Key_Return);
    // A QPointer turns null if closing destroys the dialog, so the wait below can test it either
    // way.
    QPointer<QDialog> confirm = shownConfirmation(rig);
    ASSERT_NE(confirm, nullptr);
    // Sent to the widget that holds the focus, as a real key press would be; the dialog itself
    // serves when the application reports no focus widget.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : confirm.data(),
                    Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !confirm || !confirm->isVisible(); }));
    drainEvents();
    // Asks the window for its own focus widget, which it remembers even while it is not the active
    // window.
    EXPECT_EQ(rig.window->focusWidget(), dots);
    EXPECT_EQ(page.preferences().custom.size(), 1);
}

TEST(WebsiteDetailsPage, EditingShowsTheNewNameOnceSavedAndAFailedSaveChangesNothing)
{
    DirectoryRig rig;
    rig.storePreferences({{},
                          {customSite(QStringLiteral("c1"), QStringLiteral("Mine"),
                                      QStringLiteral("https://mine.example/"))}});
    DirectoryPage& page = rig.start();
    page.chooseView(DirectoryPage::View::custom);
    WebsiteDetails* details = openDetailsByClick(rig, QStringLiteral("c1"));
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->titleText(), QStringLiteral("Mine"));
    // One entry more than the three of a cited source.
    EXPECT_EQ(menuLabels(details).size(), 4);

    // The failing pass has to run first: it must leave "Mine" in place, and the passing one then
    // starts from that same name. In the other order the rename would already be stored and the
    // failure could not be told apart.
    for (const bool fail : {true, false}) {
        rig.store->setWritesFail(fail);
        details->runAction(WebsiteDetails::Action::edit);
        WebsiteEditor* editor = shownEditor(rig);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->titleText(), l10n().directoryEdit());
        // In Qt's button and menu texts an ampersand marks a shortcut; the title has to keep this
        // one as typed.
        editor->nameField()->setText(QStringLiteral("Renamed & more"));
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        // Waits until the editor is destroyed and not merely hidden, so that the next pass cannot
        // pick up the old one.
        ASSERT_TRUE(waitUntil([&] { return !page.isSaving() && !rig.window->findChild<WebsiteEditor*>(); }));
        drainEvents();
        if (fail) {
            EXPECT_EQ(details->titleText(), QStringLiteral("Mine"));
            EXPECT_EQ(page.preferences().custom.first().name, QStringLiteral("Mine"));
        } else {
            EXPECT_EQ(details->titleText(), QStringLiteral("Renamed & more"));
            // A rename keeps the id, by which favourites refer to the site.
            EXPECT_EQ(page.preferences().custom.first().id, QStringLiteral("c1"));
        }
    }
    // Editing keeps the view.
    EXPECT_EQ(page.view(), DirectoryPage::View::custom);
}

TEST(WebsiteEditorDialog, RefusesBlankNamesAndOtherSchemesAndAddingShowsMySites)
{
    DirectoryRig rig;
    DirectoryPage& page = rig.start();
    // Set beforehand so that adding a site has a search text to clear; left in place, it could
    // filter the new site out of the list.
    page.setSearchText(QStringLiteral("github"));
    ASSERT_TRUE(rig.canAdd());
    (*rig.addAction->value())();
    WebsiteEditor* editor = shownEditor(rig);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->titleText(), l10n().directoryAdd());

    struct Case {
        const char* name;
        const char* address;
        bool nameRefused;
        bool addressRefused;
    };
    // Each row breaks one field and leaves the other valid, so an error shown at the wrong field
    // fails as well.
    const Case cases[] = {
        {"   ", "https://ok.example/", true, false},
        {"Site", "ftp://files.example/", false, true},
        {"Site", "", false, true},
    };
    for (const Case& c : cases) {
        editor->nameField()->setText(QString::fromLatin1(c.name));
        editor->addressField()->setText(QString::fromLatin1(c.address));
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        EXPECT_TRUE(editor->isVisible());
        // The same editor serves all rows, so this also checks that old errors go: the first row
        // sets the name error, and the second, with the name "Site", expects it empty again.
        EXPECT_EQ(editor->nameError(),
                  c.nameRefused ? QStringLiteral("Check the input and try again.") : QString());
        EXPECT_EQ(editor->addressError(),
                  c.addressRefused ? QStringLiteral("Check the input and try again.") : QString());
    }
    // The surrounding spaces have to be trimmed on saving, which leaves "My site".
    editor->nameField()->setText(QStringLiteral("  My site "));
    editor->addressField()->setText(QStringLiteral("https://my.example/"));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page.preferences().custom.size() == 1; }));
    // The view has a wait of its own, since it may change later than the stored list.
    ASSERT_TRUE(waitUntil([&] { return page.view() == DirectoryPage::View::custom; }));
    EXPECT_TRUE(page.searchText().isEmpty());
    const Website added = page.preferences().custom.first();
    EXPECT_EQ(added.name, QStringLiteral("My site"));
    // QUuid::fromString gives a null id for text it cannot parse, so this proves the id is a UUID
    // before its version is checked.
    EXPECT_FALSE(QUuid::fromString(added.id).isNull());
    EXPECT_EQ(QUuid::fromString(added.id).version(), QUuid::Random);
    EXPECT_EQ(rig.listedIds(), QStringList{added.id});
}

TEST(WebsiteEditorDialog, AClickBesideItClosesWithoutAResult)
{
    DirectoryRig rig;
    DirectoryPage& page = rig.start();
    // Started without waiting: the task ends only once the dialog closes, and the test has to
    // close it.
    auto outcome = startTask(page.dialogs().addWebsite());
    WebsiteEditor* editor = shownEditor(rig);
    ASSERT_NE(editor, nullptr);
    editor->nameField()->setText(QStringLiteral("Unsaved"));
    // The editor's parent is the layer behind it. The point 2,2 sits in that layer's top left
    // corner, beside the editor.
    QWidget* scrim = editor->parentWidget();
    QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(2, 2));
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    EXPECT_TRUE(page.preferences().custom.isEmpty());
    EXPECT_EQ(page.view(), DirectoryPage::View::all);
}

// The form takes the room its lines need, its errors' lines too: measured by the size hint it had
// when opened, the errors pushed the notes below the fold of a dialog with room to spare. In a
// window too short for it the form scrolls and the title and buttons stay in view.
TEST(WebsiteEditorDialog, ShowsItsWholeFormWhereTheWindowHasRoom)
{
    // The taller window has room for the whole form, the shorter one has not.
    for (const int windowHeight : {700, 360}) {
        DirectoryRig rig;
        DirectoryPage& page = rig.start();
        rig.window->resize(800, windowHeight);
        auto outcome = startTask(page.dialogs().addWebsite());
        WebsiteEditor* editor = shownEditor(rig);
        ASSERT_NE(editor, nullptr);
        // Saving the empty form brings up the error lines, so the form is measured with them
        // showing.
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        ASSERT_FALSE(editor->nameError().isEmpty());
        drainEvents();
        auto* scroll = editor->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        const bool roomy = windowHeight == 700;
        // Compared with roomy in both directions: at 700 the content must fit its viewport, at 360
        // it must be taller, or the short case would prove nothing about scrolling.
        EXPECT_EQ(scroll->widget()->height() <= scroll->viewport()->height(), roomy) << windowHeight;
        EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), !roomy) << windowHeight;
        EXPECT_TRUE(rig.window->rect().contains(editor->geometry())) << windowHeight;
        const QRect save(editor->saveButton()->mapTo(editor, QPoint(0, 0)), editor->saveButton()->size());
        EXPECT_TRUE(editor->rect().contains(save)) << windowHeight;
        // The button starts below the scroll area, so it stays put while the form scrolls.
        EXPECT_GE(save.top(), scroll->geometry().bottom()) << windowHeight;
        // Ends the task while its rig still exists; the next pass builds a new one.
        editor->reject();
        ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    }
}

TEST(WebsiteDetailsPage, DeletingAFavouriteOwnSiteDropsItsIdToo)
{
    DirectoryRig rig;
    // The id c1 is in both lists, so deleting the site has to clean up two places and leave the
    // github favourite alone.
    rig.storePreferences({{QStringLiteral("github"), QStringLiteral("c1")},
                          {customSite(QStringLiteral("c1"), QStringLiteral("Mine"),
                                      QStringLiteral("https://mine.example/"))}});
    DirectoryPage& page = rig.start();
    WebsiteDetails* details = openDetailsByClick(rig, QStringLiteral("c1"));
    ASSERT_NE(details, nullptr);
    details->runAction(WebsiteDetails::Action::remove);
    QDialog* confirm = shownConfirmation(rig);
    ASSERT_NE(confirm, nullptr);
    // The question names the site that goes.
    auto* subject = confirm->findChild<QLabel*>(QStringLiteral("toolbox.confirm.subject"));
    ASSERT_NE(subject, nullptr);
    EXPECT_EQ(subject->text(), QStringLiteral("Mine"));
    QTest::mouseClick(confirm->findChild<QPushButton*>(QStringLiteral("toolbox.confirm.accept")),
                      Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return rig.navigator->depth() == 0; }));
    EXPECT_TRUE(page.preferences().custom.isEmpty());
    EXPECT_EQ(page.preferences().favorites, QStringList{"github"});
}

TEST(WebsiteDetailsPage, RegionNoteOfChatgptExceptInChinese)
{
    struct Case {
        const char* id;
        const char* language;
        bool ownNote;
    };
    const Case cases[] = {
        {"chatgpt", "en", true}, {"chatgpt", "de", true}, {"chatgpt", "zh", false},
        {"github", "en", false}, {"github", "zh", false},
    };
    for (const Case& c : cases) {
        DirectoryRig rig;
        // The language is set before start(), so the page is built with it.
        rig.language = QString::fromLatin1(c.language);
        rig.start();
        WebsiteDetails* details = openDetailsByClick(rig, QString::fromLatin1(c.id));
        ASSERT_NE(details, nullptr);
        const Website* site = websiteCatalogEntry(QString::fromLatin1(c.id));
        // The region is dereferenced only for rows that expect a note of their own. For chatgpt in
        // "zh" the general text must show although the catalogue has a note.
        EXPECT_EQ(details->regionText(), c.ownNote ? *site->region : l10n().directoryUnknownRegion())
            << c.id << c.language;
    }
    // Pins the wording itself; the loop compares with the same function and would accept whatever
    // it returns.
    EXPECT_EQ(
        l10n().directoryUnknownRegion(),
        QStringLiteral("Check the official source for access and account requirements in your region."));
}

TEST(WebsiteDetailsPage, OnlyADescriptionOfMoreThanTwoLinesCanExpand)
{
    QWidget host;
    host.resize(300, 400);
    auto* column = new QVBoxLayout(&host);
    auto* description = new SiteDescription(QString(), &host);
    column->addWidget(description);
    column->addStretch(1);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // Read after the window is exposed, as the label has its final width only once it is laid out.
    const int width = description->label()->width();
    const QFontMetrics metrics(description->label()->textStyle().font());
    // Words of one width: about 1.5 and about 2.5 lines' worth.
    auto textOfLines = [&](double lines) {
        QString text;
        // Adds whole words until their width on one line reaches the target: for a label 280
        // pixels wide, 1.5 lines means the first text of 420 pixels or more.
        while (metrics.horizontalAdvance(text) < lines * width)
            text += QStringLiteral("word ");
        return text.trimmed();
    };
    description->setText(textOfLines(1.5));
    drainEvents();
    EXPECT_FALSE(description->toggle()->isVisible());
    // Text 2.6 lines wide cannot wrap into two, so the toggle must appear and the folded label
    // must stop at two lines.
    description->setText(textOfLines(2.6));
    drainEvents();
    ASSERT_TRUE(description->toggle()->isVisible());
    EXPECT_EQ(description->toggle()->text(), l10n().directoryExpandDescription());
    EXPECT_EQ(description->label()->visibleLines().size(), 2);
    QTest::mouseClick(description->toggle(), Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(description->toggle()->text(), l10n().directoryCollapseDescription());
    // At least three, since wrapping at word ends leaves gaps and may need a further line.
    EXPECT_GE(description->label()->visibleLines().size(), 3);
}

} // namespace
} // namespace velk
