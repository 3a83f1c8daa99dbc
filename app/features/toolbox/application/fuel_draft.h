#pragma once

#include "features/toolbox/application/text_model.h"
#include "features/toolbox/domain/calculation/fuel_calculation.h"
#include "features/toolbox/domain/calculation/fuel_numbers.h"
#include "features/toolbox/domain/calculation/fuel_regions.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

namespace velk {

class FuelSettingsStore;

// The fuel tool's state for the whole run, shared by its card, its page, the units button and
// the settings sheet: the three typed values, the region in force, the units set by hand and the
// number notation. When units, currency or notation change, it rewrites the typed values so they
// keep meaning the same amount; a value that does not read is never touched.
class FuelDraft : public QObject {
    Q_OBJECT
public:
    // Whether all three fields hold something, and what they come to (none when one does not read).
    struct Result {
        bool complete = false;
        std::optional<FuelEstimate> estimate;
        bool operator==(const Result&) const = default;
    };

    explicit FuelDraft(QObject* parent = nullptr);
    ~FuelDraft() override;

    TextModel* distance() const { return m_distance; }
    TextModel* consumption() const { return m_consumption; }
    TextModel* price() const { return m_price; }

    const FuelNumbers& numbers() const { return m_numbers; }
    const FuelRegion& region() const { return m_region; }
    const std::optional<FuelUnits>& manualUnits() const { return m_manualUnits; }
    bool loaded() const { return m_loaded; }
    bool saving() const { return m_saving; }
    bool priceNeedsEntry() const { return m_priceNeedsEntry; }
    bool disposed() const { return m_disposed; }

    // The units of the region in force.
    FuelUnits automatic() const;
    // The units in force: the ones set by hand, else the region's.
    FuelUnits units() const;
    Result result() const;

    // Where the stored units live; until set, nothing is stored and saves fail.
    void setStore(std::shared_ptr<FuelSettingsStore> store);

    // From the tool screen: the region of the dashboard's place or the device locales, the UI
    // language's notation and whether the dashboard follows the device's location. A located
    // region stays in force only while following is on and this region has not changed.
    void updateContext(const FuelRegion& region, const FuelNumbers& numbers, bool following);
    // From the settings sheet: the region of a fresh location read.
    void useCurrentLocation(const FuelRegion& region);

    // Reads the stored units once; later calls wait for that same read. A failed read leaves the
    // units automatic; loaded() is true afterwards either way.
    QCoro::Task<> load();
    // Makes the units (none: automatic) the ones in force and stores them. False before the load,
    // while another save runs, or when the store failed (then nothing changed); true at once when
    // they are in force already.
    QCoro::Task<bool> save(std::optional<FuelUnits> units);

    // Late loads and saves change nothing after this.
    void dispose();

signals:
    void changed();
    void loadFinished();

private:
    static QCoro::Task<> runLoad(QPointer<FuelDraft> draft, std::shared_ptr<FuelSettingsStore> store);
    static QCoro::Task<> waitForLoad(QPointer<FuelDraft> draft);
    static QCoro::Task<bool> runSave(QPointer<FuelDraft> draft, std::shared_ptr<FuelSettingsStore> store,
                                     std::optional<FuelUnits> units);
    void fieldChanged(TextModel* field);
    void applyRegion(const FuelRegion& region, const FuelNumbers& numbers);
    void convert(const FuelUnits& previous, const FuelNumbers& previousNumbers);

    TextModel* m_distance;
    TextModel* m_consumption;
    TextModel* m_price;
    FuelNumbers m_numbers;
    FuelRegion m_region;
    std::optional<FuelRegion> m_contextRegion;
    std::optional<FuelRegion> m_locatedRegion;
    std::optional<FuelUnits> m_manualUnits;
    std::shared_ptr<FuelSettingsStore> m_store;
    bool m_loaded = false;
    bool m_loadStarted = false;
    bool m_saving = false;
    bool m_converting = false;
    bool m_priceNeedsEntry = false;
    bool m_disposed = false;
};

} // namespace velk
