#include "platform/update_platform.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QFuture>
#include <QProcess>
#include <QPromise>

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
    // Ends when the program has finished, or at once when it could not be started (which QProcess
    // reports without a finished signal).
    auto ended = std::make_shared<QPromise<void>>();
    ended->start();
    const auto end = [ended] {
        if (!ended->future().isFinished())
            ended->finish();
    };
    QProcess* running = process.get();
    QObject::connect(running, &QProcess::finished, running, end);
    QObject::connect(running, &QProcess::errorOccurred, running, [end](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            end();
    });
    const QFuture<void> done = ended->future();
    process->start(QIODevice::ReadOnly);
    // The script ends by itself; the screen shows its busy state while it runs.
    co_await done;
    UpdateProcessResult result;
    if (process->error() == QProcess::FailedToStart)
        co_return result;
    result.standardOutput = process->readAllStandardOutput();
    if (process->exitStatus() == QProcess::NormalExit)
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
