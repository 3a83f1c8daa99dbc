/*
 * Drives the update feed client against a scripted HTTPS server: a test queues the server's
 * answers by path, runs a check or a download to its end, then looks at the outcome, the requests
 * that arrived and the files left on disk. Failures are turned into short strings so that a table
 * of cases can compare them. The server's certificate and the release key both come from test
 * helpers that the feed is configured with, so TLS and signatures take part in the checks. A later
 * test leaves the network out and covers how old download folders are pruned and how links are
 * treated.
 */
#include "core/time/clock.h"
#include "features/app_update/application/app_update_service.h"
#include "features/app_update/data/update_download_folder.h"
#include "features/app_update/data/update_feed.h"
#include "features/app_update/domain/release_reader.h"
#include "features/app_update/domain/update_errors.h"
#include "platform/http/http_error.h"
#include "support/run_task.h"
#include "support/scripted_http_server.h"
#include "support/test_certificates.h"
#include "update_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace velk;
using namespace velk::test;
using namespace std::chrono_literals;

namespace {

// Package paths are resolved against this address: an entry with the path velk/update.exe is
// fetched from /velk/updates/velk/update.exe, which is the path the download tests queue.
const QByteArray kFeedPath = "/velk/updates/v1.json";

// The message of what the task raised: "cancelled" for UpdateCancelled, "timeout" for a deadline.
template <typename T> QString updateFailureOf(const TaskOutcome<T>& outcome)
{
    // This has to be tested before the error: an unfinished task has no error yet and would
    // otherwise read as a success, which is the null string returned below.
    if (!outcome.done)
        return QStringLiteral("did not finish");
    if (!outcome.error)
        return {};
    try {
        std::rethrow_exception(outcome.error);
    } catch (const UpdateCancelled&) {
        // The first matching handler wins, so the two specific types have to stand before
        // std::exception, which would give their plain message instead of the fixed words the
        // tests compare.
        return QStringLiteral("cancelled");
    } catch (const HttpError& error) {
        return error.isTimeout() ? QStringLiteral("timeout")
                                 : QStringLiteral("http ") + httpErrorKindName(error.kind());
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
}

// GoogleTest builds a new fixture for each test, so queued scripts, the request log and the
// download root start out empty every time.
class UpdateFeedTest : public ::testing::Test {
protected:
    // Builds a feed that can talk to the scripted server. The client is given the test authority's
    // certificate, and the key is the public half of the pair that signs InnoEntry::json, so a
    // signed entry can be accepted without the application's own key.
    UpdateFeed feedFor(QList<QUrl> candidates, UpdateTimeouts timeouts = {}) const
    {
        UpdateFeed::Options options;
        options.candidates = std::move(candidates);
        options.client = HttpClient(HttpClient::Options{{certificates.authority().toPem()}});
        options.timeouts = timeouts;
        options.key = TestReleaseSigner::instance().key();
        return UpdateFeed(options);
    }
    UpdateFeed feed(UpdateTimeouts timeouts = {}) const
    {
        return feedFor({server.url(QString::fromLatin1(kFeedPath))}, timeouts);
    }

    // Hidden and system entries are included so that a leftover of another kind, such as a
    // dangling link, also makes the list non-empty.
    QStringList rootEntries() const
    {
        return QDir(root.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    TestCertificates certificates;
    // Built from the certificates, so it must stay declared after them: members are constructed in
    // declaration order and destroyed in reverse.
    ScriptedHttpsServer server{certificates};
    QTemporaryDir root;
};

// A feed padded with spaces (still valid JSON) to exactly `bytes`.
QByteArray updateFeedOfSize(qsizetype bytes)
{
    // The padding makes up the difference to the wanted size, so `bytes` must be no smaller than
    // the bare feed. Trailing spaces change the length without changing what is parsed.
    QByteArray feed = updateFeedWith(QStringLiteral("windows-inno-x64"), InnoEntry::forFile("x").json());
    feed.append(QByteArray(bytes - feed.size(), ' '));
    return feed;
}

// Goes through readUpdatePackage rather than filling the struct, so the package has passed the
// same reading as one from a real feed. The digest is a separate argument, which lets a test pass
// it in another letter case.
UpdatePackage updatePackageFor(const QByteArray& bytes, const QString& digest)
{
    const JsonValue entry =
        JsonValue::object({{"path", "velk/update.exe"}, {"size", qint64(bytes.size())}, {"sha256", digest}});
    return readUpdatePackage(entry, QStringLiteral("exe"), QStringLiteral("105"));
}

// Sets both the access and the modification time. AT_SYMLINK_NOFOLLOW makes a link's own time
// change rather than that of its target, which the pruning test needs to age the two separately. A
// failed ASSERT returns only from this helper; the calling test is marked as failed but runs on.
void setUpdateFolderTime(const QString& path, qint64 secondsSinceEpoch)
{
    const timespec times[2] = {{secondsSinceEpoch, 0}, {secondsSinceEpoch, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

} // namespace

TEST_F(UpdateFeedTest, ChecksTheFeedWithoutRedirectsOrCompression)
{
    const InnoEntry entry = InnoEntry::forFile("installer");
    server.queueScript(kFeedPath, HttpScript::response(
                                      200, updateFeedWith(QStringLiteral("windows-inno-x64"), entry.json())));
    auto transfer = std::make_shared<UpdateTransfer>();
    // The target is build 104 and the entry is build 105, so the check has something newer to
    // return.
    const auto release = finishTask(feed().check(innoTarget(), transfer));
    ASSERT_TRUE(release && release->package);
    EXPECT_EQ(release->package->build, QStringLiteral("105"));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].header("accept-encoding"), QByteArray("identity"));
    // The transfer holds a client only while a request is running; the cancel test sees the
    // opposite state in mid-request.
    EXPECT_FALSE(transfer->hasClient());

    // The redirect points at a path with no script. The 302 must come out as a failed response,
    // and a total of two requests shows that the new address was not asked for.
    server.queueScript(kFeedPath,
                       HttpScript::redirect(302, server.url(QStringLiteral("/elsewhere")).toEncoded()));
    EXPECT_EQ(updateFailureOf(runTask(feed().check(innoTarget(), std::make_shared<UpdateTransfer>()))),
              QStringLiteral("Update response 302"));
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(UpdateFeedTest, TheFeedIsAtMost256KiB)
{
    struct Case {
        qsizetype bytes;
        bool declared;
        const char* failure;
    };
    // The limit is 256 * 1024 = 262144 bytes, and the feed of exactly that size still passes. Both
    // sides of the limit are tried with a declared length and with chunks, because a chunked body
    // gives no size in advance and has to be counted as it arrives.
    const Case cases[] = {{262144, true, ""},
                          {262144, false, ""},
                          {262145, true, "Update feed is too large"},
                          {262145, false, "Update feed is too large"}};
    for (const Case& c : cases) {
        const QByteArray body = updateFeedOfSize(c.bytes);
        // The chunked form splits the body after 100000 bytes, so for 262145 bytes the pieces are
        // 100000 and 162145 and neither is over the limit alone; only their sum is.
        server.queueScript(kFeedPath,
                           c.declared ? HttpScript::response(200, body)
                                      : HttpScript::chunked(200, {body.left(100000), body.mid(100000)}, 0));
        EXPECT_EQ(updateFailureOf(runTask(feed().check(innoTarget(), std::make_shared<UpdateTransfer>()))),
                  QLatin1String(c.failure))
            << c.bytes << (c.declared ? " declared" : " chunked");
    }
}

TEST_F(UpdateFeedTest, OnlyPlainHttpsSourcesAreKept)
{
    const QUrl good(QStringLiteral("https://updates.example/velk/updates/v1.json"));
    // The rejected addresses have, in turn, plain http, a user name, a query, a fragment, nothing
    // at all and no host. The good one is listed twice and must be kept once.
    const UpdateFeed kept =
        feedFor({QUrl(QStringLiteral("http://updates.example/velk/updates/v1.json")), good,
                 QUrl(QStringLiteral("https://user@updates.example/velk/updates/v1.json")),
                 QUrl(QStringLiteral("https://updates.example/velk/updates/v1.json?x=1")),
                 QUrl(QStringLiteral("https://updates.example/velk/updates/v1.json#top")), QUrl(),
                 QUrl(QStringLiteral("https:///velk/updates/v1.json")), good});
    EXPECT_EQ(kept.sources(), QList<QUrl>{good});

    const UpdateFeed none =
        feedFor({QUrl(QStringLiteral("http://updates.example/velk/updates/v1.json")), QUrl()});
    EXPECT_TRUE(none.sources().isEmpty());
    // A feed without sources can still be built; the failure shows only when a check or a download
    // is run.
    EXPECT_EQ(updateFailureOf(runTask(none.check(innoTarget(), std::make_shared<UpdateTransfer>()))),
              QStringLiteral("Missing HTTPS update source"));
    const UpdatePackage package = updatePackageFor("abc", sha256Hex("abc"));
    EXPECT_EQ(
        updateFailureOf(runTask(none.download(package, root.path(), std::make_shared<UpdateTransfer>(), {}))),
        QStringLiteral("Missing HTTPS update source"));

    // The build's own address is the only source of this configuration.
    ASSERT_EQ(UpdateFeed().sources().size(), 1);
    EXPECT_EQ(UpdateFeed().sources()[0].scheme(), QStringLiteral("https"));
    EXPECT_EQ(UpdateFeed().sources()[0].path(), QStringLiteral("/velk/updates/v1.json"));
}

// Covers the order in which sources are tried: a failure moves on to the next address, while a
// cancel ends the whole check.
TEST_F(UpdateFeedTest, AFailingSourceGivesWayToTheNextButACancelDoesNot)
{
    // Both addresses lead to the same server and differ only in their path, so the request log
    // tells which source was asked.
    const QList<QUrl> two{server.url(QStringLiteral("/a/v1.json")), server.url(QStringLiteral("/b/v1.json"))};
    server.queueScript("/a/v1.json", HttpScript::response(500));
    server.queueScript("/b/v1.json",
                       HttpScript::response(200, updateFeedWith(QStringLiteral("windows-inno-x64"),
                                                                InnoEntry::forFile("x").json())));
    EXPECT_TRUE(finishTask(feedFor(two).check(innoTarget(), std::make_shared<UpdateTransfer>())));

    // Both failing: the last one's failure is what comes out.
    server.queueScript("/a/v1.json", HttpScript::response(200, "{}"));
    server.queueScript("/b/v1.json", HttpScript::response(404));
    EXPECT_EQ(updateFailureOf(runTask(feedFor(two).check(innoTarget(), std::make_shared<UpdateTransfer>()))),
              QStringLiteral("Update response 404"));

    server.queueScript("/a/v1.json", HttpScript::neverAnswer());
    // The request log covers the whole test, so the cancel is measured against the count at this
    // point.
    const int before = server.requests().size();
    auto transfer = std::make_shared<UpdateTransfer>();
    // The feed object is a temporary that is destroyed at the end of this statement while the task
    // is still waiting, so the running check must not depend on it.
    const auto outcome = startTask(feedFor(two).check(innoTarget(), transfer));
    // Waiting for the request to arrive makes the cancel hit a check in mid-request rather than
    // one that has not begun.
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == before + 1; }));
    EXPECT_TRUE(transfer->hasClient());
    transfer->cancel();
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    EXPECT_EQ(updateFailureOf(*outcome), QStringLiteral("cancelled"));
    // Lets queued events run first, so that a wrongly started request to /b would have its chance
    // to show up in the count.
    drainEvents();
    EXPECT_EQ(server.requests().size(), before + 1);
    EXPECT_EQ(server.requests().last().target, QByteArray("/a/v1.json"));
    // A cancelled transfer starts nothing more.
    EXPECT_EQ(updateFailureOf(runTask(feedFor(two).check(innoTarget(), transfer))),
              QStringLiteral("cancelled"));
}

TEST_F(UpdateFeedTest, StalledAndEndlessBodiesTimeOut)
{
    UpdateTimeouts stall;
    stall.feedChunkGap = 200ms;
    // Ten of the 100 announced bytes are sent before the server goes silent, so only the limit on
    // the gap between chunks can end this quickly.
    server.queueScript(kFeedPath,
                       HttpScript().head(200, {{"Content-Length", "100"}}).write("{\"schema\":").hang());
    EXPECT_EQ(updateFailureOf(runTask(feed(stall).check(innoTarget(), std::make_shared<UpdateTransfer>()))),
              QStringLiteral("timeout"));

    // Steady chunks, never a long gap, yet the body takes longer than the feed may.
    UpdateTimeouts steady;
    steady.feedBody = 300ms;
    // A gap limit of 10 s is far above the pause between pieces, which leaves the 300 ms limit on
    // the whole body as the one that trips.
    steady.feedChunkGap = 10s;
    QList<QByteArray> pieces(40, QByteArray(" "));
    server.queueScript(kFeedPath, HttpScript::chunked(200, pieces, 100));
    EXPECT_EQ(updateFailureOf(runTask(feed(steady).check(innoTarget(), std::make_shared<UpdateTransfer>()))),
              QStringLiteral("timeout"));
}

TEST_F(UpdateFeedTest, DownloadsWithoutALengthAndChecksTheDigestInLowerCase)
{
    const QByteArray bytes = QByteArray(200000, 'v') + "end";
    // The digest is handed over in upper case, while the one computed from the received bytes may
    // be in lower case; the download must still accept it.
    const UpdatePackage package = updatePackageFor(bytes, sha256Hex(bytes).toUpper());
    // The 200003 bytes go out as chunks of 70000, 70000 and 60003 with no Content-Length, so the
    // total in the progress calls has to come from the package's size.
    server.queueScript(
        "/velk/updates/velk/update.exe",
        HttpScript::chunked(200, {bytes.left(70000), bytes.mid(70000, 70000), bytes.mid(140000)}, 0));
    QList<std::pair<qint64, qint64>> progress;
    const QString file = finishTask(feed().download(package, root.path(), std::make_shared<UpdateTransfer>(),
                                                    [&](qint64 received, qint64 total) {
                                                        progress.append({received, total});
                                                    }));
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), bytes);
    EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("update.exe"));
    // The file keeps its name from the package path but lies in a new folder of its own, whose
    // name begins with velk-release-, the prefix that pruning looks for.
    EXPECT_TRUE(QFileInfo(file).absolutePath().startsWith(root.path() + QStringLiteral("/velk-release-")));
    // Masks out the two read bits and expects none to be set: neither the group nor other users
    // may list the folder.
    EXPECT_EQ(QFile::permissions(QFileInfo(file).absolutePath()) &
                  (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
    // Progress starts with a call for zero bytes, before data arrives, and ends with received
    // equal to total, here 200003 of 200003.
    ASSERT_GE(progress.size(), 2);
    EXPECT_EQ(progress.first(), (std::pair<qint64, qint64>(0, bytes.size())));
    EXPECT_EQ(progress.last(), (std::pair<qint64, qint64>(bytes.size(), bytes.size())));
    EXPECT_EQ(server.requests().last().header("accept-encoding"), QByteArray("identity"));
}

TEST_F(UpdateFeedTest, AFailedDownloadLeavesNoFolder)
{
    const QByteArray bytes(5000, 'u');
    const UpdatePackage package = updatePackageFor(bytes, sha256Hex(bytes));
    QByteArray changed = bytes;
    // One byte differs and the length stays 5000, so the size checks pass and only the digest can
    // tell.
    changed[2500] = 'v';
    struct Case {
        const char* name;
        HttpScript script;
        const char* failure;
    };
    // The package says 5000 bytes. A declared length of 5001 or 4999 is refused for its size; a
    // chunked body of 4999 declares nothing and is caught by the digest at the end; a chunked body
    // of 5006 is stopped for going over. The 404 carries the right bytes and is still refused for
    // its status.
    const Case cases[] = {
        {"declared one more", HttpScript().head(200, {{"Content-Length", "5001"}}).write(bytes + "x"),
         "Unexpected update size"},
        {"declared one less", HttpScript().head(200, {{"Content-Length", "4999"}}).write(bytes.left(4999)),
         "Unexpected update size"},
        {"one byte changed", HttpScript::response(200, changed), "Update integrity check failed"},
        {"one byte short", HttpScript::chunked(200, {bytes.left(4999)}, 0), "Update integrity check failed"},
        {"more than the size", HttpScript::chunked(200, {bytes, "excess"}, 0), "Update too large"},
        {"a 404", HttpScript::response(404, bytes), "Update response 404"},
    };
    for (const Case& c : cases) {
        server.queueScript("/velk/updates/velk/update.exe", c.script);
        qint64 mostReceived = 0;
        const auto outcome = runTask(feed().download(
            package, root.path(), std::make_shared<UpdateTransfer>(),
            [&](qint64 received, qint64) { mostReceived = std::max(mostReceived, received); }));
        EXPECT_EQ(updateFailureOf(outcome), QLatin1String(c.failure)) << c.name;
        // The cases share one root, so a folder left behind by one of them would also fail those
        // after it.
        EXPECT_TRUE(rootEntries().isEmpty()) << c.name;
        // For the 5006-byte body this means the excess is never reported as progress: the count
        // must not pass 5000.
        EXPECT_LE(mostReceived, bytes.size()) << c.name;
    }
}

TEST_F(UpdateFeedTest, CancellingMidBodyEndsAsCancelledWithoutAFolder)
{
    const QByteArray bytes(300000, 'c');
    const UpdatePackage package = updatePackageFor(bytes, sha256Hex(bytes));
    // Sends 1000 of 300000 bytes and then nothing, which keeps the download open until the cancel
    // or a time limit ends it.
    server.queueScript("/velk/updates/velk/update.exe",
                       HttpScript().head(200, {{"Content-Length", "300000"}}).write(bytes.left(1000)).hang());
    auto transfer = std::make_shared<UpdateTransfer>();
    qint64 received = 0;
    const auto outcome = startTask(
        feed().download(package, root.path(), transfer, [&](qint64 now, qint64) { received = now; }));
    // Once bytes have been reported the folder exists, which the next check confirms. Without
    // that, an empty root after the cancel would not prove that something was removed.
    ASSERT_TRUE(waitUntil([&] { return received > 0; }));
    EXPECT_FALSE(rootEntries().isEmpty());
    transfer->cancel();
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    EXPECT_EQ(updateFailureOf(*outcome), QStringLiteral("cancelled"));
    EXPECT_TRUE(rootEntries().isEmpty());

    // The same stalled body, now ended by the gap limit: the result is a timeout instead of a
    // cancel, and the folder must be gone all the same.
    UpdateTimeouts stall;
    stall.downloadChunkGap = 200ms;
    server.queueScript("/velk/updates/velk/update.exe",
                       HttpScript().head(200, {{"Content-Length", "300000"}}).write(bytes.left(1000)).hang());
    EXPECT_EQ(updateFailureOf(runTask(
                  feed(stall).download(package, root.path(), std::make_shared<UpdateTransfer>(), {}))),
              QStringLiteral("timeout"));
    EXPECT_TRUE(rootEntries().isEmpty());
}

TEST_F(UpdateFeedTest, ADownloadTriesTheNextSourceWithAFreshFile)
{
    const QByteArray bytes(3000, 'n');
    const UpdatePackage package = updatePackageFor(bytes, sha256Hex(bytes));
    const QList<QUrl> two{server.url(QStringLiteral("/a/v1.json")), server.url(QStringLiteral("/b/v1.json"))};
    // Source /a breaks off after 1000 of 3000 bytes. If the second attempt went on writing to the
    // same file, the result would hold 4000 bytes instead of the 3000 compared below.
    server.queueScript("/a/velk/update.exe", HttpScript::closeMidBody(200, 3000, bytes.left(1000)));
    server.queueScript("/b/velk/update.exe", HttpScript::response(200, bytes));
    int starts = 0;
    // Adds one for each progress call with zero bytes received. Each attempt begins with such a
    // call, so two sources give two starts.
    const QString file =
        finishTask(feedFor(two).download(package, root.path(), std::make_shared<UpdateTransfer>(),
                                         [&](qint64 received, qint64) { starts += received == 0; }));
    EXPECT_EQ(starts, 2);
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), bytes);
}

TEST_F(UpdateFeedTest, PruningKeepsTwoDaysAndNeverFollowsALink)
{
    // A fixed time in seconds; the clock takes microseconds, hence the factor of a million. All
    // ages below are subtracted from this value, so the outcome does not depend on the day the
    // test runs.
    const qint64 now = 1800000000;
    const FakeClock clock(Instant::fromMicrosecondsSinceEpoch(now * 1000000));
    QTemporaryDir elsewhere;
    const QDir base(root.path());
    const QString installerRoot = base.filePath(QStringLiteral("velk-inno-updates"));
    ASSERT_TRUE(QDir().mkpath(installerRoot));
    const QDir inno(installerRoot);
    // Makes a folder with a file and a subfolder in it, so that removing it has to be recursive.
    const auto makeFolder = [&](const QString& name, qint64 age) {
        ASSERT_TRUE(inno.mkpath(name + QStringLiteral("/inner")));
        QFile file(inno.filePath(name + QStringLiteral("/update.exe")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        // The time must be set last, because creating entries inside a folder updates its
        // modification time.
        setUpdateFolderTime(inno.filePath(name), now - age);
    };
    // The limit is 48 * 3600 = 172800 seconds. A folder of exactly that age stays, and one 60
    // seconds older goes.
    makeFolder(QStringLiteral("velk-release-exact"), 48 * 3600);
    makeFolder(QStringLiteral("velk-release-older"), 48 * 3600 + 60);
    makeFolder(QStringLiteral("velk-release-fresh"), 3600);
    // Well past the limit, but without the velk-release- prefix, so it must stay.
    makeFolder(QStringLiteral("other-folder"), 100 * 3600);
    // Has the prefix and the age but is a plain file, and only folders are pruned.
    QFile plain(inno.filePath(QStringLiteral("velk-release-file")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    setUpdateFolderTime(plain.fileName(), now - 100 * 3600);
    // A planted link and the folder it points at, both old.
    const QString target = QDir(elsewhere.path()).filePath(QStringLiteral("victim"));
    ASSERT_TRUE(QDir().mkpath(target));
    QFile precious(QDir(target).filePath(QStringLiteral("precious")));
    ASSERT_TRUE(precious.open(QIODevice::WriteOnly));
    precious.close();
    setUpdateFolderTime(target, now - 100 * 3600);
    ASSERT_TRUE(QFile::link(target, inno.filePath(QStringLiteral("velk-release-link"))));
    setUpdateFolderTime(inno.filePath(QStringLiteral("velk-release-link")), now - 100 * 3600);
    // Directly in the base (the root of the other channels), which is never pruned.
    ASSERT_TRUE(base.mkpath(QStringLiteral("velk-release-base")));
    setUpdateFolderTime(base.filePath(QStringLiteral("velk-release-base")), now - 100 * 3600);

    AppUpdateService::Options options;
    // Asking for a download root needs the clock and the base folder but no platform.
    options.platform = nullptr;
    options.clock = &clock;
    options.downloadBase = root.path();
    options.feed.candidates = {};
    const AppUpdateService service(options);
    EXPECT_EQ(service.downloadRoot(UpdateChannel::windows), root.path());
    EXPECT_TRUE(base.exists(QStringLiteral("velk-release-base")));
    // By the time this root has been handed out, its old folders must have been pruned, as the
    // listing below shows.
    EXPECT_EQ(service.downloadRoot(UpdateChannel::windowsInno), installerRoot);

    // Six entries were made and five are expected; only velk-release-older is gone. QDir::System
    // would list the link even if its target had been deleted, so the target's content is checked
    // separately.
    QStringList left = inno.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    EXPECT_EQ(left, (QStringList{QStringLiteral("other-folder"), QStringLiteral("velk-release-exact"),
                                 QStringLiteral("velk-release-file"), QStringLiteral("velk-release-fresh"),
                                 QStringLiteral("velk-release-link")}));
    EXPECT_TRUE(QFileInfo::exists(QDir(target).filePath(QStringLiteral("precious"))));

    // Deleting a folder removes a link inside it as a link.
    makeFolder(QStringLiteral("velk-release-holder"), 0);
    ASSERT_TRUE(QFile::link(target, inno.filePath(QStringLiteral("velk-release-holder/inner/link"))));
    // The recursion must not descend through inner/link, or it would empty the folder that the
    // link points at.
    deleteUpdateDirectory(inno.filePath(QStringLiteral("velk-release-holder")));
    EXPECT_FALSE(inno.exists(QStringLiteral("velk-release-holder")));
    // Here the link itself is the argument. Its target must keep its content in this case too.
    deleteUpdateDirectory(inno.filePath(QStringLiteral("velk-release-link")));
    EXPECT_TRUE(QFileInfo::exists(QDir(target).filePath(QStringLiteral("precious"))));
    // Gone already: ignored.
    deleteUpdateDirectory(inno.filePath(QStringLiteral("velk-release-holder")));

    // A root that is itself a link is not used at all.
    QTemporaryDir linkedBase;
    ASSERT_TRUE(QFile::link(target, QDir(linkedBase.path()).filePath(QStringLiteral("velk-inno-updates"))));
    options.downloadBase = linkedBase.path();
    const AppUpdateService linked(options);
    EXPECT_THROW(linked.downloadRoot(UpdateChannel::windowsInno), UpdateStateError);
    // The function that makes the download folder refuses a linked root by itself, without relying
    // on downloadRoot having been called before it.
    EXPECT_THROW(
        makeUpdateDownloadFolder(QDir(linkedBase.path()).filePath(QStringLiteral("velk-inno-updates"))),
        UpdateStateError);
    EXPECT_TRUE(QFileInfo::exists(QDir(target).filePath(QStringLiteral("precious"))));
    // Nothing but the original file may be there: the refusal has to come before a new folder is
    // created through the link.
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("precious")});
}

TEST_F(UpdateFeedTest, ANewTransferWorksAfterACancelledOne)
{
    server.queueScript(kFeedPath, HttpScript::neverAnswer());
    auto cancelled = std::make_shared<UpdateTransfer>();
    const auto first = startTask(feed().check(innoTarget(), cancelled));
    // Makes sure that the first check is waiting on the server when it is cancelled, so that an
    // open request is what gets dropped.
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    cancelled->cancel();
    ASSERT_TRUE(waitUntil([&] { return first->done; }));
    server.queueScript(kFeedPath, HttpScript::response(200, updateFeedWith(QStringLiteral("windows-inno-x64"),
                                                                           InnoEntry::forFile("x").json())));
    // A cancelled transfer stays cancelled, so the second check gets a new one.
    const auto second = runTask(feed().check(innoTarget(), std::make_shared<UpdateTransfer>()));
    // The request and connection counts are printed only on failure and show whether the second
    // check reached the server.
    EXPECT_EQ(updateFailureOf(second), QString())
        << server.requests().size() << " " << server.connectionCount();
}
