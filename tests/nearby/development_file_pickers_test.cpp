/*
 * Tests picking and saving development files through scripted dialogs and real files in a
 * temporary folder. A test first queues the dialog's answer, then runs the picker task and looks
 * at its value, its error or the message bar. Reading and saving report trouble differently: a
 * picker passes its errors to the caller, while saving finishes normally and tells the user
 * through the bar. A cancelled dialog is no error in either case.
 */
#include "core/app_services/transient_message_bar.h"
#include "core/json/json_error.h"
#include "core/localization/localization.h"
#include "features/product_discovery/data/development_file_access.h"
#include "features/product_discovery/domain/development/development_errors.h"
#include "features/product_discovery/presentation/development_file_pickers.h"
#include "support/fake_file_dialogs.h"
#include "support/run_task.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace velk;
using namespace velk::test;

namespace {

DevelopmentTask pickerTask()
{
    // The sixth and seventh values are seconds and microseconds, so the time is 03:04:05.006 UTC.
    // With nothing taken from the clock, each call gives an equal task, and tests can call this
    // again for the expected value.
    return DevelopmentTask(*Instant::fromCivil(2026, 1, 2, 3, 4, 5, 6000, Instant::Utc),
                           QUrl(QStringLiteral("https://example.com/apps/tally")),
                           QStringLiteral("Tally counter"),
                           QStringLiteral("Add a tally mode – one tap per item\nwith undo"),
                           QStringLiteral("The count is kept after a restart."), QStringLiteral("checklist"));
}

DevelopmentReport pickerReport()
{
    // Takes the identifier from the task above, so the report refers to a real task.
    return DevelopmentReport(pickerTask().id(), QStringLiteral("Building"),
                             *Instant::fromCivil(2026, 1, 3, 8, 0, 0, 0, Instant::Utc),
                             DevelopmentRunStatus::verifying, DevelopmentBuildTarget::android);
}

// A window with the message bar, a page in it, and a folder for the files.
struct PickerRig {
    // Must stay the first member: the bar and the page are built with it as their parent, and
    // members are initialized in the order they are declared. The window also owns both and
    // deletes them.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    TransientMessageBar* bar = new TransientMessageBar(window.get());
    QWidget* page = new QWidget(window.get());
    ScriptedFileDialogs dialogs;
    QTemporaryDir folder;

    PickerRig()
    {
        window->resize(400, 300);
        window->show();
    }

    // Puts the bytes into the temporary folder and returns the full path. The file is closed and
    // flushed when the local QFile goes out of scope, so the caller can read it back at once.
    QString write(const QString& name, const QByteArray& bytes) const
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    // Empty whenever the bar is hidden, so hiding it between steps clears what an earlier step
    // left.
    QString message() const { return bar->isShowing() ? bar->text() : QString(); }
};

} // namespace

TEST(DevelopmentFilePickers, PickOneJsonFileAndReadItStrictly)
{
    PickerRig rig;
    const QByteArray bytes = pickerTask().encode();
    rig.dialogs.answer(rig.write(u"task.json"_qs, bytes));
    const std::optional<DevelopmentTask> task = finishTask(pickDevelopmentTask(rig.page, rig.dialogs));
    ASSERT_TRUE(task.has_value());
    EXPECT_EQ(task->id(), pickerTask().id());
    // One pick opens one dialog, and that dialog offers a single filter with the json suffix.
    ASSERT_EQ(rig.dialogs.opens.size(), 1);
    ASSERT_EQ(rig.dialogs.opens[0].filters.size(), 1);
    EXPECT_EQ(rig.dialogs.opens[0].filters[0].suffixes, QStringList{u"json"_qs});

    rig.dialogs.answer(rig.write(u"report.json"_qs, pickerReport().encode()));
    EXPECT_EQ(finishTask(pickDevelopmentReport(rig.page, rig.dialogs)), pickerReport());

    // Cancelling gives an empty optional, which keeps it apart from a failure, where an error is
    // raised.
    rig.dialogs.cancel();
    EXPECT_FALSE(finishTask(pickDevelopmentTask(rig.page, rig.dialogs)).has_value());
    rig.dialogs.cancel();
    EXPECT_FALSE(finishTask(pickDevelopmentReport(rig.page, rig.dialogs)).has_value());
}

TEST(DevelopmentFilePickers, FailuresPassToTheCaller)
{
    PickerRig rig;
    const QByteArray task = pickerTask().encode();
    // Trailing blanks do not change the JSON content, so they can fill the file to exactly 32768
    // bytes, the largest size that is read.
    const QByteArray exact = task + QByteArray(32768 - task.size(), ' ');
    rig.dialogs.answer(rig.write(u"exact.json"_qs, exact));
    EXPECT_TRUE(finishTask(pickDevelopmentTask(rig.page, rig.dialogs)).has_value());

    // One byte more fails while reading, for either kind, with the same message.
    const QString tooLarge = rig.write(u"large.json"_qs, exact + ' ');
    rig.dialogs.answer(tooLarge);
    // runTask hands back the error with the outcome, so the test can check both its type and its
    // message.
    auto taskOutcome = runTask(pickDevelopmentTask(rig.page, rig.dialogs));
    EXPECT_TRUE(raised<DevelopmentFormatError>(taskOutcome.error));
    EXPECT_EQ(errorMessage(taskOutcome.error), "Development report is too large");
    rig.dialogs.answer(tooLarge);
    EXPECT_EQ(errorMessage(runTask(pickDevelopmentReport(rig.page, rig.dialogs)).error),
              "Development report is too large");
    // Far larger files stop at the limit too.
    EXPECT_EQ(
        errorMessage(
            runTask(readDevelopmentFileBytes(rig.write(u"huge.json"_qs, QByteArray(1 << 20, ' ')))).error),
        "Development report is too large");

    // A well-formed report offered to the task picker is refused by its kind.
    rig.dialogs.answer(rig.write(u"report.json"_qs, pickerReport().encode()));
    EXPECT_EQ(errorMessage(runTask(pickDevelopmentTask(rig.page, rig.dialogs)).error),
              "Unrecognized development file");
    // JSON that breaks off after the colon fails in the parser, so the error is of another type
    // than for a wrong kind.
    rig.dialogs.answer(rig.write(u"broken.json"_qs, "{\"kind\":"));
    EXPECT_TRUE(raised<JsonFormatError>(runTask(pickDevelopmentReport(rig.page, rig.dialogs)).error));
    // This path was never written, and the next answer is a folder. Neither can be read as a file,
    // and both give the same error type.
    rig.dialogs.answer(rig.folder.filePath(u"missing.json"_qs));
    EXPECT_TRUE(raised<DevelopmentFileError>(runTask(pickDevelopmentTask(rig.page, rig.dialogs)).error));
    rig.dialogs.answer(rig.folder.path());
    EXPECT_TRUE(raised<DevelopmentFileError>(runTask(pickDevelopmentTask(rig.page, rig.dialogs)).error));
    // Here the dialog itself fails, before there is any path to read.
    rig.dialogs.fail();
    EXPECT_TRUE(raised<FileDialogError>(runTask(pickDevelopmentTask(rig.page, rig.dialogs)).error));
}

TEST(DevelopmentFilePickers, SavingProposesTheFileNameAndSaysHowItWent)
{
    PickerRig rig;
    const QString path = rig.folder.filePath(u"chosen.json"_qs);
    rig.dialogs.answer(path);
    ASSERT_TRUE(completes(saveDevelopmentTask(rig.page, rig.dialogs, pickerTask())));
    ASSERT_EQ(rig.dialogs.saves.size(), 1);
    // The suggested name comes from the task, but the file goes to the path the dialog returned.
    EXPECT_EQ(rig.dialogs.saves[0].suggestedName, pickerTask().fileName());
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), pickerTask().encode());
    EXPECT_EQ(rig.message(), l10n().discoveryTaskFileSaved());

    // A cancelled dialog says nothing.
    rig.bar->hide();
    // The bar was hidden first, so a message seen after this could only come from the cancelled
    // save.
    rig.dialogs.cancel();
    ASSERT_TRUE(completes(saveDevelopmentTask(rig.page, rig.dialogs, pickerTask())));
    EXPECT_EQ(rig.message(), QString());

    // A place that cannot be written, or a dialog that fails, says so and throws nothing.
    rig.dialogs.answer(rig.folder.filePath(u"no/such/folder/task.json"_qs));
    ASSERT_TRUE(completes(saveDevelopmentTask(rig.page, rig.dialogs, pickerTask())));
    EXPECT_EQ(rig.message(), l10n().personalSaveFailed());
    // Both failures show the same words. Without hiding the bar here, the second check would pass
    // on the message left by the first.
    rig.bar->hide();
    rig.dialogs.fail();
    ASSERT_TRUE(completes(saveDevelopmentTask(rig.page, rig.dialogs, pickerTask())));
    EXPECT_EQ(rig.message(), l10n().personalSaveFailed());
}

TEST(DevelopmentFilePickers, APageClosedWhileSavingGetsNoMessage)
{
    PickerRig rig;
    // A separate page as a child of the window. Deleting it early takes it off the window's list
    // of children, so it is not deleted twice.
    auto* page = new QWidget(rig.window.get());
    rig.dialogs.answer(rig.folder.filePath(u"late.json"_qs));
    // Starts the save without waiting for it, so the page can be deleted while the task is still
    // held here.
    auto saving = startTask(saveDevelopmentTask(page, rig.dialogs, pickerTask()));
    delete page;
    ASSERT_TRUE(waitUntil([&] { return saving->done; }));
    // Losing the page must cost only the message: the save ends without an error and the file is
    // written all the same.
    EXPECT_FALSE(saving->error);
    EXPECT_EQ(rig.message(), QString());
    EXPECT_TRUE(QFile::exists(rig.folder.filePath(u"late.json"_qs)));
}
