/*
 * Plays the part of a window system in tests: operations finish at once in memory and leave their
 * traces in public lists that the test reads or changes directly. Only invoke() can be held open,
 * through pendingInvoke, so a test can look at the state while a call is unanswered and then
 * answer it. The start() helpers run a task without blocking and return a shared Outcome, which
 * collect() fills when the task ends by value or by exception.
 */
#pragma once

#include "core/desktop_window_kit/window_completion.h"
#include "core/desktop_window_kit/window_errors.h"
#include "core/desktop_window_kit/window_host.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace velk::test {

// A multi-window host in memory: windows are numbers, every operation is logged, and the test
// decides which windows are live and when calls to other windows are answered.
class FakeWindowHost : public WindowHost {
public:
    struct Created {
        qint64 id;
        JsonValue launch;
    };

    // Only grows, so the id of a closed window is not given out again.
    qint64 nextId = 1;
    std::vector<Created> created;
    QList<qint64> live;
    QStringList log;
    bool failCreate = false;
    // invoke() waits on this when set; completes with null otherwise.
    std::shared_ptr<WindowCompletion<JsonValue>> pendingInvoke;
    struct Invocation {
        qint64 target;
        QString method;
        JsonValue argument;
    };
    std::vector<Invocation> invocations;
    CallHandler handler;

    QCoro::Task<qint64> createWindow(QString launchRecord) override
    {
        // Thrown inside the coroutine, so the caller meets it on awaiting the task; no id is used
        // and nothing is recorded.
        if (failCreate)
            throw WindowChannelError(QStringLiteral("create_failed"), QStringLiteral("no windows today"));
        const qint64 id = nextId++;
        // Parsing comes before the window counts as live: a malformed record throws here, and
        // neither live nor log mentions the id, though it is used up.
        created.push_back({id, JsonValue::parseOrThrow(launchRecord)});
        live.append(id);
        log << QStringLiteral("create %1").arg(id);
        co_return id;
    }
    QCoro::Task<QList<qint64>> liveWindowIds() override
    {
        const QList<qint64> ids = live; // co_return would move from the member itself
        co_return ids;
    }
    QCoro::Task<> setFrame(qint64 id, QRectF frame) override
    {
        log << QStringLiteral("frame %1 %2,%3 %4x%5")
                   .arg(id)
                   .arg(frame.x())
                   .arg(frame.y())
                   .arg(frame.width())
                   .arg(frame.height());
        co_return;
    }
    QCoro::Task<> center(qint64 id) override
    {
        log << QStringLiteral("center %1").arg(id);
        co_return;
    }
    QCoro::Task<> setTitle(qint64 id, QString title) override
    {
        log << QStringLiteral("title %1 %2").arg(id).arg(title);
        co_return;
    }
    QCoro::Task<> show(qint64 id) override
    {
        log << QStringLiteral("show %1").arg(id);
        co_return;
    }
    QCoro::Task<> close(qint64 id) override
    {
        log << QStringLiteral("close %1").arg(id);
        // Does nothing for an id that is not live, so a second close only adds a log line.
        live.removeAll(id);
        co_return;
    }
    QCoro::Task<JsonValue> invoke(qint64 target, QString method, JsonValue argument) override
    {
        // Recorded before any waiting, so a test can inspect the call while it is still
        // unanswered.
        invocations.push_back({target, method, argument});
        if (pendingInvoke) {
            // The local copy keeps the completion alive while this call is suspended, even if the
            // test resets or replaces pendingInvoke.
            auto waiting = pendingInvoke;
            auto waitTask = WindowCompletion<JsonValue>::wait(waiting);
            const std::optional<JsonValue> answer = co_await waitTask;
            co_return *answer;
        }
        co_return JsonValue();
    }
    void setCallHandler(CallHandler h) override { handler = std::move(h); }

    // Needs at least one successful createWindow, as back() has no meaning on an empty vector.
    QString lastToken() const { return created.back().launch[u"readyToken"].asString().value_or(QString()); }
};

// The outcome of a task started now and finished later.
template <typename T> struct Outcome {
    // Set last, after the other fields; done with an empty value means the task threw.
    bool done = false;
    std::optional<T> value;
    QString error;
    QString code;
    bool notImplemented = false;
};

// Both parameters are taken by value so that they live in the coroutine's frame after start() has
// returned. The first matching handler wins, so those that keep extra detail stand before the
// broader ones.
template <typename T> QCoro::Task<> collect(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome)
{
    try {
        outcome->value = co_await task;
    } catch (const WindowChannelError& e) {
        outcome->code = e.code();
        outcome->error = e.text();
    } catch (const WindowNotImplementedError& e) {
        outcome->notImplemented = true;
        outcome->error = e.message();
    } catch (const WindowError& e) {
        outcome->error = e.message();
    } catch (const std::exception& e) {
        outcome->error = QString::fromUtf8(e.what());
    }
    outcome->done = true;
}

template <typename T> std::shared_ptr<Outcome<T>> start(QCoro::Task<T> task)
{
    auto outcome = std::make_shared<Outcome<T>>();
    // The returned task can be dropped: a QCoro task starts at once and runs on without its
    // handle. If nothing suspends, the outcome is already done on return.
    collect(std::move(task), outcome);
    return outcome;
}

// Gives a task without a result a value to store, since std::optional<void> does not exist; true
// is reached only if the task did not throw.
inline QCoro::Task<bool> asBool(QCoro::Task<> task)
{
    co_await task;
    co_return true;
}

// Preferred over the template for Task<>, being a non-template; the inner call then picks the
// template with T = bool.
inline std::shared_ptr<Outcome<bool>> start(QCoro::Task<> task)
{
    return start(asBool(std::move(task)));
}

} // namespace velk::test
