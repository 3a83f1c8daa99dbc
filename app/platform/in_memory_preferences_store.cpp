/*
 * Keeps preferences in a hash and imitates the timing and failures of a slower store. Each
 * asynchronous operation copies the shared state pointer, passes a read or write gate, is counted,
 * may throw, and only then touches the values. The switches, releases and direct accessors work on
 * that same state at once, without passing a gate. A test can therefore arrange values, hold an
 * operation, look at the store meanwhile and then release it.
 */
#include "platform/in_memory_preferences_store.h"

#include "core/json/json_value.h"

#include <QCoroSignal>
#include <QCoroTimer>

#include <chrono>

namespace velk {

// Shared between the store and its running coroutines, so an operation still waiting can finish
// after the store itself is destroyed.
struct InMemoryPreferencesStore::State {
    QHash<QString, Value> values;
    bool readsFail = false;
    bool writesFail = false;
    PreferencesError::Cause writeFailureCause = PreferencesError::Cause::unknown;
    QString writeFailurePath;
    bool readsHeld = false;
    bool writesHeld = false;
    int reads = 0;
    int writes = 0;
    detail::PreferencesGate readGate;
    detail::PreferencesGate writeGate;
};

namespace {

// Completes on a later turn of the event loop, then waits at the gate if it was held when called,
// unless the gate was opened meanwhile: a release that came before the call reached the gate would
// otherwise be missed, and the call would wait for ever.
QCoro::Task<> passGate(detail::PreferencesGate* gate, bool held)
{
    // Taken before the first suspension. If a held call starts at 0 and a release raises the count
    // to 1 during the sleep, the numbers differ and the call goes on instead of waiting for a
    // signal already sent.
    const int releases = gate->releases;
    auto sleepForTask = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await sleepForTask;
    if (held && gate->releases == releases) {
        // Counted only once the call reaches the gate, so heldReads() and heldWrites() do not
        // include a call whose sleep has not ended.
        ++gate->waiting;
        auto openedSignal = qCoro(gate, &detail::PreferencesGate::opened);
        co_await openedSignal;
        --gate->waiting;
    }
}

QString jsonOf(const InMemoryPreferencesStore::Value& value)
{
    if (const auto* text = std::get_if<QString>(&value))
        return jsonQuoted(*text);
    if (const auto* list = std::get_if<QStringList>(&value))
        return JsonValue(*list).toCompactString();
    // The two other kinds are ruled out above, so this get cannot throw.
    return std::get<InMemoryPreferencesStore::Unreadable>(value).json;
}

} // namespace

InMemoryPreferencesStore::InMemoryPreferencesStore() : m_state(std::make_shared<State>()) {}

InMemoryPreferencesStore::~InMemoryPreferencesStore() = default;

QCoro::Task<> InMemoryPreferencesStore::passRead(State* state)
{
    // The hold flag is copied here, at the start: changing it later neither catches nor frees this
    // call.
    auto passGateTask = passGate(&state->readGate, state->readsHeld);
    co_await passGateTask;
    // Counted before the failure check, so failed reads count too.
    ++state->reads;
    if (state->readsFail)
        throw PreferencesError(QStringLiteral("The preferences could not be read."));
}

QCoro::Task<> InMemoryPreferencesStore::passWrite(State* state)
{
    auto passGateTask = passGate(&state->writeGate, state->writesHeld);
    co_await passGateTask;
    ++state->writes;
    // Throwing here ends the calling write before it reaches the values, which is what leaves them
    // unchanged on failure.
    if (state->writesFail)
        throw PreferencesError(QStringLiteral("The preferences could not be written."),
                               state->writeFailureCause, state->writeFailurePath);
}

QCoro::Task<std::optional<QString>> InMemoryPreferencesStore::getString(QString key)
{
    // This copy must live until the coroutine ends, because passRead() gets only a plain pointer.
    auto state = m_state;
    auto passReadTask = passRead(state.get());
    co_await passReadTask;
    // Looked up after the wait, so the read sees writes that completed meanwhile and holds no
    // iterator across a suspension.
    const auto it = state->values.constFind(key);
    if (it == state->values.constEnd())
        co_return std::nullopt;
    // A value of another kind is an error, not an absent key: a stored list makes this throw with
    // the list's JSON text.
    if (!std::holds_alternative<QString>(*it))
        throw PreferencesUnreadableError(key, jsonOf(*it));
    co_return std::get<QString>(*it);
}

QCoro::Task<std::optional<QStringList>> InMemoryPreferencesStore::getStringList(QString key)
{
    auto state = m_state;
    auto passReadTask = passRead(state.get());
    co_await passReadTask;
    const auto it = state->values.constFind(key);
    if (it == state->values.constEnd())
        co_return std::nullopt;
    if (!std::holds_alternative<QStringList>(*it))
        throw PreferencesUnreadableError(key, jsonOf(*it));
    co_return std::get<QStringList>(*it);
}

QCoro::Task<> InMemoryPreferencesStore::setString(QString key, QString value)
{
    auto state = m_state;
    auto passWriteTask = passWrite(state.get());
    co_await passWriteTask;
    // Replaces whatever the key held, including a list or an unreadable value.
    state->values.insert(key, value);
}

QCoro::Task<> InMemoryPreferencesStore::setStringList(QString key, QStringList value)
{
    auto state = m_state;
    auto passWriteTask = passWrite(state.get());
    co_await passWriteTask;
    state->values.insert(key, value);
}

QCoro::Task<> InMemoryPreferencesStore::remove(QString key)
{
    auto state = m_state;
    auto passWriteTask = passWrite(state.get());
    co_await passWriteTask;
    state->values.remove(key);
}

QCoro::Task<> InMemoryPreferencesStore::removeAll(QStringList keys)
{
    auto state = m_state;
    auto passWriteTask = passWrite(state.get());
    // One pass covers the whole list: three keys count as one write and are removed together or,
    // on failure, not at all. An empty list still counts as a write.
    co_await passWriteTask;
    for (const QString& key : keys)
        state->values.remove(key);
}

void InMemoryPreferencesStore::setReadsFail(bool fail)
{
    m_state->readsFail = fail;
}
void InMemoryPreferencesStore::setWritesFail(bool fail)
{
    m_state->writesFail = fail;
    // Clears the cause and path left by the other overload, so a plain failure does not report an
    // earlier one's details.
    m_state->writeFailureCause = PreferencesError::Cause::unknown;
    m_state->writeFailurePath.clear();
}
void InMemoryPreferencesStore::setWritesFail(PreferencesError::Cause cause, const QString& path)
{
    m_state->writesFail = true;
    m_state->writeFailureCause = cause;
    m_state->writeFailurePath = path;
}

void InMemoryPreferencesStore::setReadsHeld(bool held)
{
    // Switching the hold off does not wake operations already waiting; that takes releaseReads().
    m_state->readsHeld = held;
}
void InMemoryPreferencesStore::setWritesHeld(bool held)
{
    m_state->writesHeld = held;
}
void InMemoryPreferencesStore::releaseReads()
{
    // Raised before the signal, so an operation started by a resumed caller records the new count
    // and, if held, waits for the next release.
    ++m_state->readGate.releases;
    emit m_state->readGate.opened();
}
void InMemoryPreferencesStore::releaseWrites()
{
    ++m_state->writeGate.releases;
    emit m_state->writeGate.opened();
}
int InMemoryPreferencesStore::heldReads() const
{
    return m_state->readGate.waiting;
}
int InMemoryPreferencesStore::heldWrites() const
{
    return m_state->writeGate.waiting;
}

std::optional<QString> InMemoryPreferencesStore::string(const QString& key) const
{
    const auto it = m_state->values.constFind(key);
    // Unlike getString(), a value of another kind gives none here instead of an error.
    if (it == m_state->values.constEnd() || !std::holds_alternative<QString>(*it))
        return std::nullopt;
    return std::get<QString>(*it);
}

std::optional<QStringList> InMemoryPreferencesStore::stringList(const QString& key) const
{
    const auto it = m_state->values.constFind(key);
    if (it == m_state->values.constEnd() || !std::holds_alternative<QStringList>(*it))
        return std::nullopt;
    return std::get<QStringList>(*it);
}

bool InMemoryPreferencesStore::contains(const QString& key) const
{
    return m_state->values.contains(key);
}

QStringList InMemoryPreferencesStore::keys() const
{
    QStringList result = m_state->values.keys();
    // QHash has no fixed order, so sorting makes the result comparable in a test.
    result.sort();
    return result;
}

void InMemoryPreferencesStore::putString(const QString& key, const QString& value)
{
    // Takes effect even while writes are held or set to fail, and is not counted. A held write to
    // the same key overwrites it once released.
    m_state->values.insert(key, value);
}
void InMemoryPreferencesStore::putStringList(const QString& key, const QStringList& value)
{
    m_state->values.insert(key, value);
}
void InMemoryPreferencesStore::putUnreadable(const QString& key, const QString& json)
{
    m_state->values.insert(key, Unreadable{json});
}

std::optional<QString> InMemoryPreferencesStore::unreadable(const QString& key) const
{
    const auto it = m_state->values.constFind(key);
    if (it == m_state->values.constEnd() || !std::holds_alternative<Unreadable>(*it))
        return std::nullopt;
    return std::get<Unreadable>(*it).json;
}

void InMemoryPreferencesStore::erase(const QString& key)
{
    m_state->values.remove(key);
}
void InMemoryPreferencesStore::clear()
{
    // Removes the values only; counters, failure switches and holds stay as they are.
    m_state->values.clear();
}
int InMemoryPreferencesStore::readCount() const
{
    return m_state->reads;
}
int InMemoryPreferencesStore::writeCount() const
{
    // Writes still waiting at the gate are not included yet.
    return m_state->writes;
}

} // namespace velk
