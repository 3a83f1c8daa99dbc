#include "runner/runner_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

// A private copy of the host program beside the engine libraries, with a data folder of the test's choosing.
class HostProgram {
public:
    HostProgram()
    {
        const QDir build(QString::fromUtf8(qgetenv("VELK_BUILD_DIR").isEmpty() ? VELK_BINARY_DIR
                                                                               : qgetenv("VELK_BUILD_DIR")));
        m_build = build;
        QFile::copy(build.filePath("velk"), m_dir.filePath("velk"));
        QFile::setPermissions(m_dir.filePath("velk"), QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
        for (const char* lib : {"libvelk_engine.so", "libtarvel_plugin.so"})
            QFile::link(build.filePath(lib), m_dir.filePath(lib));
        QDir(m_dir.path()).mkdir("data");
    }

    void useAppLibrary(const QString& path) { QFile::link(path, m_dir.filePath("data/libapp.so")); }
    QString buildFile(const QString& name) const { return m_build.filePath(name); }

    int run(const QStringList& arguments, QString* out, QString* err, const QStringList& extraEnv = {})
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        for (const QString& entry : extraEnv)
            env.insert(entry.section('=', 0, 0), entry.section('=', 1));
        process.setProcessEnvironment(env);
        process.start(m_dir.filePath("velk"), arguments);
        if (!process.waitForFinished(120000)) {
            process.kill();
            return -1;
        }
        *out = QString::fromUtf8(process.readAllStandardOutput());
        *err = QString::fromUtf8(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    }

private:
    QTemporaryDir m_dir;
    QDir m_build;
};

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
