/*
 * Works out a fuel result from three typed texts and rewrites those texts when the units or the
 * number locale change. Region updates, loading and saving share one path: note the old units,
 * change the state, call convert, then emit changed. The load and save coroutines hold a guarded
 * pointer and their own reference to the store, so they can finish after the draft is gone. The
 * store has to be set before the first load, which reads it once; later calls only wait.
 */
#include "features/toolbox/application/fuel_draft.h"

#include "core/text/text_measures.h"
#include "features/toolbox/data/fuel_settings_store.h"

#include <QCoroSignal>

#include <cmath>

namespace velk {

FuelDraft::FuelDraft(QObject* parent)
    : QObject(parent), m_distance(new TextModel(QString(), this)),
      m_consumption(new TextModel(QString(), this)), m_price(new TextModel(QString(), this))
{
    for (TextModel* model : {m_distance, m_consumption, m_price})
        connect(model, &TextModel::textChanged, this, [this, model] { fieldChanged(model); });
}

FuelDraft::~FuelDraft() = default;

FuelUnits FuelDraft::automatic() const
{
    return fuelUnitsForRegion(m_region.code);
}

FuelUnits FuelDraft::units() const
{
    // A manual choice wins over the region, so while one is set a region change alone leaves the
    // units as they are.
    return m_manualUnits ? *m_manualUnits : automatic();
}

FuelDraft::Result FuelDraft::result() const
{
    if (!m_loaded || isBlank(m_distance->text()) || isBlank(m_consumption->text()) ||
        isBlank(m_price->text()))
        return {};
    return {true, calculateFuel(m_numbers.parse(m_distance->text()), m_numbers.parse(m_consumption->text()),
                                m_numbers.parse(m_price->text()), units())};
}

void FuelDraft::setStore(std::shared_ptr<FuelSettingsStore> store)
{
    m_store = std::move(store);
}

void FuelDraft::fieldChanged(TextModel* field)
{
    // Conversion rewrites several fields in a row and its caller emits changed once at the end.
    if (m_converting || m_disposed)
        return;
    if (field == m_price && !isBlank(m_price->text()))
        m_priceNeedsEntry = false;
    emit changed();
}

void FuelDraft::updateContext(const FuelRegion& region, const FuelNumbers& numbers, bool following)
{
    if (m_disposed)
        return;
    // A located region lasts only while following is on and the context region stays the same. The
    // first call finds no earlier context region and so drops it too.
    if (!m_contextRegion || *m_contextRegion != region || !following)
        m_locatedRegion.reset();
    m_contextRegion = region;
    applyRegion(m_locatedRegion ? *m_locatedRegion : region, numbers);
}

void FuelDraft::useCurrentLocation(const FuelRegion& region)
{
    if (m_disposed)
        return;
    m_locatedRegion = region;
    applyRegion(region, m_numbers);
}

void FuelDraft::applyRegion(const FuelRegion& region, const FuelNumbers& numbers)
{
    if (region == m_region && numbers.locale() == m_numbers.locale())
        return;
    // Both old values are taken before the members change, because convert compares them with the
    // new state and reads the texts by the old locale.
    const FuelUnits previous = units();
    const FuelNumbers previousNumbers = m_numbers;
    m_region = region;
    m_numbers = numbers;
    convert(previous, previousNumbers);
    emit changed();
}

void FuelDraft::convert(const FuelUnits& previous, const FuelNumbers& previousNumbers)
{
    const bool localeChanged = previousNumbers.locale() != m_numbers.locale();
    const FuelUnits current = units();
    if (previous == current && !localeChanged)
        return;
    // Field changes made here are not the user's: no notification per field, no price flag.
    struct ConvertingScope {
        bool& flag;
        explicit ConvertingScope(bool& f) : flag(f) { flag = true; }
        ~ConvertingScope() { flag = false; }
    } scope(m_converting);

    const auto rewrite = [&](TextModel* field, bool due, const auto& transform) {
        if (!due)
            return;
        // The text was written under the previous locale, so it is parsed with that one. Text that
        // gives no finite number stays as typed.
        const std::optional<double> value = previousNumbers.parse(field->text());
        if (!value || !std::isfinite(*value))
            return;
        const double converted = transform(*value);
        field->setText(std::isfinite(converted) ? m_numbers.inputValue(converted) : QString());
    };
    rewrite(m_distance, previous.distance != current.distance || localeChanged,
            [&](double v) { return convertLength(v, previous.distance, current.distance); });
    // Zero and negative values skip the unit conversion and are only rewritten in the current
    // number format.
    rewrite(m_consumption, previous.consumption != current.consumption || localeChanged, [&](double v) {
        return v > 0 ? convertConsumption(previous.consumption, current.consumption, v) : v;
    });
    if (previous.currency == current.currency) {
        // A price is per volume unit, so it grows with the unit's size: 2 per one-liter unit
        // becomes 2 * (4 / 1) = 8 per four-liter unit.
        rewrite(m_price, previous.volume != current.volume || localeChanged, [&](double v) {
            return v * (fuelVolumeLitersPerUnit(current.volume) / fuelVolumeLitersPerUnit(previous.volume));
        });
    } else {
        // A price in another currency means nothing here: ask for a new one.
        m_priceNeedsEntry = m_priceNeedsEntry || !isBlank(m_price->text());
        m_price->setText(QString());
    }
}

QCoro::Task<> FuelDraft::load()
{
    if (!m_loadStarted) {
        m_loadStarted = true;
        runLoad(this, m_store);
    }
    return waitForLoad(this);
}

QCoro::Task<> FuelDraft::waitForLoad(QPointer<FuelDraft> draft)
{
    if (draft && !draft->m_loaded && !draft->m_disposed) {
        auto loadFinished = qCoro(draft.data(), &FuelDraft::loadFinished);
        co_await loadFinished;
    }
}

QCoro::Task<> FuelDraft::runLoad(QPointer<FuelDraft> draft, std::shared_ptr<FuelSettingsStore> store)
{
    std::optional<FuelUnits> stored;
    bool read = false;
    try {
        if (store) {
            auto loadTask = store->load();
            stored = co_await loadTask;
            read = true;
        }
    } catch (const std::exception&) {
        read = false;
    }
    // The draft may have been destroyed or disposed of while the store was reading, so it is
    // checked again before use.
    if (!draft || draft->m_disposed)
        co_return;
    if (read) {
        const FuelUnits previous = draft->units();
        draft->m_manualUnits = stored;
        draft->convert(previous, draft->m_numbers);
    }
    draft->m_loaded = true;
    emit draft->changed();
    emit draft->loadFinished();
}

QCoro::Task<bool> FuelDraft::save(std::optional<FuelUnits> units)
{
    return runSave(this, m_store, std::move(units));
}

QCoro::Task<bool> FuelDraft::runSave(QPointer<FuelDraft> draft, std::shared_ptr<FuelSettingsStore> store,
                                     std::optional<FuelUnits> units)
{
    if (!draft || draft->m_disposed || !draft->m_loaded || draft->m_saving)
        co_return false;
    // An unchanged choice succeeds without a write, even when there is no store.
    if (units == draft->m_manualUnits)
        co_return true;
    if (!store)
        co_return false;
    draft->m_saving = true;
    emit draft->changed();
    bool saved = true;
    try {
        auto saveTask = store->save(units);
        co_await saveTask;
    } catch (const std::exception&) {
        saved = false;
    }
    if (!draft || draft->m_disposed)
        co_return saved;
    // The new units take effect only once written; a failed save leaves the choice and the texts
    // alone.
    if (saved) {
        const FuelUnits previous = draft->units();
        draft->m_manualUnits = units;
        draft->convert(previous, draft->m_numbers);
    }
    draft->m_saving = false;
    emit draft->changed();
    co_return saved;
}

void FuelDraft::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    for (TextModel* model : {m_distance, m_consumption, m_price})
        model->disconnect(this);
    // Emitted before the disconnect below, so that callers still waiting in waitForLoad resume;
    // with their connections cut first they would miss it.
    emit loadFinished();
    disconnect(this, nullptr, nullptr, nullptr);
}

} // namespace velk
