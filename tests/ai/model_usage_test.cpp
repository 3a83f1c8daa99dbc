/*
 * Checks the usage record of a model call, which holds token counts, images, cost and duration,
 * and the store that keeps such records as a list of JSON texts under one preferences key. A
 * reply's usage object becomes a record through fromResponse, and a record travels to text and
 * back through its stored form. The store puts each new record in front and lets a load wait for
 * an append that is still running, even one begun by another store object. Failed reads and writes
 * must leave the stored list as it was.
 */
#include "features/ai/data/model_usage_store.h"
#include "features/ai/domain/model_record_error.h"
#include "platform/in_memory_preferences_store.h"
#include "platform/json_file_preferences_store.h"

#include "support/run_task.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velk;
using namespace velk::test;

namespace {

using Counts = std::array<std::optional<qint64>, 6>; // input, output, total, reasoning, cached, images

// The order has to match the one noted at Counts, because the arrays are compared position by
// position.
Counts countsOf(const ModelUsageRecord& record)
{
    return {record.input, record.output, record.total, record.reasoning, record.cachedInput, record.images};
}

// An empty text stands for a reply without usage and is passed on as a null value.
ModelUsageRecord usageFrom(const QString& usageJson)
{
    ModelUsageRecord::Inputs inputs;
    inputs.usage = usageJson.isEmpty() ? JsonValue() : JsonValue::parseOrThrow(usageJson);
    inputs.model = QStringLiteral("m");
    return ModelUsageRecord::fromResponse(inputs);
}

// The fixed time gives the stored text 2023-11-14T22:13:20.000Z expected below. Counts are left
// unset.
ModelUsageRecord usageRecordNamed(const QString& model)
{
    ModelUsageRecord record;
    record.model = model;
    record.kind = ModelUsageKind::image;
    record.time = Instant::fromMillisecondsSinceEpoch(1'700'000'000'000);
    return record;
}

// Marks a count that must be unset, which is not the same as zero.
constexpr std::nullopt_t no = std::nullopt;

} // namespace

TEST(ModelUsageRecord, ReadsTokenCountsInEitherDialect)
{
    // A reported total is kept even when it disagrees with the parts: 7 and 3 come with 11, and 11
    // stays. Without one the parts are added, 12 + 30 = 42, but only if both are known. The
    // largest qint64 plus 1 would overflow, so that total stays unset.
    const std::vector<std::pair<QString, Counts>> cases{
        {R"({"prompt_tokens":7,"completion_tokens":3,"total_tokens":11})", {7, 3, 11, no, no, no}},
        {R"({"prompt_tokens":12,"completion_tokens":30})", {12, 30, 42, no, no, no}},
        {R"({"total_tokens":9})", {no, no, 9, no, no, no}},
        {R"({"prompt_tokens":4})", {4, no, no, no, no, no}},
        {R"({"output_tokens":10,"completion_tokens_details":{"reasoning_tokens":6}})",
         {no, 10, no, 6, no, no}},
        {R"({"input_tokens":20,"output_tokens":5,"input_tokens_details":{"cached_tokens":8},)"
         R"("output_tokens_details":{"reasoning_tokens":2}})",
         {20, 5, 25, 2, 8, no}},
        {R"({"prompt_tokens_details":null,"prompt_cache_hit_tokens":8})", {no, no, no, no, 8, no}},
        {R"({"prompt_tokens_details":{"cached_tokens":-1},"prompt_cache_hit_tokens":3})",
         {no, no, no, no, 3, no}},
        {R"({"prompt_tokens":-1,"input_tokens":5})", {5, no, no, no, no, no}},
        {R"({"prompt_tokens":5.0,"completion_tokens":"3","image_count":2})", {no, no, no, no, no, 2}},
        {R"({"prompt_tokens":9223372036854775807,"completion_tokens":1})",
         {9223372036854775807LL, 1, no, no, no, no}},
        {R"([1,2])", {no, no, no, no, no, no}},
        {R"("text")", {no, no, no, no, no, no}},
        {QString(), {no, no, no, no, no, no}},
    };
    // A count that is negative, fractional in form or a text is treated as absent, and the other
    // dialect's name is tried: prompt_tokens -1 gives way to input_tokens 5. Usage that is not an
    // object yields no counts and does not throw.
    for (const auto& [usage, counts] : cases)
        EXPECT_EQ(countsOf(usageFrom(usage)), counts) << usage.toStdString();
}

TEST(ModelUsageRecord, ReadsReportedCosts)
{
    // Zero is a cost that was reported, so it must not be confused with an unset one.
    EXPECT_EQ(ModelUsageRecord::reportedCost(JsonValue(0)), 0.0);
    EXPECT_EQ(ModelUsageRecord::reportedCost(JsonValue(0.25)), 0.25);
    EXPECT_EQ(ModelUsageRecord::reportedCost(JsonValue(-1)), no);
    EXPECT_EQ(ModelUsageRecord::reportedCost(JsonValue("0.1")), no);
    // 1e999 is valid JSON but lies beyond the range of a double, so no cost is taken from it.
    EXPECT_EQ(ModelUsageRecord::reportedCost(*JsonValue::parse(u"1e999")), no);
    EXPECT_EQ(ModelUsageRecord::reportedCost(JsonValue()), no);
}

TEST(ModelUsageRecord, WritesItsStoredFormAndReadsItBack)
{
    // Status and the three main counts are written even when a count is null, whereas the other
    // unset members are left out.
    ModelUsageRecord bare = usageRecordNamed("m");
    EXPECT_EQ(bare.toJson().toCompactString(),
              QStringLiteral(
                  R"({"model":"m","kind":"image","time":"2023-11-14T22:13:20.000Z","status":"completed",)"
                  R"("input":null,"output":null,"total":null})"));

    ModelUsageRecord full = usageRecordNamed("m");
    // The local time is written in UTC. Six fractional digits appear because of the 456
    // microseconds; the whole-millisecond time above has three.
    full.time = Instant::fromMicrosecondsSinceEpoch(1'700'000'000'123'456, Instant::Local);
    full.provider = "OpenAI";
    full.upstreamProvider = "Upstream";
    full.requestedModel = "gpt";
    // Stored durations are whole milliseconds, cut off and not rounded: 1900 microseconds are
    // written as 1 and come back as 1000.
    full.duration = std::chrono::microseconds(1900);
    full.status = ModelUsageStatus::cancelled;
    full.input = 1;
    full.output = 2;
    full.total = 3;
    full.reasoning = 4;
    full.cachedInput = 5;
    full.images = 6;
    full.costUsd = 0.5;
    EXPECT_EQ(
        full.toJson().toCompactString(),
        QStringLiteral(
            R"({"model":"m","kind":"image","time":"2023-11-14T22:13:20.123456Z","provider":"OpenAI",)"
            R"("upstreamProvider":"Upstream","requestedModel":"gpt","durationMs":1,"status":"cancelled",)"
            R"("input":1,"output":2,"total":3,"reasoning":4,"cachedInput":5,"images":6,"costUsd":0.5})"));
    ModelUsageRecord back = ModelUsageRecord::fromJson(full.toJson());
    EXPECT_EQ(back.duration, std::chrono::microseconds(1000));
    // The duration is the one member that loses precision, so it is put back before the rest is
    // compared.
    back.duration = full.duration;
    EXPECT_EQ(back, full);
}

TEST(ModelUsageRecord, RefusesStoredItemsWithoutTheirRequiredMembers)
{
    const auto read = [](const char* json) {
        return ModelUsageRecord::fromStoredItem(QString::fromUtf8(json));
    };
    // An unknown status falls back to completed, while an unknown kind, tried further down,
    // refuses the whole record.
    EXPECT_EQ(read(R"({"model":"m","kind":"chat","time":"2024-05-01T10:00:00Z","status":"done"})")->status,
              ModelUsageStatus::completed);
    // Unusable optional numbers are dropped one by one and the record survives. A null provider
    // counts as absent, but a provider that is a number refuses the record.
    const auto odd = read(R"({"model":"m","kind":"chat","time":"2024-05-01T10:00:00Z","durationMs":-5,)"
                          R"("input":1.5,"costUsd":"1","provider":null})");
    ASSERT_TRUE(odd);
    EXPECT_FALSE(odd->duration || odd->input || odd->costUsd || odd->provider);
    for (const char* json :
         {R"({"model":"m","kind":"video","time":"2024-05-01T10:00:00Z"})",
          R"({"kind":"chat","time":"2024-05-01T10:00:00Z"})",
          R"({"model":"m","kind":"chat","time":"yesterday"})",
          R"({"model":"m","kind":"chat","time":"2024-05-01T10:00:00Z","provider":3})", "[]", "not json"}) {
        EXPECT_FALSE(read(json).has_value()) << json;
    }
}

TEST(ModelUsageStore, AppendsNewestFirstAndSkipsWhatItCannotRead)
{
    auto preferences = std::make_shared<InMemoryPreferencesStore>();
    const ModelUsageStore store(preferences);
    EXPECT_TRUE(runTask(store.load()).value->isEmpty());

    // Neither item can be read as a record: one has an unknown kind and the other is not JSON.
    // Both must outlast the appends.
    preferences->putStringList(ModelUsageStore::key,
                               {R"({"model":"m","kind":"video","time":"2024-05-01T10:00:00Z"})", "garbage"});
    // Two appends started together both land, the later one in front.
    auto first = startTask(store.append(usageRecordNamed("first")));
    // Started before the first is awaited. If the two were not run one after the other, both could
    // read the same old list and one record would be lost.
    auto second = startTask(store.append(usageRecordNamed("second")));
    EXPECT_TRUE(waitUntil([&] { return first->done && second->done; }));
    EXPECT_FALSE(first->error || second->error);
    // Two new items stand before the two old ones, so index 2 is the first old item, kept letter
    // for letter.
    const QStringList items = *preferences->stringList(ModelUsageStore::key);
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[2], R"({"model":"m","kind":"video","time":"2024-05-01T10:00:00Z"})");

    // Loading passes over the unreadable items, which gives 2 records from 4 items.
    const auto loaded = runTask(store.load());
    ASSERT_FALSE(loaded.error);
    ASSERT_EQ(loaded.value->size(), 2);
    EXPECT_EQ(loaded.value->at(0).model, "second");
    EXPECT_EQ(loaded.value->at(1).model, "first");
}

TEST(ModelUsageStore, AFailedAppendChangesNothingAndDoesNotBlockTheNext)
{
    auto preferences = std::make_shared<InMemoryPreferencesStore>();
    const ModelUsageStore store(preferences);
    ASSERT_FALSE(runTask(store.append(usageRecordNamed("kept"))).error);
    preferences->setWritesFail(true);
    EXPECT_TRUE(raised<PreferencesError>(runTask(store.append(usageRecordNamed("lost"))).error));
    EXPECT_EQ(preferences->stringList(ModelUsageStore::key)->size(), 1);
    preferences->setWritesFail(false);
    // The next append must neither inherit the error of the failed one nor wait for it forever.
    ASSERT_FALSE(runTask(store.append(usageRecordNamed("next"))).error);
    const auto loaded = runTask(store.load());
    ASSERT_EQ(loaded.value->size(), 2);
    EXPECT_EQ(loaded.value->at(0).model, "next");

    preferences->setReadsFail(true);
    EXPECT_TRUE(raised<PreferencesError>(runTask(store.load()).error));
    // The count belongs to the class and not to one store object. Failed appends have to leave it
    // too.
    EXPECT_EQ(ModelUsageStore::pendingAppends(), 0);
}

// 500 records and one null element in the preferences file: the list is present but is not a list
// of texts. An append must fail rather than replace it with the one new record.
TEST(ModelUsageStore, NeverWritesOverAListItCannotRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.json");
    QStringList items;
    for (int i = 0; i < 500; ++i)
        items.append(usageRecordNamed(QStringLiteral("m%1").arg(i)).toStoredItem());
    JsonValue list(items);
    // The null makes 501 elements, of which 500 are readable texts.
    list.append(JsonValue());
    const JsonValue file = JsonValue::object({{ModelUsageStore::key, list}});
    {
        // The block ends the life of this QFile, which flushes and closes it before the store
        // reads the path.
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file.toCompactUtf8());
    }
    const ModelUsageStore store(std::make_shared<JsonFilePreferencesStore>(path));
    EXPECT_TRUE(raised<PreferencesUnreadableError>(runTask(store.append(usageRecordNamed("new"))).error));
    EXPECT_TRUE(raised<PreferencesError>(runTask(store.load()).error));
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // The list on disk is compared element by element, so a partial rewrite would be noticed as
    // well.
    EXPECT_EQ((*JsonValue::parseUtf8(in.readAll()))[ModelUsageStore::key], list);
}

TEST(ModelUsageStore, ALoadWaitsForThePendingAppendFromAnyStoreObject)
{
    auto preferences = std::make_shared<InMemoryPreferencesStore>();
    // Two store objects over the same preferences: waiting that was tied to one object would let
    // the reader pass.
    const ModelUsageStore writer(preferences);
    const ModelUsageStore reader(preferences);
    preferences->setWritesHeld(true);
    auto appending = startTask(writer.append(usageRecordNamed("pending")));
    // The load may only start once the append has reached its held write; otherwise it could run
    // before there is anything to wait for.
    EXPECT_TRUE(waitUntil([&] { return preferences->heldWrites() == 1; }));
    auto loading = startTask(reader.load());
    // Pending events are run first, so the check below shows a load that really waits and not one
    // that has had no chance to run.
    drainEvents();
    EXPECT_FALSE(loading->done);
    preferences->setWritesHeld(false);
    preferences->releaseWrites();
    EXPECT_TRUE(waitUntil([&] { return appending->done && loading->done; }));
    ASSERT_FALSE(loading->error);
    ASSERT_EQ(loading->value->size(), 1);
    EXPECT_EQ(loading->value->first().model, "pending");
}
