/*
 * Exercises the store that keeps the dashboard settings as text in the preferences, with a main
 * copy and a backup. Loading tries the main copy, then the backup, and fails if something is
 * stored but neither can be read. What a failed load could not deliver is put aside under a third
 * key before the next save writes over it. The fixture scripts read and write failures and counts
 * accesses, while the last two tests run the store against a real file. Reads started ahead and
 * the stored first start are covered as well.
 */
#include "features/toolbox/data/dashboard_store.h"

#include "platform/json_file_preferences_store.h"
#include "record_test_support.h"
#include "scripted_preferences.h"

#include "support/run_task.h"
#include "support/test_support.h"

#include <QCoroTask>
#include <QFile>
#include <QTemporaryDir>

namespace velk {
namespace {

using test::instant;
using test::json;

// The keys are spelled out here and not taken from the store, so a renamed key, which would orphan
// stored records, makes these tests fail.
const QString mainKey = u"velk.toolbox.dashboard.v1"_qs;
const QString backupKey = u"velk.toolbox.dashboard.v1.backup"_qs;
const QString unreadableKey = u"velk.toolbox.dashboard.v1.unreadable"_qs;
const QString startKey = u"velk.toolbox.activityStart.v1"_qs;

// Goes through the store's own encoder, so the text has the form a real save would leave behind.
QString recordWithNote(const char* note)
{
    DashboardSettings settings;
    settings.note = QString::fromUtf8(note);
    return DashboardStore::encode(settings);
}

// One scripted preferences object and one store are shared by the steps of a test, so what the
// store remembers from a failed load is still there when it saves.
class DashboardStoreTest : public ::testing::Test {
protected:
    test::ScriptedPreferences preferences;
    // Members are built in the order of declaration, so the preferences must stay above the store
    // that is built on them.
    DashboardStore store{preferences};

    // Runs the coroutine to its end and lets its exception through, which the checks for failing
    // loads need.
    DashboardSettings load() { return test::finishTask(store.load()); }
    void save(const DashboardSettings& settings) { test::finishTask(store.save(settings)); }
    // Reads the memory behind the scripted layer, so it works even while reads are set to fail.
    // Its writing partner below likewise leaves the write count alone.
    std::optional<QString> stored(const QString& key) { return preferences.memory.string(key); }
    void put(const QString& key, const QString& text) { preferences.memory.putString(key, text); }
};

// Nothing stored is not an error: it gives the defaults, and a mere load must not create a record.
TEST_F(DashboardStoreTest, NothingStoredGivesTheDefaultRecordAndWritesNothing)
{
    EXPECT_EQ(load(), DashboardSettings{});
    EXPECT_EQ(preferences.writes, 0);
    EXPECT_TRUE(preferences.memory.keys().isEmpty());
}

TEST_F(DashboardStoreTest, FallsBackToTheBackupWhenTheMainCopyIsMissingOrUnreadable)
{
    struct Case {
        std::optional<QString> main;
        const char* expectedNote;
    };
    // A main copy counts as unreadable if it is no JSON, no object, or has a top-level field of a
    // type the settings reader refuses.
    const Case cases[] = {
        {std::nullopt, "backup"},
        {u"{not json"_qs, "backup"},
        {u"[1,2]"_qs, "backup"},
        {u"{\"note\":5}"_qs, "backup"},
        {u"{\"order\":{}}"_qs, "backup"},
        {u"{\"usage\":[]}"_qs, "backup"},
        {recordWithNote("main"), "main"},
        // A bad weather snapshot no longer costs the main copy.
        {u"{\"note\":\"main\",\"environment\":\"x\"}"_qs, "main"},
    };
    for (const Case& c : cases) {
        // The same store serves each round, so the keys of the round before have to go first.
        preferences.memory.clear();
        if (c.main)
            put(mainKey, *c.main);
        put(backupKey, recordWithNote("backup"));
        EXPECT_EQ(load().note, QString::fromUtf8(c.expectedNote))
            << c.main.value_or(u"(none)"_qs).toStdString();
    }
    // Falling back does not repair the main copy; loading leaves the stored texts as they are.
    EXPECT_EQ(preferences.writes, 0);
}

TEST_F(DashboardStoreTest, UnreadableRecordWithoutAReadableBackupFailsTheLoad)
{
    put(mainKey, u"{not json"_qs);
    EXPECT_THROW(load(), DashboardRecordError);
    put(backupKey, u"also not json"_qs);
    EXPECT_THROW(load(), DashboardRecordError);
    // With the main copy gone and a broken backup left, the load still fails. Giving the defaults
    // here would hide that a record had existed.
    preferences.memory.erase(mainKey);
    EXPECT_THROW(load(), DashboardRecordError);
    EXPECT_EQ(preferences.writes, 0);
}

// Both keys get identical text, so the backup can replace the main copy without conversion.
TEST_F(DashboardStoreTest, SaveWritesTheSameCompactTextToBothKeys)
{
    DashboardSettings settings;
    settings.note = u"hello"_qs;
    save(settings);
    ASSERT_TRUE(stored(mainKey).has_value());
    EXPECT_EQ(stored(mainKey), stored(backupKey));
    EXPECT_EQ(stored(mainKey), DashboardStore::encode(settings));
    EXPECT_FALSE(stored(mainKey)->contains(u'\n'));
    EXPECT_EQ(load(), settings);
}

TEST_F(DashboardStoreTest, FailedMainWriteFailsTheSaveAndLeavesTheBackupAlone)
{
    put(mainKey, recordWithNote("old"));
    put(backupKey, recordWithNote("old"));
    // The main copy is the one that matters: if its write fails, the error reaches the caller and
    // the backup keeps the last good record.
    preferences.failingWrites = {mainKey};
    DashboardSettings settings;
    settings.note = u"new"_qs;
    EXPECT_THROW(save(settings), PreferencesError);
    EXPECT_EQ(stored(mainKey), recordWithNote("old"));
    EXPECT_EQ(stored(backupKey), recordWithNote("old"));
}

TEST_F(DashboardStoreTest, FailedBackupWriteStillSaves)
{
    preferences.failingWrites = {backupKey};
    DashboardSettings settings;
    settings.note = u"new"_qs;
    // A failed backup write is swallowed, because the new record is already in the main copy.
    EXPECT_NO_THROW(save(settings));
    EXPECT_EQ(stored(mainKey), DashboardStore::encode(settings));
    EXPECT_FALSE(stored(backupKey).has_value());
}

TEST_F(DashboardStoreTest, UnreadableTextsArePutAsideOnceBeforeTheFirstSave)
{
    put(mainKey, u"{\"note\":\"my long note\",\"library\":"_qs);
    put(backupKey, u"{\"note\":3}"_qs);
    // The failed load leaves the store knowing that there are texts to rescue; the next save acts
    // on it.
    EXPECT_THROW(load(), DashboardRecordError);

    save(DashboardSettings{});
    ASSERT_TRUE(stored(unreadableKey).has_value());
    // The copy is itself a JSON object holding both raw texts as strings, so even cut-off JSON is
    // preserved character by character.
    const JsonValue copy = json(stored(unreadableKey)->toUtf8().constData());
    EXPECT_EQ(copy.keys(), (std::vector<QString>{u"main"_qs, u"backup"_qs}));
    EXPECT_EQ(copy[u"main"].asString(), u"{\"note\":\"my long note\",\"library\":"_qs);
    EXPECT_EQ(copy[u"backup"].asString(), u"{\"note\":3}"_qs);
    EXPECT_EQ(stored(mainKey), DashboardStore::encode(DashboardSettings{}));

    // Later saves leave the copy alone.
    const QString first = *stored(unreadableKey);
    DashboardSettings next;
    next.note = u"later"_qs;
    save(next);
    EXPECT_EQ(stored(unreadableKey), first);
}

// A main copy that is not a text at all (a list, say, in a hand-edited file) counts as unreadable
// like a broken text: the backup is read, and without one the value is put aside, as its JSON
// text, before the first save writes over it.
TEST_F(DashboardStoreTest, AValueOfAnotherKindIsUnreadableAndPutAside)
{
    // Places a value that is not a string under the key, given as its JSON text, which is also the
    // form it is put aside in.
    preferences.memory.putUnreadable(mainKey, u"[\"my note\"]"_qs);
    put(backupKey, recordWithNote("from the backup"));
    EXPECT_EQ(load().note, u"from the backup"_qs);

    // The list is still under the main key, so with the backup gone the same store now has nothing
    // readable.
    preferences.memory.erase(backupKey);
    EXPECT_THROW(load(), DashboardRecordError);
    save(DashboardSettings{});
    ASSERT_TRUE(stored(unreadableKey).has_value());
    EXPECT_EQ(json(stored(unreadableKey)->toUtf8().constData())[u"main"].asString(), u"[\"my note\"]"_qs);
    EXPECT_EQ(stored(mainKey), DashboardStore::encode(DashboardSettings{}));
}

// The earliest copy wins: the save goes through, but the text put aside before is not replaced by
// the newer broken one.
TEST_F(DashboardStoreTest, AnEarlierUnreadableCopyIsNeverReplaced)
{
    put(unreadableKey, u"earlier"_qs);
    put(mainKey, u"broken"_qs);
    EXPECT_THROW(load(), DashboardRecordError);
    save(DashboardSettings{});
    EXPECT_EQ(stored(unreadableKey), u"earlier"_qs);
}

// A readable backup means the load delivered a record, so the broken main copy is overwritten
// without being put aside.
TEST_F(DashboardStoreTest, NothingIsPutAsideAfterAGoodLoad)
{
    put(mainKey, u"broken"_qs);
    put(backupKey, recordWithNote("backup"));
    EXPECT_EQ(load().note, u"backup"_qs);
    save(DashboardSettings{});
    EXPECT_FALSE(stored(unreadableKey).has_value());
}

TEST_F(DashboardStoreTest, AFailedCopyAsideFailsTheSaveAndKeepsTheRecord)
{
    put(mainKey, u"broken"_qs);
    EXPECT_THROW(load(), DashboardRecordError);
    // The copy comes before the main write, so when it fails the save stops there and the broken
    // text is still in place.
    preferences.failingWrites = {unreadableKey};
    EXPECT_THROW(save(DashboardSettings{}), PreferencesError);
    EXPECT_EQ(stored(mainKey), u"broken"_qs);

    preferences.failingWrites.clear();
    // The failed attempt must not use up the rescue: once writing works again, the next save still
    // puts the text aside.
    save(DashboardSettings{});
    EXPECT_EQ(json(stored(unreadableKey)->toUtf8().constData())[u"main"].asString(), u"broken"_qs);
}

TEST_F(DashboardStoreTest, AfterAFailedReadTheStoredTextsAreReadAgainAndKept)
{
    put(mainKey, recordWithNote("precious"));
    preferences.readsFail = true;
    // A store that cannot be read raises the preferences error, not the record error, because
    // nothing is known about the text.
    EXPECT_THROW(load(), PreferencesError);

    // Still failing: the save must not write over what it could not see.
    EXPECT_THROW(save(DashboardSettings{}), PreferencesError);
    EXPECT_EQ(stored(mainKey), recordWithNote("precious"));

    preferences.readsFail = false;
    // The save reads the keys again before writing. The record it finds is perfectly readable, yet
    // it is put aside because no load ever delivered it to the caller.
    save(DashboardSettings{});
    EXPECT_EQ(json(stored(unreadableKey)->toUtf8().constData())[u"main"].asString(),
              recordWithNote("precious"));
    // There was no backup to keep, and its entry reads as null.
    EXPECT_TRUE(json(stored(unreadableKey)->toUtf8().constData())[u"backup"].isNull());
}

// Reads started ahead are what the next load and first-start query give, finished or still
// waiting on the store, and each key is read once; the load after them reads afresh. An unreadable
// record read ahead fails that load and is put aside before the first save, as a load of its own
// would.
TEST_F(DashboardStoreTest, TheNextLoadTakesOverTheReadsStartedAhead)
{
    struct Case {
        const char* name;
        bool readsHeld;
    };
    const Case cases[] = {{"the reads have ended", false}, {"the reads still wait", true}};
    const Instant firstStart = instant("2026-01-05T08:00:00.000Z");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // These hide the fixture's members of the same name, so each round starts with empty
        // memory, fresh counters and a store that has loaded nothing.
        test::ScriptedPreferences preferences;
        DashboardStore store{preferences};
        preferences.memory.putString(mainKey, recordWithNote("ahead"));
        preferences.memory.putString(startKey, firstStart.toUtc().toIsoString());
        // Holding has to be set before the reads start, or they would finish at once and both
        // rounds would test the same thing.
        preferences.memory.setReadsHeld(c.readsHeld);
        store.readAhead();
        store.readAhead(); // a second call starts nothing more
        QCoro::Task<DashboardSettings> loading = store.load();
        if (c.readsHeld) {
            test::drainEvents();
            // Two reads are waiting, one for the main copy and one for the first start; the second
            // call to read ahead added none.
            EXPECT_EQ(preferences.memory.heldReads(), 2);
            EXPECT_FALSE(loading.isReady());
            // New reads must stop being held before the waiting ones are released, so that later
            // reads go straight through.
            preferences.memory.setReadsHeld(false);
            preferences.memory.releaseReads();
        }
        EXPECT_EQ(test::finishTask(std::move(loading)).note, u"ahead"_qs);
        EXPECT_EQ(test::finishTask(store.startActivity(instant("2026-03-02T09:00:00.000Z"))), firstStart);
        // Still two: the load and the first-start query each took over a read already made, and a
        // good main copy leaves the backup unread.
        EXPECT_EQ(preferences.memory.readCount(), 2);

        preferences.memory.putString(mainKey, recordWithNote("later"));
        EXPECT_EQ(test::finishTask(store.load()).note, u"later"_qs);
        // The result read ahead is used once. This load went back to the preferences and needed
        // one further read.
        EXPECT_EQ(preferences.memory.readCount(), 3);
        EXPECT_EQ(preferences.writes, 0);
    }

    // Read ahead, then changed: the load gives what was read ahead.
    put(mainKey, recordWithNote("ahead"));
    store.readAhead();
    // Waits until both reads have been made and then lets pending events run, so the change below
    // comes after the old text was taken.
    ASSERT_TRUE(test::waitUntil([this] { return preferences.memory.readCount() == 2; }));
    test::drainEvents();
    put(mainKey, recordWithNote("changed"));
    // Getting the older note proves that the load used the earlier read, and the unchanged count
    // confirms it.
    EXPECT_EQ(load().note, u"ahead"_qs);
    EXPECT_EQ(preferences.memory.readCount(), 2);
    // No first start stored: it is stored now, as without reading ahead.
    const Instant now = instant("2026-03-02T09:00:00.000Z");
    EXPECT_EQ(test::finishTask(store.startActivity(now)), now);
    EXPECT_EQ(stored(startKey), now.toUtc().toIsoString());

    // The number in place of a note makes this record unreadable, and no backup is stored to stand
    // in for it.
    put(mainKey, u"{\"note\":3}"_qs);
    store.readAhead();
    EXPECT_THROW(load(), DashboardRecordError);
    save(DashboardSettings{});
    ASSERT_TRUE(stored(unreadableKey).has_value());
    EXPECT_EQ(json(stored(unreadableKey)->toUtf8().constData())[u"main"].asString(), u"{\"note\":3}"_qs);
}

// The first start is stored once and given back from then on, whatever instant later calls pass.
TEST_F(DashboardStoreTest, StartActivityStoresTheFirstStartOnce)
{
    // The fraction has six digits, to show that microseconds survive storing and the change to
    // UTC.
    const Instant first = instant("2026-03-02T10:00:00.123456+01:00");
    EXPECT_EQ(test::finishTask(store.startActivity(first)), first);
    EXPECT_EQ(stored(startKey), u"2026-03-02T09:00:00.123456Z"_qs);

    const int writes = preferences.writes;
    // A later start returns the stored instant and, as the count shows, does not write it again.
    EXPECT_EQ(test::finishTask(store.startActivity(instant("2026-04-01T00:00:00Z"))), first);
    EXPECT_EQ(preferences.writes, writes);

    // A text that is no time is treated like a missing one and replaced by the current start.
    put(startKey, u"last spring"_qs);
    const Instant now = instant("2026-05-01T00:00:00Z");
    EXPECT_EQ(test::finishTask(store.startActivity(now)), now);
    EXPECT_EQ(stored(startKey), u"2026-05-01T00:00:00.000Z"_qs);

    // If the key cannot be read, the call answers with the instant it was given and does not
    // throw.
    preferences.readsFail = true;
    EXPECT_EQ(test::finishTask(store.startActivity(instant("2026-06-01T00:00:00Z"))),
              instant("2026-06-01T00:00:00Z"));
}

TEST(DashboardStoreFileTest, RecordSurvivesInTheRealPreferencesFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(u"preferences.json"_qs);
    DashboardSettings settings;
    settings.note = u"kept across runs"_qs;
    settings.usage = {{DashboardTool::dice, 2}};
    {
        // This store and its preferences end with the block, so the pair created below has to get
        // the record from the file.
        JsonFilePreferencesStore preferences(path);
        DashboardStore store(preferences);
        test::finishTask(store.save(settings));
    }
    JsonFilePreferencesStore preferences(path);
    DashboardStore store(preferences);
    EXPECT_EQ(test::finishTask(store.load()), settings);
}

TEST(DashboardStoreFileTest, AChangeSurvivesARestartAfterACorruptPreferencesFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(u"preferences.json"_qs);
    const QByteArray corrupt = "{\"broken";
    {
        // The inner block closes the file, so its bytes are on disk before the preferences open
        // the same path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(corrupt);
    }
    DashboardSettings settings;
    settings.profile = DashboardProfile::study;
    settings.note = u"written after the corrupt file"_qs;
    {
        JsonFilePreferencesStore preferences(path);
        DashboardStore store(preferences);
        // A file that cannot be read holds no record: the default one stands.
        EXPECT_EQ(test::finishTask(store.load()), DashboardSettings{});
        // The first save replaces the corrupt file; its old bytes must then be found beside it,
        // under the same name with a suffix.
        test::finishTask(store.save(settings));
    }
    JsonFilePreferencesStore preferences(path);
    DashboardStore store(preferences);
    EXPECT_EQ(test::finishTask(store.load()), settings);
    QFile kept(path + u".unreadable"_qs);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), corrupt);
}

} // namespace
} // namespace velk
