/*
 * Checks how WebsiteSourceHistory loads, changes and stores its list of sources and its automatic
 * switch. HistoryRig joins a history to an in-memory store that can hold, fail and count reads and
 * writes, so a test can stop an operation halfway. A change loads the stored JSON if that has not
 * succeeded yet, writes the new state, and takes it into memory and notifies once the write has
 * landed. Changes started together run one after another, and a failure stays with the task it
 * belongs to.
 */
#include "support/run_task.h"

#include "features/web_directory/data/website_source_history.h"
#include "platform/in_memory_preferences_store.h"
#include "platform/json_file_preferences_store.h"
#include "platform/preferences_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velk;
using namespace velk::test;

namespace {

// An empty title or summary means "not given", which matters when a record meets a stored entry.
// The result of restore() is dereferenced unchecked, so the address must be one it accepts.
WebsiteSource historySource(const char* address, const char* title = "", const char* summary = "")
{
    return *WebsiteSource::restore(
        JsonValue::object({{"url", address}, {"title", title}, {"summary", summary}}));
}

QStringList historyKeys(const WebsiteSourceHistory& history)
{
    QStringList keys;
    for (const WebsiteSource& source : history.sources())
        keys.append(source.key());
    return keys;
}

// The type behind an exception_ptr can be tested only by rethrowing it. No error and an error of
// another type both give false; a type derived from E counts as a match.
template <typename E> bool historyRaised(const std::exception_ptr& error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const E&) {
        return true;
    } catch (...) {
        return false;
    }
}

struct HistoryRig {
    // Must stay above the history, whose initialiser uses it: members are built in the order of
    // declaration.
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    WebsiteSourceHistory history{preferences};
    int notified = 0;

    HistoryRig()
    {
        // The lambda holds this, so a rig must stay where it was built and must not be copied or
        // moved.
        QObject::connect(&history, &WebsiteSourceHistory::changed, [this] { ++notified; });
    }
    // Reads the store directly, past the history, so it shows what was really written; empty when
    // the key has no value.
    std::optional<QString> stored() const { return preferences->string(WebsiteSourceHistory::key); }
};

} // namespace

TEST(WebsiteSourceHistory, RecordingNothingCompletesWithoutReading)
{
    HistoryRig rig;
    // If recording nothing did read, that read would hang here and the task could not be done
    // straight away.
    rig.preferences->setReadsHeld(true);
    const auto outcome = startTask(rig.history.record({}, false));
    EXPECT_TRUE(outcome->done);
    EXPECT_FALSE(outcome->error);
    drainEvents();
    // Checked after the events have run, which also catches a read that starts late.
    EXPECT_EQ(rig.preferences->heldReads(), 0);
    EXPECT_EQ(rig.preferences->readCount(), 0);
    EXPECT_FALSE(rig.history.isLoaded());
}

TEST(WebsiteSourceHistory, LoadsStoredHistoryInStoredOrder)
{
    const struct {
        const char* name;
        const char* stored;
        bool automatic;
        QStringList keys;
        QStringList titles;
    } cases[] = {
        {"a repeated key keeps its first place and its later value",
         R"({"automatic":true,"sources":[{"url":"https://a.com/","title":"1"},{"url":"https://b.com/"},{"url":"https://a.com/","title":"2"}]})",
         true,
         {"ai:https://a.com/", "ai:https://b.com/"},
         {"2", ""}},
        {"the switch is on only for JSON true", R"({"automatic":"true","sources":[]})", false, {}, {}},
        {"a list at the top loads empty", "[1]", false, {}, {}},
        {"a number at the top loads empty", "42", false, {}, {}},
        {"null loads empty", "null", false, {}, {}},
        {"sources of another type", R"({"automatic":true,"sources":{"url":"https://a.com/"}})", true, {}, {}},
        {"malformed entries are dropped",
         R"({"sources":[5,"https://c.com/x#f",{"url":"ftp://x.com/"},{"title":"no url"},{"url":"https://a b.com/"}]})",
         false,
         {"ai:https://c.com/x"},
         {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HistoryRig rig;
        rig.preferences->putString(WebsiteSourceHistory::key, QString::fromUtf8(c.stored));
        const auto outcome = runTask(rig.history.load());
        ASSERT_TRUE(outcome.done);
        EXPECT_FALSE(outcome.error);
        EXPECT_TRUE(rig.history.isLoaded());
        EXPECT_EQ(rig.history.automatic(), c.automatic);
        EXPECT_EQ(historyKeys(rig.history), c.keys);
        QStringList titles;
        for (const WebsiteSource& source : rig.history.sources())
            titles.append(source.title());
        EXPECT_EQ(titles, c.titles);
        // One notification per load, even when what was loaded is empty.
        EXPECT_EQ(rig.notified, 1);
        // Loaded once: a later load only waits and reads nothing.
        const int reads = rig.preferences->readCount();
        EXPECT_FALSE(runTask(rig.history.load()).error);
        EXPECT_EQ(rig.preferences->readCount(), reads);
    }
}

TEST(WebsiteSourceHistory, UndecodableStoredTextFailsEveryReadAndIsNeverOverwritten)
{
    HistoryRig rig;
    // A lone brace is not valid JSON, unlike the "42" and "null" of the test above, which parse
    // and load as empty.
    rig.preferences->putString(WebsiteSourceHistory::key, QStringLiteral("{"));
    EXPECT_TRUE(historyRaised<JsonFormatError>(runTask(rig.history.load()).error));
    EXPECT_FALSE(rig.history.isLoaded());
    EXPECT_FALSE(rig.history.automatic());
    EXPECT_TRUE(rig.history.sources().isEmpty());

    // Taken after the failed load, so that the reads of the three operations below can be counted.
    const int reads = rig.preferences->readCount();
    const auto recorded = runTask(rig.history.record({historySource("https://a.com/")}, false));
    EXPECT_TRUE(historyRaised<JsonFormatError>(recorded.error));
    EXPECT_TRUE(historyRaised<JsonFormatError>(runTask(rig.history.setAutomatic(true)).error));
    EXPECT_TRUE(historyRaised<JsonFormatError>(
        runTask(rig.history.remove(QStringLiteral("ai:https://a.com/"))).error));
    // One read each for record, setAutomatic and remove: a failed load is not remembered, so each
    // tries again.
    EXPECT_EQ(rig.preferences->readCount(), reads + 3);
    // Writing would replace text that might still be recovered. Text placed with putString does
    // not count as a write.
    EXPECT_EQ(rig.preferences->writeCount(), 0);
    EXPECT_EQ(rig.stored(), QStringLiteral("{"));
    EXPECT_EQ(rig.notified, 0);

    // Once the stored value is readable, the next operation reads it.
    rig.preferences->putString(WebsiteSourceHistory::key,
                               QStringLiteral(R"({"automatic":true,"sources":[]})"));
    EXPECT_FALSE(runTask(rig.history.load()).error);
    EXPECT_TRUE(rig.history.automatic());
}

TEST(WebsiteSourceHistory, RecordPutsSourcesInFrontAndKeepsStoredFields)
{
    HistoryRig rig;
    rig.preferences->putString(
        WebsiteSourceHistory::key,
        QStringLiteral(
            R"({"automatic":false,"sources":[{"url":"https://a.com/","title":"A","summary":"sa"},{"url":"https://b.com/","title":"B","summary":"sb"}]})"));
    // The address b comes twice in one call. The later one wins, with title "B2" and no summary,
    // so "new b" is lost; the empty summary is then filled from the stored entry, "sb". It keeps
    // the first place it had in the call, ahead of c, and the stored a follows.
    const auto outcome = runTask(
        rig.history.record({historySource("https://b.com/", "", "new b"),
                            historySource("https://c.com/", "C"), historySource("https://b.com/", "B2")},
                           false));
    ASSERT_TRUE(outcome.done);
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(historyKeys(rig.history),
              (QStringList{"ai:https://b.com/", "ai:https://c.com/", "ai:https://a.com/"}));
    const WebsiteSource b = rig.history.sources().front();
    EXPECT_EQ(b.title(), QStringLiteral("B2"));
    EXPECT_EQ(b.summary(), QStringLiteral("sb"));
    // Compares the exact text, so the order of the fields and the empty summary written for c are
    // fixed as well.
    EXPECT_EQ(
        rig.stored(),
        QStringLiteral(
            R"({"automatic":false,"sources":[{"url":"https://b.com/","title":"B2","summary":"sb"},)"
            R"({"url":"https://c.com/","title":"C","summary":""},{"url":"https://a.com/","title":"A","summary":"sa"}]})"));
}

TEST(WebsiteSourceHistory, AutomaticRecordWhileSwitchedOffReadsButWritesNothing)
{
    HistoryRig rig;
    // The true marks an automatic record. The switch is off in an empty store, so the history has
    // to load to find that out and then drops the source.
    const auto outcome = runTask(rig.history.record({historySource("https://a.com/")}, true));
    EXPECT_FALSE(outcome.error);
    EXPECT_TRUE(rig.history.isLoaded());
    EXPECT_EQ(rig.preferences->writeCount(), 0);
    EXPECT_TRUE(rig.history.sources().isEmpty());

    EXPECT_FALSE(runTask(rig.history.setAutomatic(true)).error);
    // The same call again, now with the switch on, keeps the source.
    EXPECT_FALSE(runTask(rig.history.record({historySource("https://a.com/")}, true)).error);
    EXPECT_EQ(historyKeys(rig.history), QStringList{"ai:https://a.com/"});
}

TEST(WebsiteSourceHistory, RemovingAnAbsentKeyStillWritesAndNotifies)
{
    HistoryRig rig;
    EXPECT_FALSE(runTask(rig.history.load()).error);
    const int notified = rig.notified;
    EXPECT_FALSE(runTask(rig.history.remove(QStringLiteral("ai:https://nowhere.com/"))).error);
    // There is no early exit for an unknown key: the unchanged, empty state is still written and
    // announced.
    EXPECT_EQ(rig.preferences->writeCount(), 1);
    EXPECT_EQ(rig.stored(), QStringLiteral(R"({"automatic":false,"sources":[]})"));
    EXPECT_EQ(rig.notified, notified + 1);
}

TEST(WebsiteSourceHistory, OperationsStartedTogetherApplyInOrderAndAFailedWriteFailsOnlyItsOwn)
{
    HistoryRig rig;
    rig.preferences->putString(WebsiteSourceHistory::key,
                               QStringLiteral(R"({"automatic":false,"sources":[{"url":"https://a.com/"}]})"));
    // With writes held, the first operation stops at its write, and the other two have to queue
    // behind it.
    rig.preferences->setWritesHeld(true);
    const auto recorded = startTask(rig.history.record({historySource("https://b.com/")}, false));
    const auto removed = startTask(rig.history.remove(QStringLiteral("ai:https://a.com/")));
    const auto switched = startTask(rig.history.setAutomatic(true));
    ASSERT_TRUE(waitUntil([&] { return rig.preferences->heldWrites() == 1; }));
    drainEvents();
    // Only the first write is under way: the others wait for it.
    EXPECT_EQ(rig.preferences->heldWrites(), 1);

    // The record's write lands; the removal's write fails; the switch's write lands.
    rig.preferences->releaseWrites();
    // A held write after the first task is done is the removal's, which shows that the next
    // operation has begun.
    ASSERT_TRUE(waitUntil([&] { return recorded->done && rig.preferences->heldWrites() == 1; }));
    // Switched on while the removal's write is already held: a held write takes its result from
    // the setting at the moment of its release.
    rig.preferences->setWritesFail(true);
    rig.preferences->releaseWrites();
    ASSERT_TRUE(waitUntil([&] { return removed->done && rig.preferences->heldWrites() == 1; }));
    // Failing is switched off before the last release, so the write of the switch can land.
    rig.preferences->setWritesFail(false);
    rig.preferences->setWritesHeld(false);
    rig.preferences->releaseWrites();
    ASSERT_TRUE(waitUntil([&] { return switched->done; }));

    EXPECT_FALSE(recorded->error);
    EXPECT_TRUE(historyRaised<PreferencesError>(removed->error));
    EXPECT_FALSE(switched->error);
    // The switch applied to the state the failed removal left unchanged.
    EXPECT_TRUE(rig.history.automatic());
    // The address a is still listed because its removal failed, and b stands in front as the newer
    // record.
    EXPECT_EQ(historyKeys(rig.history), (QStringList{"ai:https://b.com/", "ai:https://a.com/"}));
    EXPECT_EQ(
        rig.stored(),
        QStringLiteral(R"({"automatic":true,"sources":[{"url":"https://b.com/","title":"","summary":""},)"
                       R"({"url":"https://a.com/","title":"","summary":""}]})"));
}

TEST(WebsiteSourceHistory, AFailedWriteLeavesTheStateInMemory)
{
    HistoryRig rig;
    EXPECT_FALSE(runTask(rig.history.record({historySource("https://a.com/")}, false)).error);
    const int notified = rig.notified;
    rig.preferences->setWritesFail(true);
    // The new source must not reach memory before its write has landed; otherwise the list would
    // show an entry that is gone after a restart.
    EXPECT_TRUE(historyRaised<PreferencesError>(
        runTask(rig.history.record({historySource("https://b.com/")}, false)).error));
    EXPECT_EQ(historyKeys(rig.history), QStringList{"ai:https://a.com/"});
    EXPECT_EQ(rig.notified, notified);
}

TEST(WebsiteSourceHistory, ARecordQueuedBeforeDisposeWritesButNotifiesNobody)
{
    HistoryRig rig;
    rig.preferences->setReadsHeld(true);
    const auto recorded = startTask(rig.history.record({historySource("https://a.com/")}, false));
    // Disposed while the record is still waiting for its first read. The operation has to carry on
    // to the write, but without the signal.
    rig.history.dispose();
    ASSERT_TRUE(waitUntil([&] { return rig.preferences->heldReads() == 1; }));
    rig.preferences->setReadsHeld(false);
    rig.preferences->releaseReads();
    ASSERT_TRUE(waitUntil([&] { return recorded->done; }));
    EXPECT_FALSE(recorded->error);
    EXPECT_EQ(rig.notified, 0);
    EXPECT_TRUE(rig.history.isDisposed());
    EXPECT_EQ(rig.stored(),
              QStringLiteral(
                  R"({"automatic":false,"sources":[{"url":"https://a.com/","title":"","summary":""}]})"));
}

TEST(WebsiteSourceHistory, QueuedOperationsOutliveTheHistoryObject)
{
    auto preferences = std::make_shared<InMemoryPreferencesStore>();
    preferences->setReadsHeld(true);
    // Declared outside the block, so the outcome can still be read after the history is gone.
    std::shared_ptr<TaskOutcome<void>> recorded;
    {
        WebsiteSourceHistory history(preferences);
        recorded = startTask(history.record({historySource("https://a.com/")}, false));
        // The object is destroyed right after this with its record unfinished, so the rest of the
        // operation must not touch it. What the operation needs, the store included, has to be
        // kept alive by the operation itself.
        history.dispose();
    }
    ASSERT_TRUE(waitUntil([&] { return preferences->heldReads() == 1; }));
    preferences->setReadsHeld(false);
    preferences->releaseReads();
    ASSERT_TRUE(waitUntil([&] { return recorded->done; }));
    EXPECT_FALSE(recorded->error);
    EXPECT_TRUE(preferences->string(WebsiteSourceHistory::key).has_value());
}

TEST(WebsiteSourceHistory, KeepsEncodedAddressesAcrossARestartOnTheFileStore)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("preferences.json"));
    {
        // Records and finishes the write within this block, so the history is gone before the file
        // is opened again.
        WebsiteSourceHistory history(std::make_shared<JsonFilePreferencesStore>(path));
        EXPECT_FALSE(
            runTask(history.record({historySource("https://example.com/a%20b?q=%E4%BD%A0", "T")}, false))
                .error);
    }
    // A second store object on the same path, so the address can come only from the file.
    WebsiteSourceHistory reopened(std::make_shared<JsonFilePreferencesStore>(path));
    EXPECT_FALSE(runTask(reopened.load()).error);
    // Both escapes, in the path and in the query, must come back as they were: decoding them on
    // the way would change the key, and the source would count as a different one.
    EXPECT_EQ(historyKeys(reopened), QStringList{"ai:https://example.com/a%20b?q=%E4%BD%A0"});
}
