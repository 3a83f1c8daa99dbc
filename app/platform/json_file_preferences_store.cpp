#include "platform/json_file_preferences_store.h"

#include "core/json/json_value.h"
#include "core/json/json_write_as_read.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>

namespace velk {

struct JsonFilePreferencesStore::State {
    QString filePath;
    QMutex mutex;                  // guards everything below
    std::optional<JsonValue> data; // the file's object once read
    // The file exists but holds no usable object: reads see no values until the first write
    // keeps it aside and starts a fresh file.
    bool unreadable = false;
};

namespace {

// All preference files share one worker thread, so operations run strictly in the order asked.
QThreadPool* fileThread()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool; // lives as long as the process, like the stores' queued work
        p->setMaxThreadCount(1);
        // The worker ends when the application's own pool lets its threads end, not 30 s after a save.
        p->setExpiryTimeout(QThreadPool::globalInstance()->expiryTimeout());
        return p;
    }();
    return pool;
}

// What went wrong; an empty message on success.
struct PreferencesFailure {
    QString message;
    PreferencesError::Cause cause = PreferencesError::Cause::unknown;
    QString path;

    PreferencesFailure() = default;
    PreferencesFailure(QString text, PreferencesError::Cause why = PreferencesError::Cause::unknown,
                       const QString& where = {})
        : message(std::move(text)), cause(why), path(QDir::toNativeSeparators(where))
    {
    }
    bool failed() const { return !message.isEmpty(); }
};

struct Outcome {
    PreferencesFailure error;
    JsonValue value;
};

[[noreturn]] void throwFailure(const PreferencesFailure& failure)
{
    throw PreferencesError(failure.message, failure.cause, failure.path);
}

PreferencesFailure notAFileFailure(const QString& path)
{
    return {QStringLiteral("%1 is not a regular file; it was not read and is left as it is.").arg(path),
            PreferencesError::Cause::notAFile, path};
}

// The nearest folder at or above `folder` that exists.
QString nearestExistingFolder(QString folder)
{
    while (!QFileInfo(folder).exists()) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            break;
        folder = parent;
    }
    return folder;
}

// Whether writing at `folder` fails for want of room: the disk reports too little for `bytes`.
bool lacksRoomFor(const QString& folder, qint64 bytes)
{
    QStorageInfo storage(nearestExistingFolder(folder));
    storage.refresh();
    // A margin for the file system's own blocks.
    constexpr qint64 margin = 8 * 1024;
    return storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < bytes + margin;
}

// Why a file could not be made or written in `folder`, when it can be told.
PreferencesFailure preferencesWriteFailure(const QString& message, const QString& folder, qint64 bytes,
                                           bool resourceError)
{
    const QString existing = nearestExistingFolder(folder);
    const QFileInfo info(existing);
    if (info.isDir() && !info.isWritable())
        return {message, PreferencesError::Cause::readOnly, existing};
    if (resourceError || lacksRoomFor(folder, bytes))
        return {message, PreferencesError::Cause::diskFull, existing};
    if (!QStorageInfo(existing).isReadOnly())
        return {message};
    return {message, PreferencesError::Cause::readOnly, existing};
}

// Reads the file into the cache if not done yet; the failure, if any.
PreferencesFailure ensureLoaded(JsonFilePreferencesStore::State& state)
{
    if (state.data)
        return {};
    // exists() and isFile() follow links: a link to a file reads as the file, a broken one as
    // absent.
    const QFileInfo info(state.filePath);
    if (!info.exists()) {
        state.data = JsonValue::object();
        return {};
    }
    if (!info.isFile()) {
        // A pipe would hold the worker until something writes to it, a device could feed it
        // without end: what is no file is never opened, never moved and never replaced. Looked
        // at again on every use, so it reads once it has been put right.
        return notAFileFailure(state.filePath);
    }
    QFile file(state.filePath);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("The preferences file could not be read: %1").arg(file.errorString())};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {QStringLiteral("The preferences file could not be read: %1").arg(file.errorString())};
    JsonParseError parseError;
    auto value = JsonValue::parseUtf8(bytes, &parseError);
    if (!value || !value->isObject()) {
        // Failing every read and write here would block every setting and record for good;
        // start empty instead and keep the file when the first write replaces it.
        state.unreadable = true;
        state.data = JsonValue::object();
        return {};
    }
    state.unreadable = false;
    state.data = std::move(*value);
    return {};
}

// A name beside the file that holds nothing yet, so an older kept copy is never replaced.
QString freeAsideName(const QString& path)
{
    const QString base = path + QStringLiteral(".unreadable");
    QString candidate = base;
    for (int n = 1; QFileInfo::exists(candidate); ++n)
        candidate = base + QLatin1Char('.') + QString::number(n);
    return candidate;
}

// Moves the unreadable file aside; the failure when it stays where it is. `keptAs` gets the
// name it is kept under when it was moved.
PreferencesFailure keepUnreadableAside(JsonFilePreferencesStore::State& state, QString* keptAs = nullptr)
{
    if (!state.unreadable)
        return {};
    if (QFileInfo::exists(state.filePath)) {
        const QString aside = freeAsideName(state.filePath);
        if (!QFile::rename(state.filePath, aside)) {
            return preferencesWriteFailure(
                QStringLiteral(
                    "The unreadable preferences file could not be kept as %1; it was left as it is.")
                    .arg(aside),
                QFileInfo(state.filePath).absolutePath(), 0, false);
        }
        if (keptAs)
            *keptAs = aside;
    }
    state.unreadable = false;
    return {};
}

PreferencesFailure writeFile(const QString& path, const JsonValue& data)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder)) {
        return preferencesWriteFailure(
            QStringLiteral("The preferences folder could not be created: %1").arg(folder), folder, 0, false);
    }
    // Numbers beyond a double's range ("1e999") read as infinite; they are written back as they
    // were read, so one such number never blocks every later save.
    const QByteArray bytes = jsonIndentedAsRead(data).toUtf8() + '\n';
    QSaveFile file(path);
    const auto failed = [&] {
        return preferencesWriteFailure(
            QStringLiteral("The preferences file could not be written: %1").arg(file.errorString()), folder,
            bytes.size(), file.error() == QFileDevice::ResourceError);
    };
    // Unbuffered, so a write that finds no room fails here: buffered, the bytes would first go out
    // as the file is committed, and a full disk could then leave an empty file in place of the
    // old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failed();
    if (file.write(bytes) != bytes.size()) {
        PreferencesFailure failure = failed();
        file.cancelWriting();
        return failure;
    }
    if (!file.commit())
        return failed();
    return {};
}

// Whatever goes wrong on the worker (a full disk, memory, a value the writer refuses) comes back
// as an error text, so callers see PreferencesError and never QUnhandledException.
template <typename Work> Outcome guarded(Work&& work)
{
    try {
        return work();
    } catch (const std::exception& error) {
        Outcome outcome;
        outcome.error = PreferencesFailure(QStringLiteral("The preferences file could not be used: %1")
                                               .arg(QString::fromUtf8(error.what())));
        return outcome;
    } catch (...) {
        Outcome outcome;
        outcome.error = PreferencesFailure(QStringLiteral("The preferences file could not be used."));
        return outcome;
    }
}

Outcome readValue(const std::shared_ptr<JsonFilePreferencesStore::State>& state, const QString& key)
{
    QMutexLocker lock(&state->mutex);
    Outcome outcome;
    outcome.error = ensureLoaded(*state);
    if (!outcome.error.failed())
        outcome.value = (*state->data)[key];
    return outcome;
}

Outcome change(const std::shared_ptr<JsonFilePreferencesStore::State>& state,
               const std::function<void(JsonValue&)>& edit)
{
    QMutexLocker lock(&state->mutex);
    Outcome outcome;
    outcome.error = ensureLoaded(*state);
    if (!outcome.error.failed())
        outcome.error = keepUnreadableAside(*state);
    if (outcome.error.failed())
        return outcome;
    JsonValue updated = *state->data;
    edit(updated);
    outcome.error = writeFile(state->filePath, updated);
    if (!outcome.error.failed())
        state->data = std::move(updated);
    return outcome;
}

// GCC 12 mishandles non-trivial temporaries inside co_await expressions (they can be destroyed
// twice), so the coroutines below await only named locals.
template <typename T>
QCoro::Task<std::optional<T>> readTask(std::shared_ptr<JsonFilePreferencesStore::State> state, QString key,
                                       std::optional<T> (*convert)(const JsonValue&))
{
    const auto work = [state, key] { return guarded([&] { return readValue(state, key); }); };
    QFuture<Outcome> future = QtConcurrent::run(fileThread(), work);
    const Outcome outcome = co_await future;
    if (outcome.error.failed())
        throwFailure(outcome.error);
    // Null holds nothing to lose, so it counts as absent.
    if (outcome.value.isNull())
        co_return std::nullopt;
    std::optional<T> value = convert(outcome.value);
    if (!value)
        throw PreferencesUnreadableError(key, jsonCompactAsRead(outcome.value));
    co_return value;
}

QCoro::Task<> changeTask(std::shared_ptr<JsonFilePreferencesStore::State> state,
                         std::function<void(JsonValue&)> edit)
{
    const auto work = [state, edit] { return guarded([&] { return change(state, edit); }); };
    QFuture<Outcome> future = QtConcurrent::run(fileThread(), work);
    const Outcome outcome = co_await future;
    if (outcome.error.failed())
        throwFailure(outcome.error);
}

Outcome keepAside(const std::shared_ptr<JsonFilePreferencesStore::State>& state)
{
    QMutexLocker lock(&state->mutex);
    Outcome outcome;
    outcome.error = ensureLoaded(*state);
    QString keptAs;
    if (!outcome.error.failed())
        outcome.error = keepUnreadableAside(*state, &keptAs);
    if (!keptAs.isEmpty())
        outcome.value = keptAs;
    return outcome;
}

QCoro::Task<std::optional<QString>> keepAsideTask(std::shared_ptr<JsonFilePreferencesStore::State> state)
{
    const auto work = [state] { return guarded([&] { return keepAside(state); }); };
    QFuture<Outcome> future = QtConcurrent::run(fileThread(), work);
    const Outcome outcome = co_await future;
    if (outcome.error.failed())
        throwFailure(outcome.error);
    co_return outcome.value.asString();
}

std::optional<QString> stringOf(const JsonValue& value)
{
    return value.asString();
}
std::optional<QStringList> stringListOf(const JsonValue& value)
{
    return value.asStringList();
}

} // namespace

JsonFilePreferencesStore::JsonFilePreferencesStore() : JsonFilePreferencesStore(defaultFilePath()) {}

JsonFilePreferencesStore::JsonFilePreferencesStore(const QString& filePath)
{
    // Stores over the same file share one cache, so that one never writes back another's keys
    // from a stale copy.
    static QMutex registryMutex;
    static QHash<QString, std::weak_ptr<State>> registry;
    const QString key = QDir::cleanPath(QFileInfo(filePath).absoluteFilePath());
    QMutexLocker lock(&registryMutex);
    m_state = registry.value(key).lock();
    if (!m_state) {
        m_state = std::make_shared<State>();
        m_state->filePath = key;
        registry.insert(key, m_state);
    }
}

JsonFilePreferencesStore::~JsonFilePreferencesStore() = default;

QString JsonFilePreferencesStore::defaultFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("preferences.json"));
}

QString JsonFilePreferencesStore::filePath() const
{
    return m_state->filePath;
}

QString JsonFilePreferencesStore::location() const
{
    return QDir::toNativeSeparators(m_state->filePath);
}

QCoro::Task<std::optional<QString>> JsonFilePreferencesStore::getString(QString key)
{
    return readTask<QString>(m_state, std::move(key), &stringOf);
}

QCoro::Task<std::optional<QStringList>> JsonFilePreferencesStore::getStringList(QString key)
{
    return readTask<QStringList>(m_state, std::move(key), &stringListOf);
}

QCoro::Task<> JsonFilePreferencesStore::setString(QString key, QString value)
{
    std::function<void(JsonValue&)> edit = [key, value](JsonValue& data) { data.insert(key, value); };
    return changeTask(m_state, std::move(edit));
}

QCoro::Task<> JsonFilePreferencesStore::setStringList(QString key, QStringList value)
{
    std::function<void(JsonValue&)> edit = [key, value](JsonValue& data) {
        data.insert(key, JsonValue(value));
    };
    return changeTask(m_state, std::move(edit));
}

QCoro::Task<> JsonFilePreferencesStore::remove(QString key)
{
    std::function<void(JsonValue&)> edit = [key](JsonValue& data) { data.remove(key); };
    return changeTask(m_state, std::move(edit));
}

QCoro::Task<> JsonFilePreferencesStore::removeAll(QStringList keys)
{
    std::function<void(JsonValue&)> edit = [keys](JsonValue& data) {
        for (const QString& key : keys)
            data.remove(key);
    };
    return changeTask(m_state, std::move(edit));
}

QCoro::Task<std::optional<QString>> JsonFilePreferencesStore::keepUnreadableAside()
{
    return keepAsideTask(m_state);
}

} // namespace velk
