/*
 * Stands in for the operating system in the update tests: a test sets the public fields and queues
 * answers, then reads back which processes were requested. Answers are used up in the order they
 * were queued, one for each run() call, so they must match the order of the scripts.
 */
#pragma once

#include "platform/update_platform.h"

#include <QCoroTimer>
#include <QList>

#include <functional>
#include <optional>

namespace velk::test {

// Answers the script as told and records every process; nothing is ever run.
class FakeUpdatePlatform : public UpdatePlatform {
public:
    FakeUpdatePlatform()
    {
        env.insert(QStringLiteral("SystemRoot"), QStringLiteral("C:\\Windows"));
        env.insert(QStringLiteral("PATH"), QStringLiteral("C:\\Windows\\System32"));
    }

    bool detectsInstallations() const override { return detects; }
    QProcessEnvironment environment() const override { return env; }
    QString runningExecutable() const override { return exe; }
    // The process is taken by value, so it stays valid while the coroutine is suspended.
    QCoro::Task<UpdateProcessResult> run(UpdateProcess process) override
    {
        runs.append(process);
        // Called after recording but before any waiting, so a hook sees its own process as
        // runs.last().
        if (beforeAnswer)
            beforeAnswer();
        if (held) {
            // Waits until the test lets the script end.
            while (held) {
                auto pause = QCoro::sleepFor(std::chrono::milliseconds(5));
                co_await pause;
            }
        }
        // Taken only after the hold ends, so an answer queued during the hold still counts.
        co_return answers.isEmpty() ? UpdateProcessResult{0, {}} : answers.takeFirst();
    }
    bool startDetached(const QString& program, const QStringList& arguments) override
    {
        // Recorded even when startWorks makes the start fail.
        started.append({program, arguments});
        return startWorks;
    }

    void answer(const QByteArray& output, int exitCode = 0) { answers.append({exitCode, output}); }

    bool detects = true;
    QProcessEnvironment env;
    QString exe = QStringLiteral("C:\\Users\\ada\\AppData\\Local\\Programs\\Velk\\velk.exe");
    QList<UpdateProcessResult> answers;
    QList<UpdateProcess> runs;
    QList<std::pair<QString, QStringList>> started;
    bool startWorks = true;
    bool held = false;
    std::function<void()> beforeAnswer;
};

} // namespace velk::test
