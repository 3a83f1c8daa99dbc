/*
 * Tests the history store alone, over in-memory preferences and without widgets. Each test works
 * on a rig that runs the store's tasks to their end, and compares the loaded entries with the raw
 * text under the store's key. Together they fix the rules for stored data: newest first, at most
 * two hundred, no direct repeats, bad rows skipped, and unreadable text kept until it is cleared.
 * The last two tests start tasks without waiting, to check that loads and writes run in order.
 */
#include "support/run_task.h"
#include "support/test_support.h"

#include "core/json/json_value.h"
#include "features/toolbox/application/calculator_history_store.h"
#include "platform/in_memory_preferences_store.h"

#include <gtest/gtest.h>

namespace velk::test {
namespace {

// A fresh store with its own preferences, so that cases cannot affect one another.
struct HistoryStoreRig {
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    // Built from preferences, which therefore has to be declared above it: members are initialised
    // in order of declaration.
    CalculatorHistoryStore store{preferences};

    // An error in the task comes out of this call as an exception, which the test for unreadable
    // text relies on.
    std::vector<CalculatorHistoryEntry> load() { return finishTask(store.load()); }
    // Returns false if the write fails, instead of throwing. Every entry gets the same time, so
    // the order of loaded entries cannot come from their times.
    bool add(const QString& expression, double value, CalculatorAngle angle = CalculatorAngle::degrees)
    {
        return completes(store.add(
            {expression, value, angle, *Instant::parse(QStringLiteral("2025-06-10T07:45:00.000Z"))}));
    }
    // No value means that the key is absent, which is different from an empty text.
    std::optional<QString> stored() const { return preferences->string(CalculatorHistoryStore::key); }
};

QStringList historyExpressions(const std::vector<CalculatorHistoryEntry>& entries)
{
    QStringList out;
    for (const auto& e : entries)
        out << e.expression;
    return out;
}

// An entry is dropped as a repeat only if expression, value and angle all match the newest one. In
// "A B A" the newest is B when the second A arrives, so three entries remain.
TEST(CalculatorHistoryStore, RepeatsOfTheNewestCollapseOthersStack)
{
    struct Case {
        const char* name;
        std::vector<std::tuple<QString, double, CalculatorAngle>> adds;
        QStringList expected;
    };
    const auto deg = CalculatorAngle::degrees;
    const auto rad = CalculatorAngle::radians;
    const Case cases[] = {
        {"same twice", {{"1+1", 2, deg}, {"1+1", 2, deg}}, {"1+1"}},
        {"A B A", {{"A", 1, deg}, {"B", 2, deg}, {"A", 1, deg}}, {"A", "B", "A"}},
        {"other angle", {{"x", 1, deg}, {"x", 1, rad}}, {"x", "x"}},
        {"other value", {{"rand()", 0.1, deg}, {"rand()", 0.2, deg}}, {"rand()", "rand()"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HistoryStoreRig rig;
        for (const auto& [expression, value, angle] : c.adds)
            ASSERT_TRUE(rig.add(expression, value, angle));
        EXPECT_EQ(historyExpressions(rig.load()), c.expected);
    }
}

// The list starts full with "old 0" to "old 199". Adding one puts it in front and pushes out the
// last, so "old 198" ends the list.
TEST(CalculatorHistoryStore, KeepsTwoHundredNewestFirst)
{
    HistoryStoreRig rig;
    std::vector<JsonValue> rows;
    for (int i = 0; i < 200; ++i)
        rows.push_back(
            JsonValue::object({{QStringLiteral("expression"), QStringLiteral("old %1").arg(i)},
                               {QStringLiteral("value"), double(i)},
                               {QStringLiteral("angle"), QStringLiteral("degrees")},
                               {QStringLiteral("at"), QStringLiteral("2025-06-01T10:00:00.000Z")}}));
    // Written straight to the preferences as one text, which saves two hundred separate adds.
    rig.preferences->putString(CalculatorHistoryStore::key,
                               JsonValue::array(std::move(rows)).toCompactString());
    ASSERT_TRUE(rig.add(QStringLiteral("new"), 1));
    const auto entries = rig.load();
    ASSERT_EQ(entries.size(), 200u);
    EXPECT_EQ(entries.front().expression, QStringLiteral("new"));
    EXPECT_EQ(entries[1].expression, QStringLiteral("old 0"));
    EXPECT_EQ(entries.back().expression, QStringLiteral("old 198"));
    // The stored form keeps the key order and writes whole values with a point.
    EXPECT_TRUE(rig.stored()->startsWith(
        QStringLiteral(R"([{"expression":"new","value":1.0,"angle":"degrees","at":"2025-06-10T07:45:00)")));
}

// Each bad row stands between two good ones, so the test shows that loading goes on after the bad
// row and keeps the order. The good rows also show that a value may be written as 2 or 6.0 and a
// time with or without milliseconds.
TEST(CalculatorHistoryStore, LoadSkipsMalformedRowsOnly)
{
    HistoryStoreRig rig;
    const QString good1 =
        QStringLiteral(R"({"expression":"1+1","value":2,"angle":"degrees","at":"2025-06-10T07:45:00Z"})");
    const QString good2 = QStringLiteral(
        R"({"expression":"2×3","value":6.0,"angle":"radians","at":"2025-06-09T21:10:00.123Z"})");
    // One character more than 256.
    const QString longExpression = QString(257, QLatin1Char('1'));
    // One fault per row: not an object, an empty expression, one that is too long, a value given
    // as text, an unknown angle and a time that cannot be parsed.
    const QStringList bad{
        QStringLiteral("5"),
        QStringLiteral(R"({"expression":"","value":2,"angle":"degrees","at":"2025-06-10T07:45:00Z"})"),
        QStringLiteral(R"({"expression":"%1","value":2,"angle":"degrees","at":"2025-06-10T07:45:00Z"})")
            .arg(longExpression),
        QStringLiteral(R"({"expression":"1","value":"2","angle":"degrees","at":"2025-06-10T07:45:00Z"})"),
        QStringLiteral(R"({"expression":"1","value":2,"angle":"grads","at":"2025-06-10T07:45:00Z"})"),
        QStringLiteral(R"({"expression":"1","value":2,"angle":"degrees","at":"soon"})"),
    };
    for (const QString& row : bad) {
        SCOPED_TRACE(row.left(60).toStdString());
        rig.preferences->putString(CalculatorHistoryStore::key, QLatin1Char('[') + good1 + QLatin1Char(',') +
                                                                    row + QLatin1Char(',') + good2 +
                                                                    QLatin1Char(']'));
        const auto entries = rig.load();
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].expression, QStringLiteral("1+1"));
        EXPECT_EQ(entries[0].value, 2.0);
        EXPECT_EQ(entries[1].expression, QStringLiteral("2×3"));
        EXPECT_EQ(entries[1].angle, CalculatorAngle::radians);
    }
}

// "[{" is broken JSON, while "{}" is valid but not a list; both count as unreadable. Adding fails
// instead of overwriting, so the old text is not lost without the user's consent.
TEST(CalculatorHistoryStore, UnreadableTextIsKeptUntilCleared)
{
    for (const char* text : {"[{", "{}"}) {
        SCOPED_TRACE(text);
        HistoryStoreRig rig;
        rig.preferences->putString(CalculatorHistoryStore::key, QString::fromLatin1(text));
        EXPECT_THROW(rig.load(), JsonFormatError);
        EXPECT_FALSE(rig.add(QStringLiteral("1+1"), 2));
        // A second try shows that the first failure did not leave the store ready to overwrite the
        // text.
        EXPECT_FALSE(rig.add(QStringLiteral("2+2"), 4));
        EXPECT_EQ(rig.stored(), QString::fromLatin1(text));
        ASSERT_TRUE(completes(rig.store.clear()));
        EXPECT_FALSE(rig.stored().has_value());
        EXPECT_TRUE(rig.load().empty());
        // After clearing, the same store takes entries again.
        ASSERT_TRUE(rig.add(QStringLiteral("1+1"), 2));
        EXPECT_EQ(historyExpressions(rig.load()), QStringList{QStringLiteral("1+1")});
    }
}

TEST(CalculatorHistoryStore, LoadWaitsForWritesQueuedBeforeIt)
{
    HistoryStoreRig rig;
    // Not awaited: the load still sees it.
    auto pending = startTask(rig.store.add({QStringLiteral("7×6"), 42, CalculatorAngle::degrees,
                                            *Instant::parse(QStringLiteral("2025-06-10T07:45:00Z"))}));
    const auto entries = rig.load();
    EXPECT_EQ(historyExpressions(entries), QStringList{QStringLiteral("7×6")});
    // Loading alone was enough to see the earlier add through to its end.
    EXPECT_TRUE(pending->done);
}

// Writes run one after another, and an error stays with the add that caused it. The preferences
// hold each write back, so the test can choose which one fails.
TEST(CalculatorHistoryStore, AFailedWriteDoesNotStopTheNext)
{
    HistoryStoreRig rig;
    const Instant at = *Instant::parse(QStringLiteral("2025-06-10T07:45:00Z"));
    rig.preferences->setWritesHeld(true);
    auto first = startTask(rig.store.add({QStringLiteral("1"), 1, CalculatorAngle::degrees, at}));
    auto second = startTask(rig.store.add({QStringLiteral("2"), 2, CalculatorAngle::degrees, at}));
    // Two adds are queued but only one write is held, since the second does not start until the
    // first is over.
    ASSERT_TRUE(waitUntil([&] { return rig.preferences->heldWrites() == 1; }));
    // The first write is already waiting at this point, so it fails on release. Failing is
    // switched off again before the second is released.
    rig.preferences->setWritesFail(true);
    rig.preferences->releaseWrites();
    ASSERT_TRUE(waitUntil([&] { return first->done; }));
    EXPECT_TRUE(first->error);
    rig.preferences->setWritesFail(false);
    ASSERT_TRUE(waitUntil([&] { return rig.preferences->heldWrites() == 1; }));
    rig.preferences->releaseWrites();
    ASSERT_TRUE(waitUntil([&] { return second->done; }));
    EXPECT_FALSE(second->error);
    rig.preferences->setWritesHeld(false);
    // Only "2" is stored; the failed entry is not brought back by the next write.
    EXPECT_EQ(historyExpressions(rig.load()), QStringList{QStringLiteral("2")});
}

} // namespace
} // namespace velk::test
