#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace velk {

// A program to run to its end: exactly this program, these arguments and this environment; never
// a command line for a shell to split.
struct UpdateProcess {
    QString program;
    QStringList arguments;
    QProcessEnvironment environment;
};

// How it ended. A program that could not be started, crashed or was stopped has no exit code of its
// own and counts as -1.
struct UpdateProcessResult {
    int exitCode = -1;
    QByteArray standardOutput;
};

// What the updater needs of the operating system to find out how it was installed and to hand a
// release over: the process's own environment and executable, running a program to its end, and
// starting one that outlives the request.
class UpdatePlatform {
public:
    virtual ~UpdatePlatform() = default;

    // Whether this system has installations the updater can detect (Windows); elsewhere every copy
    // is offered the download page.
    virtual bool detectsInstallations() const = 0;
    // The application's own environment, which child processes inherit.
    virtual QProcessEnvironment environment() const = 0;
    // The full path of the running executable.
    virtual QString runningExecutable() const = 0;
    // Runs the program to its end without blocking the event loop; standard error is not read.
    virtual QCoro::Task<UpdateProcessResult> run(UpdateProcess process) = 0;
    // Starts the program detached, with the application's environment; false when it did not start.
    virtual bool startDetached(const QString& program, const QStringList& arguments) = 0;
};

// The real one, over QProcess.
class QtUpdatePlatform : public UpdatePlatform {
public:
    bool detectsInstallations() const override;
    QProcessEnvironment environment() const override;
    QString runningExecutable() const override;
    QCoro::Task<UpdateProcessResult> run(UpdateProcess process) override;
    bool startDetached(const QString& program, const QStringList& arguments) override;
};

} // namespace velk
