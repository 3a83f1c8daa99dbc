/*
 * Tests how fuel units are stored and how the draft reacts to them. The store tests go through
 * JSON text under one preferences key, in both directions. The draft tests put a FuelDraft over
 * such a store and follow typed values through loading, unit changes, language changes and region
 * changes. A draft has to be loaded before it accepts a save, and a save takes effect in the draft
 * once its write has succeeded. Holding or failing the in-memory store's reads and writes makes
 * the states in between visible.
 */
#include "support/run_task.h"
#include "support/test_support.h"

#include "core/json/json_error.h"
#include "features/toolbox/application/fuel_draft.h"
#include "features/toolbox/data/fuel_settings_store.h"
#include "platform/in_memory_preferences_store.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace velk::test {
namespace {

const QString fuelKey = FuelSettingsStore::key;

TEST(FuelSettingsStore, ReadsOnlyWhatItOffers)
{
    // Pairs a stored JSON text with what load() must return; no value means that the units stay
    // automatic.
    struct Case {
        const char* stored;
        std::optional<FuelUnits> expected;
    };
    // Default units are km, L/100 km and litres without a currency.
    const FuelUnits metric;
    const FuelUnits us{FuelConsumption::usMpg, QStringLiteral("USD"), LengthUnit::mile, FuelVolume::usGallon};
    // A missing or unoffered unit discards the whole entry: metres are a length, but not one for
    // trips. A bad currency costs just the currency, so "usd", 5 and "ABC" give plain metric
    // units, while "LSL" is kept. Codes are matched by case.
    const Case cases[] = {
        {"null", std::nullopt},
        {"[1]", std::nullopt},
        {R"({"distance":"km","consumption":"litersPer100Km"})", std::nullopt},
        {R"({"distance":"m","consumption":"litersPer100Km","volume":"liter","currency":"EUR"})",
         std::nullopt},
        {R"({"distance":"mi","consumption":"usMpg","volume":"usGallon","currency":"USD"})", us},
        {R"({"distance":"km","consumption":"litersPer100Km","volume":"liter","currency":"usd"})", metric},
        {R"({"distance":"km","consumption":"litersPer100Km","volume":"liter","currency":5})", metric},
        {R"({"distance":"km","consumption":"litersPer100Km","volume":"liter","currency":"ABC"})", metric},
        {R"({"distance":"km","consumption":"litersPer100Km","volume":"liter","currency":"LSL"})",
         metric.withCurrency(QStringLiteral("LSL"))},
    };
    // Each case gets its own preferences, so nothing stored by one can reach the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        auto preferences = std::make_shared<InMemoryPreferencesStore>();
        preferences->putString(fuelKey, QString::fromUtf8(c.stored));
        FuelSettingsStore store(preferences);
        EXPECT_EQ(finishTask(store.load()), c.expected);
    }
}

TEST(FuelSettingsStore, SavesAndRemoves)
{
    auto preferences = std::make_shared<InMemoryPreferencesStore>();
    FuelSettingsStore store(preferences);
    const FuelUnits us{FuelConsumption::usMpg, QStringLiteral("USD"), LengthUnit::mile, FuelVolume::usGallon};
    ASSERT_TRUE(completes(store.save(us)));
    EXPECT_EQ(
        preferences->string(fuelKey),
        QStringLiteral(R"({"distance":"mi","consumption":"usMpg","volume":"usGallon","currency":"USD"})"));
    EXPECT_EQ(finishTask(store.load()), us);
    ASSERT_TRUE(completes(store.save(FuelUnits{})));
    // A missing currency is written as null, not left out, and the metric defaults are stored in
    // full. Saving them is a manual choice, unlike saving no value, which removes the key.
    EXPECT_EQ(preferences->string(fuelKey),
              QStringLiteral(
                  R"({"distance":"km","consumption":"litersPer100Km","volume":"liter","currency":null})"));
    ASSERT_TRUE(completes(store.save(std::nullopt)));
    EXPECT_FALSE(preferences->contains(fuelKey));
    // Removing an entry that isn't there succeeds too.
    ASSERT_TRUE(completes(store.save(std::nullopt)));
    EXPECT_FALSE(preferences->contains(fuelKey));

    // Text that isn't JSON throws, whereas valid JSON of the wrong shape, such as "[1]", loads as
    // no value.
    preferences->putString(fuelKey, QStringLiteral("not json"));
    EXPECT_THROW(finishTask(store.load()), JsonFormatError);
}

// A draft over an in-memory store, loaded unless told otherwise.
struct FuelDraftRig {
    // Kept beside the draft, so a test can seed, hold or fail the storage under it. Members are
    // destroyed in reverse order, so the draft goes before this reference.
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    std::unique_ptr<FuelDraft> draft = std::make_unique<FuelDraft>();

    FuelDraftRig() { draft->setStore(std::make_shared<FuelSettingsStore>(preferences)); }
    // Disposes of the draft while it is still whole, before the unique_ptr deletes it.
    ~FuelDraftRig() { draft->dispose(); }
    void load() { EXPECT_TRUE(completes(draft->load())); }
    // Waits for the save to finish, so it must not start a write while writes are held. The test
    // for that case uses startTask() instead.
    bool save(std::optional<FuelUnits> units) { return finishTask(draft->save(std::move(units))); }
};

const FuelUnits fuelMetric;

TEST(FuelDraft, ConvertsTypedValuesWhenUnitsChange)
{
    FuelDraftRig rig;
    rig.load();
    rig.draft->distance()->setTextFromUser(QStringLiteral("100"));
    rig.draft->consumption()->setTextFromUser(QStringLiteral("8"));
    rig.draft->price()->setTextFromUser(QStringLiteral("2"));
    ASSERT_TRUE(rig.save(fuelMetric.withVolume(FuelVolume::usGallon)
                             .withDistance(LengthUnit::mile)
                             .withConsumption(FuelConsumption::kilometersPerLiter)));
    // 100 km are 62.137119223733 mi at twelve decimals. 8 L/100 km become 100 / 8 = 12.5 km/L, and
    // 2 per litre times 3.785411784 litres per gallon gives 7.570823568.
    EXPECT_EQ(rig.draft->distance()->text(), QStringLiteral("62.137119223733"));
    EXPECT_EQ(rig.draft->consumption()->text(), QStringLiteral("12.5"));
    EXPECT_EQ(rig.draft->price()->text(), QStringLiteral("7.570823568"));
    ASSERT_TRUE(
        rig.save(fuelMetric.withVolume(FuelVolume::usGallon).withConsumption(FuelConsumption::usMpg)));
    // Conversion starts from the rounded text in the field, not from the number first typed, so
    // the way back to km ends just short of 100.
    EXPECT_EQ(rig.draft->distance()->text(), QStringLiteral("99.999999999999"));
    EXPECT_EQ(rig.draft->consumption()->text(), QStringLiteral("29.401822916667"));
}

// Zero L/100 km has no km/L counterpart, since that would divide by zero, and "abc" isn't a
// number. Both texts stay for the user to correct.
TEST(FuelDraft, UnreadableAndZeroValuesStay)
{
    FuelDraftRig rig;
    rig.load();
    rig.draft->consumption()->setTextFromUser(QStringLiteral("0"));
    rig.draft->distance()->setTextFromUser(QStringLiteral("abc"));
    ASSERT_TRUE(rig.save(
        fuelMetric.withConsumption(FuelConsumption::kilometersPerLiter).withDistance(LengthUnit::mile)));
    EXPECT_EQ(rig.draft->consumption()->text(), QStringLiteral("0"));
    EXPECT_EQ(rig.draft->distance()->text(), QStringLiteral("abc"));
}

TEST(FuelDraft, ValuesTypedBeforeTheLoadFollowTheStoredUnits)
{
    FuelDraftRig rig;
    rig.preferences->putString(
        fuelKey,
        QStringLiteral(
            R"({"distance":"km","consumption":"litersPer100Km","volume":"usGallon","currency":null})"));
    // Typed as a price per litre, the unit in force before the load. Loading brings in gallons and
    // converts the text as a later unit change would.
    rig.draft->price()->setTextFromUser(QStringLiteral("2"));
    EXPECT_FALSE(rig.draft->result().complete);
    rig.load();
    EXPECT_TRUE(rig.draft->loaded());
    EXPECT_EQ(rig.draft->price()->text(), QStringLiteral("7.570823568"));
}

TEST(FuelDraft, ACorruptStoreLeavesTheUnitsAutomatic)
{
    FuelDraftRig rig;
    rig.preferences->putString(fuelKey, QStringLiteral("{"));
    // The store throws on this text, yet the draft's load completes and counts as loaded, so
    // broken preferences don't block the inputs.
    rig.load();
    EXPECT_TRUE(rig.draft->loaded());
    EXPECT_FALSE(rig.draft->manualUnits().has_value());
    EXPECT_EQ(rig.draft->units(), fuelMetric);
}

TEST(FuelDraft, ACurrencyChangeAsksForANewPrice)
{
    FuelDraftRig rig;
    rig.load();
    rig.draft->price()->setTextFromUser(QStringLiteral("1.5"));
    // An amount can't be carried over to another currency without a rate, so the price is cleared
    // and flagged. Going from no currency to EUR counts as a change as well.
    ASSERT_TRUE(rig.save(fuelMetric.withCurrency(QStringLiteral("EUR"))));
    EXPECT_EQ(rig.draft->price()->text(), QString());
    EXPECT_TRUE(rig.draft->priceNeedsEntry());
    // With the price empty, another change keeps the flag as it is.
    ASSERT_TRUE(rig.save(fuelMetric.withCurrency(QStringLiteral("USD"))));
    EXPECT_TRUE(rig.draft->priceNeedsEntry());
    rig.draft->price()->setTextFromUser(QStringLiteral("2"));
    EXPECT_FALSE(rig.draft->priceNeedsEntry());
}

TEST(FuelDraft, ALanguageChangeRewritesTheNotation)
{
    FuelDraftRig rig;
    rig.load();
    rig.draft->distance()->setTextFromUser(QStringLiteral("12.5"));
    rig.draft->price()->setTextFromUser(QStringLiteral("abc"));
    // The number is rewritten with the German decimal comma; text that can't be read as a number
    // is left alone.
    rig.draft->updateContext({}, FuelNumbers(QStringLiteral("de")), true);
    EXPECT_EQ(rig.draft->distance()->text(), QStringLiteral("12,5"));
    EXPECT_EQ(rig.draft->price()->text(), QStringLiteral("abc"));
}

TEST(FuelDraft, SavesOnlyWhenItCan)
{
    FuelDraftRig rig;
    EXPECT_FALSE(rig.save(fuelMetric)); // not loaded
    rig.load();
    const int writes = rig.preferences->writeCount();
    EXPECT_TRUE(rig.save(std::nullopt)); // automatic already: nothing written
    EXPECT_EQ(rig.preferences->writeCount(), writes);

    rig.preferences->setWritesHeld(true);
    // Started without waiting, so the draft can be observed in the middle of a save. The second
    // save is turned down at once instead of being queued.
    auto first = startTask(rig.draft->save(fuelMetric));
    EXPECT_TRUE(rig.draft->saving());
    EXPECT_FALSE(rig.save(fuelMetric.withCurrency(QStringLiteral("EUR")))); // during a save
    // The write reaches the store some time after the save starts; releasing earlier could find
    // nothing to release.
    ASSERT_TRUE(waitUntil([&] { return rig.preferences->heldWrites() == 1; }));
    rig.preferences->releaseWrites();
    rig.preferences->setWritesHeld(false);
    ASSERT_TRUE(waitUntil([&] { return first->done; }));
    EXPECT_TRUE(first->value.value_or(false));
    EXPECT_EQ(rig.draft->manualUnits(), fuelMetric);

    rig.preferences->setWritesFail(true);
    EXPECT_FALSE(rig.save(fuelMetric.withCurrency(QStringLiteral("EUR"))));
    // A failed write leaves the earlier manual units in force and ends the saving state, so
    // another save can follow.
    EXPECT_EQ(rig.draft->manualUnits(), fuelMetric);
    EXPECT_FALSE(rig.draft->saving());
}

TEST(FuelDraft, RegionsAndResults)
{
    FuelDraftRig rig;
    rig.load();
    QSignalSpy changes(rig.draft.get(), &FuelDraft::changed);
    const FuelRegion germany{QStringLiteral("DE"), std::nullopt, FuelRegionSource::system};
    rig.draft->updateContext(germany, FuelNumbers(QStringLiteral("en")), true);
    EXPECT_EQ(changes.count(), 1);
    // The same context again must not emit changed(), or listeners would refresh for nothing.
    rig.draft->updateContext(germany, FuelNumbers(QStringLiteral("en")), true);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(rig.draft->units().currency, QStringLiteral("EUR"));

    // A located region stays while following and the context stay, and goes when following stops.
    const FuelRegion us{QStringLiteral("US"), QStringLiteral("United States"), FuelRegionSource::device};
    rig.draft->useCurrentLocation(us);
    EXPECT_EQ(rig.draft->region(), us);
    rig.draft->updateContext(germany, FuelNumbers(QStringLiteral("en")), true);
    EXPECT_EQ(rig.draft->region(), us);
    rig.draft->updateContext(germany, FuelNumbers(QStringLiteral("en")), false);
    EXPECT_EQ(rig.draft->region(), germany);

    EXPECT_EQ(rig.draft->result(), FuelDraft::Result{});
    rig.draft->distance()->setTextFromUser(QStringLiteral("100"));
    rig.draft->consumption()->setTextFromUser(QStringLiteral("8"));
    // A price of blanks counts as empty, so the result stays incomplete. An unreadable "x" is
    // complete but has no estimate, which is how invalid input differs from unfinished input.
    rig.draft->price()->setTextFromUser(QStringLiteral(" "));
    EXPECT_EQ(rig.draft->result(), FuelDraft::Result{});
    rig.draft->price()->setTextFromUser(QStringLiteral("x"));
    EXPECT_EQ(rig.draft->result(), (FuelDraft::Result{true, std::nullopt}));
    rig.draft->price()->setTextFromUser(QStringLiteral("2"));
    // The estimate lists cost before volume: 100 km at 8 L/100 km take 8 L, costing 16 at 2 per
    // litre.
    EXPECT_EQ(rig.draft->result(), (FuelDraft::Result{true, FuelEstimate{16, 8}}));
}

} // namespace
} // namespace velk::test
