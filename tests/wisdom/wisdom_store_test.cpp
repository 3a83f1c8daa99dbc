/*
 * Runs the wisdom store against in-memory preferences and a fake clock, and checks both what it
 * returns and what is left under each key. Store operations are coroutines, so the helpers below
 * start one, gather its value or failure in a shared outcome, and run the event loop until it is
 * done. Switches on the preferences make reads or writes fail, or hold reads back, which shows how
 * failures travel and in which order operations run.
 */
#include "core/time/clock.h"
#include "features/wisdom/data/wisdom_store.h"
#include "platform/in_memory_preferences_store.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <exception>

using namespace velk;

// Named rather than anonymous: the coroutine frames below hold these types, and a unity build
// warns about frames whose fields have internal linkage.
namespace wisdom_store_test {

// Records each removeAll call, so a test can tell one call from several.
class RecordingPreferences : public InMemoryPreferencesStore {
public:
    QCoro::Task<> removeAll(QStringList keys) override
    {
        // Noted before the removal starts, so a call is counted even if the removal then fails.
        removals.append(keys);
        return InMemoryPreferencesStore::removeAll(keys);
    }
    QList<QStringList> removals;
};

// How a started operation ended.
template <typename T> struct StoreOutcome {
    // A failed operation is done too, so a test has to look at failed or value to learn how it
    // ended.
    bool done = false;
    bool failed = false;
    std::optional<T> value;
};

// The outcome is passed by value, so the coroutine keeps its share of it even if the test has
// returned before the task ends. Only PreferencesError is recorded as a failure; other exceptions
// are not turned into an outcome.
template <typename T>
QCoro::Task<> storeCapture(QCoro::Task<T> task, std::shared_ptr<StoreOutcome<T>> outcome)
{
    try {
        outcome->value = co_await std::move(task);
    } catch (const PreferencesError&) {
        outcome->failed = true;
    }
    // Set last, so whoever sees done also sees the final value or failure.
    outcome->done = true;
}

// Stands for the result of a task that returns nothing, as std::optional<void> does not exist.
// With it the same outcome type serves both kinds of task.
struct Done {};

QCoro::Task<Done> storeDone(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return Done{};
}

template <typename T> std::shared_ptr<StoreOutcome<T>> start(QCoro::Task<T> task)
{
    auto outcome = std::make_shared<StoreOutcome<T>>();
    // The returned task is dropped. A QCoro task starts running when it is called and goes on
    // without its handle, and its result arrives through outcome.
    storeCapture(std::move(task), outcome);
    return outcome;
}

// Overload resolution prefers this non-template version for a task without a value, so
// StoreOutcome<void> is never formed.
std::shared_ptr<StoreOutcome<Done>> start(QCoro::Task<> task)
{
    return start(storeDone(std::move(task)));
}

// Starts the task and waits for it, so it suits only operations that can end without further help
// from the test. With held reads, use start and release them in between.
template <typename T> StoreOutcome<T> finish(QCoro::Task<T> task)
{
    const auto outcome = start(std::move(task));
    EXPECT_TRUE(test::waitUntil([&] { return outcome->done; }));
    return *outcome;
}

StoreOutcome<Done> finish(QCoro::Task<> task)
{
    return finish(storeDone(std::move(task)));
}

// A finished operation's value that is none (the outer optional says the operation gave a value).
template <typename T> std::optional<std::optional<T>> storeAbsent()
{
    // The in_place tag is needed: passing std::nullopt alone would empty the outer optional, which
    // would mean that the operation gave no value.
    return std::optional<std::optional<T>>(std::in_place, std::nullopt);
}

} // namespace wisdom_store_test

namespace {

using namespace wisdom_store_test;

QString storeText(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

class WisdomStoreTest : public ::testing::Test {
protected:
    // 2025-07-06 12:00 UTC, shown in UTC.
    const QDate today{2025, 7, 6};
    std::shared_ptr<RecordingPreferences> preferences = std::make_shared<RecordingPreferences>();
    std::shared_ptr<FakeClock> clock =
        std::make_shared<FakeClock>(*Instant::fromCivil(2025, 7, 6, 12, 0, 0, 0, Instant::Utc));
    // Members are initialised in the order they are declared, so this one has to stay below
    // preferences and clock. A new fixture is built for each test, which therefore starts with
    // empty preferences.
    WisdomStore store{preferences, clock};
};

TEST_F(WisdomStoreTest, BirthDateCountsFrom1900UpToToday)
{
    // Both ends of the range count: 1900-01-01 and today are accepted, while the days just outside
    // give none. Text that is unpadded or names no real day gives none as well, and none of this
    // is a failure.
    const struct {
        const char* text;
        std::optional<QDate> date;
    } cases[] = {
        {"1899-12-31", std::nullopt}, {"1900-01-01", QDate(1900, 1, 1)}, {"2025-07-06", QDate(2025, 7, 6)},
        {"2025-07-07", std::nullopt}, {"2024-2-5", std::nullopt},        {"2024-02-30", std::nullopt},
    };
    for (const auto& c : cases) {
        preferences->putString(WisdomStore::birthDateKey, storeText(c.text));
        const auto outcome = finish(store.loadBirthday());
        EXPECT_FALSE(outcome.failed) << c.text;
        EXPECT_EQ(outcome.value, std::optional<std::optional<QDate>>(c.date)) << c.text;
        EXPECT_EQ(preferences->string(WisdomStore::birthDateKey), storeText(c.text)) << "never repaired";
    }
    ASSERT_FALSE(finish(store.saveBirthday(QDate(1990, 7, 15))).failed);
    EXPECT_EQ(preferences->string(WisdomStore::birthDateKey), storeText("1990-07-15"));
}

TEST_F(WisdomStoreTest, TodayFollowsTheLocalZone)
{
    // 2025-07-06 20:00 UTC is already 2025-07-07 in Tokyo.
    clock->set(*Instant::fromCivil(2025, 7, 6, 20, 0, 0, 0, Instant::Utc));
    clock->setLocalZone(QTimeZone("Asia/Tokyo"));
    // Tokyo is nine hours ahead of UTC, so 20:00 becomes 05:00 the next day. The date refused as a
    // future one in the previous test is now today and has to load.
    preferences->putString(WisdomStore::birthDateKey, storeText("2025-07-07"));
    EXPECT_EQ(finish(store.loadBirthday()).value, std::optional<std::optional<QDate>>(QDate(2025, 7, 7)));
}

TEST_F(WisdomStoreTest, StringListsCountAsAbsent)
{
    const QStringList list{storeText("velk-wisdom-signs-1/free/m01/")};
    // A value of the wrong type must read as absent rather than as a failure, even though the text
    // inside the list would be a good free draw if it were stored as a string.
    for (const QString& key :
         {WisdomStore::ichingKey, WisdomStore::dailyFortuneKey, WisdomStore::freeFortuneKey,
          WisdomStore::legacyFortuneKey, WisdomStore::birthDateKey, WisdomStore::dailyZodiacKey})
        preferences->putStringList(key, list);
    const auto session = finish(store.loadIChing());
    EXPECT_FALSE(session.failed);
    EXPECT_EQ(session.value, storeAbsent<IChingSession>());
    const auto fortune = finish(store.loadFortune(today, FortuneMode::free));
    EXPECT_FALSE(fortune.failed);
    EXPECT_EQ(fortune.value, storeAbsent<FortuneDraw>());
    EXPECT_EQ(finish(store.loadBirthday()).value, storeAbsent<QDate>());
    const ZodiacReading fresh = ZodiacReading::editorial(ZodiacSign::leo, today, ZodiacPeriod::daily);
    EXPECT_EQ(finish(store.zodiacReading(fresh)).value, fresh);
}

TEST_F(WisdomStoreTest, FortuneFallsBackToTheEarlierKey)
{
    const FortuneDraw yesterday = FortuneDeck::daily(today.addDays(-1));
    const FortuneDraw todays = FortuneDeck::daily(today);
    // The current key holds a draw that is well formed but a day old, so it does not restore for
    // today and the store goes on to the legacy key. The stale text must stay where it is.
    preferences->putString(WisdomStore::dailyFortuneKey, FortuneDeck::encode(yesterday));
    preferences->putString(WisdomStore::legacyFortuneKey, FortuneDeck::encode(todays));
    EXPECT_EQ(finish(store.loadFortune(today, FortuneMode::daily)).value,
              std::optional<std::optional<FortuneDraw>>(todays));
    // The legacy daily draw is not a free draw.
    EXPECT_EQ(finish(store.loadFortune(today, FortuneMode::free)).value, storeAbsent<FortuneDraw>());
    EXPECT_EQ(preferences->string(WisdomStore::dailyFortuneKey), FortuneDeck::encode(yesterday))
        << "never deleted for being stale";

    const FortuneDraw free = FortuneDeck::restore(storeText("velk-wisdom-signs-1/free/r02/"), today).value();
    ASSERT_FALSE(finish(store.saveFortune(free)).failed);
    EXPECT_EQ(preferences->string(WisdomStore::freeFortuneKey), storeText("velk-wisdom-signs-1/free/r02/"));
    EXPECT_EQ(finish(store.loadFortune(today, FortuneMode::free)).value,
              std::optional<std::optional<FortuneDraw>>(free));
}

TEST_F(WisdomStoreTest, ClearFortuneRemovesTheLegacyKeyOnlyForItsMode)
{
    const QString daily = FortuneDeck::encode(FortuneDeck::daily(today));
    preferences->putString(WisdomStore::legacyFortuneKey, daily);
    preferences->putString(WisdomStore::freeFortuneKey, storeText("velk-wisdom-signs-1/free/r02/"));
    preferences->putString(WisdomStore::dailyFortuneKey, daily);

    ASSERT_FALSE(finish(store.clearFortune(FortuneMode::free)).failed);
    // The legacy key holds a daily draw here, and clearing the free mode must not touch it.
    // Otherwise a draw still in use as a fallback would be lost.
    EXPECT_EQ(preferences->removals, (QList<QStringList>{{WisdomStore::freeFortuneKey}}));
    EXPECT_TRUE(preferences->contains(WisdomStore::legacyFortuneKey));
    EXPECT_TRUE(preferences->contains(WisdomStore::dailyFortuneKey));

    ASSERT_FALSE(finish(store.clearFortune(FortuneMode::daily)).failed);
    // Both keys go in one call. If the legacy key stayed, the next daily load would fall back to
    // it and bring the cleared draw back.
    EXPECT_EQ(preferences->removals.last(),
              (QStringList{WisdomStore::dailyFortuneKey, WisdomStore::legacyFortuneKey}));
    EXPECT_FALSE(preferences->contains(WisdomStore::legacyFortuneKey));
    EXPECT_FALSE(preferences->contains(WisdomStore::dailyFortuneKey));
}

TEST_F(WisdomStoreTest, ClearBirthdayRemovesThreeKeysInOneCall)
{
    preferences->putString(WisdomStore::birthDateKey, storeText("1990-07-15"));
    preferences->putString(WisdomStore::dailyZodiacKey, storeText("{}"));
    preferences->putString(WisdomStore::weeklyZodiacKey, storeText("{}"));
    ASSERT_FALSE(finish(store.clearBirthday()).failed);
    // The zodiac readings go together with the birthday. Comparing the whole list of removals
    // shows that there was one call with three keys, not three calls.
    EXPECT_EQ(preferences->removals,
              (QList<QStringList>{
                  {WisdomStore::birthDateKey, WisdomStore::dailyZodiacKey, WisdomStore::weeklyZodiacKey}}));
    EXPECT_TRUE(preferences->keys().isEmpty());
}

TEST_F(WisdomStoreTest, ZodiacReadingKeepsTheStoredReadingOfTheSameDay)
{
    const ZodiacReading fresh =
        ZodiacReading::editorial(ZodiacSign::aries, QDate(2025, 3, 30), ZodiacPeriod::daily);
    // Builds a stored reading for the same sign and day but with another edition and action, so it
    // can be told apart from the fresh one.
    QString older = fresh.encode();
    older.replace(storeText("velk-zodiac-editorial-1"), storeText("velk-zodiac-editorial-0"));
    older.replace(fresh.action().en, storeText("An older action."));
    preferences->putString(WisdomStore::dailyZodiacKey, older);
    // Counted after the test's own write, so any increase would come from the store.
    const int writes = preferences->writeCount();
    const auto kept = finish(store.zodiacReading(fresh));
    ASSERT_TRUE(kept.value);
    EXPECT_EQ(kept.value->edition(), storeText("velk-zodiac-editorial-0"));
    EXPECT_EQ(kept.value->action().en, storeText("An older action."));
    EXPECT_EQ(preferences->writeCount(), writes);
    EXPECT_EQ(preferences->string(WisdomStore::dailyZodiacKey), older);

    // A reading of another day is not kept: the fresh one is returned and also replaces it in the
    // preferences.
    const ZodiacReading dayBefore =
        ZodiacReading::editorial(ZodiacSign::aries, QDate(2025, 3, 29), ZodiacPeriod::daily);
    preferences->putString(WisdomStore::dailyZodiacKey, dayBefore.encode());
    EXPECT_EQ(finish(store.zodiacReading(fresh)).value, fresh);
    EXPECT_EQ(preferences->string(WisdomStore::dailyZodiacKey), fresh.encode());

    const ZodiacReading weekly =
        ZodiacReading::editorial(ZodiacSign::aries, QDate(2025, 3, 30), ZodiacPeriod::weekly);
    EXPECT_EQ(finish(store.zodiacReading(weekly)).value, weekly);
    // Daily and weekly readings have separate keys, so storing one leaves the other as it was.
    EXPECT_EQ(preferences->string(WisdomStore::weeklyZodiacKey), weekly.encode());
    EXPECT_EQ(preferences->string(WisdomStore::dailyZodiacKey), fresh.encode());
}

TEST_F(WisdomStoreTest, ZodiacReadingFallsBackToTheFreshReadingWhenTheStoreFails)
{
    const ZodiacReading fresh = ZodiacReading::editorial(ZodiacSign::virgo, today, ZodiacPeriod::daily);
    // The caller already holds a usable reading, so zodiacReading hides a failed read or write and
    // returns the fresh one. The load, save and clear operations in the next test report such
    // failures instead.
    preferences->setReadsFail(true);
    const auto readFailed = finish(store.zodiacReading(fresh));
    EXPECT_FALSE(readFailed.failed);
    EXPECT_EQ(readFailed.value, fresh);
    preferences->setReadsFail(false);
    preferences->setWritesFail(true);
    EXPECT_EQ(finish(store.zodiacReading(fresh)).value, fresh);
}

TEST_F(WisdomStoreTest, FailuresReachTheCaller)
{
    // Removals count as writes for this switch, which is why both clear calls fail too. It is
    // turned off again before the reads are made to fail, so each group has one cause.
    preferences->setWritesFail(true);
    EXPECT_TRUE(finish(store.saveFortune(FortuneDeck::daily(today))).failed);
    EXPECT_TRUE(finish(store.saveBirthday(today)).failed);
    EXPECT_TRUE(finish(store.clearBirthday()).failed);
    EXPECT_TRUE(finish(store.clearFortune(FortuneMode::daily)).failed);
    EXPECT_TRUE(finish(store.saveIChing(IChingSession(storeText("q"), WisdomTheme::life, {}))).failed);
    preferences->setWritesFail(false);
    preferences->setReadsFail(true);
    EXPECT_TRUE(finish(store.loadFortune(today, FortuneMode::daily)).failed);
    EXPECT_TRUE(finish(store.loadBirthday()).failed);
    EXPECT_TRUE(finish(store.loadIChing()).failed);
}

TEST_F(WisdomStoreTest, IChingOperationsRunInRequestOrderAcrossStores)
{
    // A second store over the same preferences, so the order has to hold between stores and not
    // just within one.
    WisdomStore other(preferences, clock);
    const IChingSession session(storeText("Which path?"), WisdomTheme::money,
                                {CoinThrow(CoinFace::yin, CoinFace::yang, CoinFace::yang)});

    // The first operation fails; the two behind it still run, one after the other.
    preferences->setReadsHeld(true);
    preferences->setReadsFail(true);
    const auto firstLoad = start(store.loadIChing());
    const auto save = start(other.saveIChing(session));
    const auto secondLoad = start(store.loadIChing());
    // Gives the waiting operations a chance to run too early. One held read and no writes show
    // that only the first load has reached the preferences.
    test::drainEvents();
    EXPECT_EQ(preferences->heldReads(), 1);
    EXPECT_EQ(preferences->writeCount(), 0) << "the save must wait for the first load";
    EXPECT_FALSE(firstLoad->done || save->done || secondLoad->done);

    preferences->releaseReads();
    // Reads are still held, so the second load stops at its own read once the save is through.
    // That makes one held read again, now belonging to the second load.
    ASSERT_TRUE(
        test::waitUntil([&] { return firstLoad->done && save->done && preferences->heldReads() == 1; }));
    EXPECT_TRUE(firstLoad->failed);
    EXPECT_FALSE(save->failed);
    EXPECT_EQ(preferences->string(WisdomStore::ichingKey), session.encode());
    EXPECT_FALSE(secondLoad->done);

    // Both switches are cleared before the release, so the second load can finish its read and
    // return what the other store saved.
    preferences->setReadsFail(false);
    preferences->setReadsHeld(false);
    preferences->releaseReads();
    ASSERT_TRUE(test::waitUntil([&] { return secondLoad->done; }));
    EXPECT_EQ(secondLoad->value, std::optional<std::optional<IChingSession>>(session));

    const auto clear = start(other.clearIChing());
    ASSERT_TRUE(test::waitUntil([&] { return clear->done; }));
    EXPECT_FALSE(preferences->contains(WisdomStore::ichingKey));
}

} // namespace
