#pragma once

#include "core/time/clock.h"
#include "features/toolbox/domain/level/level_measurement.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace velk {

class PreferencesStore;

// The one announcement of every level store: the state just written, after each successful
// write (also when it equals the state before). None until the first write of the run.
class LevelStoreChanges : public QObject {
    Q_OBJECT
public:
    const std::optional<LevelData>& value() const { return m_value; }
    void announce(const LevelData& data);

signals:
    void changed(const velk::LevelData& data);

private:
    std::optional<LevelData> m_value;
};

// The level's zero offsets and angle records under one preferences key. Every instance behaves
// the same: the update chain and the announcement are shared by all, so updates started from a
// card and a page run one after another, each reading the stored state afresh.
//
// A stored text that cannot be read makes load fail every time and every update fail at its read
// step, so it is never overwritten.
class LevelStore {
public:
    static inline const QString key = QStringLiteral("velk.toolbox.level.v1");

    // The clock stamps new records; the system clock when none is given.
    explicit LevelStore(std::shared_ptr<PreferencesStore> preferences,
                        std::shared_ptr<const Clock> clock = {});

    // Waits for the update pending when called (not for later ones), then reads. Both angles
    // absent and no records when nothing is stored. Throws PreferencesError, JsonFormatError for
    // text that is not JSON, RecordFormatError for JSON that is not the level's state.
    QCoro::Task<LevelData> load() const;
    // Puts a new record (id, time and empty label made now) in front of the records.
    QCoro::Task<> save(LevelAngles angles) const;
    // Sets the trimmed label of the records with that id; an unknown id writes the state as it is.
    QCoro::Task<> label(QString id, QString text) const;
    // Drops the records with that id; an unknown id writes the state as it is.
    QCoro::Task<> deleteRecord(QString id) const;

    static LevelStoreChanges& changes();

    using Update = std::function<LevelData(const LevelData&)>;

private:
    QCoro::Task<> update(Update change) const;

    std::shared_ptr<PreferencesStore> m_preferences;
    std::shared_ptr<const Clock> m_clock;
};

} // namespace velk
