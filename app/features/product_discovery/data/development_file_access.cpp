/*
 * Reads and writes development files without blocking the calling thread. Each public coroutine
 * packs its blocking work into a lambda that owns its data, and developmentFileOnWorker runs it on
 * a private pool, brings back a value or an exception and rethrows the latter where the caller
 * awaits. The three readers share one chunked, size-limited read; the task and report readers
 * decode in the same job.
 */
#include "features/product_discovery/data/development_file_access.h"

#include "features/product_discovery/domain/development/development_errors.h"
#include "features/product_discovery/domain/development/development_file.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <optional>

namespace velk {

namespace {

// Also bounds the overshoot: at most one chunk beyond the limit is held before a read is refused.
constexpr qsizetype developmentFileChunkBytes = 4096;

// A pool of its own: a slow disk never holds up the workers other features share.
QThreadPool& developmentFilePool()
{
    // Created once on first use and never deleted, so no static destructor waits for a slow job at
    // exit. With two threads, a third job waits for a free one.
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool();
        created->setMaxThreadCount(2);
        return created;
    }();
    return *pool;
}

// What a worker hands back: a value or the exception it raised.
template <typename T> struct DevelopmentFileOutcome {
    // Empty exactly when error is set; being optional, it also spares T a default constructor.
    std::optional<T> value;
    std::exception_ptr error;
};

// The work is copied into the job and runs on another thread, so it must capture by value.
template <typename T, typename Work> QCoro::Task<T> developmentFileOnWorker(Work work)
{
    QFuture<DevelopmentFileOutcome<T>> job = QtConcurrent::run(&developmentFilePool(), [work]() {
        DevelopmentFileOutcome<T> outcome;
        try {
            outcome.value = work();
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
    DevelopmentFileOutcome<T> outcome = co_await job;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.value);
}

// Runs on a worker thread.
QByteArray developmentFileReadBlocking(const QString& path)
{
    // Checked before opening, since opening a pipe could already block. A missing path or a
    // directory fails here too.
    if (!QFileInfo(path).isFile())
        throw DevelopmentFileError(QStringLiteral("Not a readable file: %1").arg(path).toStdString());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DevelopmentFileError(
            QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()).toStdString());
    QByteArray bytes;
    while (true) {
        QByteArray chunk = file.read(developmentFileChunkBytes);
        // An empty chunk means either the end or a failed read; only error() tells them apart. An
        // empty file thus gives empty bytes, and a file of exactly the limit still passes.
        if (chunk.isEmpty()) {
            if (file.error() != QFileDevice::NoError)
                throw DevelopmentFileError(
                    QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()).toStdString());
            return bytes;
        }
        // Stop before holding more than the limit: the rest of the file is never read.
        if (bytes.size() + chunk.size() > developmentFileMaxBytes)
            throw DevelopmentFormatError(QStringLiteral("Development report is too large"));
        bytes.append(chunk);
    }
}

} // namespace

QCoro::Task<QByteArray> readDevelopmentFileBytes(QString path)
{
    auto reading = developmentFileOnWorker<QByteArray>([path] { return developmentFileReadBlocking(path); });
    co_return co_await reading;
}

QCoro::Task<DevelopmentTask> readDevelopmentTaskFile(QString path)
{
    auto reading = developmentFileOnWorker<DevelopmentTask>(
        [path] { return DevelopmentTask::decode(developmentFileReadBlocking(path)); });
    co_return co_await reading;
}

QCoro::Task<DevelopmentReport> readDevelopmentReportFile(QString path)
{
    auto reading = developmentFileOnWorker<DevelopmentReport>(
        [path] { return DevelopmentReport::decode(developmentFileReadBlocking(path)); });
    co_return co_await reading;
}

QCoro::Task<> writeDevelopmentTaskFile(QString path, DevelopmentTask task)
{
    // Encoded before the hand-over, so the worker needs only the bytes and a failing encode
    // touches no file.
    const QByteArray bytes = task.encode();
    auto writing = developmentFileOnWorker<bool>([path, bytes] {
        QSaveFile file(path);
        // The order matters: commit, which puts the new file in place, is reached only after every
        // byte was accepted. Otherwise QSaveFile discards its temporary file.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw DevelopmentFileError(
                QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()).toStdString());
        return true;
    });
    co_await writing;
}

} // namespace velk
