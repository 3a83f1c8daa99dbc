#pragma once

#include "features/toolbox/domain/calculation/fuel_calculation.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace velk {

class PreferencesStore;

// The fuel units the user set by hand, kept across runs; nothing stored means automatic units.
// It writes directly, without a queue: its one user never starts a save while one runs.
class FuelSettingsStore {
public:
    static inline const QString key = QStringLiteral("velk.toolbox.fuel.units.v1");

    explicit FuelSettingsStore(std::shared_ptr<PreferencesStore> preferences);
    virtual ~FuelSettingsStore();

    // The stored units; none when nothing valid is stored (a unit that is missing or unknown
    // drops the whole choice, an unknown currency only the currency). Throws JsonFormatError
    // when the stored text is not JSON, PreferencesError when the store fails.
    virtual QCoro::Task<std::optional<FuelUnits>> load();
    // Writes the units, or removes the key for none. Throws PreferencesError when the store fails.
    virtual QCoro::Task<> save(std::optional<FuelUnits> units);

    // The stored text of the units: {"distance":"km","consumption":...,"volume":...,"currency":...}.
    static QString encode(const FuelUnits& units);
    // Reads a stored text by the rules above; none for JSON that holds no valid choice. Throws
    // JsonFormatError when the text is not JSON.
    static std::optional<FuelUnits> decode(const QString& text);

private:
    static QCoro::Task<std::optional<FuelUnits>> read(std::shared_ptr<PreferencesStore> preferences);
    static QCoro::Task<> write(std::shared_ptr<PreferencesStore> preferences, std::optional<FuelUnits> units);

    std::shared_ptr<PreferencesStore> m_preferences;
};

} // namespace velk
