#include "runner/runner_support.h"

#include "runner/hand_over.h"
#include "runner/single_instance.h"
#include "support/test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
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
        m_cacheHome = m_dir.filePath("cache");
    }

    void useAppLibrary(const QString& path) { QFile::link(path, m_dir.filePath("data/libapp.so")); }
    QString buildFile(const QString& name) const { return m_build.filePath(name); }
    // Where the user's data lives (XDG_DATA_HOME); velk keeps its folder "velk" in it.
    QString dataHome() const { return m_dataHome; }
    // The user's cache folder (XDG_CACHE_HOME), where velk makes its hand-over folder when the
    // runtime folder is not a private one.
    QString cacheHome() const { return m_cacheHome; }
    QString handOverFolder() const { return QDir(m_cacheHome).filePath("velk/hand-over"); }
    void shareDataHomeWith(const HostProgram& other)
    {
        m_dataHome = other.m_dataHome;
        m_cacheHome = other.m_cacheHome;
    }
    void setDataHome(const QString& path) { m_dataHome = path; }

    std::unique_ptr<QProcess> start(const QStringList& arguments, const QStringList& extraEnv = {})
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_DATA_HOME", m_dataHome);
        env.insert("XDG_CACHE_HOME", m_cacheHome);
        for (const QString& entry : extraEnv)
            env.insert(entry.section('=', 0, 0), entry.section('=', 1));
        process->setProcessEnvironment(env);
        process->start(m_dir.filePath("velk"), arguments);
        return process;
    }

    int run(const QStringList& arguments, QString* out, QString* err, const QStringList& extraEnv = {})
    {
        const std::unique_ptr<QProcess> process = start(arguments, extraEnv);
        if (!process->waitForFinished(-1)) {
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
    QString m_cacheHome;
};

// Reads the process's output into *out until it holds the line, or the process ends.
bool waitForLine(QProcess& process, const QString& line, QString* out)
{
    while (!out->contains(line + '\n')) {
        if (process.state() == QProcess::NotRunning || !process.waitForReadyRead(-1)) {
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
        const QString name = SingleInstance::serverNameFor("/run/user/1000", folder);
        const QString last = name.section('/', -1);
        EXPECT_TRUE(QRegularExpression("^velk-[0-9a-f]{32}$").match(last).hasMatch()) << name.toStdString();
        // A local socket's path must fit the system's small bound.
        EXPECT_LT(name.toUtf8().size(), 100) << name.toStdString();
        EXPECT_EQ(SingleInstance::serverNameFor("/run/user/1000", folder), name);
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

// Sets an environment variable (unsets it for a null value) until the end of the scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedVariable()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// A private runtime folder of the test's own, where the claims of one test put their sockets.
struct PrivateRuntime {
    QTemporaryDir folder;
    ScopedVariable variable{"XDG_RUNTIME_DIR", QFile::encodeName(folder.path())};

    QString serverNameFor(const QString& dataFolder) const
    {
        return SingleInstance::serverNameFor(folder.path(), QFileInfo(dataFolder).canonicalFilePath());
    }
};

bool isSocket(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISSOCK(info.st_mode);
}

mode_t modeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
}

// What a folder holds, all the way down, with the kind of each entry: "name/" for a folder,
// "name=" for a socket.
QStringList entriesUnder(const QString& folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(folder).relativeFilePath(path);
        const mode_t mode = modeOf(path);
        entries << (S_ISDIR(mode) ? name + '/' : S_ISSOCK(mode) ? name + '=' : name);
    }
    entries.sort();
    return entries;
}

// A user that is not this one, for a folder or a listener of someone else's.
constexpr uid_t otherUser = 65534;

} // namespace

// In one process: a second claim on another thread reaches the owner's event loop past a
// connection that sends nothing and one that sends something else, which is dropped.
TEST(SingleInstance, ALaterClaimHandsOverPastConnectionsThatSendNothingOrGarbage)
{
    PrivateRuntime runtime;
    QTemporaryDir home;
    const QString folder = home.filePath("data");
    SingleInstance owner;
    ASSERT_EQ(owner.claim(folder, {"owner"}).outcome, SingleInstance::Outcome::Primary);
    owner.serve();
    QList<QStringList> received;
    QObject::connect(&owner, &SingleInstance::argumentsReceived,
                     [&](const QStringList& arguments) { received << arguments; });

    const QString serverName = runtime.serverNameFor(folder);
    EXPECT_TRUE(isSocket(serverName));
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
    const bool finished = velk::test::waitUntil([&] { return done.load(); });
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
    PrivateRuntime runtime;
    QTemporaryDir home;
    const QString folder = home.filePath("data");
    {
        SingleInstance owner;
        ASSERT_EQ(owner.claim(folder, {}).outcome, SingleInstance::Outcome::Primary);
    }
    SingleInstance next;
    EXPECT_EQ(next.claim(folder, {}).outcome, SingleInstance::Outcome::Primary);
}

// The socket's folder is the runtime folder only while no one else can make or open anything in
// it; otherwise it is a folder of the program's own in the user's cache folder, made private, and
// that one too is refused rather than used when it is not private.
TEST(SingleInstance, TheHandOverFolderIsAlwaysAPrivateFolderOfThisUser)
{
    QTemporaryDir home;
    ScopedVariable homeVariable("HOME", QFile::encodeName(home.path()));
    const QString own = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
                            .filePath("velk/hand-over");
    ASSERT_TRUE(own.startsWith(home.path())) << own.toStdString();
    QTemporaryDir scratch;
    const bool root = ::geteuid() == 0;

    struct Case {
        const char* name;
        // Makes the runtime folder (given as a path) and the program's own folder as the case has
        // them; returns XDG_RUNTIME_DIR's value (null: not set).
        std::function<QByteArray(const QString& runtime)> make;
        // The folder expected: the runtime folder, the program's own, or none.
        enum { runtime, own, none } expected;
    };
    const auto folder = [](const QString& path, mode_t mode) {
        EXPECT_TRUE(QDir().mkpath(path));
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        return QFile::encodeName(path);
    };
    const auto othersFolder = [&](const QString& path, mode_t mode) {
        const QByteArray name = folder(path, mode);
        EXPECT_EQ(::chown(name.constData(), otherUser, otherUser), 0);
        return name;
    };
    const Case cases[] = {
        {"a private runtime folder", [&](const QString& runtime) { return folder(runtime, 0700); },
         Case::runtime},
        {"no runtime folder set", [](const QString&) { return QByteArray(); }, Case::own},
        {"a relative runtime folder", [](const QString&) { return QByteArray("run/user"); }, Case::own},
        {"a runtime folder that does not exist",
         [](const QString& runtime) { return QFile::encodeName(runtime); }, Case::own},
        {"a runtime folder anyone can write", [&](const QString& runtime) { return folder(runtime, 0777); },
         Case::own},
        {"a runtime folder others can read", [&](const QString& runtime) { return folder(runtime, 0750); },
         Case::own},
        {"a link to a private folder",
         [&](const QString& runtime) {
             folder(runtime + "-target", 0700);
             EXPECT_TRUE(QFile::link(runtime + "-target", runtime));
             return QFile::encodeName(runtime);
         },
         Case::own},
        {"a file",
         [&](const QString& runtime) {
             QFile file(runtime);
             EXPECT_TRUE(file.open(QIODevice::WriteOnly));
             return QFile::encodeName(runtime);
         },
         Case::own},
        {"a private folder of another user's",
         [&](const QString& runtime) { return root ? othersFolder(runtime, 0700) : QByteArray(); },
         Case::own},
        {"own folder open to others",
         [&](const QString&) {
             folder(own, 0755);
             return QByteArray();
         },
         Case::none},
        {"own folder a link to a private one",
         [&](const QString&) {
             folder(own + "-target", 0700);
             QDir().mkpath(QFileInfo(own).path());
             EXPECT_TRUE(QFile::link(own + "-target", own));
             return QByteArray();
         },
         Case::none},
        {"own folder another user's",
         [&](const QString&) {
             if (root)
                 othersFolder(own, 0700);
             else
                 folder(own, 0770);
             return QByteArray();
         },
         Case::none},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(QFileInfo(own).path()).removeRecursively();
        const QString runtime = scratch.filePath(QStringLiteral("runtime%1").arg(index++));
        ScopedVariable runtimeVariable("XDG_RUNTIME_DIR", c.make(runtime));

        const SingleInstance::HandOverFolder found = SingleInstance::handOverFolder();
        switch (c.expected) {
        case Case::runtime:
            EXPECT_EQ(found.path, runtime);
            break;
        case Case::own:
            EXPECT_EQ(found.path, own) << found.problem.toStdString();
            EXPECT_EQ(modeOf(own), mode_t(S_IFDIR | 0700));
            break;
        case Case::none:
            EXPECT_EQ(found.path, QString());
            EXPECT_TRUE(found.problem.contains(own)) << found.problem.toStdString();
            EXPECT_TRUE(found.problem.contains("XDG_RUNTIME_DIR")) << found.problem.toStdString();
            break;
        }
    }
}

// A listener that another user put under the socket's name is never told anything, however it
// answers: whoever could write the socket's folder could otherwise take a later start's arguments
// and end it with "taken".
TEST(SingleInstance, AListenerOfAnotherUserIsToldNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "listening as another user needs root";
    PrivateRuntime runtime;
    QTemporaryDir home;
    const QString folder = home.filePath("data");
    SingleInstance owner;
    ASSERT_EQ(owner.claim(folder, {}).outcome, SingleInstance::Outcome::Primary);
    const QString serverName = runtime.serverNameFor(folder);

    QTemporaryDir shared;
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 0777), 0);
    const QByteArray rogueName = QFile::encodeName(shared.filePath("rogue"));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, rogueName.constData(), size_t(rogueName.size()));
    int ready[2];
    int stop[2];
    int result[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(stop), 0);
    ASSERT_EQ(::pipe(result), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The other user: listens, answers "taken" at once and counts what it is sent.
        if (::setgid(otherUser) != 0 || ::setuid(otherUser) != 0)
            ::_exit(2);
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (listener < 0 ||
            ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 8) != 0)
            ::_exit(3);
        const char one = 1;
        if (::write(ready[1], &one, 1) != 1)
            ::_exit(4);
        long counts[2] = {0, 0}; // connections, bytes
        pollfd watched[2] = {{listener, POLLIN, 0}, {stop[0], POLLIN, 0}};
        while (::poll(watched, 2, -1) > 0 && watched[1].revents == 0) {
            const int connection = ::accept(listener, nullptr, nullptr);
            if (connection < 0)
                continue;
            ++counts[0];
            ::send(connection, "k", 1, MSG_NOSIGNAL);
            char bytes[4096];
            ssize_t got = 0;
            while ((got = ::read(connection, bytes, sizeof bytes)) > 0)
                counts[1] += got;
            ::close(connection);
        }
        ::_exit(::write(result[1], counts, sizeof counts) == ssize_t(sizeof counts) ? 0 : 5);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    // In place of the owner's socket, as if the folder were open to that user.
    ASSERT_EQ(::rename(rogueName.constData(), QFile::encodeName(serverName).constData()), 0);

    SingleInstance later;
    const SingleInstance::Claim claim = later.claim(folder, {"secret"}, std::chrono::milliseconds(200));
    ASSERT_EQ(::write(stop[1], "x", 1), 1);
    long counts[2] = {-1, -1};
    ASSERT_EQ(::read(result[0], counts, sizeof counts), ssize_t(sizeof counts));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    for (int fd : {ready[0], ready[1], stop[0], stop[1], result[0], result[1]})
        ::close(fd);

    EXPECT_EQ(claim.outcome, SingleInstance::Outcome::Unreachable) << claim.message.toStdString();
    EXPECT_GE(counts[0], 1);
    EXPECT_EQ(counts[1], 0);
}

// No private folder for the socket while the data folder's lock works: the owner says later starts
// cannot reach it, and a later start says why it could not, naming the live owner.
TEST(SingleInstance, WithoutAPrivateFolderTheOwnerAndALaterStartSaySo)
{
    QTemporaryDir home;
    ScopedVariable homeVariable("HOME", QFile::encodeName(home.path()));
    ScopedVariable runtimeVariable("XDG_RUNTIME_DIR", QByteArray());
    const QString own = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
                            .filePath("velk/hand-over");
    ASSERT_TRUE(QDir().mkpath(own));
    ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0755), 0);
    const QString folder = home.filePath("data");

    SingleInstance owner;
    const SingleInstance::Claim first = owner.claim(folder, {});
    EXPECT_EQ(first.outcome, SingleInstance::Outcome::Primary);
    EXPECT_TRUE(first.message.contains("later starts cannot reach this one")) << first.message.toStdString();
    EXPECT_TRUE(first.message.contains(own + " has mode 0755")) << first.message.toStdString();

    SingleInstance later;
    const SingleInstance::Claim second = later.claim(folder, {"x"}, std::chrono::milliseconds(100));
    EXPECT_EQ(second.outcome, SingleInstance::Outcome::Unreachable);
    EXPECT_TRUE(second.message.contains(QStringLiteral("another Velk (process %1)").arg(::getpid())))
        << second.message.toStdString();
    EXPECT_TRUE(second.message.contains("no private folder to reach it through"))
        << second.message.toStdString();
    EXPECT_EQ(entriesUnder(own).size(), 0);
}

// A lock held by a program that is not a running Velk (it wrote no process id, or one of a
// process long gone): the message names no process for the user to end.
TEST(SingleInstance, ALockHeldByNoRunningVelkNamesNoProcess)
{
    PrivateRuntime runtime;
    QTemporaryDir home;
    const QString folder = home.filePath("data");
    ASSERT_TRUE(QDir().mkpath(folder));
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);

    const QByteArray contents[] = {QByteArray::number(gone) + '\n', QByteArray(), QByteArray("velk\n")};
    for (const QByteArray& content : contents) {
        SCOPED_TRACE(content.toStdString());
        QFile lock(QDir(folder).filePath(SingleInstance::lockFileName()));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
        lock.write(content);
        lock.flush();
        ASSERT_EQ(::flock(lock.handle(), LOCK_EX | LOCK_NB), 0);

        SingleInstance later;
        const SingleInstance::Claim claim = later.claim(folder, {"x"}, std::chrono::milliseconds(100));
        EXPECT_EQ(claim.outcome, SingleInstance::Outcome::Unreachable);
        EXPECT_FALSE(claim.message.contains("process")) << claim.message.toStdString();
        EXPECT_FALSE(claim.message.contains(QString::number(gone))) << claim.message.toStdString();
        EXPECT_TRUE(claim.message.contains("by no running Velk")) << claim.message.toStdString();
    }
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
    ASSERT_TRUE(first->waitForFinished(-1));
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
    ASSERT_TRUE(killed->waitForFinished(-1));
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
    ASSERT_TRUE(frozen->waitForFinished(-1));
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
    ASSERT_TRUE(running->waitForFinished(-1));
    runningOut += QString::fromUtf8(running->readAllStandardOutput());
    EXPECT_TRUE(runningOut.contains("handed=[close]\n")) << runningOut.toStdString();
    EXPECT_FALSE(runningOut.contains("multi_window")) << runningOut.toStdString();
}

// A data folder that cannot be made cannot be locked either: the program still starts and says why.
TEST(HostProgram, StartsWhenTheDataFolderCannotBeMadeAndSaysWhy)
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

namespace {

// Starts the program to stay, hands a second start's arguments to it and closes it with a third:
// one window shows and both starts' changes end up in the preferences file.
void expectOneWindowKeepsBothChanges(HostProgram& host, const QStringList& extraEnv)
{
    const QString preferences = QDir(host.dataHome()).filePath("velk/preferences.json");
    const QStringList env =
        extraEnv + QStringList{"VELK_FIXTURE_STAY=1", "VELK_FIXTURE_PREFERENCES=" + preferences};
    const std::unique_ptr<QProcess> first = host.start({"first"}, env);
    QString firstOut;
    ASSERT_TRUE(waitForLine(*first, "saved=start", &firstOut))
        << firstOut.toStdString() << first->readAllStandardError().toStdString();

    QString out;
    QString err;
    ASSERT_EQ(host.run({"second"}, &out, &err, env), 0) << err.toStdString();
    EXPECT_FALSE(out.contains("arg=")) << out.toStdString();
    ASSERT_TRUE(waitForLine(*first, "saved=handed:second", &firstOut)) << firstOut.toStdString();

    ASSERT_EQ(host.run({"close"}, &out, &err, env), 0) << err.toStdString();
    EXPECT_FALSE(out.contains("arg=")) << out.toStdString();
    ASSERT_TRUE(first->waitForFinished(-1));
    firstOut += QString::fromUtf8(first->readAllStandardOutput());
    EXPECT_EQ(first->exitCode(), 0);
    EXPECT_EQ(firstOut.count("visible=1\n"), 1) << firstOut.toStdString();
    EXPECT_FALSE(firstOut.contains("unguarded=")) << firstOut.toStdString();

    const QJsonObject stored = readJsonFile(preferences);
    EXPECT_EQ(stored.value("start").toString(), "first");
    EXPECT_EQ(stored.value("handed:second").toString(), "1");
    EXPECT_EQ(stored.value("handed:close").toString(), "1");
}

} // namespace

// Whatever stands where the lock file belongs (something the lock cannot be taken on), a second
// start still hands over to the first, so one window saves both starts' changes; the thing in the
// lock's place, and a file a link leads to, are left as they were.
TEST(HostProgram, ALockThatCannotBeTakenStillKeepsASecondStartOut)
{
    QTemporaryDir scratch;
    const QString notes = scratch.filePath("notes.txt");
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the user's own notes\n");
    }
    struct Case {
        const char* name;
        std::function<bool(const QString& lockPath)> make;
    };
    const Case cases[] = {
        {"a folder", [](const QString& lock) { return QDir().mkpath(lock + "/inside"); }},
        {"a link to the user's file", [&](const QString& lock) { return QFile::link(notes, lock); }},
        {"a link to nothing",
         [&](const QString& lock) { return QFile::link(scratch.filePath("missing"), lock); }},
        {"a pipe",
         [](const QString& lock) { return ::mkfifo(QFile::encodeName(lock).constData(), 0600) == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostProgram host;
        host.useAppLibrary(host.buildFile("tests/fixture/libvelk_fixture_app.so"));
        const QString lock = QDir(host.dataHome()).filePath("velk/" + SingleInstance::lockFileName());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(lock).path()));
        ASSERT_TRUE(c.make(lock));
        const QStringList before = entriesUnder(QFileInfo(lock).path());
        const mode_t kind = modeOf(lock) & S_IFMT;

        expectOneWindowKeepsBothChanges(host, {});

        EXPECT_EQ(modeOf(lock) & S_IFMT, kind);
        // Nothing but the preferences file was added beside the lock.
        QStringList after = entriesUnder(QFileInfo(lock).path());
        after.removeAll("preferences.json");
        EXPECT_EQ(after.join(' ').toStdString(), before.join(' ').toStdString());
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), "the user's own notes\n");
        EXPECT_FALSE(QFileInfo::exists(scratch.filePath("missing")));
    }
}

// A runtime folder others can write, and Qt's own fallback for it in a temporary folder anyone can
// write made first by another user: the socket goes to neither, and a second start still hands over.
TEST(HostProgram, NoSocketInAFolderOthersCanWriteAndASecondStartStillHandsOver)
{
    const bool root = ::geteuid() == 0;
    QTemporaryDir shared;
    const auto sharedFolder = [&](const QString& path) {
        const QByteArray name = QFile::encodeName(path);
        EXPECT_TRUE(QDir().mkpath(path));
        EXPECT_EQ(::chmod(name.constData(), 01777), 0);
        if (root) {
            EXPECT_EQ(::chown(name.constData(), otherUser, otherUser), 0);
        }
    };
    const QString runtime = shared.filePath("runtime");
    const QString temp = shared.filePath("tmp");
    sharedFolder(runtime);
    sharedFolder(temp);
    const passwd* user = ::getpwuid(::geteuid());
    ASSERT_NE(user, nullptr);
    sharedFolder(
        QDir(temp).filePath(QStringLiteral("runtime-%1").arg(QString::fromLocal8Bit(user->pw_name))));
    const QStringList sharedBefore = entriesUnder(shared.path());

    HostProgram host;
    host.useAppLibrary(host.buildFile("tests/fixture/libvelk_fixture_app.so"));
    expectOneWindowKeepsBothChanges(host, {"XDG_RUNTIME_DIR=" + runtime, "TMPDIR=" + temp});

    EXPECT_EQ(entriesUnder(shared.path()).join(' ').toStdString(), sharedBefore.join(' ').toStdString());
    // The program's own folder took the socket while it ran, and is open to no one else.
    EXPECT_EQ(modeOf(host.handOverFolder()), mode_t(S_IFDIR | 0700));
    const QStringList own = entriesUnder(host.handOverFolder());
    ASSERT_EQ(own.size(), 1) << own.join(' ').toStdString();
    EXPECT_TRUE(own.first().endsWith(".lock")) << own.first().toStdString();
}

// Neither the lock nor a private folder for the socket: nothing keeps a second start out, and the
// start says so on standard error and in its window rather than run as if it did.
TEST(HostProgram, WithNeitherALockNorAPrivateFolderTheStartSaysSo)
{
    HostProgram host;
    host.useAppLibrary(host.buildFile("tests/fixture/libvelk_fixture_app.so"));
    const QString folder = QDir(host.dataHome()).filePath("velk");
    ASSERT_TRUE(QDir().mkpath(QDir(folder).filePath(SingleInstance::lockFileName())));
    ASSERT_TRUE(QDir().mkpath(host.handOverFolder()));
    ASSERT_EQ(::chmod(QFile::encodeName(host.handOverFolder()).constData(), 0755), 0);
    QString out;
    QString err;
    ASSERT_EQ(host.run({}, &out, &err, {"XDG_RUNTIME_DIR="}), 0) << err.toStdString();
    EXPECT_TRUE(out.contains("visible=1\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("unguarded=" + folder + '\n')) << out.toStdString();
    EXPECT_TRUE(err.contains("cannot be locked")) << err.toStdString();
    EXPECT_TRUE(err.contains(host.handOverFolder() + " has mode 0755")) << err.toStdString();
    EXPECT_TRUE(err.contains("a second start is not kept out")) << err.toStdString();
}
