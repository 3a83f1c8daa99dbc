/*
 * Tests how level data is stored as JSON text under one preferences key: its exact written form,
 * the refusal to touch text it cannot read, and the order of overlapping updates. An update reads
 * the stored state, changes it, writes it back and then announces the result, and stores over the
 * same preferences take turns. Most tests use an in-memory store, which can hold or fail writes,
 * and a fake clock that makes the saved times predictable.
 */
#include "toolbox_tools/tools_fixture.h"

#include "support/run_task.h"

#include "core/json/json_error.h"
#include "features/toolbox/data/level_store.h"
#include "platform/json_file_preferences_store.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace velk::test {
namespace {

const QString levelKey = LevelStore::key;

// Waits for a task started with startTask and gives its value, or raises what it raised.
template <typename T> T finishStarted(const std::shared_ptr<TaskOutcome<T>>& out)
{
    // EXPECT is used because ASSERT contains a bare return, which does not compile in a function
    // that returns a value.
    EXPECT_TRUE(waitUntil([&] { return out->done; }));
    if (out->error)
        std::rethrow_exception(out->error);
    // A void task has no value to hand back; the compile-time branch drops the dereference for it.
    if constexpr (!std::is_void_v<T>)
        return *out->value;
}

class LevelStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        memory = std::make_shared<InMemoryPreferencesStore>();
        // The time has six fraction digits, so a loss of microseconds would show in the written
        // text.
        clock = std::make_shared<FakeClock>(
            Instant::parse(QStringLiteral("2026-03-02T09:00:00.123456Z")).value());
    }

    std::shared_ptr<InMemoryPreferencesStore> memory;
    std::shared_ptr<FakeClock> clock;
};

TEST_F(LevelStoreTest, EmptyStoreAndFirstSaveInTheFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    auto file =
        std::make_shared<JsonFilePreferencesStore>(folder.filePath(QStringLiteral("preferences.json")));
    const LevelStore store(file, clock);
    const LevelData empty = finishTask(store.load());
    EXPECT_FALSE(empty.zero.x);
    EXPECT_FALSE(empty.zero.y);
    EXPECT_TRUE(empty.records.isEmpty());

    finishTask(store.save({1.5, std::nullopt}));
    // A second store over the same file reads what was written.
    auto again =
        std::make_shared<JsonFilePreferencesStore>(folder.filePath(QStringLiteral("preferences.json")));
    const std::optional<QString> text = finishTask(again->getString(levelKey));
    ASSERT_TRUE(text);
    // The anchored pattern must match the whole text, which fixes the member order and the absence
    // of spaces. The id varies per run, so its form alone is checked: a version 4 UUID with its
    // version digit 4 and a variant digit from 8 to b.
    static const QRegularExpression written(QRegularExpression::anchoredPattern(QStringLiteral(
        R"(\{"zero":\{"x":null,"y":null\},"records":\[\{"id":"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}",)"
        R"("at":"2026-03-02T09:00:00\.123456Z","angles":\{"x":1\.5,"y":null\},"label":""\}\]\})")));
    EXPECT_TRUE(written.match(*text).hasMatch()) << text->toStdString();
}

TEST_F(LevelStoreTest, WholeAnglesReadAsRealsAndMillisecondsStayShort)
{
    // The whole number 2 must be read as a real and comes back as 2.0 when the next save rewrites
    // the state.
    memory->putString(levelKey, QStringLiteral(R"({"zero":{"x":2,"y":null},"records":[]})"));
    const LevelStore store(memory, clock);
    const LevelData data = finishTask(store.load());
    ASSERT_TRUE(data.zero.x);
    EXPECT_EQ(*data.zero.x, 2.0);
    // With three fraction digits the time is written as .123Z, without zeros added up to
    // microseconds.
    clock->set(Instant::parse(QStringLiteral("2026-03-02T09:00:00.123Z")).value());
    finishTask(store.save({std::nullopt, -0.25}));
    const QString text = memory->string(levelKey).value();
    EXPECT_TRUE(text.startsWith(QStringLiteral(R"({"zero":{"x":2.0,"y":null},"records":[{"id":")")))
        << text.toStdString();
    EXPECT_TRUE(
        text.contains(QStringLiteral(R"("at":"2026-03-02T09:00:00.123Z","angles":{"x":null,"y":-0.25})")))
        << text.toStdString();
}

TEST_F(LevelStoreTest, UnreadableStateIsNeverOverwritten)
{
    // One fault each: no records list, a record with neither angle, a time that does not parse,
    // and JSON cut off in the middle.
    const char* texts[] = {
        R"({"zero":{"x":null,"y":null}})",
        R"({"zero":{"x":null,"y":null},"records":[{"id":"a","at":"2026-01-01T00:00:00Z","angles":{"x":null,"y":null},"label":""}]})",
        R"({"zero":{"x":null,"y":null},"records":[{"id":"a","at":"someday","angles":{"x":1,"y":null},"label":""}]})",
        R"({"zero":)",
    };
    const LevelStore store(memory, clock);
    for (const char* stored : texts) {
        SCOPED_TRACE(stored);
        const QString text = QString::fromUtf8(stored);
        memory->putString(levelKey, text);
        // Created anew in each round, so the count covers just the calls made on this text.
        QSignalSpy announced(&LevelStore::changes(), &LevelStoreChanges::changed);
        EXPECT_ANY_THROW(finishTask(store.load()));
        // The updates have to read the old state first, so they fail before writing. Otherwise a
        // save would replace what the user still has stored.
        EXPECT_ANY_THROW(finishTask(store.save({1, 1})));
        EXPECT_ANY_THROW(finishTask(store.label(QStringLiteral("a"), QStringLiteral("x"))));
        EXPECT_ANY_THROW(finishTask(store.deleteRecord(QStringLiteral("a"))));
        EXPECT_EQ(memory->string(levelKey), text);
        EXPECT_EQ(announced.count(), 0);
    }
    memory->putString(levelKey, QStringLiteral(R"({"zero":{"x":null,"y":null}})"));
    // A try block is used because the message is checked as well as the type; ADD_FAILURE catches
    // a load that wrongly succeeds. Well-formed JSON of the wrong shape gives RecordFormatError,
    // while broken syntax gives JsonFormatError below.
    try {
        finishTask(store.load());
        ADD_FAILURE() << "loaded";
    } catch (const RecordFormatError& error) {
        EXPECT_STREQ(error.what(), "Invalid level data");
    }
    memory->putString(levelKey, QStringLiteral("{"));
    EXPECT_THROW(finishTask(store.load()), JsonFormatError);
}

TEST_F(LevelStoreTest, UpdatesStartedTogetherAreAllStoredInOrder)
{
    const LevelStore card(memory, clock);
    const LevelStore page(memory, clock);
    // With writes held, the second save starts before the first is stored. If it read the old
    // state at that point, its write would drop the first record.
    memory->setWritesHeld(true);
    auto first = startTask(card.save({1, std::nullopt}));
    clock->advance(1000);
    auto second = startTask(page.save({2, std::nullopt}));
    // A load waits for the update pending when it starts.
    auto load = startTask(page.load());
    drainEvents();
    EXPECT_FALSE(load->done);
    memory->setWritesHeld(false);
    memory->releaseWrites();
    finishStarted(first);
    finishStarted(second);
    const LevelData loaded = finishStarted(load);
    const LevelData data = finishTask(card.load());
    ASSERT_EQ(data.records.size(), 2);
    // The newest record comes first, so the second save's 2.0 is at index 0.
    EXPECT_EQ(data.records.at(0).angles.x, 2.0);
    EXPECT_EQ(data.records.at(1).angles.x, 1.0);
    // The early load must equal the final state, which shows that it waited for both saves and not
    // just the first.
    EXPECT_EQ(loaded, data);
}

TEST_F(LevelStoreTest, LabelAndDeleteOfAnUnknownIdStillWriteAndAnnounce)
{
    const LevelStore store(memory, clock);
    finishTask(store.save({1, std::nullopt}));
    const LevelData before = finishTask(store.load());
    const QString id = before.records.first().id;
    QSignalSpy announced(&LevelStore::changes(), &LevelStoreChanges::changed);
    const int writes = memory->writeCount();
    finishTask(store.label(QStringLiteral("nobody"), QStringLiteral("x")));
    finishTask(store.deleteRecord(QStringLiteral("nobody")));
    // Both calls change nothing in the data, yet each one writes and announces once.
    EXPECT_EQ(memory->writeCount(), writes + 2);
    ASSERT_EQ(announced.count(), 2);
    // This is the first argument of the second signal; the value kept by changes() must agree with
    // it.
    EXPECT_EQ(announced.at(1).at(0).value<LevelData>(), before);
    EXPECT_EQ(LevelStore::changes().value(), before);

    // A label of spaces is trimmed to an empty one and not refused.
    finishTask(store.label(id, QStringLiteral("   ")));
    EXPECT_EQ(finishTask(store.load()).records.first().label, QString());
    finishTask(store.label(id, QStringLiteral("  Shelf  ")));
    EXPECT_EQ(finishTask(store.load()).records.first().label, QStringLiteral("Shelf"));
    finishTask(store.deleteRecord(id));
    EXPECT_TRUE(finishTask(store.load()).records.isEmpty());
}

TEST_F(LevelStoreTest, FailedWriteKeepsTheTextAndTheChainGoesOn)
{
    const LevelStore store(memory, clock);
    finishTask(store.save({1, std::nullopt}));
    const QString text = memory->string(levelKey).value();
    QSignalSpy announced(&LevelStore::changes(), &LevelStoreChanges::changed);
    memory->setWritesFail(true);
    // The failure reaches the caller, but the stored text stays and nothing is announced.
    EXPECT_THROW(finishTask(store.save({2, std::nullopt})), PreferencesError);
    EXPECT_EQ(memory->string(levelKey), text);
    EXPECT_EQ(announced.count(), 0);
    memory->setWritesFail(false);
    finishTask(store.save({3, std::nullopt}));
    // The records with 1 and 3 remain; the failed 2 is gone and did not block the save after it.
    EXPECT_EQ(finishTask(store.load()).records.size(), 2);
}

} // namespace
} // namespace velk::test
