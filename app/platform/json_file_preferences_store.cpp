#include "platform/json_file_preferences_store.h"

#include "core/json/json_value.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>

namespace velk {

struct JsonFilePreferencesStore::State {
    QString filePath;
    QMutex mutex;                  // guards everything below
    std::optional<JsonValue> data; // the file's object once read
    bool unreadable = false;       // the file exists but holds no usable object
};

namespace {

// All preference files share one worker thread, so operations run strictly in the order asked.
QThreadPool* fileThread()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool; // lives as long as the process, like the stores' queued work
        p->setMaxThreadCount(1);
        return p;
    }();
    return pool;
}

struct Outcome {
    QString error; // empty on success
    JsonValue value;
};

// Reads the file into the cache if not done yet; an error text on failure.
QString ensureLoaded(JsonFilePreferencesStore::State& state)
{
    if (state.data)
        return {};
    QFile file(state.filePath);
    if (!file.exists()) {
        state.data = JsonValue::object();
        return {};
    }
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("The preferences file could not be read: %1").arg(file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("The preferences file could not be read: %1").arg(file.errorString());
    JsonParseError parseError;
    auto value = JsonValue::parseUtf8(bytes, &parseError);
    if (!value || !value->isObject()) {
        state.unreadable = true;
        return QStringLiteral("The preferences file is not valid (%1 at offset %2).")
            .arg(value ? QStringLiteral("not an object") : parseError.message)
            .arg(parseError.offset);
    }
    state.unreadable = false;
    state.data = std::move(*value);
    return {};
}

QString writeFile(const QString& path, const JsonValue& data)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return QStringLiteral("The preferences folder could not be created: %1").arg(info.absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("The preferences file could not be written: %1").arg(file.errorString());
    const QByteArray bytes = data.toIndentedString().toUtf8() + '\n';
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return QStringLiteral("The preferences file could not be written: %1").arg(file.errorString());
    }
    if (!file.commit())
        return QStringLiteral("The preferences file could not be written: %1").arg(file.errorString());
    return {};
}

Outcome readValue(const std::shared_ptr<JsonFilePreferencesStore::State>& state, const QString& key)
{
    QMutexLocker lock(&state->mutex);
    Outcome outcome;
    outcome.error = ensureLoaded(*state);
    if (outcome.error.isEmpty())
        outcome.value = (*state->data)[key];
    return outcome;
}

Outcome change(const std::shared_ptr<JsonFilePreferencesStore::State>& state,
               const std::function<void(JsonValue&)>& edit)
{
    QMutexLocker lock(&state->mutex);
    Outcome outcome;
    outcome.error = ensureLoaded(*state);
    if (!outcome.error.isEmpty()) {
        if (!state->unreadable)
            return outcome;
        // Keep the unreadable file for the user instead of overwriting it with less.
        const QString aside = state->filePath + QStringLiteral(".unreadable");
        QFile::remove(aside);
        if (!QFile::rename(state->filePath, aside))
            return outcome;
        state->unreadable = false;
        state->data = JsonValue::object();
        outcome.error.clear();
    }
    JsonValue updated = *state->data;
    edit(updated);
    outcome.error = writeFile(state->filePath, updated);
    if (outcome.error.isEmpty())
        state->data = std::move(updated);
    return outcome;
}

// GCC 12 mishandles non-trivial temporaries inside co_await expressions (they can be destroyed
// twice), so the coroutines below await only named locals.
template<typename T>
QCoro::Task<std::optional<T>> readTask(std::shared_ptr<JsonFilePreferencesStore::State> state, QString key,
                                       std::optional<T> (*convert)(const JsonValue&))
{
    const auto work = [state, key] { return readValue(state, key); };
    QFuture<Outcome> future = QtConcurrent::run(fileThread(), work);
    const Outcome outcome = co_await future;
    if (!outcome.error.isEmpty())
        throw PreferencesError(outcome.error);
    co_return convert(outcome.value);
}

QCoro::Task<> changeTask(std::shared_ptr<JsonFilePreferencesStore::State> state,
                         std::function<void(JsonValue&)> edit)
{
    const auto work = [state, edit] { return change(state, edit); };
    QFuture<Outcome> future = QtConcurrent::run(fileThread(), work);
    const Outcome outcome = co_await future;
    if (!outcome.error.isEmpty())
        throw PreferencesError(outcome.error);
}

std::optional<QString> stringOf(const JsonValue& value) { return value.asString(); }
std::optional<QStringList> stringListOf(const JsonValue& value) { return value.asStringList(); }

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

QString JsonFilePreferencesStore::filePath() const { return m_state->filePath; }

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
    std::function<void(JsonValue&)> edit = [key, value](JsonValue& data) { data.insert(key, JsonValue(value)); };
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

} // namespace velk
