#pragma once

#include "core/system/serial_queue.h"
#include "core/time/instant.h"
#include "features/toolbox/domain/calculation/calculator.h"
#include "features/toolbox/domain/calculation/calculator_history.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <vector>

namespace velk {

class PreferencesStore;

// Where the controller puts every calculation that gave a value: the newest first, at most 200,
// a repeat of the newest not added again, one write after another. Nothing is cached: every call
// reads the stored text again. The queue belongs to the instance, so the calculator screens use
// the controller's store (DashboardController::calculatorHistory) rather than making their own.
class CalculatorHistoryStore {
public:
    static inline const QString key = QStringLiteral("velk.toolbox.calculator.history.v1");
    static constexpr int limit = 200;

    explicit CalculatorHistoryStore(std::shared_ptr<PreferencesStore> preferences);
    virtual ~CalculatorHistoryStore();

    // Completes when the entry has been written; throws when reading or writing failed. An
    // unreadable stored list is not replaced, so nothing the user had is lost to a bad read.
    virtual QCoro::Task<> add(CalculatorHistoryEntry entry);
    // The stored entries, newest first, once every write queued before this call has ended
    // (later writes are not waited for). Rows that fail the reading rules are left out; throws
    // JsonFormatError when the stored text is not a JSON array, PreferencesError when the store
    // cannot be read.
    virtual QCoro::Task<std::vector<CalculatorHistoryEntry>> load();
    // Queued like an add: removes the stored text, the one way out of an unreadable history.
    virtual QCoro::Task<> clear();

private:
    static QCoro::Task<> write(std::shared_ptr<PreferencesStore> preferences, CalculatorHistoryEntry entry);
    static QCoro::Task<std::vector<CalculatorHistoryEntry>>
    read(std::shared_ptr<PreferencesStore> preferences);
    static QCoro::Task<> removeStored(std::shared_ptr<PreferencesStore> preferences);
    static QCoro::Task<> turnTaken();

    std::shared_ptr<PreferencesStore> m_preferences;
    SerialQueue m_queue;
};

} // namespace velk
