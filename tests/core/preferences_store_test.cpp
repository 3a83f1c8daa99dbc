/*
 * Checks two preference stores with the same asynchronous operations: one in memory, with switches
 * to fail or hold calls, and one that keeps a JSON file. Each operation is a task; runTask runs it
 * and gives its outcome, while startTask lets a test look at the state before it is done. A stored
 * value of the wrong kind must surface as an error and never as absent, since a caller could then
 * write over it. The file tests look at the folder as well as the store, because a failed or
 * repeated operation must neither lose the old contents nor leave stray files.
 */
#include "platform/in_memory_preferences_store.h"
#include "platform/json_file_preferences_store.h"

#include "core/json/json_value.h"
#include "core/json/json_write_as_read.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velk;
using velk::test::runTask;
using velk::test::startTask;

namespace {

// Set in the child that runs the read-only folder test without the superuser's way past file modes.
constexpr char readOnlyChildVariable[] = "VELK_TEST_READ_ONLY_CHILD";

// Gives an empty array for a file that cannot be opened, so a missing file and an empty one look
// alike to the caller.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file is closed when the function returns, so the bytes are there before a store opens the
// path. A failed ASSERT leaves only this helper; the calling test goes on with the failure
// recorded.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Tells the type of a stored exception by throwing it again. No error at all and an error of
// another type both give false, so a test cannot pass on the wrong failure.
bool failedWithPreferencesError(const std::exception_ptr& error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const PreferencesError&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Failed with PreferencesUnreadableError carrying the stored value as this JSON text.
bool failedAsUnreadable(const std::exception_ptr& error, const QString& json)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const PreferencesUnreadableError& unreadable) {
        // The expectation prints both texts when they differ; the returned value only tells the
        // caller that something was wrong.
        EXPECT_EQ(unreadable.storedJson(), json);
        return unreadable.storedJson() == json;
    } catch (...) {
        return false;
    }
}

} // namespace

TEST(InMemoryPreferencesStore, StoresStringsAndListsUnderExactKeys)
{
    InMemoryPreferencesStore store;
    EXPECT_FALSE(runTask(store.setString("velk.ui.themeMode", "dark")).error);
    EXPECT_FALSE(runTask(store.setStringList("velk.toolbox.calculator.history.v1", {"a", "b"})).error);

    // The outcome's value is an optional around the read's own optional. The outer one says that
    // the task gave a result, the inner one that the key is present. So one star compares with
    // nullopt for an absent key, and two stars reach the text.
    EXPECT_EQ(runTask(store.getString("velk.ui.themeMode")).value, std::optional<QString>("dark"));
    // Keys are compared exactly, so a capital letter makes another key, and an absent key is a
    // normal result rather than an error.
    EXPECT_EQ(*runTask(store.getString("Velk.ui.themeMode")).value, std::nullopt);
    EXPECT_EQ(*runTask(store.getStringList("velk.toolbox.calculator.history.v1")).value,
              QStringList({"a", "b"}));
    // A key holding the other kind is present but unreadable, never absent.
    EXPECT_TRUE(failedAsUnreadable(runTask(store.getStringList("velk.ui.themeMode")).error, "\"dark\""));
    EXPECT_TRUE(failedAsUnreadable(runTask(store.getString("velk.toolbox.calculator.history.v1")).error,
                                   R"(["a","b"])"));

    EXPECT_FALSE(runTask(store.removeAll({"velk.ui.themeMode", "velk.toolbox.calculator.history.v1"})).error);
    EXPECT_TRUE(store.keys().isEmpty());
}

TEST(InMemoryPreferencesStore, CompletesOnALaterTurnOfTheEventLoop)
{
    InMemoryPreferencesStore store;
    // Starting the task changes nothing yet: the value is stored on a later turn of the event
    // loop. Code that reads straight after starting a write has to cope with the old value.
    auto write = startTask(store.setString("k", "v"));
    EXPECT_FALSE(write->done);
    EXPECT_FALSE(store.contains("k"));
    ASSERT_TRUE(velk::test::waitUntil([&] { return write->done; }));
    EXPECT_EQ(store.string("k"), QString("v"));
}

TEST(InMemoryPreferencesStore, FailingReadsAndWritesReportAndChangeNothing)
{
    InMemoryPreferencesStore store;
    // putString places the value directly, without a task, so it works whatever the switches say
    // and is not counted as a write.
    store.putString("k", "old");
    store.setWritesFail(true);
    EXPECT_TRUE(failedWithPreferencesError(runTask(store.setString("k", "new")).error));
    EXPECT_TRUE(failedWithPreferencesError(runTask(store.remove("k")).error));
    EXPECT_EQ(store.string("k"), QString("old"));

    store.setReadsFail(true);
    EXPECT_TRUE(failedWithPreferencesError(runTask(store.getString("k")).error));
    EXPECT_TRUE(failedWithPreferencesError(runTask(store.getStringList("k")).error));
    // Failed calls count too: two reads, and two writes of which one is the removal. Looking with
    // string() adds nothing to the count.
    EXPECT_EQ(store.readCount(), 2);
    EXPECT_EQ(store.writeCount(), 2);
}

TEST(InMemoryPreferencesStore, HeldWritesTakeEffectWhenReleased)
{
    InMemoryPreferencesStore store;
    store.setWritesHeld(true);
    auto first = startTask(store.setString("k", "1"));
    auto second = startTask(store.setString("k", "2"));
    // The calls reach the gate on a later turn, so the test waits for the count instead of
    // expecting it at once.
    ASSERT_TRUE(velk::test::waitUntil([&] { return store.heldWrites() == 2; }));
    EXPECT_FALSE(first->done);
    EXPECT_FALSE(store.contains("k"));

    // Reads are not held by a write hold.
    EXPECT_EQ(*runTask(store.getString("k")).value, std::nullopt);

    store.setWritesHeld(false);
    // Both writes go through on one release and in the order they were started, so the second
    // value is the one that remains.
    store.releaseWrites();
    ASSERT_TRUE(velk::test::waitUntil([&] { return first->done && second->done; }));
    EXPECT_EQ(store.string("k"), QString("2"));
    EXPECT_EQ(store.heldWrites(), 0);
}

// A release that comes after a held call starts but before it reaches the gate (on its later
// turn) still lets it through: it waited for ever, and a test waiting on it hung.
TEST(InMemoryPreferencesStore, AReleaseBeforeAHeldCallReachesTheGateLetsItThrough)
{
    InMemoryPreferencesStore store;
    store.setWritesHeld(true);
    store.setReadsHeld(true);
    store.putString("k", "old");
    auto write = startTask(store.setString("k", "new"));
    auto read = startTask(store.getString("k"));
    // Nothing is at the gate yet, which proves that the release below comes before the calls
    // arrive. Waiting here for the count to reach 1 would test the ordinary case instead.
    EXPECT_EQ(store.heldWrites(), 0);
    EXPECT_EQ(store.heldReads(), 0);
    store.setWritesHeld(false);
    store.setReadsHeld(false);
    store.releaseWrites();
    store.releaseReads();
    ASSERT_TRUE(velk::test::waitUntil([&] { return write->done && read->done; }));
    EXPECT_EQ(store.string("k"), QString("new"));
    EXPECT_EQ(store.heldWrites(), 0);
    EXPECT_EQ(store.heldReads(), 0);
}

TEST(InMemoryPreferencesStore, AHeldWriteCanBeMadeToFailBeforeRelease)
{
    InMemoryPreferencesStore store;
    store.setWritesHeld(true);
    auto write = startTask(store.setString("k", "v"));
    ASSERT_TRUE(velk::test::waitUntil([&] { return store.heldWrites() == 1; }));
    // The switch is turned on while the write already waits at the gate. The write fails all the
    // same, so the decision falls after the release and not when the call is made.
    store.setWritesFail(true);
    store.releaseWrites();
    ASSERT_TRUE(velk::test::waitUntil([&] { return write->done; }));
    EXPECT_TRUE(failedWithPreferencesError(write->error));
    EXPECT_FALSE(store.contains("k"));
}

TEST(InMemoryPreferencesStore, HeldReadsWaitForRelease)
{
    InMemoryPreferencesStore store;
    store.putStringList("k", {"x"});
    store.setReadsHeld(true);
    auto read = startTask(store.getStringList("k"));
    ASSERT_TRUE(velk::test::waitUntil([&] { return store.heldReads() == 1; }));
    EXPECT_FALSE(read->done);
    store.releaseReads();
    ASSERT_TRUE(velk::test::waitUntil([&] { return read->done; }));
    // Two stars are needed: one for the task's result and one for the key being present.
    EXPECT_EQ(**read->value, QStringList{"x"});
}

TEST(JsonFilePreferencesStore, SurvivesARestart)
{
    QTemporaryDir dir;
    // The folder "app" does not exist yet, so the first write has to create it.
    const QString path = dir.filePath("app/preferences.json");
    {
        // The store lives only in this block, so it is gone before the next one opens the same
        // path, as after a restart.
        JsonFilePreferencesStore store(path);
        EXPECT_FALSE(runTask(store.setString("velk.ui.languageTag", "zh-Hant")).error);
        // The texts hold quotes, a line break, JSON of their own and a letter outside ASCII, so
        // they come back intact only if escaping and encoding match in both directions.
        EXPECT_FALSE(
            runTask(store.setStringList("velk.toolbox.calculator.history.v1", {"{\"a\":1}", "é\n\"x\""}))
                .error);
        EXPECT_FALSE(runTask(store.setString("velk.ui.themeMode", "dark")).error);
        EXPECT_FALSE(runTask(store.remove("velk.ui.themeMode")).error);
    }
    JsonFilePreferencesStore again(path);
    EXPECT_EQ(**runTask(again.getString("velk.ui.languageTag")).value, QString("zh-Hant"));
    EXPECT_EQ(**runTask(again.getStringList("velk.toolbox.calculator.history.v1")).value,
              QStringList({"{\"a\":1}", "é\n\"x\""}));
    EXPECT_EQ(*runTask(again.getString("velk.ui.themeMode")).value, std::nullopt);
    EXPECT_TRUE(failedAsUnreadable(runTask(again.getString("velk.toolbox.calculator.history.v1")).error,
                                   R"(["{\"a\":1}","é\n\"x\""])"));

    // The file is whole JSON and nothing else was left in the folder.
    const auto stored = JsonValue::parseUtf8(readAll(path));
    ASSERT_TRUE(stored && stored->isObject());
    // The removed key is gone from the file rather than stored as null, and the others keep the
    // order in which they were first written.
    EXPECT_EQ(stored->keys(),
              (std::vector<QString>{"velk.ui.languageTag", "velk.toolbox.calculator.history.v1"}));
    // Any temporary file used while saving would show up in this list.
    EXPECT_EQ(QDir(dir.filePath("app")).entryList(QDir::Files), QStringList{"preferences.json"});
}

TEST(JsonFilePreferencesStore, WritesRunInTheOrderAsked)
{
    QTemporaryDir dir;
    JsonFilePreferencesStore store(dir.filePath("p.json"));
    std::vector<std::shared_ptr<velk::test::TaskOutcome<void>>> writes;
    // All twenty writes are started without waiting in between, so they are pending together when
    // the read joins them.
    for (int i = 0; i < 20; ++i)
        writes.push_back(startTask(store.setString("k", QString::number(i))));
    auto read = startTask(store.getString("k"));
    ASSERT_TRUE(velk::test::waitUntil([&] { return read->done; }));
    // The read was asked for last and therefore sees the last write, 19. By then the writes before
    // it must be done as well, which the loop checks without waiting again.
    EXPECT_EQ(**read->value, QString("19"));
    for (const auto& write : writes)
        EXPECT_TRUE(write->done && !write->error);
}

TEST(JsonFilePreferencesStore, ReportsAFailedWriteAndKeepsTheOldValues)
{
    QTemporaryDir dir;
    // A regular file where the folder should be: the write cannot create its file.
    writeAll(dir.filePath("blocker"), "x");
    JsonFilePreferencesStore store(dir.filePath("blocker/preferences.json"));
    EXPECT_TRUE(failedWithPreferencesError(runTask(store.setString("k", "v")).error));
    // The value that could not be saved must not linger in memory either, or the store would show
    // something that is lost at the next start.
    EXPECT_EQ(*runTask(store.getString("k")).value, std::nullopt);
    EXPECT_EQ(readAll(dir.filePath("blocker")), QByteArray("x"));
}

TEST(JsonFilePreferencesStore, AnUnreadableFileReadsEmptyAndIsKeptAsideByTheFirstWrite)
{
    const QByteArray broken = "{\"k\": \"v\",";
    // Three ways of being unreadable: an object cut off after a comma, whole JSON that is a list
    // and not an object, and a text that ends inside a key.
    for (const QByteArray& content : {broken, QByteArray("[1, 2]"), QByteArray("{\"broken")}) {
        SCOPED_TRACE(content.toStdString());
        QTemporaryDir dir;
        const QString path = dir.filePath("preferences.json");
        writeAll(path, content);
        {
            JsonFilePreferencesStore store(path);
            const auto read = runTask(store.getString("k"));
            EXPECT_FALSE(read.error);
            EXPECT_EQ(*read.value, std::nullopt);
            EXPECT_EQ(readAll(path), content); // reading never touches the file

            // The first write has to move the old bytes away before it saves, since saving in
            // place would destroy them.
            EXPECT_FALSE(runTask(store.setString("other", "1")).error);
            EXPECT_EQ(readAll(path + ".unreadable"), content);
            // Later writes save normally and keep nothing further.
            EXPECT_FALSE(runTask(store.setStringList("list", {"a"})).error);
            // The two files are the current one and the kept copy; a third would mean that a later
            // write had kept something again.
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
        }
        // A fresh start reads what was written after the bad file was kept.
        JsonFilePreferencesStore restarted(path);
        EXPECT_EQ(**runTask(restarted.getString("other")).value, QString("1"));
        EXPECT_EQ(**runTask(restarted.getStringList("list")).value, QStringList({"a"}));
        EXPECT_EQ(*runTask(restarted.getString("k")).value, std::nullopt);
    }
}

TEST(JsonFilePreferencesStore, AnEarlierKeptCopyIsNeverReplaced)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.json");
    // Both of the first names are taken, so the copy has to go to the next free one, which is
    // .unreadable.2.
    writeAll(path + ".unreadable", "first");
    writeAll(path + ".unreadable.1", "second");
    writeAll(path, "third");
    {
        JsonFilePreferencesStore store(path);
        // Removing a key that is not there still counts as the first write: it keeps the bad file
        // aside and saves an empty object.
        EXPECT_FALSE(runTask(store.remove("k")).error);
    }
    EXPECT_EQ(readAll(path + ".unreadable"), QByteArray("first"));
    EXPECT_EQ(readAll(path + ".unreadable.1"), QByteArray("second"));
    EXPECT_EQ(readAll(path + ".unreadable.2"), QByteArray("third"));
    EXPECT_EQ(JsonValue::parseUtf8(readAll(path)), JsonValue::object());
}

TEST(JsonFilePreferencesStore, KeepsAnUnreadableFileAsideWhenAskedAndSaysWhere)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.json");
    writeAll(path + ".unreadable", "earlier");
    // Cut in half, as a crash in another program's editor would leave it.
    const QByteArray cut = "{\"velk.ui.themeMode\":\"dark\",\"velk.discovery.briefs.v1\":[\"{\\\"createdAt";
    // Whole entries stand before the cut, but nothing is salvaged from them: the theme reads as
    // absent although its text is complete.
    writeAll(path, cut);
    {
        JsonFilePreferencesStore store(path);
        EXPECT_EQ(*runTask(store.getString("velk.ui.themeMode")).value, std::nullopt);
        const auto kept = runTask(store.keepUnreadableAside());
        ASSERT_FALSE(kept.error);
        // The plain name is taken by the earlier copy, so this one gets .1. The path returned is
        // the cleaned one, so the expected text is cleaned in the same way.
        EXPECT_EQ(*kept.value, std::optional<QString>(QDir::cleanPath(path) + ".unreadable.1"));
        EXPECT_EQ(readAll(path + ".unreadable.1"), cut);
        EXPECT_EQ(readAll(path + ".unreadable"), QByteArray("earlier"));
        // The file is moved, not copied, so none stands at the path until the next write.
        EXPECT_FALSE(QFile::exists(path));
        // Moved once: asking again, or the first write, keeps nothing further.
        EXPECT_EQ(*runTask(store.keepUnreadableAside()).value, std::nullopt);
        EXPECT_FALSE(runTask(store.setString("velk.ui.themeMode", "light")).error);
        // The three are the earlier copy, the new copy and the freshly saved file.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);
    }
    // The next start finds a good file: nothing to keep, so nothing to tell.
    JsonFilePreferencesStore restarted(path);
    EXPECT_EQ(*runTask(restarted.keepUnreadableAside()).value, std::nullopt);
    EXPECT_EQ(**runTask(restarted.getString("velk.ui.themeMode")).value, QString("light"));

    QTemporaryDir empty;
    JsonFilePreferencesStore absent(empty.filePath("preferences.json"));
    // A file that does not exist is not an unreadable one: there is no copy to report, and asking
    // creates nothing in the folder.
    EXPECT_EQ(*runTask(absent.keepUnreadableAside()).value, std::nullopt);
    EXPECT_TRUE(QDir(empty.path()).entryList(QDir::Files).isEmpty());
}

// What stands in the file's place and is no file is never opened (a pipe would hold the store's
// thread until something wrote to it), never moved aside and never replaced; every operation
// fails and says why. A link to a file is the file.
TEST(JsonFilePreferencesStore, WhatIsNoFileIsNeverOpenedMovedOrReplaced)
{
    enum class Kind { pipe, folder, linkToPipe, linkToFile };
    struct Case {
        const char* name;
        Kind kind;
    };
    const Case cases[] = {
        {"named pipe", Kind::pipe},
        {"folder", Kind::folder},
        {"link to a named pipe", Kind::linkToPipe},
        {"link to a file", Kind::linkToFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("preferences.json");
        // What the links point to. It lies in the same folder, so the listings below would also
        // show if it were moved or replaced.
        const QString target = dir.filePath("elsewhere");
        const QByteArray nativeTarget = QFile::encodeName(target);
        switch (c.kind) {
        case Kind::pipe:
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            break;
        case Kind::folder:
            ASSERT_TRUE(QDir().mkpath(path));
            break;
        case Kind::linkToPipe:
            ASSERT_EQ(::mkfifo(nativeTarget.constData(), 0600), 0);
            ASSERT_TRUE(QFile::link(target, path));
            break;
        case Kind::linkToFile:
            writeAll(target, "{\"k\":\"v\"}");
            ASSERT_TRUE(QFile::link(target, path));
            break;
        }
        // Without the System flag the listing would leave pipes out. Sorting by name lets the
        // lists from before and after be compared directly.
        const QStringList before =
            QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System, QDir::Name);
        {
            JsonFilePreferencesStore store(path);
            // All three operations run before anything is checked, so that a reader stuck on a
            // pipe can be let go first and the store can be destroyed.
            const auto read = runTask(store.getString("k"));
            const auto kept = runTask(store.keepUnreadableAside());
            const auto written = runTask(store.setString("k", "w"));
            // A reader left waiting on a pipe would hold the store's thread: let it go first.
            for (const QString& pipe : {path, target}) {
                // Opening a pipe this way fails at once when nobody reads it. If a reader is
                // waiting, it succeeds, and closing it again ends that reader's wait. For the
                // folder and for a missing path it simply fails, and it never creates a file.
                const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
                if (writer >= 0)
                    ::close(writer);
            }
            ASSERT_TRUE(read.done);
            ASSERT_TRUE(kept.done);
            ASSERT_TRUE(written.done);
            if (c.kind == Kind::linkToFile) {
                EXPECT_EQ(**read.value, QString("v"));
                EXPECT_FALSE(written.error);
                // The write followed the link: the new value is in the target, and the link itself
                // still stands, as the checks after the block show.
                EXPECT_EQ(JsonValue::parseUtf8(readAll(target)), JsonValue::object({{"k", "w"}}));
            } else {
                for (const std::exception_ptr& error : {read.error, kept.error, written.error}) {
                    try {
                        // Throwing a null exception pointer again is undefined, so a missing error
                        // has to end the test first.
                        ASSERT_TRUE(error);
                        std::rethrow_exception(error);
                    } catch (const PreferencesError& failure) {
                        EXPECT_EQ(failure.cause(), PreferencesError::Cause::notAFile);
                        // The path named is the one the store was given, also when it is a link to
                        // the pipe, and it is written with the platform's separators.
                        EXPECT_EQ(failure.path(), QDir::toNativeSeparators(QDir::cleanPath(path)));
                    } catch (...) {
                        ADD_FAILURE() << "not a PreferencesError";
                    }
                }
            }
        }
        // The same names as before mean that nothing was moved aside, added or left behind.
        EXPECT_EQ(
            QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System, QDir::Name),
            before);
        EXPECT_EQ(QFileInfo(path).isFile(), c.kind == Kind::linkToFile);
        EXPECT_EQ(QFileInfo(path).isSymLink(), c.kind == Kind::linkToPipe || c.kind == Kind::linkToFile);
    }
}

// The folder may not be written: the failure says so and names the folder. Permissions do not
// bind the superuser, so this runs for other users only.
TEST(JsonFilePreferencesStore, AReadOnlyFolderIsNamedAsTheCause)
{
    // The variable marks the child, so the child runs the test itself instead of starting another
    // one.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet(readOnlyChildVariable)) {
        // The superuser writes into read-only folders (as CI runs): the test runs again in a child
        // whose superuser has lost the capabilities that pass over a file's mode.
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(readOnlyChildVariable), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        // Output and errors come in one stream, so a failure in the child can be shown whole in
        // the parent's message.
        child.setProcessChannelMode(QProcess::MergedChannels);
        // This runs in the child process just before the test program is loaded. A capability
        // dropped from the bounding set is not given back by that load, even to the superuser, so
        // the folder's mode then binds the child too.
        child.setChildProcessModifier([] {
            for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
                ::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0);
        });
        child.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=JsonFilePreferencesStore.AReadOnlyFolderIsNamedAsTheCause")});
        // As long as the child runs, however busy the machine (CTest's timeout ends a hang).
        ASSERT_TRUE(child.waitForFinished(-1));
        const QString output = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        // A skipped run also exits with 0, so the exit code alone would pass off a skip as a
        // success. The child's reason is the line after "Skipped", and it is handed on as this
        // test's own.
        if (output.contains(QStringLiteral("[  SKIPPED ] 1 test")))
            GTEST_SKIP() << "in the child: "
                         << output.section(QStringLiteral("Skipped\n"), 1).section(u'\n', 0, 0).toStdString();
        // Requires that the one test really ran: a filter that matched nothing would not print
        // this line.
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
        return;
    }
    QTemporaryDir dir;
    const QString folder = dir.filePath("velk");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The file must be written before the folder loses its write permission.
    writeAll(folder + "/preferences.json", "{\"k\":\"v\"}");
    // Without write permission no file can be created or renamed in the folder. The execute
    // permission stays, because without it the file inside could not be read either.
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    // Whether the mode binds this user is tried out rather than worked out from the user id, since
    // capabilities decide it. If the probe can be created, the test would prove nothing and is
    // skipped.
    if (QFile probe(folder + "/probe"); probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        GTEST_SKIP() << "this user still writes into a read-only folder: the capabilities that pass over "
                        "a file's mode (CAP_DAC_OVERRIDE, CAP_FOWNER) could not be dropped";
    }
    {
        JsonFilePreferencesStore store(folder + "/preferences.json");
        EXPECT_EQ(**runTask(store.getString("k")).value, QString("v"));
        const auto written = runTask(store.setString("k", "w"));
        try {
            ASSERT_TRUE(written.error);
            std::rethrow_exception(written.error);
        } catch (const PreferencesError& failure) {
            EXPECT_EQ(failure.cause(), PreferencesError::Cause::readOnly);
            // The folder is named here and not the file, because the folder is what stops the
            // write.
            EXPECT_EQ(failure.path(), QDir::toNativeSeparators(QDir::cleanPath(folder)));
        }
        // After the failure the store still gives the old value, in line with the file.
        EXPECT_EQ(**runTask(store.getString("k")).value, QString("v"));
    }
    // The temporary folder can only be emptied at the end if this one may be written again.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(readAll(folder + "/preferences.json"), QByteArray("{\"k\":\"v\"}"));
}

// A write that runs out of room (here a file size limit stands in for a full disk) fails and
// leaves the file as it was; it never commits what little it wrote in place of the old file.
TEST(JsonFilePreferencesStore, AWriteThatRunsOutOfRoomLeavesTheFileAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.json");
    const QByteArray before = "{\"k\":\"v\"}";
    writeAll(path, before);
    JsonFilePreferencesStore store(path);
    // Reading first makes sure that the old value is loaded before the limit applies.
    EXPECT_EQ(**runTask(store.getString("k")).value, QString("v"));

    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    // Passing the limit raises this signal, which by default ends the process. When it is ignored,
    // the write returns an error instead, as it would on a full disk.
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = limit;
    // Only the soft limit is lowered, so it can be raised again afterwards. The old file of 9
    // bytes fits into 64, while the new text of 4096 characters does not.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit holds for the whole process, the store's thread and the test's own output
    // included. It is lifted as soon as the write is done and before any expectation can print.
    const auto written = runTask(store.setString("big", QString(4096, QLatin1Char('x'))));
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previousSignal);

    EXPECT_TRUE(failedWithPreferencesError(written.error));
    EXPECT_EQ(readAll(path), before);
    // The value that did not fit is absent from the store too, and the folder check below shows
    // that no half-written file remains.
    EXPECT_EQ(*runTask(store.getString("big")).value, std::nullopt);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"preferences.json"});
}

TEST(JsonFilePreferencesStore, DefaultsToTheApplicationDataFolder)
{
    EXPECT_TRUE(JsonFilePreferencesStore::defaultFilePath().endsWith("/preferences.json"));
    EXPECT_EQ(JsonFilePreferencesStore().filePath(), JsonFilePreferencesStore::defaultFilePath());
}

TEST(JsonFilePreferencesStore, StoresOverTheSameFileShareTheirValues)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.json");
    JsonFilePreferencesStore first(path);
    // The same file spelled differently: the extra "/./" must not make it count as another one.
    JsonFilePreferencesStore second(dir.path() + "/./preferences.json");
    EXPECT_FALSE(runTask(first.setString("a", "1")).error);
    // If each store saved only what it knew itself, this write would wipe out "a". The third store
    // shows that both values are there.
    EXPECT_FALSE(runTask(second.setString("b", "2")).error);
    JsonFilePreferencesStore third(path);
    EXPECT_EQ(**runTask(third.getString("a")).value, QString("1"));
    EXPECT_EQ(**runTask(third.getString("b")).value, QString("2"));
}

TEST(InMemoryPreferencesStore, AnUnreadableValueFailsBothReads)
{
    InMemoryPreferencesStore store;
    // Places a value that is neither a text nor a list, which the ordinary setters cannot produce.
    store.putUnreadable("k", R"({"a":1})");
    EXPECT_TRUE(failedAsUnreadable(runTask(store.getString("k")).error, R"({"a":1})"));
    EXPECT_TRUE(failedAsUnreadable(runTask(store.getStringList("k")).error, R"({"a":1})"));
    EXPECT_EQ(store.unreadable("k"), QString(R"({"a":1})"));
    // Only a write replaces it.
    EXPECT_FALSE(runTask(store.setString("k", "v")).error);
    EXPECT_EQ(store.string("k"), QString("v"));
}

// Values a hand-edited or older file may hold where a text or a list of texts belongs. Each is
// present, so a read fails instead of reporting it absent (a store would then write over it), and
// writes of other keys keep it as it was.
TEST(JsonFilePreferencesStore, AValueOfAnotherKindIsUnreadableAndKept)
{
    struct Case {
        const char* stored; // the value in the file
        bool asList;        // read with getStringList, else getString
        const char* json;   // what the error carries
    };
    // The error carries compact JSON with numbers as typed, so the space after a comma goes but
    // 1e999 stays. A list with a null in it fails as a whole instead of losing that element.
    const Case cases[] = {
        {R"(["a", null, "b"])", true, R"(["a",null,"b"])"},
        {R"({"favorites": ["x"]})", false, R"({"favorites":["x"]})"},
        {R"({"favorites": ["x"]})", true, R"({"favorites":["x"]})"},
        {R"(["a"])", false, R"(["a"])"},
        {R"("a")", true, R"("a")"},
        {"12", false, "12"},
        {"1e999", true, "1e999"},
        {"false", false, "false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        QTemporaryDir dir;
        const QString path = dir.filePath("preferences.json");
        writeAll(path, QByteArray(R"({"k": )") + c.stored + "}");
        JsonFilePreferencesStore store(path);
        const std::exception_ptr error =
            c.asList ? runTask(store.getStringList("k")).error : runTask(store.getString("k")).error;
        EXPECT_TRUE(failedAsUnreadable(error, c.json));

        // Saving another key rewrites the whole file, which is the moment when a value the store
        // cannot use could get lost.
        EXPECT_FALSE(runTask(store.setString("other", "1")).error);
        const auto written = JsonValue::parseUtf8(readAll(path));
        ASSERT_TRUE(written);
        EXPECT_EQ((*written)["k"], *JsonValue::parse(QString::fromUtf8(c.stored)));
        // Compares the spelling as well as the value, so a number rewritten in another form would
        // be noticed.
        EXPECT_EQ(jsonCompactAsRead((*written)["k"]), QString::fromUtf8(c.json));
    }
}

TEST(JsonFilePreferencesStore, NullReadsAsAbsent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.json");
    writeAll(path, R"({"k": null})");
    JsonFilePreferencesStore store(path);
    // Null is the exception among the values of another kind: it raises no error and counts as
    // absent for both reads.
    EXPECT_EQ(*runTask(store.getString("k")).value, std::nullopt);
    EXPECT_EQ(*runTask(store.getStringList("k")).value, std::nullopt);
}

// JSON reads "1e999" as an infinite number, which a writer cannot produce from a double. It is
// written back as read, so the file keeps saving.
TEST(JsonFilePreferencesStore, ANumberBeyondADoubleNeverBlocksASave)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.json");
    // Two numbers lie beyond a double's range and one is too small for it. The capital E and the
    // plus sign are there to show whether the spelling survives.
    writeAll(path, R"({"velk.ui.themeMode": "dark", "x": {"big": 1e999, "small": -1E+400, "tiny": 1e-999}})");
    {
        JsonFilePreferencesStore store(path);
        const auto saved = runTask(store.setString("velk.ui.themeMode", "light"));
        EXPECT_FALSE(saved.error);
        EXPECT_EQ(**runTask(store.getString("velk.ui.themeMode")).value, QString("light"));
    }
    const QByteArray bytes = readAll(path);
    // The file is saved with a space after each colon, so the searched text includes one.
    EXPECT_TRUE(bytes.contains(R"("big": 1e999)")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains(R"("small": -1E+400)")) << bytes.toStdString();
    // A new store has to read the saved file, so the numbers written back must still be valid
    // JSON.
    JsonFilePreferencesStore restarted(path);
    EXPECT_EQ(**runTask(restarted.getString("velk.ui.themeMode")).value, QString("light"));
}
