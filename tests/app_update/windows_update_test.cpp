/*
 * Tests how the update service detects, updates and starts a Windows installation without needing
 * Windows. A fake platform records the processes it is asked to run and answers with prepared
 * script output, from which the service derives the update channel or decides whether an
 * installation succeeded. Installer files are real files in a temporary folder, so the size and
 * digest checks read actual bytes. The last test uses the real process runner with a POSIX shell.
 */
#include "core/time/clock.h"
#include "fake_update_platform.h"
#include "features/app_update/application/app_update_service.h"
#include "features/app_update/data/windows_install_script.h"
#include "features/app_update/data/windows_update.h"
#include "features/app_update/domain/update_errors.h"
#include "support/fake_url_launcher.h"
#include "support/run_task.h"
#include "update_test_support.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velk;
using namespace velk::test;

namespace {

// Gives the message of the exception, or a null string if the task succeeded. The unfinished state
// is tested first because it has no error either and would look like success.
template <typename T> QString windowsFailureOf(const TaskOutcome<T>& outcome)
{
    if (!outcome.done)
        return QStringLiteral("did not finish");
    if (!outcome.error)
        return {};
    try {
        std::rethrow_exception(outcome.error);
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
}

// Holds the fakes that a service points to. The launcher and the clock are passed as plain
// pointers, so the fixture must outlive the services it makes and their tasks.
struct WindowsServiceFixture {
    std::shared_ptr<FakeUpdatePlatform> platform = std::make_shared<FakeUpdatePlatform>();
    FakeUrlLauncher launcher;
    FakeClock clock;

    AppUpdateService service(const QString& build = QStringLiteral("104")) const
    {
        AppUpdateService::Options options;
        // With no feed addresses, these tests cannot reach an update server.
        options.feed.candidates = {};
        options.platform = platform;
        // The method is const, which makes the launcher const as well, while the options take a
        // pointer they may modify.
        options.launcher = const_cast<FakeUrlLauncher*>(&launcher);
        options.clock = &clock;
        options.version = QStringLiteral("1.0.1");
        options.build = build;
        options.downloadPage = QUrl(QStringLiteral("https://velk.example/velk.html"));
        return AppUpdateService(options);
    }
};

} // namespace

TEST(WindowsUpdate, DetectsTheInstallationFromTheScriptsOutput)
{
    struct Case {
        const char* output;
        const char* build;
        UpdateChannel channel;
        const char* targetBuild;
    };
    // The script's output chooses the channel: the word inno, with surrounding white space
    // ignored, means the installer, and a four-part version means a package. For the installer the
    // application's own build must also be usable: 1a is not a number and the eleven digits of
    // 12345678901 are too many, so both leave the copy unavailable.
    const Case cases[] = {
        {"inno", "104", UpdateChannel::windowsInno, "104"},
        {"  inno\r\n", "104", UpdateChannel::windowsInno, "104"},
        {"inno", "", UpdateChannel::unavailable, "104"},
        {"inno", "1a", UpdateChannel::unavailable, "1a"},
        {"inno", "12345678901", UpdateChannel::unavailable, "12345678901"},
        {"1.0.1.0\r\n", "104", UpdateChannel::windows, "1.0.1.0"},
        {"", "104", UpdateChannel::unavailable, "104"},
    };
    for (const Case& c : cases) {
        WindowsServiceFixture fixture;
        fixture.platform->answer(c.output);
        const QString build = QString::fromLatin1(c.build);
        const UpdateTarget target = finishTask(fixture.service(build).installed());
        EXPECT_EQ(target.channel, c.channel) << c.output << " " << c.build;
        EXPECT_EQ(target.version, QStringLiteral("1.0.1"));
        EXPECT_EQ(target.build,
                  c.channel == UpdateChannel::unavailable ? build : QString::fromLatin1(c.targetBuild));
        EXPECT_EQ(target.architecture, c.channel == UpdateChannel::windows
                                           ? std::optional<QString>(QStringLiteral("x64"))
                                           : std::nullopt);
    }
}

TEST(WindowsUpdate, RunsTheScriptWithExactlyItsProgramArgumentsAndVariables)
{
    WindowsServiceFixture fixture;
    fixture.platform->answer("");
    finishTask(fixture.service().installed());
    ASSERT_EQ(fixture.platform->runs.size(), 1);
    const UpdateProcess& process = fixture.platform->runs[0];
    EXPECT_EQ(process.program,
              QStringLiteral("C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe"));
    // The script text itself is the last argument, so no script file has to exist on disk.
    EXPECT_EQ(process.arguments, (QStringList{QStringLiteral("-NoLogo"), QStringLiteral("-NoProfile"),
                                              QStringLiteral("-NonInteractive"), QStringLiteral("-Command"),
                                              windowsInstallScript()}));
    // The search path is narrowed to the system folder, so the script does not find programs
    // through the user's own PATH.
    EXPECT_EQ(process.environment.value(QStringLiteral("PATH")), QStringLiteral("C:\\Windows\\System32"));
    EXPECT_EQ(process.environment.value(QStringLiteral("VELK_RUNNING_EXE")), fixture.platform->exe);
    EXPECT_TRUE(process.environment.contains(QStringLiteral("VELK_PENDING_MSIX")));
    // The fallback value tells a variable that is missing from one that is present but blank: a
    // missing one would give "unset" and fail the comparison.
    EXPECT_EQ(process.environment.value(QStringLiteral("VELK_PENDING_MSIX"), QStringLiteral("unset")),
              QString());
    EXPECT_EQ(process.environment.value(QStringLiteral("VELK_PENDING_VERSION"), QStringLiteral("unset")),
              QString());

    // The deployment hands the package and version in the same variables.
    fixture.platform->answer("1.0.2.0");
    finishTask(fixture.service().installPackage(
        UpdateChannel::windows, QStringLiteral("C:\\Temp\\velk-release-1\\update.msix"),
        UpdatePackage{"velk/update.msix", "update.msix", QString(64, 'a'), 10, "1.0.2.0"}));
    ASSERT_EQ(fixture.platform->runs.size(), 2);
    const QProcessEnvironment& deploy = fixture.platform->runs[1].environment;
    EXPECT_EQ(deploy.value(QStringLiteral("VELK_PENDING_MSIX")),
              QStringLiteral("C:\\Temp\\velk-release-1\\update.msix"));
    EXPECT_EQ(deploy.value(QStringLiteral("VELK_PENDING_VERSION")), QStringLiteral("1.0.2.0"));

    // The script is one fixed text that reaches its inputs only through those variables.
    const QString script = windowsInstallScript();
    // The script travels as one command-line argument, where a double quote would need escaping.
    EXPECT_FALSE(script.contains(QLatin1Char('"')));
    // The script is not run here; these pieces only pin parts of its text, so rewording one of
    // them in the script means changing this list too.
    for (const char* piece :
         {"$env:VELK_RUNNING_EXE", "$env:VELK_PENDING_MSIX", "$env:VELK_PENDING_VERSION",
          "Velk.com.sorvik.velk_is1", "InstallLocation", "'velk.exe'", "'AppxManifest.xml'", "262144",
          "DtdProcessing]::Prohibit", "-DeferRegistrationWhenPackagesAreInUse",
          "Velk is not running from its MSIX package", "Invalid MSIX manifest",
          "MSIX identity or version does not match"})
        EXPECT_TRUE(script.contains(QLatin1String(piece))) << piece;
}

TEST(WindowsUpdate, ScriptFailuresAreStateErrors)
{
    WindowsServiceFixture fixture;
    // The path of PowerShell is built from SystemRoot. Without it the task has to fail before a
    // process is run, which the empty list of runs confirms.
    fixture.platform->env.remove(QStringLiteral("SystemRoot"));
    EXPECT_EQ(windowsFailureOf(runTask(fixture.service().installed())),
              QStringLiteral("Windows system directory is missing"));
    EXPECT_TRUE(fixture.platform->runs.isEmpty());

    fixture.platform->env.insert(QStringLiteral("SystemRoot"), QStringLiteral("C:\\Windows"));
    // The output alone would pass as an installation, so this shows that the exit code takes
    // precedence. The real platform reports -1 for a program that could not be started.
    for (const int code : {1, -1, 255}) {
        fixture.platform->answer("inno", code);
        EXPECT_EQ(windowsFailureOf(runTask(fixture.service().installed())),
                  QStringLiteral("Windows deployment failed"));
    }
    const UpdatePackage package{"velk/update.msix", "update.msix", QString(64, 'a'), 10, "1.0.2.0"};
    for (const QByteArray& output : {QByteArray("1.0.2"), QByteArray("1.0.2.1"), QByteArray("")}) {
        fixture.platform->answer(output);
        EXPECT_EQ(windowsFailureOf(runTask(
                      fixture.service().installPackage(UpdateChannel::windows, "update.msix", package))),
                  QStringLiteral("Windows deployment did not accept the update"));
    }
    for (const UpdateChannel channel :
         {UpdateChannel::unavailable, UpdateChannel::androidDirect, UpdateChannel::iosStore}) {
        EXPECT_EQ(windowsFailureOf(runTask(fixture.service().installPackage(channel, "f", package))),
                  QStringLiteral("Missing package installer"));
    }
}

TEST(WindowsUpdate, StartsOnlyTheInstallerThatWasDownloaded)
{
    QTemporaryDir folder;
    const QByteArray bytes("the installer's bytes");
    const QString file = folder.filePath(QStringLiteral("update.exe"));
    // The file object is closed when the lambda returns, so the content is on disk before the
    // service reads it.
    const auto writeFile = [&](const QByteArray& content) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(content);
    };
    writeFile(bytes);
    const UpdatePackage package{"velk/update.exe", "update.exe", sha256Hex(bytes), bytes.size(), "105"};

    struct Case {
        const char* name;
        QByteArray script;
        QByteArray content;
        const char* failure;
    };
    QByteArray changed = bytes;
    // Replaces the first letter and keeps the length, so only the digest can reveal the change;
    // the longer case differs in size as well.
    changed[0] = 'T';
    // In the first two rows the file no longer matches the package. In the last two it does, but
    // the script no longer reports an installer copy, so the installation is detected again before
    // the installer is started.
    const Case cases[] = {
        {"changed after download", "inno", changed, "Invalid Windows installer"},
        {"longer", "inno", bytes + "!", "Invalid Windows installer"},
        {"no longer an installation", "", bytes, "Invalid Windows installer"},
        {"a package now", "1.0.1.0", bytes, "Invalid Windows installer"},
    };
    for (const Case& c : cases) {
        // A new fixture for each case keeps its list of started programs separate from the others.
        WindowsServiceFixture fixture;
        writeFile(c.content);
        fixture.platform->answer(c.script);
        EXPECT_EQ(windowsFailureOf(
                      runTask(fixture.service().installPackage(UpdateChannel::windowsInno, file, package))),
                  QLatin1String(c.failure))
            << c.name;
        EXPECT_TRUE(fixture.platform->started.isEmpty()) << c.name;
    }

    WindowsServiceFixture fixture;
    writeFile(bytes);
    fixture.platform->answer("inno");
    EXPECT_TRUE(completes(fixture.service().installPackage(UpdateChannel::windowsInno, file, package)));
    ASSERT_EQ(fixture.platform->started.size(), 1);
    EXPECT_EQ(fixture.platform->started[0].first, file);
    // The whole list is compared, so an added, missing or reordered switch fails the test.
    EXPECT_EQ(fixture.platform->started[0].second,
              (QStringList{QStringLiteral("/CLOSEAPPLICATIONS"), QStringLiteral("/RESTARTAPPLICATIONS"),
                           QStringLiteral("/NORESTART")}));

    // A start that did not happen is a failure, never a hand-over.
    fixture.platform->answer("inno");
    fixture.platform->startWorks = false;
    EXPECT_EQ(windowsFailureOf(
                  runTask(fixture.service().installPackage(UpdateChannel::windowsInno, file, package))),
              QStringLiteral("Windows installer could not be started"));
}

TEST(WindowsUpdate, ElsewhereTheCopyIsUnavailableAndGetsTheDownloadPage)
{
    WindowsServiceFixture fixture;
    // On a system that cannot detect installations the service must not run the script at all;
    // version and build then come straight from the options.
    fixture.platform->detects = false;
    const UpdateTarget target = finishTask(fixture.service().installed());
    EXPECT_EQ(target, (UpdateTarget{UpdateChannel::unavailable, QStringLiteral("1.0.1"),
                                    QStringLiteral("104"), std::nullopt}));
    EXPECT_TRUE(fixture.platform->runs.isEmpty());

    EXPECT_TRUE(completes(fixture.service().openDownloadPage()));
    EXPECT_EQ(fixture.launcher.opened, QList<QUrl>{QUrl(QStringLiteral("https://velk.example/velk.html"))});
    // A launcher that declines and one that throws must look the same to the caller: both end in
    // the same message.
    for (const auto answer : {FakeUrlLauncher::Answer::refuse, FakeUrlLauncher::Answer::raise}) {
        fixture.launcher.answer = answer;
        EXPECT_EQ(windowsFailureOf(runTask(fixture.service().openDownloadPage())),
                  QStringLiteral("Update page could not be opened"));
    }

    // The build's own settings: this system's platform finds no installation, the version and
    // build are the package's, and the page and downloads are where the build says.
    const AppUpdateService::Options defaults = AppUpdateService::defaults(&fixture.launcher);
    // Holds only where the real platform reports no detection, so this test is meant for a system
    // other than Windows.
    EXPECT_FALSE(defaults.platform->detectsInstallations());
    EXPECT_EQ(defaults.version, QStringLiteral("1.0.1"));
    EXPECT_EQ(defaults.build, QStringLiteral("104"));
    EXPECT_EQ(defaults.downloadPage.scheme(), QStringLiteral("https"));
    EXPECT_EQ(defaults.downloadPage.path(), QStringLiteral("/velk.html"));
    // Downloads go to the user's own cache, never straight into the shared temporary folder (the
    // cache itself may lie under it, as it does when HOME does).
    EXPECT_EQ(defaults.downloadBase, QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                                         .filePath(QStringLiteral("updates")));
    EXPECT_NE(QDir(defaults.downloadBase).canonicalPath(), QDir(QDir::tempPath()).canonicalPath());
}

TEST(WindowsUpdate, TheSystemPlatformRunsAProgramToItsEnd)
{
    QtUpdatePlatform platform;
    UpdateProcess process;
    process.program = QStringLiteral("/bin/sh");
    // The shell prints the variable to standard output and another word to standard error, then
    // exits with 3. This shows in one run that the environment is passed on, that the two streams
    // are kept apart and that a non-zero exit is returned as a result rather than raised.
    process.arguments = {QStringLiteral("-c"),
                         QStringLiteral("printf '%s' \"$VELK_PENDING_VERSION\"; echo oops >&2; exit 3")};
    // Starts from the full system environment, because the process gets exactly the set it is
    // handed.
    process.environment = QProcessEnvironment::systemEnvironment();
    process.environment.insert(QStringLiteral("VELK_PENDING_VERSION"), QStringLiteral("1.0.2.0"));
    const UpdateProcessResult result = finishTask(platform.run(process));
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.standardOutput, QByteArray("1.0.2.0"));

    process.program = QStringLiteral("/nonexistent/velk-no-such-program");
    // A program that cannot be started still completes the task, with -1 as its exit code, so
    // callers have to look at the code and not wait for an exception.
    EXPECT_EQ(finishTask(platform.run(process)).exitCode, -1);
    EXPECT_FALSE(platform.startDetached(process.program, {}));
}
