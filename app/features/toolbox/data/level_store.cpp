#include "features/toolbox/data/level_store.h"

#include "core/system/serial_queue.h"
#include "core/text/text_measures.h"
#include "platform/preferences_store.h"

#include <QUuid>

namespace velk {

// The steps queued on the update chain, as named types: a unity build puts several files into
// one, and a lambda's type there would give the queue's coroutine a field without linkage.
namespace level_store_steps {

SerialQueue& queue()
{
    // The one update chain of every level store.
    static SerialQueue chain;
    return chain;
}

QCoro::Task<LevelData> read(std::shared_ptr<PreferencesStore> preferences)
{
    auto reading = preferences->getString(LevelStore::key);
    const std::optional<QString> stored = co_await reading;
    if (!stored)
        co_return LevelData{};
    co_return LevelData::fromJson(JsonValue::parseOrThrow(*stored));
}

// Waits for its turn and ends at once.
struct Pass {
    QCoro::Task<> operator()() const { co_return; }
};

// Reads the stored state afresh, changes it, writes it and announces it.
struct Apply {
    std::shared_ptr<PreferencesStore> preferences;
    LevelStore::Update change;

    QCoro::Task<> operator()() const { return run(preferences, change); }

    static QCoro::Task<> run(std::shared_ptr<PreferencesStore> preferences, LevelStore::Update change)
    {
        auto readTask = read(preferences);
        const LevelData current = co_await readTask;
        const LevelData next = change(current);
        auto writing = preferences->setString(LevelStore::key, next.toJson().toCompactString());
        co_await writing;
        LevelStore::changes().announce(next);
    }
};

} // namespace level_store_steps

void LevelStoreChanges::announce(const LevelData& data)
{
    m_value = data;
    emit changed(data);
}

LevelStore::LevelStore(std::shared_ptr<PreferencesStore> preferences, std::shared_ptr<const Clock> clock)
    : m_preferences(std::move(preferences)),
      m_clock(clock ? std::move(clock) : std::make_shared<SystemClock>())
{
}

LevelStoreChanges& LevelStore::changes()
{
    static LevelStoreChanges announcement;
    return announcement;
}

QCoro::Task<LevelData> LevelStore::load() const
{
    const auto preferences = m_preferences;
    // An empty step: it waits for the update pending now and ends at once, so the read below
    // holds up no update started after it.
    auto queueTask = level_store_steps::queue().run(level_store_steps::Pass{});
    co_await queueTask;
    auto readTask = level_store_steps::read(preferences);
    co_return co_await readTask;
}

QCoro::Task<> LevelStore::update(Update change) const
{
    // Queued at once, before any waiting: updates run in the order they were started, each
    // reading the stored state afresh; a failed one lets the next run.
    return level_store_steps::queue().run(level_store_steps::Apply{m_preferences, std::move(change)});
}

QCoro::Task<> LevelStore::save(LevelAngles angles) const
{
    LevelRecord record;
    record.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    record.at = m_clock->now().toUtc();
    record.angles = angles;
    return update([record](const LevelData& data) {
        LevelData next = data;
        next.records.prepend(record);
        return next;
    });
}

QCoro::Task<> LevelStore::label(QString id, QString text) const
{
    const QString trimmed = trimWhiteSpace(text).toString();
    return update([id, trimmed](const LevelData& data) {
        LevelData next = data;
        for (LevelRecord& record : next.records) {
            if (record.id == id)
                record.label = trimmed;
        }
        return next;
    });
}

QCoro::Task<> LevelStore::deleteRecord(QString id) const
{
    return update([id](const LevelData& data) {
        LevelData next = data;
        next.records.removeIf([&id](const LevelRecord& record) { return record.id == id; });
        return next;
    });
}

} // namespace velk
