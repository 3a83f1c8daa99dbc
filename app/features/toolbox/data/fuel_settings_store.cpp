/*
 * Keeps one optional choice of fuel units as compact JSON text under a single preferences key. The
 * public load and save hand the shared preferences pointer to the static coroutines read and
 * write, which use no member of the store, so an operation once started does not depend on the
 * store object staying alive.
 */
#include "features/toolbox/data/fuel_settings_store.h"

#include "core/json/json_value.h"
#include "features/toolbox/domain/calculation/fuel_units_record.h"
#include "platform/preferences_store.h"

namespace velk {

FuelSettingsStore::FuelSettingsStore(std::shared_ptr<PreferencesStore> preferences)
    : m_preferences(std::move(preferences))
{
}

FuelSettingsStore::~FuelSettingsStore() = default;

QString FuelSettingsStore::encode(const FuelUnits& units)
{
    return fuelUnitsToJson(units).toCompactString();
}

std::optional<FuelUnits> FuelSettingsStore::decode(const QString& text)
{
    return fuelUnitsFromJson(JsonValue::parseOrThrow(text));
}

QCoro::Task<std::optional<FuelUnits>> FuelSettingsStore::load()
{
    return read(m_preferences);
}

QCoro::Task<> FuelSettingsStore::save(std::optional<FuelUnits> units)
{
    return write(m_preferences, std::move(units));
}

QCoro::Task<std::optional<FuelUnits>> FuelSettingsStore::read(std::shared_ptr<PreferencesStore> preferences)
{
    auto reading = preferences->getString(key);
    const std::optional<QString> stored = co_await reading;
    if (!stored)
        co_return std::nullopt;
    // A text that is not JSON throws here, inside the coroutine, so the error reaches whoever
    // awaits the task, not the line that calls load().
    co_return decode(*stored);
}

QCoro::Task<> FuelSettingsStore::write(std::shared_ptr<PreferencesStore> preferences,
                                       std::optional<FuelUnits> units)
{
    // The key has to go, because read() takes a missing key as no choice; leaving the old text
    // would bring the former units back on the next load.
    if (!units) {
        auto removing = preferences->remove(key);
        co_await removing;
        co_return;
    }
    auto writing = preferences->setString(key, encode(*units));
    co_await writing;
}

} // namespace velk
