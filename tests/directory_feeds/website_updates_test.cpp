/*
 * Exercises WebsiteUpdates from the request for a feed to the stored record: slicing, cancelling,
 * merging, read marks and failed reads or writes. A rig joins an in-memory store, a settable clock
 * and a feed client that answers from a table. A test fills the table, runs a refresh and then
 * looks at the entries, the check times, the failed sites and the stored text. Building a second
 * object from the same rig stands for a restart, because the store outlives the first. While the
 * client is gated, a test must wait for the expected number of requests before it opens the gate,
 * since only fetches already waiting are let through.
 */
#include "support/run_task.h"

#include "features/web_directory/application/website_updates.h"
#include "features/web_directory/domain/website_update.h"
#include "platform/in_memory_preferences_store.h"

#include <QCoroSignal>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velk;
using namespace velk::test;

namespace {

// Feeds answered from a table by address; while gated, every fetch waits for release().
class UpdatesTestFeeds : public WebsiteFeedClient {
public:
    QHash<QString, QList<WebsiteUpdate>> answers; // an address not listed fails
    // Grows over the life of the client and is not cleared between runs, so a test that refreshes
    // twice counts on from the first run.
    QStringList requested;
    int running = 0;
    // The highest number of fetches open at one time, which shows whether the slice limit held.
    int mostRunning = 0;
    bool gated = false;

    // Notes the request before it can suspend, so tests can wait on the list's size to know that a
    // fetch has begun. The outcome is decided only after the gate: cancelled first, then
    // unavailable, then the answer from the table.
    QCoro::Task<QList<WebsiteUpdate>> fetch(QUrl url) override
    {
        const QString address = url.toString();
        requested.append(address);
        ++running;
        mostRunning = std::max(mostRunning, running);
        // Remembers the epoch from before the wait. A cancel in the meantime raises m_epoch, and
        // the fetch then throws even if the table holds an answer.
        const quint64 epoch = m_epoch;
        if (gated) {
            // Holds its own reference, because release() moves the member away while this
            // coroutine is still waiting on the old gate's signal.
            auto gate = m_gate;
            auto opening = qCoro(gate.get(), &velk::detail::WebsiteUpdatesLatch::opened);
            co_await std::move(opening);
        }
        // Counted down before either throw, so failed and cancelled fetches do not stay in the
        // number of running ones.
        --running;
        if (epoch != m_epoch)
            throw std::runtime_error("cancelled");
        if (!answers.contains(address))
            throw std::runtime_error("unavailable");
        co_return answers.value(address);
    }

    // The epoch must change before the gate opens: a fetch may resume inside release(), and with
    // the old epoch it would deliver its answer as if nothing had been cancelled.
    void cancel() override
    {
        ++m_epoch;
        release();
    }

    // Puts the new gate in place before the old one opens. The fetches that wake may let the
    // refresh start its next slice at once, and those requests have to wait at a gate of their
    // own.
    void release()
    {
        auto gate = std::move(m_gate);
        m_gate = updatesTestGate();
        gate->arrive();
    }

private:
    static std::shared_ptr<velk::detail::WebsiteUpdatesLatch> updatesTestGate()
    {
        auto gate = std::make_shared<velk::detail::WebsiteUpdatesLatch>();
        // One arrival is outstanding, so the single arrive() in release() opens the gate for all
        // who wait on it.
        gate->pending = 1;
        return gate;
    }
    std::shared_ptr<velk::detail::WebsiteUpdatesLatch> m_gate = updatesTestGate();
    quint64 m_epoch = 0;
};

Website updatesTestSite(const QString& id, bool withFeed = true)
{
    Website site;
    site.id = id;
    site.name = id;
    site.address = QStringLiteral("https://") + id + QStringLiteral(".example/");
    if (withFeed)
        site.feedUrl = QStringLiteral("https://") + id + QStringLiteral(".example/feed.xml");
    return site;
}

// The date comes from a hash of the address, so building the same entry again gives the same date
// and tests can compare against a fresh copy. The remainders plus one give months 1 to 12 and days
// 1 to 28, which exist in every month.
WebsiteUpdate updatesTestEntry(const QString& address, bool read = false)
{
    WebsiteUpdate update;
    update.url = QUrl(address);
    update.title = QStringLiteral("Title ") + address;
    // Each entry carries a date of its own, so a refresh that loses or mixes dates shows.
    update.published = Instant::fromCivil(2026, 1 + int(qHash(address) % 12), 1 + int(qHash(address) % 28));
    update.read = read;
    return update;
}

// Each entry's path with its date, in the order given.
QStringList updatesTestDates(const QList<WebsiteUpdate>& updates)
{
    // Drops the leading slash, so an entry at /k0 reads "k0" followed by its time in microseconds,
    // or by "none" when it has no date.
    QStringList out;
    for (const WebsiteUpdate& update : updates)
        out.append(update.url.path().mid(1) + u' ' +
                   (update.published ? QString::number(update.published->toMicrosecondsSinceEpoch())
                                     : QStringLiteral("none")));
    return out;
}

struct UpdatesTestRig {
    std::shared_ptr<InMemoryPreferencesStore> store = std::make_shared<InMemoryPreferencesStore>();
    std::shared_ptr<FakeClock> clock =
        std::make_shared<FakeClock>(*Instant::fromCivil(2024, 3, 5, 10, 0, 0, 0, Instant::Utc));
    // Points into the client owned by the object that make() built last. It is valid only while
    // that object lives, and a second make() turns it to the new client.
    UpdatesTestFeeds* feeds = nullptr;

    std::unique_ptr<WebsiteUpdates> make()
    {
        auto client = std::make_unique<UpdatesTestFeeds>();
        feeds = client.get();
        return std::make_unique<WebsiteUpdates>(store, clock, std::move(client));
    }
};

} // namespace

TEST(WebsiteUpdates, SitesWithoutAFeedReturnAtOnceWithoutNotifying)
{
    UpdatesTestRig rig;
    auto updates = rig.make();
    QSignalSpy spy(updates.get(), &WebsiteUpdates::changed);
    // The task is started but not waited for, so finding it done at once shows that a refresh with
    // nothing to fetch never suspends.
    const auto outcome = startTask(updates->refresh({updatesTestSite(QStringLiteral("a"), false)}));
    EXPECT_TRUE(outcome->done);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(updates->refreshing());
    EXPECT_TRUE(rig.feeds->requested.isEmpty());
}

// Nine sites make slices of 4, 4 and 1. The cancel falls in the second slice, when the first four
// answers have already arrived, to show that a run records its results as a whole or not at all.
TEST(WebsiteUpdates, NineFeedsRunFourFourAndOneAndACancelInTheSecondSliceRecordsNothing)
{
    UpdatesTestRig rig;
    auto updates = rig.make();
    rig.feeds->gated = true;
    QList<Website> sites;
    for (int i = 0; i < 9; ++i) {
        sites.append(updatesTestSite(QStringLiteral("s") + QString::number(i)));
        rig.feeds->answers.insert(*sites.last().feedUrl,
                                  {updatesTestEntry(QStringLiteral("https://s") + QString::number(i) +
                                                    QStringLiteral(".example/p"))});
    }
    auto run = startTask(updates->refresh(sites));
    // All four fetches stand at the gate now. The fifth site is not asked until the slice has
    // finished.
    waitUntil([&] { return rig.feeds->requested.size() == 4; });
    EXPECT_TRUE(updates->refreshing());
    rig.feeds->release();
    waitUntil([&] { return rig.feeds->requested.size() == 8; });
    EXPECT_EQ(rig.feeds->mostRunning, 4);
    updates->cancel();
    waitUntil([&] { return run->done; });
    EXPECT_FALSE(updates->refreshing());
    // Still 8: the ninth site was not requested after the cancel.
    EXPECT_EQ(rig.feeds->requested.size(), 8);
    // s0 belongs to the first slice and had its answer, yet neither its entry nor its check time
    // may be kept.
    EXPECT_TRUE(updates->forSite(QStringLiteral("s0")).isEmpty());
    EXPECT_FALSE(updates->checkedAt(QStringLiteral("s0")).has_value());
    // A cancelled fetch ends in an exception as well, but it must not mark its site as failed.
    EXPECT_FALSE(updates->failedFor(sites));
    EXPECT_FALSE(rig.store->contains(WebsiteUpdates::key));

    // Run again to the end: the last slice holds one site.
    run = startTask(updates->refresh(sites));
    // The list already holds the 8 requests of the cancelled run, so the new slices bring it to
    // 12, 16 and 17.
    waitUntil([&] { return rig.feeds->requested.size() == 12; });
    rig.feeds->release();
    waitUntil([&] { return rig.feeds->requested.size() == 16; });
    rig.feeds->release();
    waitUntil([&] { return rig.feeds->requested.size() == 17; });
    // Only the ninth site is open. This would be larger if the cancelled fetches had not been
    // counted down.
    EXPECT_EQ(rig.feeds->running, 1);
    rig.feeds->release();
    waitUntil([&] { return run->done; });
    EXPECT_EQ(updates->forSite(QStringLiteral("s8")).size(), 1);
    EXPECT_TRUE(updates->refreshedAt().has_value());
}

TEST(WebsiteUpdates, RefreshedAtOnlyForRunsOfSeveralSites)
{
    UpdatesTestRig rig;
    auto updates = rig.make();
    const Website a = updatesTestSite(QStringLiteral("a"));
    const Website b = updatesTestSite(QStringLiteral("b"));
    rig.feeds->answers.insert(*a.feedUrl, {updatesTestEntry(QStringLiteral("https://a.example/1"))});
    // A run for one site, named by its id, sets that site's check time but not the time of the
    // overall refresh.
    ASSERT_TRUE(completes(updates->refresh({a}, a.id)));
    EXPECT_FALSE(updates->refreshedAt().has_value());
    EXPECT_TRUE(updates->checkedAt(a.id).has_value());
    // b has no answer in the table and fails, yet the overall time is set because the run covered
    // several sites. The failure is recorded for b alone.
    ASSERT_TRUE(completes(updates->refresh({a, b})));
    ASSERT_TRUE(updates->refreshedAt().has_value());
    EXPECT_EQ(*updates->refreshedAt(), rig.clock->now());
    EXPECT_TRUE(updates->failedFor({b}));
    EXPECT_FALSE(updates->failedFor({a}));
}

TEST(WebsiteUpdates, AllFailedWritesNothingButNotifiesAndKeepsEarlierEntries)
{
    UpdatesTestRig rig;
    auto updates = rig.make();
    const Website a = updatesTestSite(QStringLiteral("a"));
    rig.feeds->answers.insert(*a.feedUrl, {updatesTestEntry(QStringLiteral("https://a.example/1"))});
    ASSERT_TRUE(completes(updates->refresh({a})));
    const QString stored = *rig.store->string(WebsiteUpdates::key);
    const std::optional<Instant> checked = updates->checkedAt(a.id);

    rig.feeds->answers.clear();
    // Moves the clock on, so that a check time or record written by the failed run would differ
    // from the earlier one.
    rig.clock->advance(60'000'000);
    QSignalSpy spy(updates.get(), &WebsiteUpdates::changed);
    ASSERT_TRUE(completes(updates->refresh({a})));
    // The number of notifications is left open; what matters is that listeners hear of the failure
    // at least once.
    EXPECT_GE(spy.count(), 1);
    EXPECT_TRUE(updates->failedFor({a}));
    EXPECT_EQ(updates->forSite(a.id).size(), 1);
    // The check time tells of the last success, so a failed attempt must not move it.
    EXPECT_EQ(updates->checkedAt(a.id), checked);
    EXPECT_EQ(*rig.store->string(WebsiteUpdates::key), stored);

    // A later success takes the site out of the failed set.
    rig.feeds->answers.insert(*a.feedUrl, {});
    // The table now lists the address with an empty list, which counts as a successful fetch
    // without entries, unlike an address that is missing.
    ASSERT_TRUE(completes(updates->refresh({a})));
    EXPECT_FALSE(updates->failedFor({a}));
}

TEST(WebsiteUpdates, CancelWithASiteIdLeavesARefreshOfAllRunning)
{
    UpdatesTestRig rig;
    auto updates = rig.make();
    rig.feeds->gated = true;
    const Website a = updatesTestSite(QStringLiteral("a"));
    rig.feeds->answers.insert(*a.feedUrl, {updatesTestEntry(QStringLiteral("https://a.example/1"))});
    auto run = startTask(updates->refresh({a}));
    waitUntil([&] { return rig.feeds->requested.size() == 1; });
    // The id names no site of this run, and the run was started without an id, so the cancel has
    // to pass it by.
    updates->cancel(QStringLiteral("bbc"));
    EXPECT_TRUE(updates->refreshing());
    rig.feeds->release();
    waitUntil([&] { return run->done; });
    EXPECT_EQ(updates->forSite(a.id).size(), 1);

    run = startTask(updates->refresh({a}, QStringLiteral("a")));
    waitUntil([&] { return rig.feeds->requested.size() == 2; });
    // A second refresh while one runs is refused, not queued.
    EXPECT_TRUE(startTask(updates->refresh({updatesTestSite(QStringLiteral("b"))}))->done);
    // The refused refresh returned at once and sent no request for b.
    EXPECT_EQ(rig.feeds->requested.size(), 2);
    // This run was started with the id "a", so the same id now matches and ends it.
    updates->cancel(QStringLiteral("a"));
    // The flag falls within cancel() itself, before the run has been waited for.
    EXPECT_FALSE(updates->refreshing());
    waitUntil([&] { return run->done; });
}

// Takes one site through a first fetch, read marks, a merge and a restart. The block in the middle
// ends the first object's life, so whatever the second one knows must come from the store.
TEST(WebsiteUpdates, FreshEntriesGoFirstAndKeepReadMarksAndSurviveARestart)
{
    UpdatesTestRig rig;
    const Website a = updatesTestSite(QStringLiteral("a"));
    {
        auto updates = rig.make();
        QList<WebsiteUpdate> first;
        for (int i = 0; i < 8; ++i)
            first.append(updatesTestEntry(QStringLiteral("https://a.example/k") + QString::number(i)));
        rig.feeds->answers.insert(*a.feedUrl, first);
        ASSERT_TRUE(completes(updates->refresh({a})));
        ASSERT_TRUE(completes(updates->markRead(a.id, QUrl(QStringLiteral("https://a.example/k0")))));
        ASSERT_TRUE(completes(updates->markRead(a.id, QUrl(QStringLiteral("https://a.example/k1")))));
        EXPECT_EQ(updates->unreadCount(a.id), 6);

        // Three new ones and k0 again: k0 stays read, k1 follows as a kept entry.
        rig.feeds->answers.insert(*a.feedUrl, {updatesTestEntry(QStringLiteral("https://a.example/n0")),
                                               updatesTestEntry(QStringLiteral("https://a.example/n1")),
                                               updatesTestEntry(QStringLiteral("https://a.example/k0"))});
        // The merge gives the 3 fetched entries in feed order, then earlier ones the feed no
        // longer lists, up to 8 in all. k1 to k5 fill the five places left, and k6 and k7 fall
        // away. k0 is in both lists but appears once, with its read mark carried over although the
        // feed's copy is unread.
        ASSERT_TRUE(completes(updates->refresh({a})));
        QStringList order;
        // A star marks a read entry, so one comparison covers both order and read state.
        for (const WebsiteUpdate& update : updates->forSite(a.id))
            order.append(update.url.path().mid(1) + (update.read ? QStringLiteral("*") : QString()));
        EXPECT_EQ(order, QStringList({"n0", "n1", "k0*", "k1*", "k2", "k3", "k4", "k5"}));
        // New and kept entries keep the dates their feeds gave them.
        QList<WebsiteUpdate> expected;
        for (const char* path : {"n0", "n1", "k0", "k1", "k2", "k3", "k4", "k5"})
            expected.append(updatesTestEntry(QStringLiteral("https://a.example/") + QLatin1String(path)));
        EXPECT_EQ(updatesTestDates(updates->forSite(a.id)), updatesTestDates(expected));
    }
    auto again = rig.make();
    ASSERT_TRUE(completes(again->load()));
    EXPECT_EQ(again->forSite(a.id).size(), 8);
    QList<WebsiteUpdate> expected;
    for (const char* path : {"n0", "n1", "k0", "k1", "k2", "k3", "k4", "k5"})
        expected.append(updatesTestEntry(QStringLiteral("https://a.example/") + QLatin1String(path)));
    EXPECT_EQ(updatesTestDates(again->forSite(a.id)), updatesTestDates(expected));
    // k0 and k1 are still read, which leaves 6 of 8 unread as before the restart.
    EXPECT_EQ(again->unreadCount(a.id), 6);
    EXPECT_TRUE(again->checkedAt(a.id).has_value());
    const QString stored = *rig.store->string(WebsiteUpdates::key);
    // Fixes the start of the stored text, including the order of its keys. refreshedAt is null
    // because both runs covered a single site, although no id was passed.
    EXPECT_TRUE(stored.startsWith(QStringLiteral("{\"refreshedAt\":null,\"checkedAt\":{\"a\":\"")))
        << stored.toStdString();
}

// An entry reads back as itself, however its link was written: a '#' inside the fragment is
// stored as "%23" and a byte that was not UTF-8 as the replacement character.
TEST(WebsiteUpdates, AnEntryReadsBackAsItself)
{
    for (const QString& link :
         {QStringLiteral("https://a.example/p/1"), QStringLiteral("https://a.example/p/1#a#b"),
          QStringLiteral("https://a.example/p/\u00e9t\u00e9?q=1#x##y"),
          QString::fromUtf8("https://a.example/p/1javascri\xa1\xa1####\xa1\xe1\xa1\xa1t:x")}) {
        WebsiteUpdate update;
        // Tolerant parsing accepts the malformed links in the list, so the test reaches the
        // writing and reading back.
        update.url = QUrl(link, QUrl::TolerantMode);
        update.title = QStringLiteral("title");
        const std::optional<WebsiteUpdate> back = WebsiteUpdate::restore(update.toJson());
        ASSERT_TRUE(back) << link.toStdString();
        EXPECT_EQ(back->address(), update.address()) << link.toStdString();
        // Compares the complete entry besides its address, here one without a date.
        EXPECT_TRUE(*back == update) << link.toStdString();
    }
}

// Damage in one part of the record must not cost the others: the check time of b is a number
// instead of a text and is skipped, while that of a is still read.
TEST(WebsiteUpdates, ReadsWhatItCanOfAStoredRecord)
{
    UpdatesTestRig rig;
    rig.store->putString(
        WebsiteUpdates::key,
        QStringLiteral("{\"checkedAt\":{\"a\":\"2024-03-05T10:00:00\",\"b\":1},"
                       "\"entries\":{\"a\":[{\"url\":\"https://a.example/\",\"title\":\"T\"}]}}"));
    auto updates = rig.make();
    ASSERT_TRUE(completes(updates->load()));
    // Without "refreshedAt" no entry is read, but check times are.
    EXPECT_TRUE(updates->forSite(QStringLiteral("a")).isEmpty());
    EXPECT_TRUE(updates->checkedAt(QStringLiteral("a")).has_value());
    EXPECT_FALSE(updates->checkedAt(QStringLiteral("b")).has_value());

    rig.store->putString(WebsiteUpdates::key, QStringLiteral("not json"));
    auto broken = rig.make();
    // Text that is not JSON at all must not make load() fail; completing is all that is asked
    // here.
    EXPECT_TRUE(completes(broken->load()));
}

TEST(WebsiteUpdates, AFailedWriteSetsSaveFailedAndKeepsTheState)
{
    UpdatesTestRig rig;
    auto updates = rig.make();
    const Website a = updatesTestSite(QStringLiteral("a"));
    rig.feeds->answers.insert(*a.feedUrl, {updatesTestEntry(QStringLiteral("https://a.example/1"))});
    rig.store->setWritesFail(true);
    // The refresh completes although the store refuses the write. The failure shows only in
    // saveFailed(), and the fetched entry stays in memory.
    ASSERT_TRUE(completes(updates->refresh({a})));
    EXPECT_TRUE(updates->saveFailed());
    EXPECT_EQ(updates->forSite(a.id).size(), 1);
    rig.store->setWritesFail(false);
    // Marking an entry read writes the record again, and the success clears the flag.
    ASSERT_TRUE(completes(updates->markRead(a.id, QUrl(QStringLiteral("https://a.example/1")))));
    EXPECT_FALSE(updates->saveFailed());
}

// A stored record that cannot even be read (a value of another kind, or a store that fails) may
// still hold every site's entries: the run keeps its checks in memory and writes nothing over it.
TEST(WebsiteUpdates, NothingIsWrittenOverARecordThatCouldNotBeRead)
{
    UpdatesTestRig rig;
    rig.store->putUnreadable(WebsiteUpdates::key, QStringLiteral(R"({"entries":{"a":[]}})"));
    auto updates = rig.make();
    // Loading completes even though the record cannot be read, so the caller learns of the trouble
    // only later, through saveFailed().
    ASSERT_TRUE(completes(updates->load()));
    const Website a = updatesTestSite(QStringLiteral("a"));
    rig.feeds->answers.insert(*a.feedUrl, {updatesTestEntry(QStringLiteral("https://a.example/1"))});
    ASSERT_TRUE(completes(updates->refresh({a})));
    EXPECT_EQ(updates->forSite(a.id).size(), 1);
    // The flag is set although the store would have accepted a write, so the user can be told that
    // this run's results will not last.
    EXPECT_TRUE(updates->saveFailed());
    // The old value must still be there exactly as it was put in.
    EXPECT_EQ(rig.store->unreadable(WebsiteUpdates::key), QStringLiteral(R"({"entries":{"a":[]}})"));
}
