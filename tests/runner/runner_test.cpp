#include "runner/runner_support.h"

#include "runner/hand_over.h"
#include "runner/single_instance.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace velk::runner;

TEST(RunnerSupport, ArgumentsSkipTheProgramPathAndEmptyInvalidUtf8)
{
    const char* argv[] = {"/usr/bin/velk", "multi_window", "\xe6\x97\xa5\xe6\x9c\xac", "bad\xff", ""};
    EXPECT_EQ(argumentsFromCommandLine(5, argv), (QStringList{"multi_window", "日本", "", ""}));
    EXPECT_TRUE(argumentsFromCommandLine(1, argv).isEmpty());
    EXPECT_TRUE(argumentsFromCommandLine(0, argv).isEmpty());
    // An unpaired surrogate encoded as UTF-8 is not valid UTF-8.
    EXPECT_EQ(textFromUtf8("\xed\xa0\x80"), QString());
}

TEST(RunnerSupport, WindowRectangleScalesWithTheMonitorDpi)
{
    struct Case {
        int dpi;
        QRect expected;
    };
    const Case cases[] = {
        {96, QRect(10, 10, 1280, 720)},
        {120, QRect(12, 12, 1600, 900)},
        {144, QRect(15, 15, 1920, 1080)},
        {100, QRect(10, 10, 1333, 750)}, // truncated, not rounded
    };
    for (const auto& c : cases)
        EXPECT_EQ(scaledWindowRect(kWindowOrigin, kWindowSize, c.dpi), c.expected) << c.dpi;
}

namespace {

// A private copy of the host program beside the engine libraries, with a data folder of the test's
// choosing and a private home for the user's data (the preferences' folder), which another copy may share.
class HostProgram {
public:
    HostProgram()
    {
        const QDir build(QStringLiteral(VELK_BINARY_DIR));
        m_build = build;
        QFile::copy(build.filePath("velk"), m_dir.filePath("velk"));
        QFile::setPermissions(m_dir.filePath("velk"), QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
        for (const char* lib : {"libvelk_engine.so", "libtarvel_plugin.so"})
            QFile::link(build.filePath(lib), m_dir.filePath(lib));
        QDir(m_dir.path()).mkdir("data");
        m_dataHome = m_dir.filePath("share");
    }

    void useAppLibrary(const QString& path) { QFile::link(path, m_dir.filePath("data/libapp.so")); }
    QString buildFile(const QString& name) const { return m_build.filePath(name); }
    // Where the user's data lives (XDG_DATA_HOME); velk keeps its folder "velk" in it.
    QString dataHome() const { return m_dataHome; }
    void shareDataHomeWith(const HostProgram& other) { m_dataHome = other.m_dataHome; }
    void setDataHome(const QString& path) { m_dataHome = path; }

    std::unique_ptr<QProcess> start(const QStringList& arguments, const QStringList& extraEnv = {})
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_DATA_HOME", m_dataHome);
        for (const QString& entry : extraEnv)
            env.insert(entry.section('=', 0, 0), entry.section('=', 1));
        process->setProcessEnvironment(env);
        process->start(m_dir.filePath("velk"), arguments);
        return process;
    }

    int run(const QStringList& arguments, QString* out, QString* err, const QStringList& extraEnv = {})
    {
        const std::unique_ptr<QProcess> process = start(arguments, extraEnv);
        if (!process->waitForFinished(120000)) {
            process->kill();
            process->waitForFinished();
            return -1;
        }
        *out = QString::fromUtf8(process->readAllStandardOutput());
        *err = QString::fromUtf8(process->readAllStandardError());
        return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -2;
    }

private:
    QTemporaryDir m_dir;
    QDir m_build;
    QString m_dataHome;
};

// Reads the process's output into *out until it holds the line, or the process ends.
bool waitForLine(QProcess& process, const QString& line, QString* out)
{
    while (!out->contains(line + '\n')) {
        if (process.state() == QProcess::NotRunning || !process.waitForReadyRead(120000)) {
            *out += QString::fromUtf8(process.readAllStandardOutput());
            return out->contains(line + '\n');
        }
        *out += QString::fromUtf8(process.readAllStandardOutput());
    }
    return true;
}

} // namespace

TEST(HostProgram, ShowsTheTitledWindowWithContentAndExitsZeroWhenItCloses)
{
    HostProgram host;
    host.useAppLibrary(host.buildFile("tests/fixture/libvelk_fixture_app.so"));
    QString out;
    QString err;
    ASSERT_EQ(host.run({"one", "two words"}, &out, &err), 0) << err.toStdString();
    EXPECT_TRUE(out.contains("arg=[one]\narg=[two words]\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("title=Velk\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("geometry=10,10 1280x720\n")) << out.toStdString() << err.toStdString();
    EXPECT_TRUE(out.contains("visible=1\n")) << out.toStdString();
}

TEST(HostProgram, ExitsOneWithAReasonWhenTheApplicationCannotStart)
{
    struct Case {
        const char* name;
        QString library; // empty: no application library at all
        QStringList env;
        const char* reason;
    };
    HostProgram probe;
    const Case cases[] = {
        {"missing library", {}, {}, "application library not found"},
        {"library without entry", probe.buildFile("libtarvel_plugin.so"), {}, "no entry"},
        {"entry reports failure",
         probe.buildFile("tests/fixture/libvelk_fixture_app.so"),
         {"VELK_FIXTURE_FAIL=1"},
         "could not start"},
    };
    for (const auto& c : cases) {
        HostProgram host;
        if (!c.library.isEmpty())
            host.useAppLibrary(c.library);
        QString out;
        QString err;
        EXPECT_EQ(host.run({}, &out, &err, c.env), 1) << c.name;
        EXPECT_TRUE(err.contains(c.reason)) << c.name << ": " << err.toStdString();
        EXPECT_EQ(err.count('\n'), err.count("velk: ") + err.count("QStandardPaths")) << err.toStdString();
    }
}

TEST(HandOver, ArgumentsReadBackFromTheirFrame)
{
    const QStringList cases[] = {
        {},
        {"one", "two words"},
        {"\xe6\x97\xa5\xe6\x9c\xac", "", " ", "multi_window"},
        {QString(100000, u'x')},
    };
    for (const QStringList& arguments : cases) {
        const QByteArray frame = encodeHandOver(arguments);
        ASSERT_FALSE(frame.isEmpty());
        QStringList read{"left over"};
        EXPECT_EQ(readHandOver(frame, &read), HandOverRead::Complete);
        EXPECT_EQ(read, arguments);
        // Bytes arrive in pieces: every shorter start of the frame waits for the rest.
        for (qsizetype size : {qsizetype(0), qsizetype(1), qsizetype(4), qsizetype(7), frame.size() - 1})
            EXPECT_EQ(readHandOver(frame.first(size), &read), HandOverRead::Incomplete) << size;
    }
}

TEST(HandOver, BytesThatAreNotOneFrameAreRefused)
{
    const QByteArray frame = encodeHandOver({"one"});
    auto withPayload = [](const QByteArray& payload) {
        QByteArray bytes("VLK1");
        const quint32 length = quint32(payload.size());
        for (int shift = 0; shift < 32; shift += 8)
            bytes.append(char((length >> shift) & 0xff));
        return bytes + payload;
    };
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"another program's first byte", QByteArray("G")},
        {"a wrong tag", QByteArray("VLK2") + frame.mid(4)},
        {"a length over the bound", QByteArray("VLK1\xff\xff\xff\x7f", 8)},
        {"bytes past the frame", frame + 'x'},
        {"a text, not a list", withPayload(QByteArray("\x07\x03one", 5))},
        {"a list holding a number", withPayload(QByteArray("\x0c\x01\x03\x01\x00\x00\x00", 7))},
        {"a payload cut short", withPayload(frame.mid(8).chopped(1))},
    };
    for (const Case& c : cases) {
        QStringList read{"kept"};
        EXPECT_EQ(readHandOver(c.bytes, &read), HandOverRead::Invalid) << c.name;
        EXPECT_EQ(read, QStringList{"kept"}) << c.name;
    }
    // Arguments the frame cannot hold are not sent at all.
    EXPECT_TRUE(encodeHandOver({QString(kMaxHandOverPayloadBytes, u'a')}).isEmpty());
}

TEST(SingleInstanceName, AnyFolderGivesAShortPlainNameOfItsOwn)
{
    const QString folders[] = {
        "/home/someone/.local/share/velk",
        "/home/someone/.local/share/velk2",
        "/tmp/a folder with spaces/and\nnewline/" + QString(600, u'd') + "/velk",
    };
    QStringList names;
    for (const QString& folder : folders) {
        const QString name = SingleInstance::serverNameFor(folder);
        const QString last = name.section('/', -1);
        EXPECT_TRUE(QRegularExpression("^velk-[0-9a-f]{32}$").match(last).hasMatch()) << name.toStdString();
        // A local socket's path must fit the system's small bound.
        EXPECT_LT(name.toUtf8().size(), 100) << name.toStdString();
        EXPECT_EQ(SingleInstance::serverNameFor(folder), name);
        names << name;
    }
    names.removeDuplicates();
    EXPECT_EQ(names.size(), 3);
}

namespace {

int connectRaw(const QString& serverName)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(serverName);
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// In one process: a second claim on another thread reaches the owner's event loop past a
// connection that sends nothing and one that sends something else, which is dropped.
TEST(SingleInstance, ALaterClaimHandsOverPastConnectionsThatSendNothingOrGarbage)
{
    QTemporaryDir home;
    const QString folder = home.filePath("data");
    SingleInstance owner;
    ASSERT_EQ(owner.claim(folder, {"owner"}).outcome, SingleInstance::Outcome::Primary);
    owner.serve();
    QList<QStringList> received;
    QObject::connect(&owner, &SingleInstance::argumentsReceived,
                     [&](const QStringList& arguments) { received << arguments; });

    const QString serverName = SingleInstance::serverNameFor(QFileInfo(folder).canonicalFilePath());
    const int silent = connectRaw(serverName);
    const int garbage = connectRaw(serverName);
    ASSERT_GE(silent, 0);
    ASSERT_GE(garbage, 0);
    ASSERT_EQ(::send(garbage, "GET / HTTP/1.1\r\n\r\n", 18, MSG_NOSIGNAL), 18);

    std::atomic<bool> done = false;
    SingleInstance::Claim later;
    std::thread second([&] {
        SingleInstance instance;
        later = instance.claim(folder, {"one", "two words"});
        done = true;
    });
    // The owner answers from this thread's event loop.
    const bool finished = velk::test::waitUntil([&] { return done.load(); }, 60000);
    second.join();
    ASSERT_TRUE(finished);
    EXPECT_EQ(later.outcome, SingleInstance::Outcome::HandedOver) << later.message.toStdString();
    EXPECT_EQ(received, (QList<QStringList>{{"one", "two words"}}));

    // The connection that sent something else was closed on it.
    EXPECT_TRUE(velk::test::waitUntil([&] {
        char byte = 0;
        return ::recv(garbage, &byte, 1, MSG_DONTWAIT) == 0;
    }));
    ::close(silent);
    ::close(garbage);
}

TEST(SingleInstance, TheFolderIsFreeAgainOnceItsOwnerIsGone)
{
    QTemporaryDir home;
    const QString folder = home.filePath("data");
    {
        SingleInstance owner;
        ASSERT_EQ(owner.claim(folder, {}).outcome, SingleInstance::Outcome::Primary);
    }
    SingleInstance next;
    EXPECT_EQ(next.claim(folder, {}).outcome, SingleInstance::Outcome::Primary);
}

namespace {

QJsonObject readJsonFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

// Two starts with one home: the second hands its arguments to the first and ends, so one window
// saves both starts' changes.
TEST(HostProgram, ASecondStartHandsItsArgumentsToTheFirstAndBothChangesAreKept)
{
    HostProgram host;
    host.useAppLibrary(host.buildFile("tests/fixture/libvelk_fixture_app.so"));
    const QString preferences = QDir(host.dataHome()).filePath("velk/preferences.json");
    const QStringList env{"VELK_FIXTURE_STAY=1", "VELK_FIXTURE_PREFERENCES=" + preferences};

    const std::unique_ptr<QProcess> first = host.start({"first"}, env);
    QString firstOut;
    ASSERT_TRUE(waitForLine(*first, "saved=start", &firstOut))
        << firstOut.toStdString() << first->readAllStandardError().toStdString();
    EXPECT_TRUE(firstOut.contains("minimized=1\n"));

    QString out;
    QString err;
    ASSERT_EQ(host.run({"second", "two words"}, &out, &err, env), 0) << err.toStdString();
    // The second start never ran the application: no window of its own.
    EXPECT_FALSE(out.contains("arg=")) << out.toStdString();
    EXPECT_FALSE(err.contains("velk:")) << err.toStdString();
    ASSERT_TRUE(waitForLine(*first, "saved=handed:second two words", &firstOut)) << firstOut.toStdString();
    EXPECT_TRUE(firstOut.contains("handed=[second|two words]\nminimized=0\n")) << firstOut.toStdString();

    ASSERT_EQ(host.run({"close"}, &out, &err, env), 0) << err.toStdString();
    ASSERT_TRUE(first->waitForFinished(120000));
    firstOut += QString::fromUtf8(first->readAllStandardOutput());
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0);
    EXPECT_EQ(firstOut.count("visible=1\n"), 1) << firstOut.toStdString();

    const QJsonObject stored = readJsonFile(preferences);
    EXPECT_EQ(stored.value("start").toString(), "first");
    EXPECT_EQ(stored.value("handed:second two words").toString(), "1");
    EXPECT_EQ(stored.value("handed:close").toString(), "1");
}

TEST(HostProgram, ALockLeftByAKilledProgramDoesNotKeepTheNextStartOut)
{
    HostProgram host;
    host.useAppLibrary(host.buildFile("tests/fixture/libvelk_fixture_app.so"));
    const std::unique_ptr<QProcess> killed = host.start({}, {"VELK_FIXTURE_STAY=1"});
    QString killedOut;
    ASSERT_TRUE(waitForLine(*killed, "minimized=1", &killedOut)) << killedOut.toStdString();
    const qint64 killedPid = killed->processId();
    killed->kill();
    ASSERT_TRUE(killed->waitForFinished(120000));
    // The killed program held the folder.
    QFile lock(QDir(host.dataHome()).filePath("velk/" + SingleInstance::lockFileName()));
    ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
    ASSERT_EQ(lock.readAll().trimmed().toLongLong(), killedPid);

    QString out;
    QString err;
    ASSERT_EQ(host.run({"after"}, &out, &err), 0) << err.toStdString();
    EXPECT_TRUE(out.contains("arg=[after]\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("visible=1\n")) << out.toStdString();
}

// A program that holds the folder but cannot answer (here stopped) gets no second window beside it.
TEST(HostProgram, AStartWhileTheOwnerIsFrozenSaysSoAndOpensNoWindow)
{
    HostProgram host;
    host.useAppLibrary(host.buildFile("tests/fixture/libvelk_fixture_app.so"));
    const std::unique_ptr<QProcess> frozen = host.start({}, {"VELK_FIXTURE_STAY=1"});
    QString frozenOut;
    ASSERT_TRUE(waitForLine(*frozen, "minimized=1", &frozenOut)) << frozenOut.toStdString();
    ASSERT_EQ(::kill(pid_t(frozen->processId()), SIGSTOP), 0);

    QString out;
    QString err;
    const int code = host.run({"while frozen"}, &out, &err);
    ::kill(pid_t(frozen->processId()), SIGCONT);
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(out.contains("arg=")) << out.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("another Velk (process %1)").arg(frozen->processId())))
        << err.toStdString();
    EXPECT_TRUE(err.contains("does not answer")) << err.toStdString();

    // Once it answers again, a later start reaches it.
    ASSERT_EQ(host.run({"close"}, &out, &err), 0) << err.toStdString();
    ASSERT_TRUE(frozen->waitForFinished(120000));
    EXPECT_EQ(frozen->exitCode(), 0);
}

// A sub-window's start belongs to the running program: it is not handed over and fails as it always has.
TEST(HostProgram, ASubWindowStartKeepsItsRefusalWhileTheFolderIsHeld)
{
    HostProgram owner;
    owner.useAppLibrary(owner.buildFile("tests/fixture/libvelk_fixture_app.so"));
    const std::unique_ptr<QProcess> running = owner.start({}, {"VELK_FIXTURE_STAY=1"});
    QString runningOut;
    ASSERT_TRUE(waitForLine(*running, "minimized=1", &runningOut)) << runningOut.toStdString();

    HostProgram subWindow;
    subWindow.useAppLibrary(subWindow.buildFile("data/libapp.so"));
    subWindow.shareDataHomeWith(owner);
    const QString record =
        QStringLiteral(R"({"type":"notes","title":"N","businessId":"b","width":1,"height":1,)"
                       R"("alwaysNew":false,"arguments":{},"openerWindowId":0,"readyToken":"t"})");
    QString out;
    QString err;
    EXPECT_EQ(subWindow.run({"multi_window", "2", record}, &out, &err), 1);
    EXPECT_TRUE(err.contains("Desktop window page is not registered")) << err.toStdString();

    ASSERT_EQ(owner.run({"close"}, &out, &err), 0) << err.toStdString();
    ASSERT_TRUE(running->waitForFinished(120000));
    runningOut += QString::fromUtf8(running->readAllStandardOutput());
    EXPECT_TRUE(runningOut.contains("handed=[close]\n")) << runningOut.toStdString();
    EXPECT_FALSE(runningOut.contains("multi_window")) << runningOut.toStdString();
}

// A data folder that cannot be made cannot be locked either: the program still starts and says why.
TEST(HostProgram, StartsUnguardedWhenTheDataFolderCannotBeMade)
{
    HostProgram host;
    host.useAppLibrary(host.buildFile("tests/fixture/libvelk_fixture_app.so"));
    QTemporaryDir scratch;
    const QString notAFolder = scratch.filePath("file");
    QFile file(notAFolder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    host.setDataHome(notAFolder);
    QString out;
    QString err;
    ASSERT_EQ(host.run({}, &out, &err), 0) << err.toStdString();
    EXPECT_TRUE(out.contains("visible=1\n")) << out.toStdString();
    EXPECT_TRUE(err.contains("cannot be made")) << err.toStdString();
}
