/*
 * Checks the two stores behind nearby transfer: the inbox of received development tasks with their
 * latest reports, and the saved pairing code. The inbox tests drive it through a preferences
 * store, then read the raw stored strings past the inbox, so both the entries shown and the texts
 * kept are compared. Unreadable texts, refused reports, failed reads and writes, and overlapping
 * calls are planted on purpose to show what must survive them. The pairing tests work the same way
 * on a secure store, first in memory with failures switched on, then against the system keyring.
 * Where a call should succeed its value is taken with finishTask; where an error matters, runTask
 * hands back the outcome.
 */
#include "core/json/json_value.h"
#include "core/time/instant.h"
#include "features/product_discovery/data/nearby_inbox.h"
#include "features/product_discovery/data/nearby_saved_pairing.h"
#include "features/product_discovery/domain/development/development_errors.h"
#include "features/product_discovery/domain/nearby/nearby_errors.h"
#include "platform/in_memory_preferences_store.h"
#include "platform/json_file_preferences_store.h"
#include "platform/keychain_secure_store.h"
#include "platform/preferences_store.h"
#include "support/in_memory_secure_store.h"
#include "support/run_task.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

using namespace velk;
using namespace velk::test;

namespace {

// Only the title varies, so two calls with the same title give tasks the inbox treats as one, and
// two titles give tasks with different ids. Several tests rely on this to rebuild a stored task
// from its title instead of keeping the object.
DevelopmentTask inboxTask(const QString& title)
{
    return DevelopmentTask(*Instant::fromCivil(2026, 1, 2, 3, 4, 5, 6000, Instant::Utc),
                           QUrl(QStringLiteral("https://example.com/apps/tally")), title,
                           QStringLiteral("A proposal"), QStringLiteral("An acceptance"),
                           QStringLiteral("checklist"));
}

// The minute places the report at 08:minute on 3 January 2026, and it is what the inbox compares
// to tell a newer report from a stale one. The step lets a test see which report was kept.
DevelopmentReport inboxReport(const DevelopmentTask& task, int minute, const QString& step = u"Coding"_qs)
{
    return DevelopmentReport(task.id(), step, *Instant::fromCivil(2026, 1, 3, 8, minute, 0, 0, Instant::Utc),
                             DevelopmentRunStatus::coding, DevelopmentBuildTarget::windows);
}

// Reduces entries to their titles in list order, so one comparison covers both which tasks are
// shown and where they stand.
QStringList titlesOf(const QList<NearbyInboxEntry>& entries)
{
    QStringList titles;
    for (const NearbyInboxEntry& entry : entries)
        titles.append(entry.task.title());
    return titles;
}

// An inbox over a memory store that the test can also reach directly. The store is declared first
// because members are initialised in declaration order and the inbox is built from it.
struct InboxRig {
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    NearbyInbox inbox{preferences};

    QList<NearbyInboxEntry> receive(const DevelopmentTask& task) { return finishTask(inbox.receive(task)); }
    QList<NearbyInboxEntry> load() { return finishTask(inbox.load()); }
    // Reads the raw texts past the inbox, so entries that the inbox does not show can still be
    // seen here. A key that was never written reads as an empty list.
    QStringList stored() const { return preferences->stringList(NearbyInbox::key).value_or(QStringList()); }
};

NearbyInvitation pairingInvitation()
{
    // The 32 key bytes run from 0xC0 to 0xDF, none of them ASCII, so a round trip through the text
    // form would show any byte that was altered. A fresh invitation is built on each call and
    // compared by content.
    QByteArray key;
    for (int b = 0; b < 32; ++b)
        key.append(char(0xC0 + b));
    return NearbyInvitation(NearbyMethod::lan, QStringLiteral("Desk PC"), key,
                            {QStringLiteral("192.168.1.20")}, 40123);
}

} // namespace

TEST(NearbyInbox, ReceivesNewestFirstAndKeepsATaskOnce)
{
    InboxRig rig;
    EXPECT_TRUE(rig.load().isEmpty());
    const DevelopmentTask first = inboxTask(u"First"_qs);
    const DevelopmentTask second = inboxTask(u"Second"_qs);
    EXPECT_EQ(titlesOf(rig.receive(first)), QStringList({u"First"_qs}));
    EXPECT_EQ(titlesOf(rig.receive(second)), QStringList({u"Second"_qs, u"First"_qs}));
    // The same task again stays one entry, in its first place.
    EXPECT_EQ(titlesOf(rig.receive(first)), QStringList({u"Second"_qs, u"First"_qs}));
    EXPECT_EQ(titlesOf(rig.load()), QStringList({u"Second"_qs, u"First"_qs}));

    // Stored as the task file in standard Base64 and the report.
    const QStringList stored = rig.stored();
    // Stops the test here on a wrong count, since the next check indexes the list. Newest comes
    // first, so index 1 holds the first task.
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[1], u"{\"task\":\""_qs + QString::fromLatin1(first.encode().toBase64()) +
                             u"\",\"report\":null}"_qs);
}

TEST(NearbyInbox, KeepsTheLatestReportOfAReceivedTask)
{
    InboxRig rig;
    const DevelopmentTask task = inboxTask(u"Task"_qs);
    const DevelopmentTask other = inboxTask(u"Other"_qs);
    rig.receive(task);
    rig.receive(other);

    // A report for a task that was never received is an error, not a new entry.
    const auto unmatched = runTask(rig.inbox.saveReport(inboxReport(inboxTask(u"Unknown"_qs), 1)));
    EXPECT_TRUE(raised<DevelopmentStateError>(unmatched.error));
    EXPECT_EQ(errorMessage(unmatched.error), "Report has no matching received task");

    const QList<NearbyInboxEntry> saved = finishTask(rig.inbox.saveReport(inboxReport(task, 5)));
    EXPECT_EQ(titlesOf(saved), QStringList({u"Other"_qs, u"Task"_qs}));
    ASSERT_TRUE(saved[1].report.has_value());
    EXPECT_EQ(saved[1].report->step(), u"Coding"_qs);
    EXPECT_FALSE(saved[0].report.has_value());

    const QStringList before = rig.stored();
    // The stored report is from 08:05. Minute 5 is equally old and minute 4 older, and both are
    // refused: a report has to be strictly newer, as the one at minute 6 below is.
    for (const int minute : {5, 4}) {
        const auto stale = runTask(rig.inbox.saveReport(inboxReport(task, minute, u"Stale"_qs)));
        EXPECT_EQ(errorMessage(stale.error), "Report is already up to date") << minute;
    }
    EXPECT_EQ(rig.stored(), before);

    const QList<NearbyInboxEntry> newer =
        finishTask(rig.inbox.saveReport(inboxReport(task, 6, u"Verifying"_qs)));
    EXPECT_EQ(newer[1].report->step(), u"Verifying"_qs);
    // What saveReport returned must equal a fresh read, so callers can show the returned list
    // without loading again.
    EXPECT_EQ(rig.load(), newer);
}

TEST(NearbyInbox, StoredTextsThatNoLongerReadAreNotShownButKeptInTheirPlace)
{
    InboxRig rig;
    const DevelopmentTask kept = inboxTask(u"Kept"_qs);
    const DevelopmentTask other = inboxTask(u"Other"_qs);
    const NearbyInboxEntry good{kept, inboxReport(kept, 1)};
    // A report naming another task is dropped; its entry stays.
    const QString foreignReport = u"{\"task\":\""_qs + QString::fromLatin1(other.encode().toBase64()) +
                                  u"\",\"report\":"_qs + inboxReport(kept, 2).toJson().toCompactString() +
                                  u"}"_qs;
    // The title stands as plain text in the encoded task, and both words have four letters, so the
    // edit changes the content but not the length. The result is still valid Base64, yet it must
    // not be accepted as a task.
    QByteArray edited = kept.encode();
    edited.replace("Kept", "Edit");
    const QStringList stored = {
        u"not json"_qs, u"[]"_qs, u"{\"task\":5}"_qs, u"{\"task\":\"***\"}"_qs,
        u"{\"task\":\""_qs + QString::fromLatin1(edited.toBase64()) + u"\"}"_qs, good.toStoredText(),
        // The same task again with a report that does not read: shown once, as the first copy.
        u"{\"task\":\""_qs + QString::fromLatin1(kept.encode().toBase64()) +
            u"\",\"report\":{\"kind\":\"x\"}}"_qs,
        foreignReport};
    rig.preferences->putStringList(NearbyInbox::key, stored);

    const QList<NearbyInboxEntry> entries = rig.load();
    // Eight texts are stored but two entries come out: the good one and the one whose foreign
    // report was dropped. Five texts do not give a task, and the repeated task is folded into its
    // first copy.
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0], good);
    EXPECT_EQ(entries[1].task, other);
    EXPECT_FALSE(entries[1].report.has_value());

    // The next write keeps every text as it was, where it was.
    EXPECT_EQ(rig.receive(kept), entries);
    EXPECT_EQ(rig.stored(), stored);
    // A task that is new to the inbox goes in front of the eight texts, so nine are stored and the
    // old ones keep their order.
    const DevelopmentTask fresh = inboxTask(u"Fresh"_qs);
    rig.receive(fresh);
    EXPECT_EQ(rig.stored(), (QStringList{NearbyInboxEntry{fresh, std::nullopt}.toStoredText()} + stored));
}

// On the real preferences file: a task whose latest report does not read (its step one code point
// over the limit) still shows, and the stored text stays byte for byte until a new report comes.
TEST(NearbyInbox, AnUnreadableReportKeepsItsTaskAndItsBytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"preferences.json"_qs);
    auto preferences = std::make_shared<JsonFilePreferencesStore>(path);
    NearbyInbox inbox(preferences);
    const DevelopmentTask task = inboxTask(u"Task"_qs);
    // The emoji takes two UTF-16 units but is one code point, so the step has the limit plus one
    // code points in the limit plus two QChars. Building the report accepts it; reading the text
    // back is what refuses it, which is how the damaged entry can be made here.
    const QString step =
        QString(int(DevelopmentReport::maxStepCodePoints), u'\u00e9') + QString::fromUcs4(U"\U0001F600", 1);
    const QString damaged = NearbyInboxEntry{task, inboxReport(task, 1, step)}.toStoredText();
    finishTask(preferences->setStringList(NearbyInbox::key, {damaged}));

    const QList<NearbyInboxEntry> loaded = finishTask(inbox.load());
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded[0].task, task);
    EXPECT_FALSE(loaded[0].report.has_value());

    const DevelopmentTask next = inboxTask(u"Next"_qs);
    EXPECT_EQ(titlesOf(finishTask(inbox.receive(next))), QStringList({u"Next"_qs, u"Task"_qs}));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The entry is itself JSON text kept as a string inside the JSON file, so on disk it is quoted
    // once more. The search therefore looks for the quoted form.
    EXPECT_TRUE(bytes.contains(jsonQuoted(damaged).toUtf8()));
    const auto written = JsonValue::parseUtf8(bytes);
    ASSERT_TRUE(written);
    EXPECT_EQ((*written)[NearbyInbox::key].asStringList(),
              QStringList({NearbyInboxEntry{next, std::nullopt}.toStoredText(), damaged}));

    // A report that reads takes the unread one's place.
    const QList<NearbyInboxEntry> reported = finishTask(inbox.saveReport(inboxReport(task, 0)));
    // This report is from minute 0, earlier than the unreadable one at minute 1. It is accepted
    // because a report that does not read has no time to compare with.
    ASSERT_TRUE(reported[1].report.has_value());
    EXPECT_EQ(finishTask(preferences->getStringList(NearbyInbox::key))->at(1),
              (NearbyInboxEntry{task, inboxReport(task, 0)}.toStoredText()));
}

// The inbox keeps every received task: past the hundred an earlier version held, a new task still
// goes in front and every stored text, an unreadable one included, stays after it as it was.
TEST(NearbyInbox, ALargeInboxStillReceivesAndKeepsEveryStoredOne)
{
    InboxRig rig;
    QStringList stored;
    for (int i = 0; i < 149; ++i)
        stored.append(
            NearbyInboxEntry{inboxTask(u"Task "_qs + QString::number(i)), std::nullopt}.toStoredText());
    stored.append(u"not json"_qs);
    rig.preferences->putStringList(NearbyInbox::key, stored);

    const DevelopmentTask next = inboxTask(u"One more"_qs);
    const QList<NearbyInboxEntry> entries = rig.receive(next);
    // The store now holds 151 texts, but 150 entries are shown: 149 old tasks and the new one. The
    // unreadable text is kept without being counted as an entry.
    ASSERT_EQ(entries.size(), 150);
    EXPECT_EQ(entries.first().task.id(), next.id());
    const QStringList expected = QStringList{NearbyInboxEntry{next, std::nullopt}.toStoredText()} + stored;
    EXPECT_EQ(rig.stored(), expected);

    // A task already there changes nothing; reports still arrive.
    const DevelopmentTask first = inboxTask(u"Task 0"_qs);
    EXPECT_EQ(rig.receive(first).size(), 150);
    EXPECT_EQ(rig.stored().size(), 151);
    const QList<NearbyInboxEntry> reported = finishTask(rig.inbox.saveReport(inboxReport(first, 1)));
    // Task 0 was first in the stored list and moved to index 1 when the new task went in front.
    EXPECT_TRUE(reported[1].report.has_value());
    EXPECT_EQ(rig.stored().size(), 151);
}

TEST(NearbyInbox, WritesStartedTogetherApplyInCallOrder)
{
    InboxRig rig;
    const DevelopmentTask task = inboxTask(u"Task"_qs);
    // Holding the first write keeps the receive unfinished while the other two calls are started,
    // so their order is decided by the inbox and not by how fast the store is.
    rig.preferences->setWritesHeld(true);
    auto receiving = startTask(rig.inbox.receive(task));
    // Queued behind the receive, so it finds the task there.
    auto reporting = startTask(rig.inbox.saveReport(inboxReport(task, 1)));
    auto loading = startTask(rig.inbox.load());
    // One held write, not two, shows that the report has not reached the store yet. The load waits
    // too, otherwise it would return the list from before the receive.
    ASSERT_TRUE(waitUntil([&] { return rig.preferences->heldWrites() == 1; }));
    EXPECT_FALSE(loading->done);
    // Holding is switched off before the release, so that the report's write, which starts once
    // the receive is done, goes straight through.
    rig.preferences->setWritesHeld(false);
    rig.preferences->releaseWrites();
    ASSERT_TRUE(waitUntil([&] { return receiving->done && reporting->done && loading->done; }));
    EXPECT_FALSE(receiving->error);
    ASSERT_FALSE(reporting->error) << errorMessage(reporting->error);
    ASSERT_EQ(loading->value->size(), 1);
    EXPECT_TRUE(loading->value->first().report.has_value());
    // The count is static, so it belongs to the class and not to this inbox. It must return to
    // zero once the queued writes have ended.
    EXPECT_EQ(NearbyInbox::pendingWrites(), 0);
}

TEST(NearbyInbox, AFailedWriteLeavesTheStoredListAndTheNextWriteProceeds)
{
    InboxRig rig;
    const DevelopmentTask first = inboxTask(u"First"_qs);
    rig.receive(first);
    const QStringList before = rig.stored();

    rig.preferences->setWritesFail(true);
    const auto failed = runTask(rig.inbox.receive(inboxTask(u"Second"_qs)));
    EXPECT_TRUE(raised<PreferencesError>(failed.error));
    EXPECT_EQ(rig.stored(), before);

    // The failed write must neither block the queue nor leave its task behind: Third is added to
    // First, and Second does not appear.
    rig.preferences->setWritesFail(false);
    EXPECT_EQ(titlesOf(rig.receive(inboxTask(u"Third"_qs))), QStringList({u"Third"_qs, u"First"_qs}));

    // Receiving reads the list before it writes. A failed read has to surface as an error, because
    // taking it for an empty inbox would let the next write drop the stored tasks.
    rig.preferences->setReadsFail(true);
    EXPECT_TRUE(raised<PreferencesError>(runTask(rig.inbox.load()).error));
    EXPECT_TRUE(raised<PreferencesError>(runTask(rig.inbox.receive(first)).error));
}

TEST(NearbySavedPairing, KeepsTheCodeUnderTheReceiverKeyOnly)
{
    const auto secure = std::make_shared<InMemorySecureStore>();
    const NearbySavedPairing pairing(secure);
    EXPECT_EQ(pairing.key(), u"velk.discovery.nearby.receiver.v1"_qs);
    // Passing false selects the peer key, so the two sides of a pairing can share one secure store
    // without overwriting each other.
    EXPECT_EQ(NearbySavedPairing(secure, false).key(), u"velk.discovery.nearby.peer.v1"_qs);
    EXPECT_FALSE(finishTask(pairing.load()).has_value());

    ASSERT_TRUE(completes(pairing.save(pairingInvitation())));
    EXPECT_EQ(secure->value(NearbySavedPairing::receiverKey), pairingInvitation().encode());
    EXPECT_EQ(finishTask(pairing.load()), pairingInvitation());

    // A stored code that no longer reads fails with the decoder's error and is left as it was.
    secure->put(NearbySavedPairing::receiverKey, u"velk-nearby://v1/usb"_qs);
    const auto broken = runTask(pairing.load());
    EXPECT_TRUE(raised<NearbyFormatError>(broken.error));
    EXPECT_EQ(secure->value(NearbySavedPairing::receiverKey), u"velk-nearby://v1/usb"_qs);

    ASSERT_TRUE(completes(pairing.remove()));
    EXPECT_FALSE(secure->contains(NearbySavedPairing::receiverKey));
    // Removing an entry that is already gone completes, so callers need not check for it first.
    EXPECT_TRUE(completes(pairing.remove()));
}

TEST(NearbySavedPairing, KeyringFailuresReachTheCaller)
{
    const auto secure = std::make_shared<InMemorySecureStore>();
    const NearbySavedPairing pairing(secure);
    secure->put(NearbySavedPairing::receiverKey, pairingInvitation().encode());
    secure->setAllFail(SecureStoreFailure::accessDenied);
    // Both calls run before the loop body, and they fit one list because neither yields a value.
    // The load's outcome carries one, so it is checked separately.
    for (const auto& outcome : {runTask(pairing.save(pairingInvitation())), runTask(pairing.remove())})
        EXPECT_TRUE(raised<SecureStoreError>(outcome.error));
    EXPECT_TRUE(raised<SecureStoreError>(runTask(pairing.load()).error));
    EXPECT_EQ(secure->value(NearbySavedPairing::receiverKey), pairingInvitation().encode());
}

// CTest runs this program on a private session bus with an unlocked keyring
// (tests/support/with_session_keyring.sh).
TEST(NearbySavedPairing, RoundTripsThroughTheSystemKeyring)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "needs a session bus with a keyring (CTest runs it on one)";
    // Its own service, never the application's entries.
    const auto keyring = std::make_shared<KeychainSecureStore>(
        QStringLiteral("velk-test-%1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    const NearbySavedPairing pairing(keyring);
    const auto saved = runTask(pairing.save(pairingInvitation()));
    ASSERT_FALSE(saved.error) << errorMessage(saved.error);
    const auto loaded = runTask(pairing.load());
    ASSERT_FALSE(loaded.error) << errorMessage(loaded.error);
    EXPECT_EQ(*loaded.value, pairingInvitation());
    ASSERT_FALSE(runTask(pairing.remove()).error);
    // After the removal the keyring has to answer with no value and no error, so that a missing
    // pairing can be told from a keyring that failed.
    const auto removed = runTask(pairing.load());
    ASSERT_FALSE(removed.error);
    EXPECT_FALSE(removed.value->has_value());
}
