/*
 * Feeds sealed requests straight into a NearbyDevelopmentHost, without a socket, and checks
 * replies, refusals and side effects. HostRig holds both ends: peer seals a JSON message with the
 * shared test key, handle() runs the host's coroutine, and peer opens the reply together with the
 * sealed request it answers. Hellos and inbox updates come back through callbacks that the rig
 * counts and collects. A refused request ends as an exception in the outcome, which failureOf
 * turns into text for comparison.
 */
#include "core/json/json_value.h"
#include "core/time/instant.h"
#include "features/product_discovery/application/nearby/nearby_development_host.h"
#include "features/product_discovery/data/nearby_inbox.h"
#include "features/product_discovery/domain/nearby/nearby_cipher.h"
#include "features/product_discovery/domain/nearby/nearby_errors.h"
#include "nearby_receiver_support.h"
#include "platform/in_memory_preferences_store.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <string>

using namespace velk;
using namespace velk::test;

namespace {

// Well formed with its 36 characters, but the id of no stored task; cut to 35 it serves as the
// malformed id below.
const QString unknownTaskId = QStringLiteral("00000000-0000-5000-8000-000000000000");

DevelopmentTask hostTask()
{
    return DevelopmentTask(*Instant::fromCivil(2026, 1, 2, 3, 4, 5, 6000, Instant::Utc),
                           QUrl(QStringLiteral("https://example.com/apps/tally")),
                           QStringLiteral("Tally export"), QStringLiteral("A proposal"),
                           QStringLiteral("An acceptance"), QStringLiteral("checklist"));
}

JsonValue reportRequest(const QString& taskId = unknownTaskId)
{
    return JsonValue::object({{u"op"_qs, "report"}, {u"taskId"_qs, taskId}});
}

struct HostRig {
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    // Shared by the host and the tests, so a report saved here directly is what the host finds at
    // the next report request.
    std::shared_ptr<NearbyInbox> inbox = std::make_shared<NearbyInbox>(preferences);
    // Repeating one byte makes the replies reproducible down to the last byte; twelve of these
    // bytes open a reply.
    RepeatedByteRandom hostRandom{char(0xB0)};
    // Has to vary between calls: the tests seal equal messages several times, and equal sealed
    // bytes would be refused as a repeat.
    CountingRandom peerRandom;
    NearbyCipher peer{pairingTestKey(), peerRandom};
    int hellos = 0;
    QList<QList<NearbyInboxEntry>> received;
    // Stands last because members are initialised in declaration order and the host is given the
    // inbox and the random source above.
    NearbyDevelopmentHost host{pairingTestKey(), inbox,
                               [this]() -> QCoro::Task<> {
                                   ++hellos;
                                   co_return;
                               },
                               [this](const QList<NearbyInboxEntry>& entries) { received.append(entries); },
                               hostRandom};

    TaskOutcome<QByteArray> handle(const QByteArray& request) { return runTask(host.handle(request)); }
    QByteArray request(const JsonValue& message) { return peer.seal(message); }
};

// An unfinished task and one without an error get texts of their own, so comparing with an
// expected message fails for them too instead of passing or crashing.
std::string failureOf(const TaskOutcome<QByteArray>& outcome)
{
    if (!outcome.done)
        return "not done";
    if (!outcome.error)
        return "no error";
    try {
        // An exception_ptr gives no direct access to its message, so the error is thrown again and
        // caught.
        std::rethrow_exception(outcome.error);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "unknown";
}

} // namespace

TEST(NearbyDevelopmentHost, AnswersTheKnownReportRequestWithItsKnownReply)
{
    HostRig rig;
    // With a fixed byte source on the peer's side as well, the request and its reply are the same
    // in each run.
    RepeatedByteRandom fixed(char(0xA0));
    const QByteArray request = NearbyCipher(pairingTestKey(), fixed).seal(reportRequest());
    // 12 random bytes, 63 bytes of JSON and 16 closing bytes make 91. The reply's JSON has 25
    // bytes, hence 12 + 25 + 16 = 53 below.
    ASSERT_EQ(request.size(), 91);

    const TaskOutcome<QByteArray> outcome = rig.handle(request);
    ASSERT_TRUE(outcome.done && !outcome.error) << failureOf(outcome);
    ASSERT_EQ(outcome.value->size(), 53);
    EXPECT_EQ(outcome.value->left(12), QByteArray(12, char(0xB0)));
    EXPECT_EQ(outcome.value->right(16).toHex(), QByteArray("4010246eebfa1b2248b435293e9d74b1"));
    EXPECT_EQ(rig.peer.open(*outcome.value, request).toCompactString(), u"{\"ok\":true,\"report\":null}"_qs);

    // The same bytes again are a replay: refused, and nothing else changes.
    EXPECT_EQ(failureOf(rig.handle(request)), "Invalid or repeated request");
    // The refused repeat is not counted as handled.
    EXPECT_EQ(rig.host.handledCount(), 1);
}

TEST(NearbyDevelopmentHost, RefusesBrokenRequestsWithoutSideEffects)
{
    struct Case {
        const char* name;
        JsonValue message;
        std::string failure;
    };
    const QString shortId = unknownTaskId.left(35);
    const Case cases[] = {
        {"35-unit task id", reportRequest(shortId), "Task ID missing"},
        {"numeric task id", JsonValue::object({{u"op"_qs, "report"}, {u"taskId"_qs, 7}}), "Task ID missing"},
        {"send without task", JsonValue::object({{u"op"_qs, "send"}}), "Task missing"},
        {"send with a number", JsonValue::object({{u"op"_qs, "send"}, {u"task"_qs, 12}}), "Task missing"},
        {"send with bad Base64", JsonValue::object({{u"op"_qs, "send"}, {u"task"_qs, "@@@"}}),
         "Task missing"},
        {"no op", JsonValue::object({{u"task"_qs, "x"}}), "Unknown nearby operation"},
        {"unknown op", JsonValue::object({{u"op"_qs, "delete"}}), "Unknown nearby operation"},
        {"op not text", JsonValue::object({{u"op"_qs, true}}), "Unknown nearby operation"},
    };
    // One rig takes all the cases, so the checks at the end cover the side effects of all of them
    // together.
    HostRig rig;
    for (const Case& c : cases)
        EXPECT_EQ(failureOf(rig.handle(rig.request(c.message))), c.failure) << c.name;
    // A task file that does not decode also ends the request.
    const QByteArray notATask = QByteArray("{\"kind\":\"other\"}").toBase64();
    // This text is valid Base64 of valid JSON, just not a task. Only the failure is checked here,
    // not its message.
    EXPECT_NE(failureOf(rig.handle(rig.request(
                  JsonValue::object({{u"op"_qs, "send"}, {u"task"_qs, QString::fromLatin1(notATask)}})))),
              "no error");
    // Bytes that are no sealed request at all.
    EXPECT_NE(failureOf(rig.handle(QByteArray(40, 'x'))), "no error");
    EXPECT_TRUE(rig.received.isEmpty());
    EXPECT_EQ(rig.hellos, 0);
    EXPECT_TRUE(rig.preferences->stringList(NearbyInbox::key).value_or(QStringList()).isEmpty());
}

TEST(NearbyDevelopmentHost, SendStoresTheTaskOnceAndReportFindsIt)
{
    HostRig rig;
    const DevelopmentTask task = hostTask();
    const JsonValue send =
        JsonValue::object({{u"op"_qs, "send"}, {u"task"_qs, QString::fromLatin1(task.encode().toBase64())}});

    // The sealed bytes are kept because opening the reply needs the request it answers.
    const QByteArray first = rig.request(send);
    const TaskOutcome<QByteArray> sent = rig.handle(first);
    ASSERT_TRUE(sent.done && !sent.error) << failureOf(sent);
    EXPECT_EQ(rig.peer.open(*sent.value, first).toCompactString(), u"{\"ok\":true}"_qs);
    ASSERT_EQ(rig.received.size(), 1);
    ASSERT_EQ(rig.received[0].size(), 1);
    EXPECT_EQ(rig.received[0][0].task, task);

    // A new request with the same task is answered; the inbox keeps one copy.
    ASSERT_TRUE(rig.handle(rig.request(send)).value.has_value());
    // The callback runs for the duplicate as well and gets the whole list, which still has one
    // entry.
    ASSERT_EQ(rig.received.size(), 2);
    EXPECT_EQ(rig.received[1].size(), 1);

    const QByteArray ask = rig.request(reportRequest(task.id()));
    const TaskOutcome<QByteArray> none = rig.handle(ask);
    ASSERT_TRUE(none.value.has_value()) << failureOf(none);
    // A stored task without a report is answered with null, the same as an unknown id.
    EXPECT_EQ(rig.peer.open(*none.value, ask)["report"], JsonValue(nullptr));

    const DevelopmentReport report(task.id(), u"Coding"_qs,
                                   *Instant::fromCivil(2026, 1, 3, 8, 0, 0, 0, Instant::Utc),
                                   DevelopmentRunStatus::coding, DevelopmentBuildTarget::windows);
    ASSERT_TRUE(completes(rig.inbox->saveReport(report)));
    const QByteArray askAgain = rig.request(reportRequest(task.id()));
    const TaskOutcome<QByteArray> found = rig.handle(askAgain);
    ASSERT_TRUE(found.value.has_value()) << failureOf(found);
    EXPECT_EQ(rig.peer.open(*found.value, askAgain)["report"], report.toJson());
}

TEST(NearbyDevelopmentHost, HelloAwaitsTheCallback)
{
    HostRig rig;
    const QByteArray hello = rig.request(JsonValue::object({{u"op"_qs, "hello"}}));
    const TaskOutcome<QByteArray> outcome = rig.handle(hello);
    ASSERT_TRUE(outcome.value.has_value()) << failureOf(outcome);
    EXPECT_EQ(rig.hellos, 1);
    // 12 + 11 + 16, where 11 is the length of the JSON reply.
    EXPECT_EQ(outcome.value->size(), 39);
    EXPECT_EQ(rig.peer.open(*outcome.value, hello).toCompactString(), u"{\"ok\":true}"_qs);
}

TEST(NearbyDevelopmentHost, RefusesEverythingAfter4096RequestsUntilANewHost)
{
    HostRig rig;
    const JsonValue hello = JsonValue::object({{u"op"_qs, "hello"}});
    // Each round seals the same message anew, so no round is refused as a repeat and only the
    // count can run out.
    for (int i = 0; i < NearbyDevelopmentHost::maxHandledRequests; ++i)
        ASSERT_TRUE(rig.handle(rig.request(hello)).value.has_value()) << "request " << i;
    const QByteArray fresh = rig.request(hello);
    // These bytes are new to the host, but past the limit the failure reads the same as for a
    // repeat.
    EXPECT_EQ(failureOf(rig.handle(fresh)), "Invalid or repeated request");

    RepeatedByteRandom random(char(0xB0));
    // The same bytes pass in a new host, so the refusal came from the old host's count and not
    // from the request. The empty callbacks show that a hello is answered without them.
    NearbyDevelopmentHost next(pairingTestKey(), rig.inbox, {}, {}, random);
    EXPECT_TRUE(runTask(next.handle(fresh)).value.has_value());
}

TEST(NearbyDevelopmentHost, AClosedHostRefusesEveryRequest)
{
    HostRig rig;
    const QByteArray hello = rig.request(JsonValue::object({{u"op"_qs, "hello"}}));
    // The request was sealed before and is valid; the closed state alone refuses it, and the hello
    // callback does not run.
    rig.host.close();
    EXPECT_TRUE(rig.host.isClosed());
    EXPECT_EQ(failureOf(rig.handle(hello)), "Pairing closed");
    EXPECT_EQ(rig.hellos, 0);
}
