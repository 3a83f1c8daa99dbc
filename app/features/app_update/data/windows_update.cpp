/*
 * Runs one PowerShell script for both detection and deployment; the pending package and version
 * handed to it select which. With both empty the script reports how the running copy was
 * installed: installed() turns that text into an update target, and installInno() uses it as a
 * gate before it starts an installer. With both set it deploys, and install() compares the printed
 * text with the build it asked for. windowsUpdateRunScript turns a missing SystemRoot or a nonzero
 * exit code into UpdateStateError, so its callers only have to judge the text.
 */
#include "features/app_update/data/windows_update.h"

#include "features/app_update/data/windows_install_script.h"
#include "features/app_update/domain/update_errors.h"

#include <QCoroFuture>
#include <QCryptographicHash>
#include <QFile>
#include <QtConcurrent>

namespace velk {

namespace {

// Accepts 1 to 10 ASCII digits, the same form updateVersionParts takes for a single number, so a
// build that passes here cannot make the later comparison with the feed throw.
bool windowsUpdatePlainBuild(const QString& build)
{
    if (build.isEmpty() || build.size() > 10)
        return false;
    for (const QChar c : build) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// The whole file's size and digest, read off the event loop (an installer may be a gigabyte).
std::optional<std::pair<qint64, QString>> windowsUpdateDigestFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened or read gives no value, which installInno() treats like a wrong
    // digest.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash digest(QCryptographicHash::Sha256);
    if (!digest.addData(&file))
        return std::nullopt;
    return std::pair<qint64, QString>(file.size(), QString::fromLatin1(digest.result().toHex()));
}

// The parameters are taken by value because a coroutine keeps its own copies across a suspension,
// while references could dangle. The shared pointer also keeps the platform alive until the script
// has ended.
QCoro::Task<QString> windowsUpdateRunScript(std::shared_ptr<UpdatePlatform> platform, QString pendingPackage,
                                            QString pendingVersion)
{
    const std::optional<UpdateProcess> process = WindowsUpdate::scriptProcess(
        platform->environment(), platform->runningExecutable(), pendingPackage, pendingVersion);
    if (!process)
        throw UpdateStateError("Windows system directory is missing");
    QCoro::Task<UpdateProcessResult> running = platform->run(*process);
    const UpdateProcessResult result = co_await std::move(running);
    if (result.exitCode != 0)
        throw UpdateStateError("Windows deployment failed");
    // Callers compare the text exactly with "inno" or a build, so a line end left after it would
    // make them fail.
    co_return QString::fromUtf8(result.standardOutput).trimmed();
}

} // namespace

const QStringList& WindowsUpdate::installerArguments()
{
    static const QStringList arguments{QStringLiteral("/CLOSEAPPLICATIONS"),
                                       QStringLiteral("/RESTARTAPPLICATIONS"), QStringLiteral("/NORESTART")};
    return arguments;
}

WindowsUpdate::WindowsUpdate(std::shared_ptr<UpdatePlatform> platform) : m_platform(std::move(platform)) {}

std::optional<UpdateProcess> WindowsUpdate::scriptProcess(const QProcessEnvironment& environment,
                                                          const QString& runningExecutable,
                                                          const QString& pendingPackage,
                                                          const QString& pendingVersion)
{
    const QString systemRoot = environment.value(QStringLiteral("SystemRoot"));
    // An empty value counts as missing too: the path would otherwise begin at "\System32" on the
    // current drive.
    if (!environment.contains(QStringLiteral("SystemRoot")) || systemRoot.isEmpty())
        return std::nullopt;
    UpdateProcess process;
    process.program = systemRoot + QStringLiteral("\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");
    process.arguments = {QStringLiteral("-NoLogo"), QStringLiteral("-NoProfile"),
                         QStringLiteral("-NonInteractive"), QStringLiteral("-Command"),
                         windowsInstallScript()};
    process.environment = environment;
    // All three variables are set even when the values are empty, so a value of the same name
    // inherited from the parent environment is replaced and cannot turn a detection into a
    // deployment.
    process.environment.insert(QStringLiteral("VELK_RUNNING_EXE"), runningExecutable);
    process.environment.insert(QStringLiteral("VELK_PENDING_MSIX"), pendingPackage);
    process.environment.insert(QStringLiteral("VELK_PENDING_VERSION"), pendingVersion);
    return process;
}

QCoro::Task<QString> WindowsUpdate::deploy(QString pendingPackage, QString pendingVersion) const
{
    return windowsUpdateRunScript(m_platform, std::move(pendingPackage), std::move(pendingVersion));
}

QCoro::Task<std::optional<UpdateTarget>> WindowsUpdate::installed(QString architecture, QString build,
                                                                  QString version) const
{
    QCoro::Task<QString> detection = windowsUpdateRunScript(m_platform, {}, {});
    const QString output = co_await std::move(detection);
    if (output == QLatin1String("inno")) {
        // The feed key for Inno Setup exists for x64 alone, so another architecture has no entry
        // to look up.
        if (architecture != QLatin1String("x64") || !windowsUpdatePlainBuild(build))
            co_return std::nullopt;
        co_return UpdateTarget{UpdateChannel::windowsInno, version, build, std::nullopt};
    }
    if (output.isEmpty())
        co_return std::nullopt;
    // Here the script's output, the installed package version, becomes the build; the `build`
    // argument serves only the Inno Setup case.
    co_return UpdateTarget{UpdateChannel::windows, version, output, architecture};
}

QCoro::Task<> WindowsUpdate::installInno(QString file, UpdatePackage package) const
{
    // Copied first: the coroutine may outlive this object.
    const std::shared_ptr<UpdatePlatform> platform = m_platform;
    QCoro::Task<QString> detection = windowsUpdateRunScript(platform, {}, {});
    const QString output = co_await std::move(detection);
    if (output != QLatin1String("inno"))
        throw UpdateFormatError("Invalid Windows installer");
    QFuture<std::optional<std::pair<qint64, QString>>> digesting =
        QtConcurrent::run(windowsUpdateDigestFile, file);
    const auto digest = co_await digesting;
    // toHex() writes lower-case digits, so the expected digest is lowered before the comparison.
    if (!digest || digest->first != package.size || digest->second != package.sha256.toLower())
        throw UpdateFormatError("Invalid Windows installer");
    if (!platform->startDetached(file, installerArguments()))
        throw UpdateStateError("Windows installer could not be started");
}

QCoro::Task<> WindowsUpdate::install(QString file, QString build) const
{
    QCoro::Task<QString> deployment = windowsUpdateRunScript(m_platform, file, build);
    const QString output = co_await std::move(deployment);
    if (output != build)
        throw UpdateFormatError("Windows deployment did not accept the update");
}

} // namespace velk
