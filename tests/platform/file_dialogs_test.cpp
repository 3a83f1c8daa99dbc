/*
 * Drives real file dialogs as a user would, and the picture picker through scripted ones. A
 * typical test starts a call, waits for the dialog to show, selects and accepts or rejects, then
 * waits for done before it reads value or error. Dialogs are found by searching the visible
 * top-level windows, so a test that opens several in turn has to see one disappear before looking
 * for the next. The last folder used outlives a single QtFileDialogs object, so the test that
 * depends on it clears it first and last.
 */
#include "platform/widgets/qr_picture_reading.h"
#include "platform/widgets/qt_file_dialogs.h"
#include "platform/widgets/qt_image_file_picker.h"

#include "platform_tasks.h"
#include "support/fake_file_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace velk;
using namespace velk::test;

namespace {

// Finds the dialog from outside, since the call under test doesn't hand it over. A dialog with a
// parent is still a top-level window, so it is listed here; hidden ones are passed over because a
// closed dialog can exist a while longer. Gives null when none is showing.
QFileDialog* shownFileDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// Searches again after the wait, so a wait that ran out gives null; callers assert on that before
// they touch the dialog.
QFileDialog* waitForFileDialog()
{
    waitUntil([] { return shownFileDialog() != nullptr; });
    return shownFileDialog();
}

// Resolves links and dot segments, so a temporary folder reached through a link still compares
// equal. Qt gives an empty string for a path that doesn't exist, so use it on existing paths only:
// two missing ones would look the same.
QString canonical(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

// Each test gets its own temporary folder, a visible window for the dialogs to sit on, and its own
// QtFileDialogs.
class QtFileDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        context.resize(400, 300);
        context.show();
    }

    // Creates a real one-byte file in the folder and gives its full path. The file has to exist
    // because the open modes accept existing files only.
    QString touch(const QString& name)
    {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        return file.fileName();
    }

    // Declared first and so destroyed last: the folder is removed after the window and the dialogs
    // object are gone.
    QTemporaryDir folder;
    QWidget context;
    QtFileDialogs dialogs;
};

TEST(QtFileDialogsNames, NameFilterTexts)
{
    struct Case {
        FileNameFilter filter;
        QString expected;
    };
    // Suffixes become *.suffix patterns in brackets after the label. No suffixes means every file,
    // written (*), and an empty label leaves the bare patterns without brackets.
    const Case cases[] = {
        {{QStringLiteral("JSON files"), {QStringLiteral("json")}}, QStringLiteral("JSON files (*.json)")},
        {{QStringLiteral("Pictures"), {QStringLiteral("png"), QStringLiteral("jpg")}},
         QStringLiteral("Pictures (*.png *.jpg)")},
        {{QStringLiteral("All files"), {}}, QStringLiteral("All files (*)")},
        {{QString(), {QStringLiteral("png"), QStringLiteral("webp")}}, QStringLiteral("*.png *.webp")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QtFileDialogs::nameFilter(c.filter), c.expected) << c.expected.toStdString();
}

// Window-modal over the context's window, opened without blocking the caller, and the chosen file
// comes back; a cancel is none, not an error.
TEST_F(QtFileDialogsTest, OpenFileGivesTheChosenFileAndNoneOnCancel)
{
    const QString path = touch(QStringLiteral("notes.json"));
    OpenFileOptions options{
        QStringLiteral("Open notes"),
        {{QStringLiteral("JSON files"), {QStringLiteral("json")}}, {QStringLiteral("All files"), {}}},
        folder.path()};
    // The call only starts here; picked is filled in later, while the event loop runs inside
    // waitUntil.
    auto picked = startTask(dialogs.openFile(&context, options));
    QFileDialog* dialog = waitForFileDialog();
    ASSERT_NE(dialog, nullptr);
    // Still open, so the call must not have finished: an answer at this point could not have come
    // from the user.
    EXPECT_FALSE(picked->done);
    EXPECT_EQ(dialog->objectName(), QStringLiteral("platform.fileDialog"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Open notes"));
    EXPECT_EQ(dialog->parentWidget(), context.window());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog->nameFilters(),
              QStringList({QStringLiteral("JSON files (*.json)"), QStringLiteral("All files (*)")}));
    EXPECT_EQ(canonical(dialog->directory().path()), canonical(folder.path()));
    dialog->selectFile(path);
    // The cast is needed because accept is protected in QFileDialog but public in QDialog; being
    // virtual, it still runs the file dialog's version.
    static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept, which checks the file
    ASSERT_TRUE(waitUntil([&] { return picked->done; }));
    ASSERT_FALSE(picked->error);
    // The outer value says the call delivered a result, the inner one that a file was chosen. Both
    // are checked because the next line dereferences both.
    ASSERT_TRUE(picked->value && *picked->value);
    EXPECT_EQ(canonical(**picked->value), canonical(path));

    auto cancelled = startTask(dialogs.openFile(&context, options));
    dialog = waitForFileDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    ASSERT_TRUE(waitUntil([&] { return cancelled->done; }));
    ASSERT_FALSE(cancelled->error);
    ASSERT_TRUE(cancelled->value);
    // After a cancel the outer value is set and the inner one is empty, which tells a cancel apart
    // from a call that gave nothing.
    EXPECT_FALSE(*cancelled->value);
    waitUntil([] { return shownFileDialog() == nullptr; });
}

TEST_F(QtFileDialogsTest, OpenFilesGivesEveryChosenFile)
{
    const QString first = touch(QStringLiteral("a.txt"));
    const QString second = touch(QStringLiteral("b.txt"));
    auto picked = startTask(dialogs.openFiles(&context, {QStringLiteral("Attach"), {}, folder.path()}));
    QFileDialog* dialog = waitForFileDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
    // Several names go into the name field as one text, each in quotes with a space between; the
    // dialog splits them on accept and looks them up in its current folder.
    dialog->selectFile(QStringLiteral("\"a.txt\" \"b.txt\""));
    static_cast<QDialog*>(dialog)->accept();
    ASSERT_TRUE(waitUntil([&] { return picked->done; }));
    ASSERT_FALSE(picked->error);
    ASSERT_TRUE(picked->value);
    QStringList got;
    for (const QString& path : *picked->value)
        got << canonical(path);
    // The order in which the dialog lists the files doesn't matter here, so the result is sorted
    // to match a.txt, b.txt.
    got.sort();
    EXPECT_EQ(got, QStringList({canonical(first), canonical(second)}));

    auto cancelled = startTask(dialogs.openFiles(&context, {QStringLiteral("Attach"), {}, folder.path()}));
    dialog = waitForFileDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    ASSERT_TRUE(waitUntil([&] { return cancelled->done; }));
    ASSERT_TRUE(cancelled->value);
    // With several files there is no inner optional: a cancel is an empty list.
    EXPECT_TRUE(cancelled->value->isEmpty());
}

// The proposed name is filled in; a name carrying folders keeps only its last part, and a name
// typed without an ending gets the type's.
TEST_F(QtFileDialogsTest, SaveFileProposesTheSuggestedName)
{
    struct Case {
        QString suggested;
        QString typed; // empty: accept the proposal as it is
        QString expectedName;
    };
    // The second row shows that a suggestion can't lead out of the folder: ../../escape/report.csv
    // is proposed as report.csv. In the third, typing renamed over the proposal gives renamed.csv,
    // and in the last, table gets its ending although nothing was suggested.
    const Case cases[] = {
        {QStringLiteral("report.csv"), {}, QStringLiteral("report.csv")},
        {QStringLiteral("../../escape/report.csv"), {}, QStringLiteral("report.csv")},
        {QStringLiteral("report.csv"), QStringLiteral("renamed"), QStringLiteral("renamed.csv")},
        {QString(), QStringLiteral("table"), QStringLiteral("table.csv")},
    };
    for (const Case& c : cases) {
        SaveFileOptions options{QStringLiteral("Save table"),
                                c.suggested,
                                {{QStringLiteral("CSV files"), {QStringLiteral("csv")}}},
                                folder.path()};
        auto saved = startTask(dialogs.saveFile(&context, options));
        QFileDialog* dialog = waitForFileDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        // The proposal is read before anything is typed, since selectFile below replaces it.
        if (!c.suggested.isEmpty()) {
            ASSERT_EQ(dialog->selectedFiles().size(), 1);
            EXPECT_EQ(QFileInfo(dialog->selectedFiles().first()).fileName(),
                      QFileInfo(c.suggested).fileName());
        }
        if (!c.typed.isEmpty())
            dialog->selectFile(c.typed);
        static_cast<QDialog*>(dialog)->accept();
        ASSERT_TRUE(waitUntil([&] { return saved->done; }));
        ASSERT_FALSE(saved->error);
        ASSERT_TRUE(saved->value && *saved->value) << c.expectedName.toStdString();
        EXPECT_EQ(QFileInfo(**saved->value).fileName(), c.expectedName);
        // The name alone is not enough: a suggestion with folders in it must still be saved in the
        // folder that was asked for.
        EXPECT_EQ(canonical(QFileInfo(**saved->value).path()), canonical(folder.path()));
        // The next round searches for a visible dialog and would otherwise pick up this one.
        waitUntil([] { return shownFileDialog() == nullptr; });
    }
}

// A dialog asked for no folder starts in the documents folder, never in the program's working
// folder (the toolkit's own choice); after a file was chosen, in that file's folder.
TEST_F(QtFileDialogsTest, ADialogWithoutAFolderStartsInDocumentsThenTheLastFolderUsed)
{
    // An earlier test in the same process may have chosen a file, and its folder would then be the
    // start instead of the documents folder.
    QtFileDialogs::forgetLastFolder();
    QTemporaryDir working;
    ASSERT_TRUE(working.isValid());
    const QString before = QDir::currentPath();
    // Moves the process into a folder of its own, so that starting there by mistake can be told
    // apart from the expected start.
    ASSERT_TRUE(QDir::setCurrent(working.path()));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A machine may have no documents folder, as build machines often don't; the home folder is
    // expected then.
    const QString expectedStart =
        QFileInfo(documents).isDir() ? canonical(documents) : canonical(QDir::homePath());
    EXPECT_EQ(canonical(QtFileDialogs::startFolder()), expectedStart);

    auto saved =
        startTask(dialogs.saveFile(&context, {QStringLiteral("Save"), QStringLiteral("a.txt"), {}, {}}));
    QFileDialog* dialog = waitForFileDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(canonical(dialog->directory().path()), expectedStart);
    EXPECT_NE(canonical(dialog->directory().path()), canonical(working.path()));
    // The user goes to another folder and saves there.
    dialog->setDirectory(folder.path());
    // From here on the folder of this file is the one remembered, and the two dialogs after it
    // name no folder, so they must start there.
    dialog->selectFile(folder.filePath(QStringLiteral("a.txt")));
    static_cast<QDialog*>(dialog)->accept();
    ASSERT_TRUE(waitUntil([&] { return saved->done; }));
    ASSERT_TRUE(saved->value && *saved->value);
    waitUntil([] { return shownFileDialog() == nullptr; });

    // Saving and opening alike start where that file went.
    auto again =
        startTask(dialogs.saveFile(&context, {QStringLiteral("Save"), QStringLiteral("b.txt"), {}, {}}));
    dialog = waitForFileDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(canonical(dialog->directory().path()), canonical(folder.path()));
    dialog->reject();
    ASSERT_TRUE(waitUntil([&] { return again->done; }));
    waitUntil([] { return shownFileDialog() == nullptr; });
    // A different call from the one that set the folder, which shows that saving and opening share
    // it.
    auto opened = startTask(dialogs.openFile(&context, {QStringLiteral("Open"), {}, {}}));
    dialog = waitForFileDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(canonical(dialog->directory().path()), canonical(folder.path()));
    dialog->reject();
    ASSERT_TRUE(waitUntil([&] { return opened->done; }));
    waitUntil([] { return shownFileDialog() == nullptr; });

    // A folder the caller names still wins.
    QTemporaryDir named;
    auto asked = startTask(dialogs.openFile(&context, {QStringLiteral("Open"), {}, named.path()}));
    dialog = waitForFileDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(canonical(dialog->directory().path()), canonical(named.path()));
    dialog->reject();
    ASSERT_TRUE(waitUntil([&] { return asked->done; }));
    waitUntil([] { return shownFileDialog() == nullptr; });

    QtFileDialogs::forgetLastFolder();
    // Done before working goes out of scope, so the process isn't standing in a folder that is
    // being removed, and later tests start where they expect.
    QDir::setCurrent(before);
}

// The window closing under an open dialog ends the call with none.
TEST_F(QtFileDialogsTest, TheWindowClosingEndsTheDialogWithNone)
{
    // Held by pointer so that the window can be destroyed while the call is still waiting.
    auto window = std::make_unique<QWidget>();
    window->show();
    auto picked = startTask(dialogs.openFile(window.get(), {QStringLiteral("Open"), {}, folder.path()}));
    ASSERT_NE(waitForFileDialog(), nullptr);
    // The dialog is a child of this window and is destroyed with it. Nobody accepts or rejects it,
    // yet the call must still finish, or its caller would wait forever.
    window.reset();
    ASSERT_TRUE(waitUntil([&] { return picked->done; }));
    ASSERT_FALSE(picked->error);
    ASSERT_TRUE(picked->value);
    EXPECT_FALSE(*picked->value);

    // The same for saving, where a file name is already proposed: it must not be returned as if it
    // had been chosen.
    auto window2 = std::make_unique<QWidget>();
    window2->show();
    auto saved = startTask(dialogs.saveFile(
        window2.get(), {QStringLiteral("Save"), QStringLiteral("a.txt"), {}, folder.path()}));
    ASSERT_NE(waitForFileDialog(), nullptr);
    window2.reset();
    ASSERT_TRUE(waitUntil([&] { return saved->done; }));
    ASSERT_TRUE(saved->value);
    EXPECT_FALSE(*saved->value);
}

// The picture picker asks the file dialogs for the picture kinds the scanner reads.
TEST(QtImageFilePickerTest, AsksForPicturesAndGivesThePickedFile)
{
    // No real window opens here. The three answers queued below are used up in order, one for each
    // pickImage call: a path, a cancel, a failure.
    auto dialogs = std::make_shared<ScriptedFileDialogs>();
    QtImageFilePicker picker(dialogs);
    dialogs->answer(QStringLiteral("/pictures/code.webp"));
    dialogs->cancel();
    dialogs->fail();

    const auto picked = finish(picker.pickImage(nullptr, QStringLiteral("Scan an image")));
    ASSERT_FALSE(picked.error);
    ASSERT_TRUE(picked.value && *picked.value);
    EXPECT_EQ((*picked.value)->path, QStringLiteral("/pictures/code.webp"));
    ASSERT_EQ(dialogs->opens.size(), 1);
    const OpenFileOptions& asked = dialogs->opens.first();
    EXPECT_EQ(asked.title, QStringLiteral("Scan an image"));
    // The picker names the pictures folder itself, so the start doesn't depend on where an earlier
    // dialog ended.
    EXPECT_EQ(asked.directory, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    ASSERT_EQ(asked.filters.size(), 1);
    // Compared with the scanner's own list rather than a fixed number, so the two can grow
    // together; webp and svg are then checked by name.
    EXPECT_EQ(asked.filters.first().suffixes.size(), qsizetype(qrPictureSuffixes.size()));
    EXPECT_TRUE(asked.filters.first().suffixes.contains(QStringLiteral("webp")));
    EXPECT_FALSE(asked.filters.first().suffixes.contains(QStringLiteral("svg")));

    const auto cancelled = finish(picker.pickImage(nullptr, QStringLiteral("Scan an image")));
    ASSERT_FALSE(cancelled.error);
    ASSERT_TRUE(cancelled.value);
    EXPECT_FALSE(*cancelled.value);

    const auto failed = finish(picker.pickImage(nullptr, QStringLiteral("Scan an image")));
    ASSERT_TRUE(failed.error);
    // The error is held as an exception pointer, so it has to be thrown again to check its type.
    EXPECT_THROW(std::rethrow_exception(failed.error), FilePickError);
}

} // namespace
