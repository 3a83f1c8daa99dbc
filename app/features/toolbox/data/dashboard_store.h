#pragma once

#include "core/time/instant.h"
#include "features/toolbox/domain/dashboard_settings.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace velk {

class PreferencesStore;

// A stored toolbox record that could not be decoded (bad JSON, not an object, a field of the
// wrong type).
class DashboardRecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads and writes the toolbox record: the main key, its backup copy and the first-start key.
//
// One thing it remembers between calls: after a load that failed, the stored texts are copied
// aside (once, to the ".unreadable" key) before the next save writes over them, so a record
// that could not be read is never lost to the defaults the controller then runs on.
class DashboardStore {
public:
    static inline const QString mainKey = QStringLiteral("velk.toolbox.dashboard.v1");
    static inline const QString backupKey = QStringLiteral("velk.toolbox.dashboard.v1.backup");
    static inline const QString unreadableKey = QStringLiteral("velk.toolbox.dashboard.v1.unreadable");
    static inline const QString activityStartKey = QStringLiteral("velk.toolbox.activityStart.v1");

    // The preferences store must outlive every operation started here.
    explicit DashboardStore(PreferencesStore& preferences);
    ~DashboardStore();

    // The record, from the main key, else from the backup; the default record when neither is
    // stored (nothing is written then). Throws DashboardRecordError when the stored text cannot
    // be decoded and there is no readable backup, or PreferencesError when the store fails.
    QCoro::Task<DashboardSettings> load();

    // Starts reading the record and the first start now (off the UI thread but for short
    // hand-overs); the next load() and startActivity() take those reads over, finished or not, so
    // a record read ahead while the splash plays is ready, at once, when the home page needs it.
    // Nothing may save in between.
    void readAhead();

    // Writes the record to the main key, then to the backup key. Throws when the main write
    // fails (the backup is then left alone) or when an unreadable record could not be put aside
    // first; a failed backup write is not a failure.
    QCoro::Task<> save(DashboardSettings settings);

    // The stored first start, or `now` after storing it. Never fails.
    QCoro::Task<Instant> startActivity(Instant now);

    // The compact JSON text of a record.
    static QString encode(const DashboardSettings& settings);
    // Throws DashboardRecordError.
    static DashboardSettings decode(QStringView text);

private:
    struct State;
    static QCoro::Task<DashboardSettings> read(std::shared_ptr<State> state);
    static QCoro::Task<std::optional<Instant>> readStart(std::shared_ptr<State> state);
    static QCoro::Task<Instant> startActivity(std::shared_ptr<State> state,
                                              std::optional<QCoro::Task<std::optional<Instant>>> ahead,
                                              Instant now);
    static QCoro::Task<> putUnreadableAside(std::shared_ptr<State> state);
    std::shared_ptr<State> m_state;
    // The reads that readAhead() started, until load() and startActivity() take them.
    std::optional<QCoro::Task<DashboardSettings>> m_ahead;
    std::optional<QCoro::Task<std::optional<Instant>>> m_startAhead;
};

} // namespace velk
