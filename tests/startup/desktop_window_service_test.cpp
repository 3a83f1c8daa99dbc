/*
 * Drives the desktop window service against a fake host that records what it is asked to do.
 * Opening a window is a two-way affair: the service creates it with a launch record that holds a
 * token, then waits until that window reports the token back, closes, or runs out of time. The
 * tests play the window's part by calling the handler the service has installed on the host, with
 * the caller's id as the first argument. Id 0 stands for the main window, which keeps the peers
 * and the reusable windows; services with another id act as sub-windows.
 */
#include "core/desktop_window_kit/desktop_window_service.h"
#include "core/desktop_window_kit/desktop_windows.h"
#include "core/desktop_window_kit/window_errors.h"

#include "fake_window_host.h"
#include "support/test_support.h"

#include <QDateTime>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>

namespace velk {
namespace {

using namespace std::chrono_literals;
using test::FakeWindowHost;
using test::start;

const QString kReady = QString::fromLatin1(window_method::kReady);
const QString kClosed = QString::fromLatin1(window_method::kClosed);

// A request that passes all checks unless a test spoils it. With the default arguments two calls
// ask for the same type and business id, which under the reuse policy means the same window.
WindowConfig notesConfig(const QString& businessId = QStringLiteral("n-1"),
                         WindowOpenPolicy policy = WindowOpenPolicy::reuseByKey)
{
    WindowConfig config;
    config.type = QStringLiteral("notes");
    config.title = QStringLiteral("Notes");
    config.businessId = businessId;
    config.width = 640;
    config.height = 480;
    config.policy = policy;
    return config;
}

// A service on its own fake host. The host is shared with the service, so a test can look into its
// log after the service has acted.
struct ServiceRig {
    std::shared_ptr<FakeWindowHost> host = std::make_shared<FakeWindowHost>();
    std::unique_ptr<DesktopWindowService> service;

    // By default the main window with one registered type; another id makes it a sub-window's
    // service.
    explicit ServiceRig(qint64 ownId = 0, QSet<QString> types = {QStringLiteral("notes")},
                        DesktopWindowService::Timeouts timeouts = {})
        : service(std::make_unique<DesktopWindowService>(host, ownId, std::move(types), timeouts))
    {
    }

    // Runs events until the operation has ended, and returns false if it does not end in the
    // waiting time.
    template <typename T> bool finish(const std::shared_ptr<test::Outcome<T>>& outcome)
    {
        return test::waitUntil([&] { return outcome->done; });
    }

    // The new window reports ready the way a sub-window engine does.
    void reportReady(qint64 windowId, const QString& token)
    {
        // Only checks that the call comes to an end, not that the report was accepted, so tests
        // can also send wrong tokens through it.
        auto outcome = start(host->handler(windowId, kReady, JsonValue(token)));
        EXPECT_TRUE(finish(outcome));
    }

    // Sends one call as if from the given window and returns its finished outcome, be it a value,
    // an error or a refusal.
    std::shared_ptr<test::Outcome<JsonValue>> call(qint64 caller, const char* method, JsonValue argument = {})
    {
        auto outcome = start(host->handler(caller, QString::fromLatin1(method), std::move(argument)));
        EXPECT_TRUE(finish(outcome));
        return outcome;
    }
};

TEST(DesktopWindowService, DefaultsAndInstallsItselfOnTheHost)
{
    ServiceRig rig;
    EXPECT_EQ(rig.service->timeouts().ready, 10000ms);
    EXPECT_EQ(rig.service->timeouts().markReady, 5000ms);
    EXPECT_TRUE(bool(rig.host->handler));
}

TEST(DesktopWindowService, RefusesUnregisteredTypesBeforeLookingAtTheSize)
{
    ServiceRig empty(0, {});
    // Both the type and the width are wrong here; the error about the type shows which check comes
    // first.
    WindowConfig config = notesConfig();
    config.width = 0;
    config.height = 300;
    auto outcome = start(empty.service->open(config));
    ASSERT_TRUE(empty.finish(outcome));
    EXPECT_EQ(outcome->error, QStringLiteral("Unregistered desktop window type: notes"));

    ServiceRig rig;
    const double infinity = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Zero, negative, infinite and not a number, spread over width and height so that both sides
    // are checked.
    for (auto [w, h] : {std::pair{0.0, 300.0}, {300.0, -1.0}, {infinity, 300.0}, {300.0, nan}}) {
        config.width = w;
        config.height = h;
        auto sized = start(rig.service->open(config));
        ASSERT_TRUE(rig.finish(sized));
        EXPECT_EQ(sized->error, QStringLiteral("Desktop window size must be positive and finite"))
            << w << "x" << h;
    }
    // The refusal has to come before the host is asked for a window.
    EXPECT_TRUE(rig.host->created.empty());
}

TEST(DesktopWindowService, OpensWaitsForReadyAndRecordsThePeer)
{
    ServiceRig rig;
    auto opened = start(rig.service->open(notesConfig()));
    // Lets the opening run up to its wait for the ready report, where it must stay.
    test::drainEvents();
    ASSERT_EQ(rig.host->created.size(), 1u);
    EXPECT_FALSE(opened->done);
    EXPECT_EQ(rig.service->pendingStartups(), 1);
    // The launch record is the request with the opener and the token at its end.
    const JsonValue& launch = rig.host->created[0].launch;
    EXPECT_EQ(launch.keys(),
              (std::vector<QString>{"type", "title", "businessId", "width", "height", "alwaysNew",
                                    "arguments", "openerWindowId", "readyToken"}));
    EXPECT_EQ(launch[u"openerWindowId"].asInteger(), 0);
    // The length of a UUID written with hyphens and without braces.
    EXPECT_EQ(rig.host->lastToken().size(), 36);
    // The order matters: the window is placed, centred and titled before it is shown, so the user
    // does not see it move or change its name.
    EXPECT_EQ(rig.host->log,
              (QStringList{"create 1", "frame 1 0,0 640x480", "center 1", "title 1 Notes", "show 1"}));

    // A report with an unknown token, or from another window, changes nothing.
    rig.reportReady(1, QStringLiteral("not-a-token"));
    // The token is right but the sender is not, so both have to match before a startup ends.
    rig.reportReady(7, rig.host->lastToken());
    test::drainEvents();
    EXPECT_FALSE(opened->done);

    rig.reportReady(1, rig.host->lastToken());
    ASSERT_TRUE(rig.finish(opened));
    EXPECT_EQ(opened->value, 1);
    EXPECT_EQ(rig.service->peers(), QList<qint64>{1});
    EXPECT_EQ(rig.service->pendingStartups(), 0);
    // The list begins with the main window's own id, 0, followed by its peers, and the caller is
    // not required to be among them.
    EXPECT_EQ(rig.call(5, window_method::kPeers)->value, JsonValue::array({0, 1}));
}

TEST(DesktopWindowService, PeersOfAMainWindowWithoutSubWindows)
{
    ServiceRig rig;
    EXPECT_EQ(rig.call(3, window_method::kPeers)->value, JsonValue::array({0}));
}

TEST(DesktopWindowService, ReuseOpensInFlightShareOneWindow)
{
    ServiceRig rig;
    auto first = start(rig.service->open(notesConfig()));
    // Asked for while the first opening still waits, so it must join that one and not create a
    // second window.
    auto second = start(rig.service->open(notesConfig()));
    test::drainEvents();
    ASSERT_EQ(rig.host->created.size(), 1u);
    rig.reportReady(1, rig.host->lastToken());
    ASSERT_TRUE(rig.finish(first));
    ASSERT_TRUE(rig.finish(second));
    EXPECT_EQ(first->value, 1);
    EXPECT_EQ(second->value, 1);

    // A later request for the key brings the live window forward.
    rig.host->log.clear();
    auto again = start(rig.service->open(notesConfig()));
    ASSERT_TRUE(rig.finish(again));
    EXPECT_EQ(again->value, 1);
    // With the log emptied first, this shows that the host was asked to show the window again and
    // nothing else.
    EXPECT_EQ(rig.host->log, QStringList{"show 1"});
    EXPECT_EQ(rig.host->created.size(), 1u);

    // Another business id is another window.
    auto other = start(rig.service->open(notesConfig(QStringLiteral("n-2"))));
    test::drainEvents();
    EXPECT_EQ(rig.host->created.size(), 2u);
    rig.reportReady(2, rig.host->lastToken());
    ASSERT_TRUE(rig.finish(other));
    EXPECT_EQ(other->value, 2);
    EXPECT_EQ(rig.service->peers(), (QList<qint64>{1, 2}));
}

TEST(DesktopWindowService, AReusedWindowThatClosedSilentlyIsReplaced)
{
    ServiceRig rig;
    auto first = start(rig.service->open(notesConfig()));
    test::drainEvents();
    rig.reportReady(1, rig.host->lastToken());
    ASSERT_TRUE(rig.finish(first));
    // The host no longer knows window 1, but the service still has it down for reuse, so the next
    // open must find out by itself that it is gone.
    rig.host->live.clear(); // gone without a closed report

    auto second = start(rig.service->open(notesConfig()));
    test::drainEvents();
    ASSERT_EQ(rig.host->created.size(), 2u);
    rig.reportReady(2, rig.host->lastToken());
    ASSERT_TRUE(rig.finish(second));
    EXPECT_EQ(second->value, 2);

    rig.host->log.clear();
    // The key has to lead to window 2 by now, not to the dead window and not to a third one.
    auto third = start(rig.service->open(notesConfig()));
    ASSERT_TRUE(rig.finish(third));
    EXPECT_EQ(third->value, 2);
}

TEST(DesktopWindowService, AlwaysNewOpensEveryTime)
{
    ServiceRig rig;
    auto a = start(rig.service->open(notesConfig(QStringLiteral("x"), WindowOpenPolicy::alwaysNew)));
    auto b = start(rig.service->open(notesConfig(QStringLiteral("x"), WindowOpenPolicy::alwaysNew)));
    test::drainEvents();
    ASSERT_EQ(rig.host->created.size(), 2u);
    // The reports come in reverse order, each with the token of its own window, so a mix-up
    // between the two waiting openings would show in the values below.
    rig.reportReady(2, rig.host->created[1].launch[u"readyToken"].asString().value());
    rig.reportReady(1, rig.host->created[0].launch[u"readyToken"].asString().value());
    ASSERT_TRUE(rig.finish(a));
    ASSERT_TRUE(rig.finish(b));
    EXPECT_EQ(a->value, 1) << a->error.toStdString() << a->code.toStdString();
    EXPECT_EQ(b->value, 2);
    // Peers are listed in the order in which they became ready, not in which they were created.
    EXPECT_EQ(rig.service->peers(), (QList<qint64>{2, 1}));
}

TEST(DesktopWindowService, ACloseDuringTheReadyWaitFailsAtOnce)
{
    ServiceRig rig;
    QSignalSpy closedSpy(rig.service.get(), &DesktopWindowService::windowClosed);
    auto opened = start(rig.service->open(notesConfig()));
    auto shared = start(rig.service->open(notesConfig()));
    test::drainEvents();
    // Window 1 reports its end before it was ever ready. Both openings wait for it, so both have
    // to fail now and not at the ready time-out.
    rig.call(1, window_method::kClosed);
    ASSERT_TRUE(rig.finish(opened));
    ASSERT_TRUE(rig.finish(shared));
    EXPECT_EQ(opened->code, QStringLiteral("window_closed"));
    EXPECT_EQ(opened->error, QStringLiteral("Window 1 is closed"));
    EXPECT_EQ(shared->code, QStringLiteral("window_closed"));
    EXPECT_TRUE(rig.host->log.contains(QStringLiteral("close 1")));
    EXPECT_EQ(rig.service->pendingStartups(), 0);
    EXPECT_TRUE(rig.service->peers().isEmpty());
    // One window closed, so one signal, although two openings were waiting.
    ASSERT_EQ(closedSpy.count(), 1);
    EXPECT_EQ(closedSpy.at(0).at(0).toLongLong(), 1);

    // Nothing stays in flight: the next request opens a fresh window.
    auto retry = start(rig.service->open(notesConfig()));
    test::drainEvents();
    EXPECT_EQ(rig.host->created.size(), 2u);
    rig.reportReady(2, rig.host->lastToken());
    ASSERT_TRUE(rig.finish(retry));
    EXPECT_EQ(retry->value, 2);

    // A reported close removes the peer and its reuse entry.
    rig.call(2, window_method::kClosed);
    EXPECT_TRUE(rig.service->peers().isEmpty());
    auto after = start(rig.service->open(notesConfig()));
    test::drainEvents();
    // A third window shows that the entry for window 2 is gone; had it stayed, the request could
    // have tried to reuse it.
    EXPECT_EQ(rig.host->created.size(), 3u);
}

TEST(DesktopWindowService, ReadyWaitTimesOutAndClosesTheWindow)
{
    DesktopWindowService::Timeouts quick;
    // Shortens only the ready wait, as no report is sent in this test and the default would take
    // ten seconds.
    quick.ready = 20ms;
    ServiceRig rig(0, {QStringLiteral("notes")}, quick);
    auto opened = start(rig.service->open(notesConfig()));
    ASSERT_TRUE(rig.finish(opened));
    EXPECT_FALSE(opened->value.has_value());
    EXPECT_TRUE(opened->error.contains(QStringLiteral("did not report ready")));
    // The window already exists when the wait ends, so it has to be closed or it would stay behind
    // without an owner.
    EXPECT_EQ(rig.host->log.last(), QStringLiteral("close 1"));
    EXPECT_EQ(rig.service->pendingStartups(), 0);
}

TEST(DesktopWindowService, HostFailureLeavesNoStartupBehind)
{
    ServiceRig rig;
    rig.host->failCreate = true;
    auto opened = start(rig.service->open(notesConfig()));
    ASSERT_TRUE(rig.finish(opened));
    EXPECT_EQ(opened->code, QStringLiteral("create_failed"));
    EXPECT_EQ(rig.service->pendingStartups(), 0);
    rig.host->failCreate = false;
    auto retry = start(rig.service->open(notesConfig()));
    test::drainEvents();
    // The failed attempt did not add a window, and the retry did reach the host; the key is
    // therefore not left marked as in flight.
    EXPECT_EQ(rig.host->created.size(), 1u);
}

TEST(DesktopWindowService, OpenCallFromASubWindowReadsTheConfig)
{
    ServiceRig rig;
    auto reply =
        start(rig.host->handler(4, QString::fromLatin1(window_method::kOpen), notesConfig().toJson()));
    test::drainEvents();
    ASSERT_EQ(rig.host->created.size(), 1u);
    // The opener is the window that made the call; an opening by the main window itself records 0
    // here.
    EXPECT_EQ(rig.host->created[0].launch[u"openerWindowId"].asInteger(), 4);
    rig.reportReady(1, rig.host->lastToken());
    ASSERT_TRUE(rig.finish(reply));
    // The caller gets the new window's id back as a plain number, and only after that window has
    // reported ready.
    EXPECT_EQ(reply->value, JsonValue(1));

    // A list cannot be read as a config, so the call must end with an error and without a value.
    auto notMap = rig.call(4, window_method::kOpen, JsonValue::array({}));
    EXPECT_FALSE(notMap->value.has_value());
    EXPECT_FALSE(notMap->error.isEmpty());
}

TEST(DesktopWindowService, MessagesReachTheStream)
{
    // Messages are not reserved for the main window: this service belongs to window 3 and hears
    // from window 0.
    ServiceRig rig(3);
    QSignalSpy spy(rig.service.get(), &DesktopWindowService::messageReceived);
    const JsonValue message =
        JsonValue::object({{QStringLiteral("type"), "note.saved"},
                           {QStringLiteral("payload"), JsonValue::object({{QStringLiteral("id"), 9}})}});
    auto ok = rig.call(0, window_method::kMessage, message);
    EXPECT_TRUE(ok->value.has_value());
    ASSERT_EQ(spy.count(), 1);
    const auto received = spy.at(0).at(0).value<WindowMessage>();
    EXPECT_EQ(received.type, QStringLiteral("note.saved"));
    EXPECT_EQ(received.payload[u"id"].asInteger(), 9);

    // In turn, a type that is not a string, a payload that is a list, and a message that is not an
    // object at all.
    for (const char16_t* bad : {uR"({"type":1,"payload":{}})", uR"({"type":"a","payload":[]})", uR"([])"}) {
        auto refused = rig.call(0, window_method::kMessage, JsonValue::parseOrThrow(bad));
        EXPECT_EQ(refused->code, QStringLiteral("invalid_window_message"));
    }
    // Still one, so none of the refused messages was passed on.
    EXPECT_EQ(spy.count(), 1);
}

TEST(DesktopWindowService, RequestsAreAnsweredThroughJson)
{
    ServiceRig rig;
    const auto request = [](const QString& type) {
        return JsonValue::object(
            {{QStringLiteral("type"), type}, {QStringLiteral("payload"), JsonValue::object()}});
    };
    // A well-formed request without a handler and a malformed one give different codes, so the
    // caller can tell them apart.
    EXPECT_EQ(rig.call(2, window_method::kRequest, request(QStringLiteral("sum")))->code,
              QStringLiteral("unhandled_window_request"));
    EXPECT_EQ(rig.call(2, window_method::kRequest, JsonValue(5))->code,
              QStringLiteral("invalid_window_message"));

    rig.service->setRequestHandler(QStringLiteral("sum"), [](WindowMessage) -> QCoro::Task<QVariantMap> {
        co_return QVariantMap{{QStringLiteral("total"), 3},
                              {QStringLiteral("items"), QVariantList{1.5, QStringLiteral("x")}}};
    });
    auto answered = rig.call(2, window_method::kRequest, request(QStringLiteral("sum")));
    ASSERT_TRUE(answered->value.has_value());
    // The keys come out in alphabetical order, so items stands before total although it was
    // inserted second.
    EXPECT_EQ(answered->value->toCompactString(), QStringLiteral(R"({"items":[1.5,"x"],"total":3})"));

    rig.service->setRequestHandler(QStringLiteral("when"), [](WindowMessage) -> QCoro::Task<QVariantMap> {
        co_return QVariantMap{{QStringLiteral("at"), QDateTime::currentDateTimeUtc()}};
    });
    auto dated = rig.call(2, window_method::kRequest, request(QStringLiteral("when")));
    // A date has no JSON type of its own; the reply must fail and not turn it silently into
    // something else.
    EXPECT_FALSE(dated->value.has_value());
    EXPECT_FALSE(dated->error.isEmpty());

    rig.service->setRequestHandler(QStringLiteral("boom"), [](WindowMessage) -> QCoro::Task<QVariantMap> {
        throw std::runtime_error("handler failed");
        // Never reached, but it makes the lambda a coroutine, so the exception is kept in the task
        // and thrown to whoever awaits it.
        co_return QVariantMap{};
    });
    auto failed = rig.call(2, window_method::kRequest, request(QStringLiteral("boom")));
    EXPECT_EQ(failed->error, QStringLiteral("handler failed"));

    rig.service->setRequestHandler(QStringLiteral("inf"), [](WindowMessage) -> QCoro::Task<QVariantMap> {
        co_return QVariantMap{{QStringLiteral("x"), std::numeric_limits<double>::infinity()}};
    });
    auto infinite = rig.call(2, window_method::kRequest, request(QStringLiteral("inf")));
    // JSON has no number for infinity, so this reply fails as the date does.
    EXPECT_FALSE(infinite->value.has_value());
}

TEST(DesktopWindowService, MethodsOutsideTheirWindowAreNotImplemented)
{
    // A sub-window's service answers none of the calls that manage windows, nor a method it does
    // not know.
    ServiceRig sub(2);
    for (const char* method : {window_method::kOpen, window_method::kReady, window_method::kClosed,
                               window_method::kPeers, "velk.window.unknown.v1"}) {
        EXPECT_TRUE(sub.call(0, method, JsonValue(QStringLiteral("x")))->notImplemented) << method;
    }
    ServiceRig main;
    // Only a sub-window can report its own end, so a closed call from id 0 or a negative id is
    // turned away.
    EXPECT_TRUE(main.call(0, window_method::kClosed)->notImplemented);
    EXPECT_TRUE(main.call(-1, window_method::kClosed)->notImplemented);
    // The version is part of the method name, so another version is simply an unknown method.
    EXPECT_TRUE(main.call(1, "velk.window.open.v2")->notImplemented);
}

TEST(DesktopWindowService, MarkReadyAndTitle)
{
    DesktopWindowService::Timeouts quick;
    // Only the second report below runs into this limit, as the fake host answers the first one.
    quick.markReady = 20ms;
    ServiceRig sub(2, {}, quick);
    WindowLaunch launch;
    launch.windowId = 2;
    launch.readyToken = QStringLiteral("tok");
    auto reported = start(sub.service->markReady(launch));
    ASSERT_TRUE(sub.finish(reported));
    EXPECT_TRUE(reported->value.has_value());
    ASSERT_EQ(sub.host->invocations.size(), 1u);
    // The report goes to the main window, with the bare token as its argument.
    EXPECT_EQ(sub.host->invocations[0].target, 0);
    EXPECT_EQ(sub.host->invocations[0].method, kReady);
    EXPECT_EQ(sub.host->invocations[0].argument, JsonValue(QStringLiteral("tok")));

    // An unanswered report ends by its own time-out.
    sub.host->pendingInvoke = std::make_shared<WindowCompletion<JsonValue>>();
    auto stuck = start(sub.service->markReady(launch));
    ASSERT_TRUE(sub.finish(stuck));
    EXPECT_FALSE(stuck->value.has_value());
    EXPECT_TRUE(stuck->error.contains(QStringLiteral("timed out")));

    // The main window handles its own report directly, without the channel.
    ServiceRig main;
    // There is no startup with this token in the new rig, and the call still ends with a value.
    auto own = start(main.service->markReady(launch));
    ASSERT_TRUE(main.finish(own));
    EXPECT_TRUE(own->value.has_value());
    EXPECT_TRUE(main.host->invocations.empty());

    auto titled = start(sub.service->setTitle(QStringLiteral("Velk 岚栖")));
    ASSERT_TRUE(sub.finish(titled));
    // The service titles its own window, here number 2, without being told which.
    EXPECT_EQ(sub.host->log.last(), QStringLiteral("title 2 Velk 岚栖"));
}

// Looks the service up from an object by way of its parents, so code deep in a window need not
// have it handed down.
TEST(DesktopWindows, ServiceIsFoundFromBelowTheRoot)
{
    ServiceRig rig;
    QObject root;
    QObject middle(&root);
    QObject leaf(&middle);
    EXPECT_EQ(DesktopWindows::of(&leaf), nullptr);
    // Belongs to the root, which deletes it. It sits beside the middle object, so the leaf finds
    // it only by going up to the root.
    new DesktopWindows(rig.service.get(), &root);
    EXPECT_EQ(DesktopWindows::of(&leaf), rig.service.get());
    EXPECT_EQ(DesktopWindows::of(&root), rig.service.get());
}

} // namespace
} // namespace velk

namespace velk {
namespace {

// Destroys the service while two openings wait for one window, and checks that they still end and
// that the window is not left open.
TEST(DesktopWindowService, OpeningsOutlivingTheServiceEndQuietly)
{
    auto host = std::make_shared<test::FakeWindowHost>();
    DesktopWindowService::Timeouts quick;
    quick.ready = 30ms;
    auto service =
        std::make_unique<DesktopWindowService>(host, 0, QSet<QString>{QStringLiteral("notes")}, quick);
    auto opened = start(service->open(notesConfig()));
    auto shared = start(service->open(notesConfig()));
    test::drainEvents();
    const QString token = host->lastToken();
    // A copy taken while the service lives, so that the report below goes through the very handler
    // the service installed, after the service has gone.
    auto handler = host->handler;
    service.reset();
    // The late ready report reaches nothing; the waiting openings end without touching the service.
    auto late = start(handler(1, kReady, JsonValue(token)));
    ASSERT_TRUE(test::waitUntil([&] { return late->done; }));
    // The handler must notice that its service no longer exists and refuse the call.
    EXPECT_TRUE(late->notImplemented);
    // The ready wait still ends by its own time, and the window it made is closed.
    ASSERT_TRUE(test::waitUntil([&] { return opened->done && shared->done; }));
    EXPECT_FALSE(opened->value.has_value());
    EXPECT_FALSE(shared->value.has_value());
    // The host outlives the service, as the test holds a share of it, and so can still receive
    // this last call.
    EXPECT_EQ(host->log.last(), QStringLiteral("close 1"));
}

} // namespace
} // namespace velk
