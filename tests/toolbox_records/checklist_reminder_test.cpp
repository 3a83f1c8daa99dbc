/*
 * Pins down how a checklist reminder is read, written, moved to its next due time and described,
 * and how a checklist item carries one. JSON text goes through restore, which hands back an empty
 * optional on refusal, and the result is checked field by field or written again with toJson. The
 * reminder reader is strict and refuses the whole reminder for one bad field, while the item
 * reader drops a refused reminder and keeps the item. Times are compared as instants, so the
 * offset in a literal matters just for the moment it names.
 */
#include "features/toolbox/domain/checklist/checklist_reminder.h"
#include "features/toolbox/domain/checklist_item.h"

#include "record_test_support.h"

namespace velk {
namespace {

using test::compact;
using test::instant;
using test::json;

// The weekly slots are wall-clock times in this zone, which is +01:00 in winter and +02:00 in
// summer, so the cases can cover both clock changes.
const QTimeZone berlin("Europe/Berlin");

TEST(ChecklistReminderTest, RestoresAndWritesBackInUtc)
{
    // The offset is folded into UTC on writing: 09:00+01:00 comes back as 08:00Z. The weekdays go
    // into a set, so 3,1,3 is stored and written as 1,3.
    const auto reminder = ChecklistReminder::restore(json(
        R"({"dueAt":"2026-03-02T09:00:00+01:00","minute":540,"weekdays":[3,1,3],"snooze":9,"sound":false,"enabled":true})"));
    ASSERT_TRUE(reminder.has_value());
    EXPECT_EQ(reminder->weekdays, (std::set<int>{1, 3}));
    EXPECT_EQ(
        compact(reminder->toJson()),
        R"({"dueAt":"2026-03-02T08:00:00.000Z","minute":540,"weekdays":[1,3],"snooze":9,"sound":false,"enabled":true})");
    EXPECT_EQ(reminder->dueAt, instant("2026-03-02T08:00:00Z"));

    // Minute 0, snooze 0 and an empty weekday list are all valid, the last meaning a reminder that
    // does not repeat.
    const auto oneShot = ChecklistReminder::restore(json(
        R"({"dueAt":"2026-03-02T08:00:00.000Z","minute":0,"weekdays":[],"snooze":0,"sound":true,"enabled":false})"));
    ASSERT_TRUE(oneShot.has_value());
    EXPECT_TRUE(oneShot->weekdays.empty());
}

TEST(ChecklistReminderTest, RefusesAnythingOutOfShape)
{
    // The braces are left off so that the same text can be wrapped here and in the helper below.
    const std::string good =
        R"("dueAt":"2026-03-02T08:00:00.000Z","minute":540,"weekdays":[1],"snooze":9,"sound":false,"enabled":true)";
    // Swaps the value of one key and leaves the rest intact, so each refusal can be blamed on that
    // value alone. The key must occur in the good record, since a failed search is not handled.
    auto with = [&](const std::string& key, const std::string& value) {
        std::string text = "{" + good + "}";
        const std::size_t at = text.find("\"" + key + "\":");
        // The 3 stands for the two quotes and the colon around the key: for minute the value
        // starts 6 + 3 = 9 characters after the opening quote.
        const std::size_t start = at + key.size() + 3;
        std::size_t end = text.find_first_of(",}", start);
        // A list is replaced up to its closing bracket, because a comma inside it would otherwise
        // end the value too early.
        if (text[start] == '[')
            end = text.find(']', start) + 1;
        return text.substr(0, start) + value + text.substr(end);
    };
    // Each value sits just outside what is accepted. A minute runs from 0 to 1439 and a weekday
    // from 1 to 7, and 540.0 or 9.0 is refused although it equals a whole number. Flags must be
    // real booleans and the due time a readable text.
    const std::pair<std::string, std::string> cases[] = {
        {"minute", "1440"},      {"minute", "-1"},        {"minute", "540.0"},       {"minute", "\"540\""},
        {"snooze", "10"},        {"snooze", "9.0"},       {"weekdays", "[0]"},       {"weekdays", "[8]"},
        {"weekdays", "[\"1\"]"}, {"weekdays", "[1.5]"},   {"weekdays", "1"},         {"sound", "null"},
        {"sound", "0"},          {"enabled", "\"true\""}, {"dueAt", "\"tomorrow\""}, {"dueAt", "1772438400"},
    };
    // The unchanged record has to be accepted first, or the refusals below would prove nothing.
    ASSERT_TRUE(ChecklistReminder::restore(json(("{" + good + "}").c_str())).has_value());
    for (const auto& [key, value] : cases) {
        const std::string text = with(key, value);
        EXPECT_FALSE(ChecklistReminder::restore(json(text.c_str())).has_value()) << text;
    }
    // A missing enabled key is refused as well; it gets no default.
    EXPECT_FALSE(
        ChecklistReminder::restore(
            json(
                R"({"dueAt":"2026-03-02T08:00:00.000Z","minute":540,"weekdays":[1],"snooze":9,"sound":false})"))
            .has_value());
    EXPECT_FALSE(ChecklistReminder::restore(json("[]")).has_value());
}

TEST(ChecklistReminderTest, NextWeeklyFindsTheFirstLaterSlot)
{
    struct Case {
        const char* now;
        int minute;
        std::set<int> weekdays;
        const char* expected;
    };
    // The minute counts from local midnight, so 540 is 09:00 and 150 is 02:30. Weekdays run from 1
    // for Monday to 7 for Sunday.
    const Case cases[] = {
        // Monday 2026-03-02 at 09:00 exactly: the slot is not later, so one week on.
        {"2026-03-02T09:00:00+01:00", 540, {1}, "2026-03-09T09:00:00+01:00"},
        {"2026-03-02T08:59:00+01:00", 540, {1}, "2026-03-02T09:00:00+01:00"},
        // Friday evening, weekend reminder: Saturday.
        {"2026-03-06T20:00:00+01:00", 600, {6, 7}, "2026-03-07T10:00:00+01:00"},
        // Across a month and a year end.
        {"2026-12-31T23:30:00+01:00", 0, {5}, "2027-01-01T00:00:00+01:00"},
        // 02:30 does not exist on 2026-03-29 in Berlin: due at 03:30 summer time.
        {"2026-03-28T12:00:00+01:00", 150, {7}, "2026-03-29T03:30:00+02:00"},
        // 02:30 happens twice on 2026-10-25: the first one, still summer time.
        {"2026-10-24T12:00:00+02:00", 150, {7}, "2026-10-25T02:30:00+02:00"},
        // After the first 02:30 has passed, the next one is a week later.
        {"2026-10-25T02:45:00+02:00", 150, {7}, "2026-11-01T02:30:00+01:00"},
    };
    for (const Case& c : cases) {
        // The search is strictly after now. In the last case now is 00:45Z and the second 02:30 of
        // that night, at 01:30Z, is still ahead, yet it is skipped: a slot fires once per local
        // day.
        const Instant next = ChecklistReminder::nextWeekly(instant(c.now), c.minute, c.weekdays, berlin);
        EXPECT_EQ(next, instant(c.expected)) << c.now << " -> " << next.toUtc().toIsoString().toStdString();
    }
}

// Acknowledging has three outcomes: a new due time by snoozing, the next weekly slot, or a
// disarmed reminder. The second argument asks for a snooze.
TEST(ChecklistReminderTest, AcknowledgeSnoozesRepeatsOrDisarms)
{
    const ChecklistReminder weekly{instant("2026-03-02T09:00:00+01:00"), 540, {1}, 9, true, true};
    // Acknowledged at the very due instant, the reminder moves a whole week on and does not fall
    // due again at once.
    const ChecklistReminder next = weekly.acknowledge(instant("2026-03-02T09:00:00+01:00"), false, berlin);
    EXPECT_EQ(next.dueAt, instant("2026-03-09T09:00:00+01:00"));
    EXPECT_TRUE(next.enabled);
    EXPECT_EQ(next.minute, 540);
    EXPECT_EQ(next.weekdays, weekly.weekdays);
    EXPECT_TRUE(next.sound);

    const ChecklistReminder oneShot{instant("2026-03-02T10:00:00Z"), 600, {}, 9, false, true};
    // The snooze counts from the moment of acknowledgement, not from the due time: 10:00:30.250
    // plus 9 minutes is 10:09:30.250.
    const ChecklistReminder snoozed = oneShot.acknowledge(instant("2026-03-02T10:00:30.250Z"), true, berlin);
    EXPECT_EQ(snoozed.dueAt, instant("2026-03-02T10:09:30.250Z"));
    EXPECT_TRUE(snoozed.enabled);

    // With no weekdays there is no next slot, so the reminder is switched off and its old due time
    // stays.
    const ChecklistReminder stopped = oneShot.acknowledge(instant("2026-03-02T10:00:30Z"), false, berlin);
    EXPECT_EQ(stopped.dueAt, oneShot.dueAt);
    EXPECT_FALSE(stopped.enabled);

    // With a snooze length of 0 there is nothing to postpone by, so a request to snooze ends like
    // a plain acknowledgement.
    ChecklistReminder noSnooze = oneShot;
    noSnooze.snooze = 0;
    const ChecklistReminder plain = noSnooze.acknowledge(instant("2026-03-02T10:00:30Z"), true, berlin);
    EXPECT_EQ(plain.dueAt, oneShot.dueAt);
    EXPECT_FALSE(plain.enabled);

    // Passing false keeps the reminder with its other settings but disarms it.
    const ChecklistReminder off = weekly.withDueDate(weekly.dueAt, false);
    EXPECT_EQ(off.dueAt, weekly.dueAt);
    EXPECT_FALSE(off.enabled);
    EXPECT_EQ(off.snooze, 9);
}

TEST(ChecklistReminderTest, DueTimeTextAndSound)
{
    // 08:05Z is shown as 09:05 in the given zone. The weekday and month are searched for
    // separately, which leaves the exact date layout open.
    const QString text = checklistReminderTime(u"en"_qs, true, instant("2026-03-02T08:05:00Z"), berlin);
    EXPECT_TRUE(text.endsWith(u" · 09:05"_qs)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Mon"_qs)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Mar"_qs)) << text.toStdString();
    EXPECT_TRUE(supportsReminderSound(DevicePlatform::windows));
    EXPECT_TRUE(supportsReminderSound(DevicePlatform::macOS));
    EXPECT_FALSE(supportsReminderSound(DevicePlatform::linuxDesktop));
    EXPECT_FALSE(supportsReminderSound(DevicePlatform::android));
    EXPECT_FALSE(supportsReminderSound(DevicePlatform::iOS));
}

// An item needs a text id and a text; everything else has a fallback.
TEST(ChecklistItemTest, RestoresItemsAndKeepsThemWithoutABadReminder)
{
    // Without the two optional keys the item is not done and has no reminder. Writing then adds
    // done but leaves the reminder key out altogether.
    const auto plain = ChecklistItem::restore(json(R"({"id":"a","text":"milk"})"));
    ASSERT_TRUE(plain.has_value());
    EXPECT_FALSE(plain->done);
    EXPECT_EQ(plain->reminder, nullptr);
    EXPECT_EQ(compact(plain->toJson()), R"({"id":"a","text":"milk","done":false})");

    // Only a real true counts as done; a text such as yes reads as false and does not cost the
    // item.
    EXPECT_FALSE(ChecklistItem::restore(json(R"({"id":"a","text":"milk","done":"yes"})"))->done);
    EXPECT_TRUE(ChecklistItem::restore(json(R"({"id":"a","text":"milk","done":true})"))->done);
    EXPECT_FALSE(ChecklistItem::restore(json(R"({"id":7,"text":"milk"})")).has_value());
    EXPECT_FALSE(ChecklistItem::restore(json(R"({"id":"a"})")).has_value());

    // Minute 1440 is one past the last minute of a day, so the reminder is refused while text and
    // done state survive.
    const auto badReminder = ChecklistItem::restore(json(
        R"({"id":"a","text":"call","done":true,"reminder":{"dueAt":"2026-03-02T08:00:00.000Z","minute":1440,)"
        R"("weekdays":[],"snooze":0,"sound":false,"enabled":true}})"));
    ASSERT_TRUE(badReminder.has_value());
    EXPECT_EQ(badReminder->text, u"call"_qs);
    EXPECT_TRUE(badReminder->done);
    EXPECT_EQ(badReminder->reminder, nullptr);

    // This text is already in the written form, with UTC milliseconds and the writer's key order,
    // so it must come back character for character.
    const char* withReminder =
        R"({"id":"b","text":"call","done":false,"reminder":{"dueAt":"2026-03-02T08:00:00.000Z","minute":540,)"
        R"("weekdays":[1],"snooze":5,"sound":true,"enabled":true}})";
    const auto item = ChecklistItem::restore(json(withReminder));
    ASSERT_TRUE(item.has_value() && item->reminder);
    EXPECT_EQ(compact(item->toJson()), withReminder);
}

} // namespace
} // namespace velk
