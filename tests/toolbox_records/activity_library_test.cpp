/*
 * Pins down the stored form and the rules of the toolbox's records: tool activity, the library of
 * favourites and history, calendar day counts and stopwatch laps. JSON goes in through lenient
 * readers that drop bad parts, and comes out as exact text, so key order and time format are part
 * of what is checked. The activity and library calls used here return changed copies, so a test
 * chains them or compares old and new values side by side.
 */
#include "features/toolbox/domain/calendar_days.h"
#include "features/toolbox/domain/stopwatch/stopwatch_lap.h"
#include "features/toolbox/domain/tool_activity.h"
#include "features/toolbox/domain/tool_library.h"

#include "record_test_support.h"

namespace velk {
namespace {

using test::compact;
using test::instant;
using test::json;
using T = DashboardTool;

// The id is made from the tool's name, as in "id-dice", so two uses of one tool share an id and
// differ only in time and result.
ToolRecord use(T tool, const char* at, std::optional<QString> result = {})
{
    return ToolRecord{u"id-"_qs + toolName(tool), tool, instant(at), std::move(result)};
}

TEST(ToolActivityTest, ReadsSetsAndLastUsesLeniently)
{
    const ToolActivity activity = ToolActivity::fromJson(json(
        R"({"startedAt":"2026-01-01T00:00:00.000Z","removed":["dice","dice","nope"],"kept":["dice","qr"],)"
        R"("lastUsed":{"qr":7,"dcie":"2026-01-02T00:00:00Z","dice":"2026-01-03T10:00:00.000Z"}})"));
    // Repeats collapse and unknown names are dropped. A tool listed as both removed and kept
    // counts as removed, so only qr is left in kept.
    EXPECT_EQ(activity.removed, QList<T>{T::dice});
    EXPECT_EQ(activity.kept, QList<T>{T::qr});
    // Of the three entries one has a number for a time and one a misspelt tool, which leaves dice
    // alone.
    ASSERT_EQ(activity.lastUsed.size(), 1);
    EXPECT_EQ(activity.lastUsed.first().first, T::dice);
    EXPECT_EQ(activity.startedAt, instant("2026-01-01T00:00:00Z"));

    // A wrong type, at the top or in a single field, reads as the empty default and not as an
    // error.
    for (const char* text : {"null", "[]", "\"x\"", R"({"removed":{},"kept":3,"lastUsed":[],"startedAt":5})"})
        EXPECT_EQ(ToolActivity::fromJson(json(text)), ToolActivity{}) << text;
}

TEST(ToolActivityTest, WritesUtcInInsertionOrder)
{
    ToolActivity activity;
    // The first use also sets the start. 10:00:00.000123 at +01:00 is written as 09:00:00.000123Z;
    // six decimals appear only when the microseconds need them, otherwise three.
    activity = activity.record(T::qr, instant("2026-03-02T10:00:00.000123+01:00"));
    activity = activity.record(T::dice, instant("2026-03-02T09:30:00Z"));
    // A second use replaces qr's time but leaves it in first place, ahead of dice.
    activity = activity.record(T::qr, instant("2026-03-03T09:00:00Z"));
    activity = activity.decide(T::level, true).decide(T::fuel, false);
    EXPECT_EQ(compact(activity.toJson()),
              R"({"startedAt":"2026-03-02T09:00:00.000123Z","lastUsed":{"qr":"2026-03-03T09:00:00.000Z",)"
              R"("dice":"2026-03-02T09:30:00.000Z"},"removed":["level"],"kept":["fuel"]})");
    EXPECT_EQ(compact(ToolActivity{}.toJson()), R"({"startedAt":null,"lastUsed":{},"removed":[],"kept":[]})");
}

TEST(ToolActivityTest, DecisionsMoveToolsBetweenSets)
{
    const ToolActivity removed = ToolActivity{}.decide(T::dice, true);
    EXPECT_EQ(removed.removed, QList<T>{T::dice});
    const ToolActivity restored = removed.decide(T::dice, false);
    EXPECT_TRUE(restored.removed.isEmpty());
    EXPECT_EQ(restored.kept, QList<T>{T::dice});
    EXPECT_TRUE(restored.decide(T::dice, true).kept.isEmpty());

    const ToolActivity uses = ToolActivity{}.record(T::qr, instant("2026-03-02T09:00:00Z"));
    // The merge takes the removed and kept sets from its argument and leaves the receiver's own
    // uses as they were.
    const ToolActivity merged = uses.mergeReview(removed);
    EXPECT_EQ(merged.lastUsed, uses.lastUsed);
    EXPECT_EQ(merged.removed, removed.removed);
}

TEST(ToolActivityTest, InactiveStrictlyAfterThirtyDays)
{
    const Instant last = instant("2026-01-01T00:00:00Z");
    const ToolActivity activity = ToolActivity{}.record(T::dice, last);
    // Thirty days after 1 January is 31 January at 00:00, which still counts as active; one
    // microsecond later does not.
    const Instant thirtyDays = last.addMicroseconds(ToolActivity::inactiveAfterMicroseconds);
    EXPECT_FALSE(activity.inactive(T::dice, thirtyDays));
    EXPECT_TRUE(activity.inactive(T::dice, thirtyDays.addMicroseconds(1)));
    // Never used: counted from the first start.
    EXPECT_TRUE(activity.inactive(T::qr, thirtyDays.addMicroseconds(1)));
    // With no start and no use there is nothing to count from, so the tool is not inactive.
    EXPECT_FALSE(ToolActivity{}.inactive(T::qr, thirtyDays));
    // A decision either way settles the matter: a removed tool and a kept one both stop counting
    // as inactive.
    EXPECT_FALSE(activity.decide(T::dice, true).inactive(T::dice, thirtyDays.addMicroseconds(1)));
    EXPECT_FALSE(activity.decide(T::dice, false).inactive(T::dice, thirtyDays.addMicroseconds(1)));
}

TEST(ToolActivityTest, StartSeedsFromPastHistoryOnce)
{
    const Instant now = instant("2026-03-10T12:00:00Z");
    const QList<ToolRecord> history{
        use(T::dice, "2026-03-20T00:00:00Z"), // in the future: ignored
        use(T::dice, "2026-03-05T00:00:00Z"),
        use(T::qr, "2026-03-01T00:00:00Z"),
        use(T::dice, "2026-03-01T00:00:00Z"),
    };
    // With now at 10 March, the dice use of 20 March is skipped, and of the two left the one of 5
    // March counts, not that of 1 March.
    const ToolActivity started = ToolActivity{}.start(instant("2026-03-10T11:00:00Z"), history, now);
    EXPECT_EQ(started.startedAt, instant("2026-03-10T11:00:00Z"));
    EXPECT_EQ(started.lastUse(T::dice), instant("2026-03-05T00:00:00Z"));
    EXPECT_EQ(started.lastUse(T::qr), instant("2026-03-01T00:00:00Z"));

    // An activity that has a start is returned unchanged: the later start time is ignored and the
    // fuel use is not taken in.
    const ToolActivity again =
        started.start(instant("2026-03-11T00:00:00Z"), {use(T::fuel, "2026-03-09T00:00:00Z")}, now);
    EXPECT_EQ(again, started);
}

TEST(ToolLibraryTest, ReadsEntriesDroppingMalformedOnes)
{
    const ToolLibrary library = ToolLibrary::fromJson(json(
        R"({"favorites":["dice","qr","dice","nope",3],)"
        R"("checklist":[{"id":"a","text":"milk"},{"id":1,"text":"x"}],)"
        R"("history":[{"id":"h","tool":"dice","at":"2026-03-02T10:00:00.000"},{"id":"g","tool":"dice","at":"soon"}],)"
        R"("results":[{"id":"r","tool":"calculator","at":"2026-03-02T10:00:00.000","result":"42"},)"
        R"({"id":"s","tool":"calculator","at":"2026-03-02T10:00:00.000","result":42}]})"));
    // The order of the first mentions is kept; the repeat, the unknown name and the number are
    // dropped.
    EXPECT_EQ(library.favorites, (QList<T>{T::dice, T::qr}));
    ASSERT_EQ(library.checklist.size(), 1);
    ASSERT_EQ(library.history.size(), 1);
    EXPECT_EQ(library.history.first().result, std::nullopt);
    // A result of the wrong type drops the entire entry, while a missing one, as in the history
    // above, just reads as no result.
    ASSERT_EQ(library.results.size(), 1);
    EXPECT_EQ(library.results.first().result, u"42"_qs);

    EXPECT_EQ(ToolLibrary::fromJson(json(R"([1,2])")), ToolLibrary{});
    EXPECT_EQ(ToolLibrary::fromJson(json(R"({"favorites":"dice","history":{}})")), ToolLibrary{});
}

TEST(ToolLibraryTest, RecordsKeepTheirInstantAsHeldAndAlwaysWriteResult)
{
    // A time without a zone is held as local time and written back without a "Z", so it does not
    // shift when saved. A bare date reads as local midnight, and tool names must match in case.
    const ToolRecord local = use(T::dice, "2026-03-02T10:00:00.000");
    EXPECT_EQ(compact(local.toJson()),
              R"({"id":"id-dice","tool":"dice","at":"2026-03-02T10:00:00.000","result":null})");
    const ToolRecord utc = use(T::qr, "2026-03-02T10:00:00.000001Z", u"x"_qs);
    EXPECT_EQ(compact(utc.toJson()),
              R"({"id":"id-qr","tool":"qr","at":"2026-03-02T10:00:00.000001Z","result":"x"})");
    EXPECT_EQ(ToolRecord::restore(utc.toJson()), utc);
    EXPECT_EQ(ToolRecord::restore(json(R"({"id":"a","tool":"dice","at":"2026-03-02"})"))->at,
              instant("2026-03-02T00:00:00"));
    EXPECT_FALSE(ToolRecord::restore(json(R"({"id":"a","tool":"Dice","at":"2026-03-02"})")).has_value());

    ToolLibrary library;
    library.favorites = {T::qr};
    EXPECT_EQ(compact(library.toJson()), R"({"favorites":["qr"],"checklist":[],"history":[],"results":[]})");
}

TEST(ToolLibraryTest, RecentListsSixDistinctToolsInHistoryOrder)
{
    ToolLibrary library;
    for (T tool : {T::dice, T::dice, T::notes, T::qr, T::dice, T::text, T::level, T::fuel, T::json})
        library.history.append(use(tool, "2026-03-02T10:00:00"));
    // The nine uses hold seven different tools. Repeats of dice take no place, and json, the
    // seventh, falls past the limit of six.
    EXPECT_EQ(library.recent(), (QList<T>{T::dice, T::notes, T::qr, T::text, T::level, T::fuel}));
    EXPECT_EQ(library.withFavorites({T::dice}).favorites, QList<T>{T::dice});
    EXPECT_EQ(library.withFavorites({T::dice}).history, library.history);
}

TEST(CalendarDaysTest, CountsCalendarDatesOnly)
{
    // Two minutes apart, yet across midnight, so it counts as one day; almost a full day within
    // one date counts as none.
    EXPECT_EQ(calendarDaysBetween(instant("2026-03-01T23:59:00"), instant("2026-03-02T00:01:00")), 1);
    EXPECT_EQ(calendarDaysBetween(instant("2026-03-02T00:01:00"), instant("2026-03-01T23:59:00")), -1);
    EXPECT_EQ(calendarDaysBetween(instant("2026-03-02T00:01:00"), instant("2026-03-02T23:59:00")), 0);
    // 2024 is a leap year, so 29 February lies between and 36 hours make two days.
    EXPECT_EQ(calendarDaysBetween(instant("2024-02-28T12:00:00Z"), instant("2024-03-01T00:00:00Z")), 2);
    // This span crosses the clock changes of many time zones; counting by dates gives 218 even
    // where the hours do not divide evenly by 24.
    EXPECT_EQ(calendarDaysBetween(instant("2026-03-28T12:00:00"), instant("2026-11-01T12:00:00")), 218);
}

TEST(StopwatchLapTest, SplitsAndSharedNotes)
{
    using us = std::chrono::microseconds;
    // The first argument is the total time and the second the total at the lap before; the split
    // is their difference.
    const StopwatchLap first(us(1500), us(0));
    EXPECT_EQ(first.split(), us(1500));
    const StopwatchLap same(us(1500), us(1500));
    EXPECT_EQ(same.split(), us(0));

    const StopwatchLap copy = first;
    int changes = 0;
    // Copies of a lap share one note, so the listener on the copy hears text set through the
    // original. Setting the same text again sends no signal, hence one change.
    QObject::connect(&copy.note(), &LapNote::changed, [&changes] { ++changes; });
    first.note().setText(u"fast"_qs);
    first.note().setText(u"fast"_qs);
    EXPECT_EQ(copy.note().text(), u"fast"_qs);
    EXPECT_EQ(changes, 1);
}

} // namespace
} // namespace velk
