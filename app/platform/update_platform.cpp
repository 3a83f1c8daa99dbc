#include "platform/update_platform.h"

#include <QCoreApplication>
#include <QCoroProcess>
#include <QProcess>

#include <memory>

namespace velk {

bool QtUpdatePlatform::detectsInstallations() const
{
#ifdef Q_OS_WIN
    return true;
#else
    return false;
#endif
}

QProcessEnvironment QtUpdatePlatform::environment() const
{
    return QProcessEnvironment::systemEnvironment();
}

QString QtUpdatePlatform::runningExecutable() const
{
    return QCoreApplication::applicationFilePath();
}

QCoro::Task<UpdateProcessResult> QtUpdatePlatform::run(UpdateProcess update)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(update.program);
    process->setArguments(update.arguments);
    process->setProcessEnvironment(update.environment);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    // Standard error is never read; keeping it would only let it pile up.
    process->setStandardErrorFile(QProcess::nullDevice());
    const bool started = co_await qCoro(process.get()).start(QIODevice::ReadOnly);
    UpdateProcessResult result;
    if (!started)
        co_return result;
    // The script ends by itself; the screen shows its busy state while it runs.
    co_await qCoro(process.get()).waitForFinished(std::chrono::milliseconds(-1));
    result.standardOutput = process->readAllStandardOutput();
    if (process->exitStatus() == QProcess::NormalExit && process->error() != QProcess::FailedToStart)
        result.exitCode = process->exitCode();
    co_return result;
}

bool QtUpdatePlatform::startDetached(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}

} // namespace velk
