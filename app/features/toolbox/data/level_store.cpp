#include "features/toolbox/data/level_store.h"

#include "core/text/text_measures.h"
#include "platform/preferences_store.h"

#include <QCoroSignal>
#include <QUuid>

namespace velk {

namespace {

// One step of the update chain: opens once, when its update has finished either way.
class LevelStoreMarker : public QObject {
    Q_OBJECT
public:
    bool isOpen() const { return m_open; }
    void open()
    {
        if (m_open)
            return;
        m_open = true;
        emit opened();
    }

signals:
    void opened();

private:
    bool m_open = false;
};

// The class-wide pending marker: the last update started, until it has finished.
std::shared_ptr<LevelStoreMarker>& levelPendingMarker()
{
    static std::shared_ptr<LevelStoreMarker> pending;
    return pending;
}

QCoro::Task<> levelWaitFor(std::shared_ptr<LevelStoreMarker> marker)
{
    if (marker && !marker->isOpen())
        co_await qCoro(marker.get(), &LevelStoreMarker::opened);
}

} // namespace

void LevelStoreChanges::announce(const LevelData& data)
{
    m_value = data;
    emit changed(data);
}

LevelStore::LevelStore(std::shared_ptr<PreferencesStore> preferences, std::shared_ptr<const Clock> clock)
    : m_preferences(std::move(preferences)), m_clock(clock ? std::move(clock) : std::make_shared<SystemClock>())
{
}

LevelStoreChanges& LevelStore::changes()
{
    static LevelStoreChanges announcement;
    return announcement;
}

QCoro::Task<LevelData> LevelStore::read(std::shared_ptr<PreferencesStore> preferences)
{
    const std::optional<QString> stored = co_await preferences->getString(QString::fromLatin1(key));
    if (!stored)
        co_return LevelData{};
    co_return LevelData::fromJson(JsonValue::parseOrThrow(*stored));
}

QCoro::Task<LevelData> LevelStore::load() const
{
    const auto preferences = m_preferences;
    co_await levelWaitFor(levelPendingMarker());
    co_return co_await read(preferences);
}

QCoro::Task<> LevelStore::apply(std::shared_ptr<PreferencesStore> preferences, Update change)
{
    const LevelData current = co_await read(preferences);
    const LevelData next = change(current);
    co_await preferences->setString(QString::fromLatin1(key), next.toJson().toCompactString());
    changes().announce(next);
}

QCoro::Task<> LevelStore::update(Update change) const
{
    const auto preferences = m_preferences;
    // Taken and replaced before waiting, so updates run in the order they were started.
    const std::shared_ptr<LevelStoreMarker> previous = levelPendingMarker();
    const auto marker = std::make_shared<LevelStoreMarker>();
    levelPendingMarker() = marker;
    const auto finish = [marker] {
        if (levelPendingMarker() == marker)
            levelPendingMarker().reset();
        marker->open();
    };
    co_await levelWaitFor(previous);
    try {
        co_await apply(preferences, std::move(change));
    } catch (...) {
        finish();
        throw;
    }
    finish();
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

#include "level_store.moc"
