#pragma once

#include "core/system/serial_queue.h"
#include "core/time/instant.h"
#include "features/toolbox/domain/calculation/calculator.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace velk {

class PreferencesStore;

// One remembered calculation.
struct CalculatorHistoryEntry {
    QString expression;
    double value = 0;
    CalculatorAngle angle = CalculatorAngle::degrees;
    Instant at;
};

// Where the controller puts every calculation that gave a value: the newest first, at most 200,
// a repeat of the newest not added again, one write after another. This thin form only adds;
// the calculator's history page brings reading and clearing.
class CalculatorHistoryStore {
public:
    static constexpr const char* key = "velk.toolbox.calculator.history.v1";
    static constexpr int limit = 200;

    explicit CalculatorHistoryStore(std::shared_ptr<PreferencesStore> preferences);
    virtual ~CalculatorHistoryStore();

    // Completes when the entry has been written; throws when reading or writing failed. An
    // unreadable stored list is not replaced, so nothing the user had is lost to a bad read.
    virtual QCoro::Task<> add(CalculatorHistoryEntry entry);

private:
    static QCoro::Task<> write(std::shared_ptr<PreferencesStore> preferences, CalculatorHistoryEntry entry);

    std::shared_ptr<PreferencesStore> m_preferences;
    SerialQueue m_queue;
};

} // namespace velk
