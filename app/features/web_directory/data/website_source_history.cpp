/*
 * Keeps a list of website sources and an automatic flag, stored together as one text under one
 * preferences key. Each public operation puts a step on m_queue, and the step works on the shared
 * State instead of the object. A changing step first calls read(), which loads the record once,
 * then builds a new list and hands it to save(), which writes before it touches memory. This
 * relies on the queue running one step at a time; overlapping steps could overwrite each other's
 * changes.
 */
#include "features/web_directory/data/website_source_history.h"

#include "features/web_directory/domain/website_source_record.h"
#include "platform/preferences_store.h"

// Awaited tasks are named locals: GCC 12 can destroy non-trivial temporaries of a co_await
// expression twice.

#include <QHash>
#include <QPointer>

namespace velk {

// Held by shared pointer so that a queued step can finish after the object is gone. `owner` turns
// null when the object is destroyed, and notify() then does nothing.
struct WebsiteSourceHistory::State {
    std::shared_ptr<PreferencesStore> preferences;
    QPointer<WebsiteSourceHistory> owner;
    bool automatic = false;
    QList<WebsiteSource> entries;
    bool loaded = false;
    bool disposed = false;

    void notify() const
    {
        if (!disposed && owner)
            emit owner->changed();
    }
};

WebsiteSourceHistory::WebsiteSourceHistory(std::shared_ptr<PreferencesStore> preferences, QObject* parent)
    : QObject(parent), m_state(std::make_shared<State>())
{
    m_state->preferences = std::move(preferences);
    m_state->owner = this;
}

WebsiteSourceHistory::~WebsiteSourceHistory() = default;

QList<WebsiteSource> WebsiteSourceHistory::sources() const
{
    return m_state->entries;
}
bool WebsiteSourceHistory::automatic() const
{
    return m_state->automatic;
}
bool WebsiteSourceHistory::isLoaded() const
{
    return m_state->loaded;
}
bool WebsiteSourceHistory::isDisposed() const
{
    return m_state->disposed;
}

// Silences the object but does not stop its work: steps already queued still read, write and
// update the state, only without a signal.
void WebsiteSourceHistory::dispose()
{
    m_state->disposed = true;
    disconnect(this, &WebsiteSourceHistory::changed, nullptr, nullptr);
}

// Meant to run inside a queue step. `loaded` is set only after the store has answered, so when
// getString throws, the calling step ends before its save and the next step tries again. A missing
// key gives a default record and counts as loaded.
QCoro::Task<> WebsiteSourceHistory::read(std::shared_ptr<State> state)
{
    if (state->loaded)
        co_return;
    auto reading = state->preferences->getString(key);
    const std::optional<QString> text = co_await std::move(reading);
    const WebsiteSourceRecord record = text ? WebsiteSourceRecord::decode(*text) : WebsiteSourceRecord{};
    state->automatic = record.automatic;
    state->entries = record.sources;
    state->loaded = true;
    state->notify();
}

// The write comes first on purpose: if it throws, memory keeps the old values and no change is
// announced, so the two do not drift apart.
QCoro::Task<> WebsiteSourceHistory::save(std::shared_ptr<State> state, bool automatic,
                                         QList<WebsiteSource> entries)
{
    const QString text = WebsiteSourceRecord{automatic, entries}.encode();
    auto writing = state->preferences->setString(key, text);
    co_await std::move(writing);
    state->automatic = automatic;
    state->entries = std::move(entries);
    state->notify();
}

QCoro::Task<> WebsiteSourceHistory::load()
{
    auto state = m_state;
    return m_queue.run([state]() { return read(state); });
}

// Puts the given sources first and the remaining stored ones behind them in their old order. With
// A, B, C stored and D, B, D given, the first loop yields D, B and the second adds A and C, so D,
// B, A, C is saved.
QCoro::Task<> WebsiteSourceHistory::recordStep(std::shared_ptr<State> state, QList<WebsiteSource> sources,
                                               bool automatic)
{
    auto reading = read(state);
    co_await std::move(reading);
    // Checked in the step and not in record(), because the flag is known only after the read and a
    // step queued earlier may have changed it.
    if (automatic && !state->automatic)
        co_return;
    // Maps each stored key to its index; if a key were stored twice, the later entry would win.
    QHash<QString, qsizetype> earlier;
    for (qsizetype i = 0; i < state->entries.size(); ++i)
        earlier.insert(state->entries[i].key(), i);

    QList<WebsiteSource> fresh;
    QHash<QString, qsizetype> at;
    for (const WebsiteSource& given : sources) {
        const QString sourceKey = given.key();
        const auto before = earlier.constFind(sourceKey);
        // A source that is already stored is combined with its stored entry; a new one is taken as
        // given.
        const WebsiteSource source =
            before != earlier.cend() ? given.filledFrom(state->entries[*before]) : given;
        if (const auto found = at.constFind(sourceKey); found != at.cend()) {
            // A key given twice keeps its first position but takes the later source, like the
            // second D in the example above.
            fresh[*found] = source;
        } else {
            at.insert(sourceKey, fresh.size());
            fresh.append(source);
        }
    }
    for (const WebsiteSource& kept : state->entries) {
        if (!at.contains(kept.key()))
            fresh.append(kept);
    }
    auto saving = save(state, state->automatic, std::move(fresh));
    co_await std::move(saving);
}

QCoro::Task<> WebsiteSourceHistory::record(QList<WebsiteSource> sources, bool automatic)
{
    // Nothing is queued for an empty list, so there is no read, write or signal. The lambda
    // captures nothing, so its coroutine does not depend on the temporary it was called through.
    if (sources.isEmpty())
        return []() -> QCoro::Task<> { co_return; }();
    auto state = m_state;
    // The lambda is no coroutine itself: it calls a step that takes its parameters by value, so
    // the step keeps its own copies and does not need the captures while suspended.
    return m_queue.run(
        [state, sources = std::move(sources), automatic]() { return recordStep(state, sources, automatic); });
}

QCoro::Task<> WebsiteSourceHistory::removeStep(std::shared_ptr<State> state, QString entryKey)
{
    auto reading = read(state);
    co_await std::move(reading);
    // Works on a copy so that a failed write leaves the list in memory as it was. A key that
    // matches nothing still causes a write and a signal.
    QList<WebsiteSource> entries = state->entries;
    entries.removeIf([&entryKey](const WebsiteSource& source) { return source.key() == entryKey; });
    auto saving = save(state, state->automatic, std::move(entries));
    co_await std::move(saving);
}

QCoro::Task<> WebsiteSourceHistory::remove(QString entryKey)
{
    auto state = m_state;
    return m_queue.run([state, entryKey = std::move(entryKey)]() { return removeStep(state, entryKey); });
}

QCoro::Task<> WebsiteSourceHistory::setAutomaticStep(std::shared_ptr<State> state, bool value)
{
    auto reading = read(state);
    co_await std::move(reading);
    // The entries go along unchanged because flag and list share one stored text. Setting the
    // value it already has writes and notifies all the same.
    auto saving = save(state, value, state->entries);
    co_await std::move(saving);
}

QCoro::Task<> WebsiteSourceHistory::setAutomatic(bool value)
{
    auto state = m_state;
    return m_queue.run([state, value]() { return setAutomaticStep(state, value); });
}

} // namespace velk
