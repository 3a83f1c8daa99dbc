/*
 * Feeds simulated platform drag messages to a DesktopDrop and checks which drop targets react, in
 * which order, with which positions and items, and what reply goes back. Messages enter through a
 * scripted native end, which also records the calls made in the other direction. Target callbacks
 * append lines to one shared log, and taking the log empties it, so a comparison covers only what
 * happened since the last one. The last position, the previews and the entered targets carry over
 * from message to message, so the order of sends inside a test matters.
 */
#include "core/system/error_reporter.h"
#include "engine/engine_view.h"
#include "tarvel/presentation/desktop_drop.h"
#include "tarvel/presentation/drop_channel_call.h"
#include "tarvel/presentation/drop_target.h"

#include "drop_test_support.h"

#include <QCoroFuture>
#include <QFile>
#include <QPromise>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velk;
using namespace velk::tarvel;
using namespace velk::tarvel::test;

namespace {

// QString::arg prints whole doubles without decimals, so a point at 10.0 and 10.0 becomes (10,10)
// in the expected log lines.
QString pointText(QPointF p)
{
    return QStringLiteral("(%1,%2)").arg(p.x()).arg(p.y());
}

// A hover message as the plugin sends it: one anonymous file, or one text, never complete.
EncodableValue hover(double x, double y, bool files = true)
{
    EncodableList items;
    EncodableList strings;
    if (files)
        items.push_back(map({{"isDirectory", false}, {"isPromised", false}}));
    else
        strings.push_back(map({{"mimeType", "text/plain"}}));
    return map({{"x", x},
                {"y", y},
                {"offer", map({{"items", EncodableValue(items)},
                               {"strings", EncodableValue(strings)},
                               {"isComplete", false}})}});
}

// The map has no sessionId. The tests about releasing a session append one to a copy of it.
EncodableValue dropOfText(double x, double y, const char* value = "hello")
{
    return map({{"x", x},
                {"y", y},
                {"items", list({map({{"kind", "string"}, {"mimeType", "text/plain"}, {"value", value}})})}});
}

// None of these sets holds the directory kind. A target with kFiles can still be handed a
// directory, when another item of the same drop is a file.
const QSet<DropItemKind> kFilesAndText{DropItemKind::file, DropItemKind::string};
const QSet<DropItemKind> kFiles{DropItemKind::file};
const QSet<DropItemKind> kText{DropItemKind::string};

} // namespace

class DesktopDropTest : public ::testing::Test {
protected:
    // In Qt a child counts as visible only while its ancestors are shown, so the view has to be
    // shown for any target in it to take part.
    void SetUp() override
    {
        view.resize(400, 300);
        view.show();
    }

    // A target whose callbacks write to the log, with its name and the local position.
    DropTarget* addTarget(const QString& name, QSet<DropItemKind> kinds, QRect geometry,
                          QWidget* parent = nullptr, std::function<void(DropTarget::Options&)> tweak = {})
    {
        DropTarget::Options options;
        options.acceptedKinds = std::move(kinds);
        options.drop = drop.get();
        options.onDragEntered = [this, name](const DragDetails& d) {
            log << name + " enter " + pointText(d.localPosition);
            lastDetails = d;
        };
        options.onDragUpdated = [this, name](const DragDetails& d) {
            log << name + " update " + pointText(d.localPosition);
            lastDetails = d;
        };
        options.onDragExited = [this, name] { log << name + " exit"; };
        // QCoro tasks start at once and this body never suspends, so the log line and lastDrop are
        // written before the call returns to the target.
        options.onDrop = [this, name](DropDetails details) -> QCoro::Task<> {
            log << name + " drop " + QString::number(details.items.size()) + " " +
                       pointText(details.localPosition) + " " + pointText(details.globalPosition);
            lastDrop = details;
            co_return;
        };
        // Runs after the default callbacks are set and before the options are moved away, so a
        // test can replace any of them, such as onDrop.
        if (tweak)
            tweak(options);
        auto* target = new DropTarget(new QWidget, std::move(options), parent ? parent : &view);
        // The rectangle is relative to the parent, which is the view unless a test passes another
        // widget.
        target->setGeometry(geometry);
        target->show();
        return target;
    }

    QStringList takeLog()
    {
        QStringList taken = log;
        log.clear();
        return taken;
    }

    // Members are destroyed in reverse order: the view with its targets goes before the
    // DesktopDrop whose raw pointer they were given, and that goes before the hub. The log and the
    // details are gone even earlier, so target callbacks must not run during that teardown. One
    // test checks that deleting an entered target logs nothing.
    engine::MessengerHub hub;
    ScriptedNativeEnd native{hub.platform()};
    std::unique_ptr<DesktopDrop> drop = std::make_unique<DesktopDrop>(hub.application());
    engine::EngineView view;
    QStringList log;
    // Written on enter and update but not on exit or drop, so after an exit it still holds the
    // last hover.
    DragDetails lastDetails;
    DropDetails lastDrop;
};

TEST_F(DesktopDropTest, PositionsFallBackToTheLastOneAndExitClearsIt)
{
    // The target starts at the view's origin, so local and global positions are equal throughout
    // this test.
    addTarget("A", kFilesAndText, {0, 0, 100, 100});
    QStringList events;
    drop->addRawListener([&events](const DropEvent& e) { events << e.toString(); });

    // An enter without x and y lands at (0, 0), whatever came before.
    native.send("onDragUpdated", hover(50, 60));
    // Only the offer is taken from the helper's map, so its zeros for x and y are not sent.
    native.send("onDragEntered", map({{"offer", hover(0, 0)["offer"]}}));
    EXPECT_EQ(events.last(), "DropEnterEvent(Offset(0.0, 0.0))");
    EXPECT_EQ(lastDetails.globalPosition, QPointF(0, 0));

    // An update without them keeps the last position and the last previews.
    native.send("onDragUpdated", hover(20, 30, false));
    native.send("onDragUpdated", map({}));
    EXPECT_EQ(events.last(), "DropUpdateEvent(Offset(20.0, 30.0))");
    ASSERT_EQ(lastDetails.items.size(), 1);
    EXPECT_EQ(lastDetails.items[0].kind, DropItemKind::string);
    EXPECT_EQ(lastDetails.globalPosition, QPointF(20, 30));

    // An exit without arguments (as the plugin sends it) uses the last position, then forgets it.
    native.send("onDragExited");
    EXPECT_EQ(events.last(), "DropExitEvent(Offset(20.0, 30.0))");
    EXPECT_EQ(drop->lastPosition(), std::nullopt);
    // The first update already enters A, so the enter message after it reaches A as an update at
    // (0,0). Which callback runs depends on whether the target is entered, not on the name of the
    // message.
    EXPECT_EQ(takeLog(), QStringList({"A enter (50,60)", "A update (0,0)", "A update (20,30)",
                                      "A update (20,30)", "A exit"}));

    // An update with nothing before it: (0, 0), one anonymous file, and an enter for the target.
    native.send("updated");
    EXPECT_EQ(events.last(), "DropUpdateEvent(Offset(0.0, 0.0))");
    EXPECT_EQ(takeLog(), QStringList({"A enter (0,0)"}));
    ASSERT_EQ(lastDetails.items.size(), 1);
    // The last hover before the exit was a text, so a file here shows that the exit forgot the
    // previews along with the position.
    EXPECT_EQ(lastDetails.items[0].kind, DropItemKind::file);
    EXPECT_EQ(lastDetails.items[0].name, std::nullopt);

    // Positions as a list and as integers read as reals.
    native.send("onDragUpdated", list({std::int32_t(7), std::int64_t(8)}));
    EXPECT_EQ(events.last(), "DropUpdateEvent(Offset(7.0, 8.0))");
}

TEST_F(DesktopDropTest, ShortNamesPassTheSameTableAsLongNames)
{
    addTarget("A", kFilesAndText, {0, 0, 100, 100});
    // Plays one drag that leaves and a second one that ends in a drop, using the four given method
    // names, and returns what the target logged.
    const auto run = [this](const char* enter, const char* update, const char* exit, const char* done) {
        native.send(enter, hover(10, 10));
        native.send(update, hover(20, 20));
        native.send(exit);
        native.send(enter, hover(30, 30, false));
        const MethodReply reply = native.send(done, dropOfText(40, 40));
        EXPECT_EQ(reply.kind, MethodReply::Kind::Success);
        return takeLog();
    };
    // Both runs share one target. If the first left it entered, the second log would begin with an
    // update instead of an enter and the lists would differ.
    const QStringList longNames = run("onDragEntered", "onDragUpdated", "onDragExited", "onDragDone");
    const QStringList shortNames = run("entered", "updated", "exited", "performOperation");
    EXPECT_EQ(longNames, QStringList({"A enter (10,10)", "A update (20,20)", "A exit", "A enter (30,30)",
                                      "A exit", "A drop 1 (40,40) (40,40)"}));
    EXPECT_EQ(shortNames, longNames);
}

TEST_F(DesktopDropTest, UnknownMethodsAreNotImplementedAndChangeNothing)
{
    addTarget("A", kFilesAndText, {0, 0, 100, 100});
    native.send("onDragEntered", hover(10, 10));
    // The arguments are a valid hover inside A, so if the message were handled it would show as a
    // last position of (50,50) and an update line.
    const MethodReply reply = native.send("onDragWobbled", hover(50, 50));
    EXPECT_EQ(reply.kind, MethodReply::Kind::NotImplemented);
    EXPECT_EQ(drop->lastPosition(), QPointF(10, 10));
    EXPECT_EQ(takeLog(), QStringList({"A enter (10,10)"}));
}

TEST_F(DesktopDropTest, AnEnterWithoutOfferReachesFileTargetsNotTextOnlyOnes)
{
    addTarget("Files", kFiles, {0, 0, 100, 100});
    addTarget("Text", kText, {200, 0, 100, 100});
    addTarget("Dirs", {DropItemKind::directory}, {0, 150, 100, 100});
    native.send("onDragEntered", map({{"x", 10.0}, {"y", 10.0}}));
    // Text lies under this point but takes strings only, and a hover without an offer counts as a
    // file. Files is left and nothing is entered.
    native.send("onDragUpdated", map({{"x", 210.0}, {"y", 10.0}}));
    native.send("onDragUpdated", map({{"x", 10.0}, {"y", 160.0}}));
    // Dirs starts at y 150, so (10,160) in the view is (10,10) for it. It is entered although the
    // preview is a file, because an incomplete hover does not yet rule out a directory.
    EXPECT_EQ(takeLog(), QStringList({"Files enter (10,10)", "Files exit", "Dirs enter (10,10)"}));

    // A directory-only target gets the incomplete hover but not the drop of a plain file.
    QTemporaryDir dir;
    QFile file(dir.filePath("plain.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    native.send("onDragDone",
                map({{"x", 10.0},
                     {"y", 160.0},
                     {"items", list({map({{"path", text(file.fileName())}, {"isDirectory", false}})})}}));
    // Dirs was entered by the last update, so it hears the exit even though it refuses the drop.
    EXPECT_EQ(takeLog(), QStringList({"Dirs exit"}));
}

TEST_F(DesktopDropTest, DropsExitTheEnteredTargetsFirst)
{
    addTarget("A", kFilesAndText, {0, 0, 100, 100});
    native.send("onDragEntered", hover(10, 10, false));
    native.send("onDragDone", dropOfText(12, 12));
    // The drop reports the position of its own message, (12,12), not that of the hover before it.
    EXPECT_EQ(takeLog(), QStringList({"A enter (10,10)", "A exit", "A drop 1 (12,12) (12,12)"}));

    // No items: nothing accepts, but the hovered target still hears that the drag left.
    native.send("onDragEntered", hover(10, 10, false));
    const MethodReply reply = native.send("onDragDone", map({{"x", 10.0}, {"y", 10.0}, {"items", list({})}}));
    EXPECT_EQ(reply.kind, MethodReply::Kind::Success);
    EXPECT_EQ(takeLog(), QStringList({"A enter (10,10)", "A exit"}));
    EXPECT_TRUE(drop->enteredTargets().isEmpty());
}

TEST_F(DesktopDropTest, LocalPositionsAreInTheTargetsOwnCoordinates)
{
    auto* frame = new QWidget(&view);
    frame->setGeometry(40, 20, 300, 200);
    frame->show();
    addTarget("A", kFilesAndText, {60, 30, 100, 100}, frame); // at (100, 50) in the view
    native.send("onDragDone", dropOfText(110, 60));
    // Subtracting the target's origin (100,50) from (110,60) gives the local (10,10), while the
    // global position stays in view coordinates.
    EXPECT_EQ(takeLog(), QStringList({"A drop 1 (10,10) (110,60)"}));
    // The message names no operation, and the details then say copy.
    EXPECT_EQ(lastDrop.operation, DropOperation::copy);
}

TEST_F(DesktopDropTest, OnlyTheInnermostAcceptingTargetHearsAnything)
{
    struct Case {
        const char* what;
        QSet<DropItemKind> innerKinds;
        QStringList expected;
    };
    // Inner starts at (50,50) inside Outer, so the point (60,60) is (10,10) for Inner and (60,60)
    // for Outer. When Inner refuses, Outer hears the whole sequence in its own coordinates; in no
    // case do both log.
    const Case cases[] = {
        {"both take files",
         kFiles,
         {"Inner enter (10,10)", "Inner update (20,20)", "Inner exit", "Inner enter (10,10)", "Inner exit",
          "Inner drop 1 (10,10) (60,60)"}},
        {"inner takes text only",
         kText,
         {"Outer enter (60,60)", "Outer update (70,70)", "Outer exit", "Outer enter (60,60)", "Outer exit",
          "Outer drop 1 (60,60) (60,60)"}},
        {"inner takes nothing",
         {},
         {"Outer enter (60,60)", "Outer update (70,70)", "Outer exit", "Outer enter (60,60)", "Outer exit",
          "Outer drop 1 (60,60) (60,60)"}},
    };
    QTemporaryDir dir;
    QFile file(dir.filePath("a.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    for (const Case& c : cases) {
        DropTarget* outer = addTarget("Outer", kFiles, {0, 0, 200, 200});
        addTarget("Inner", c.innerKinds, {50, 50, 50, 50}, outer);
        native.send("onDragEntered", hover(60, 60));
        native.send("onDragUpdated", hover(70, 70));
        native.send("onDragExited");
        // The second enter leaves a target entered when the drop arrives, so the exit before the
        // drop is covered as well.
        native.send("onDragEntered", hover(60, 60));
        native.send("onDragDone", map({{"x", 60.0}, {"y", 60.0}, {"items", list({text(file.fileName())})}}));
        EXPECT_EQ(takeLog(), c.expected) << c.what;
        // Inner is a child of Outer and goes with it. Otherwise the next case would find the old
        // pair still lying under the same points.
        delete outer;
    }
}

TEST_F(DesktopDropTest, OverlappingTargetsBehindTheHitWidgetStillCount)
{
    addTarget("Back", kFiles, {0, 0, 200, 200});
    // A plain sibling on top covers the target; the target's rectangle still holds the point.
    auto* cover = new QWidget(&view);
    // Created after Back, so Qt stacks it above: a lookup of the topmost child at (30,40) finds
    // the cover and not the target. Finding Back therefore needs a check of the target rectangles
    // themselves.
    cover->setGeometry(0, 0, 300, 300);
    cover->show();
    native.send("onDragEntered", hover(30, 40));
    EXPECT_EQ(takeLog(), QStringList({"Back enter (30,40)"}));
}

TEST_F(DesktopDropTest, LeavingForEmptySpaceExitsAndDropsCarryEveryItem)
{
    addTarget("A", kFiles, {0, 0, 100, 100});
    native.send("onDragEntered", hover(10, 10));
    native.send("onDragUpdated", hover(300, 250));
    EXPECT_EQ(takeLog(), QStringList({"A enter (10,10)", "A exit"}));

    // The paths are sent as bare strings that say nothing about their kind, yet one must arrive as
    // a directory and the other as a file, so both are created on disk first.
    QTemporaryDir dir;
    QFile file(dir.filePath("a.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    native.send("onDragDone", map({{"x", 5.0},
                                   {"y", 5.0},
                                   {"items", list({text(dir.path()), text(file.fileName()),
                                                   map({{"kind", "string"}, {"value", "v"}})})}}));
    // A takes files only, but one matching item is enough, and then the whole drop is delivered in
    // its original order. There is no exit line, because A was already left for (300,250).
    EXPECT_EQ(takeLog(), QStringList({"A drop 3 (5,5) (5,5)"}));
    ASSERT_EQ(lastDrop.items.size(), 3);
    EXPECT_NE(dynamic_cast<const DropDirectoryItem*>(lastDrop.items[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<const DropFileItem*>(lastDrop.items[1].get()), nullptr);
    EXPECT_NE(dynamic_cast<const DropStringItem*>(lastDrop.items[2].get()), nullptr);
}

TEST_F(DesktopDropTest, DisablingExitsAtOnceHidingATurnLaterDestroyingNever)
{
    DropTarget* target = addTarget("A", kFiles, {0, 0, 100, 100});
    native.send("onDragEntered", hover(10, 10));
    // The exit is logged inside this call, without a turn of the event loop.
    target->setDropEnabled(false);
    EXPECT_EQ(takeLog(), QStringList({"A enter (10,10)", "A exit"}));
    native.send("onDragUpdated", hover(20, 20));
    EXPECT_TRUE(takeLog().isEmpty()) << "a disabled target takes no part";
    // Enabling does not enter the target by itself, although the last position (20,20) lies inside
    // it. The next expected log has no line for A.
    target->setDropEnabled(true);

    // Hidden with its page in a stack.
    auto* stack = new QStackedWidget(&view);
    stack->setGeometry(200, 0, 200, 300);
    auto* page = new QWidget;
    auto* other = new QWidget;
    stack->addWidget(page);
    stack->addWidget(other);
    stack->show();
    // The stack starts at x 200, so (210,10) in the view is (10,10) for P.
    addTarget("P", kFiles, {0, 0, 100, 100}, page);
    native.send("onDragUpdated", hover(210, 10));
    EXPECT_EQ(takeLog(), QStringList({"P enter (10,10)"}));
    stack->setCurrentWidget(other);
    EXPECT_TRUE(log.isEmpty()) << "not in the same turn";
    // The exit for a hidden target comes from the event loop, so nothing is logged until pending
    // events have run.
    velk::test::drainEvents();
    EXPECT_EQ(takeLog(), QStringList({"P exit"}));

    // Hidden and shown again in the same turn: nothing.
    stack->setCurrentWidget(page);
    native.send("onDragUpdated", hover(210, 20));
    // Discards the enter that the update at (210,20) caused, so that the check below sees only the
    // effect of hiding and showing.
    takeLog();
    stack->setCurrentWidget(other);
    stack->setCurrentWidget(page);
    velk::test::drainEvents();
    EXPECT_TRUE(takeLog().isEmpty());

    // Destroyed while entered: no call, and it is forgotten.
    native.send("onDragUpdated", hover(10, 10));
    // The exit of P shows that it had stayed entered while its page was hidden and shown again.
    EXPECT_EQ(takeLog(), QStringList({"P exit", "A enter (10,10)"}));
    delete target;
    native.send("onDragExited");
    EXPECT_TRUE(takeLog().isEmpty());
    EXPECT_TRUE(drop->enteredTargets().isEmpty());
}

TEST_F(DesktopDropTest, AThrowingAcceptCheckIsReportedAndRefuses)
{
    ScopedErrorReportCapture errors;
    DropTarget* outer = addTarget("Outer", kFiles, {0, 0, 200, 200});
    // Inner is asked first, being the innermost target at the point. Its exception counts as a
    // refusal, so the search goes on to Outer, and the error is reported once.
    addTarget("Inner", kFiles, {50, 50, 50, 50}, outer, [](DropTarget::Options& o) {
        o.onWillAccept = [](const DragDetails&) -> bool { throw std::runtime_error("check broke"); };
    });
    addTarget("Picky", kFiles, {250, 0, 100, 100}, nullptr, [](DropTarget::Options& o) {
        o.onWillAccept = [](const DragDetails& d) { return d.localPosition.x() > 50; };
    });
    native.send("onDragEntered", hover(60, 60));
    EXPECT_EQ(takeLog(), QStringList({"Outer enter (60,60)"}));
    ASSERT_EQ(errors.reports().size(), 1u);
    EXPECT_EQ(errors.reports()[0].context, "in DropTarget.onWillAccept");
    EXPECT_EQ(errors.reports()[0].error, "check broke");
    // Picky starts at x 250, so 260 is local 10 and refused, while 310 is local 60 and accepted.
    // The check is asked again on a later hover, so a refusal is not final. Outer ends at x 200
    // and is left by the first of these moves.
    native.send("onDragUpdated", hover(260, 10));
    native.send("onDragUpdated", hover(310, 10));
    EXPECT_EQ(takeLog(), QStringList({"Outer exit", "Picky enter (60,10)"}));
}

TEST_F(DesktopDropTest, DropCallbackFailuresAndSessionRelease)
{
    struct Case {
        const char* what;
        bool callbackThrows;
        std::optional<MethodReply> release; // none: not implemented
        MethodReply::Kind expected;
    };
    // The reply depends on the release alone. A throwing callback is reported but still answers
    // success, and a release that is not implemented counts as success too. Only a release that
    // fails with an error turns the reply into an error.
    const Case cases[] = {
        {"fine, release not implemented", false, std::nullopt, MethodReply::Kind::Success},
        {"callback throws, release not implemented", true, std::nullopt, MethodReply::Kind::Success},
        {"release answered", false, MethodReply::success({}), MethodReply::Kind::Success},
        {"release fails", false, MethodReply::error("gone", "session gone"), MethodReply::Kind::Error},
        {"callback throws, release fails", true, MethodReply::error("gone"), MethodReply::Kind::Error},
    };
    for (const Case& c : cases) {
        ScopedErrorReportCapture errors;
        // The scripted end lives as long as the fixture, so calls and answers of the previous case
        // must go. The check for exactly one release relies on it.
        native.calls.clear();
        native.answers.clear();
        if (c.release)
            native.answers["releaseDropSession"] = [r = *c.release](const EncodableValue&) { return r; };
        // The callback waits on a gate, so the test sees that the release waits for it.
        auto gate = std::make_shared<QPromise<void>>();
        gate->start();
        DropTarget* target =
            addTarget("A", kFilesAndText, {0, 0, 100, 100}, nullptr, [&](DropTarget::Options& o) {
                // The captures live in the lambda object, not in the coroutine frame, so the
                // lambda has to outlive the wait on the gate. The target is deleted only after the
                // reply has arrived.
                o.onDrop = [this, gate, throws = c.callbackThrows](DropDetails) -> QCoro::Task<> {
                    log << "drop started";
                    QFuture<void> opened = gate->future();
                    co_await opened;
                    log << "drop finished";
                    if (throws)
                        throw std::runtime_error("drop broke");
                };
            });
        // Shared with the reply handler, so a reply that comes after a failed ASSERT has left the
        // test still has somewhere to be written.
        auto reply = std::make_shared<std::optional<MethodReply>>();
        EncodableValue message = dropOfText(10, 10);
        EncodableMap withSession = message.as<EncodableMap>();
        withSession.emplace_back(EncodableValue("sessionId"), EncodableValue("s1"));
        // The test has to act between the message and its reply, so it sends through its own
        // channel with a reply handler instead of native.send, which returns the finished reply.
        engine::MethodChannel sender(hub.platform(), QStringLiteral("com.corvalent.tarvel"));
        sender.invokeMethod("onDragDone", EncodableValue(withSession),
                            [reply](const MethodReply& r) { *reply = r; });
        ASSERT_TRUE(velk::test::waitUntil([this] { return log.contains("drop started"); })) << c.what;
        // Gives a release or reply that comes too early the chance to show up before the next two
        // checks.
        velk::test::drainEvents();
        EXPECT_TRUE(native.calls.empty()) << c.what << ": nothing is released while the callback runs";
        EXPECT_FALSE(reply->has_value()) << c.what;
        // Resumes the callback, and only then may the release and after it the reply follow.
        gate->finish();
        ASSERT_TRUE(velk::test::waitUntil([reply] { return reply->has_value(); })) << c.what;
        EXPECT_EQ((*reply)->kind, c.expected) << c.what;
        ASSERT_EQ(native.calls.size(), 1u) << c.what;
        EXPECT_EQ(native.calls[0].method, "releaseDropSession");
        EXPECT_EQ(native.calls[0].arguments, map({{"sessionId", "s1"}}));
        EXPECT_EQ(errors.reports().size(), c.callbackThrows ? 1u : 0u) << c.what;
        if (c.callbackThrows) {
            EXPECT_EQ(errors.reports()[0].context, "in DropTarget drop callback");
        }
        delete target;
        // Throws away the lines of this case. A leftover "drop started" would end the next case's
        // wait before its callback has run.
        takeLog();
    }
}

TEST_F(DesktopDropTest, NoReleaseWithoutSessionAndMalformedDropsKeepTheHover)
{
    addTarget("A", kFilesAndText, {0, 0, 100, 100});
    // An integer or a null as session id does not fail the drop: it is handled as if there were no
    // session, so it succeeds and nothing is released.
    for (const EncodableValue& session : {EncodableValue(""), EncodableValue(5), EncodableValue()}) {
        EncodableMap message = dropOfText(10, 10).as<EncodableMap>();
        message.emplace_back(EncodableValue("sessionId"), session);
        EXPECT_EQ(native.send("onDragDone", EncodableValue(message)).kind, MethodReply::Kind::Success);
    }
    EXPECT_TRUE(native.calls.empty());
    takeLog();

    native.send("onDragEntered", hover(10, 10));
    // The name is an integer where text is expected, which fails the whole drop. Position and
    // session id are valid, so the checks below show that neither was acted on: nothing is
    // released, and A stays entered without hearing an exit.
    EncodableMap malformed = map({{"x", 10.0},
                                  {"y", 10.0},
                                  {"sessionId", "s2"},
                                  {"items", list({map({{"path", "/x"}, {"name", 7}})})}})
                                 .as<EncodableMap>();
    const MethodReply reply = native.send("onDragDone", EncodableValue(malformed));
    EXPECT_EQ(reply.kind, MethodReply::Kind::Error);
    EXPECT_EQ(reply.errorCode, "type_error");
    EXPECT_TRUE(native.calls.empty()) << "nothing released";
    EXPECT_EQ(drop->lastPosition(), QPointF(10, 10));
    EXPECT_EQ(drop->enteredTargets().size(), 1);
    EXPECT_EQ(takeLog(), QStringList({"A enter (10,10)"}));

    // A wrong type in a hover offer fails that message too.
    const MethodReply hoverReply =
        native.send("onDragUpdated", map({{"offer", map({{"isComplete", "no"}})}}));
    EXPECT_EQ(hoverReply.kind, MethodReply::Kind::Error);
    EXPECT_EQ(drop->lastPosition(), QPointF(10, 10));
}

namespace {

// Runs a bool task to its end on the event loop; a failure comes back as its text.
struct BoolOutcome {
    std::optional<bool> value;
    QString failure;
    // Set after success and after a caught exception alike, so that waiting ends in both cases.
    // After a failure the value stays empty.
    bool done = false;
};

std::shared_ptr<BoolOutcome> runBool(QCoro::Task<bool> task)
{
    auto outcome = std::make_shared<BoolOutcome>();
    // The task and the outcome are passed as parameters because those are kept in the coroutine
    // frame. The lambda is a temporary that dies at the end of this statement, so captures would
    // dangle once the body suspends.
    [](QCoro::Task<bool> t, std::shared_ptr<BoolOutcome> out) -> QCoro::Task<> {
        try {
            out->value = co_await t;
        } catch (const std::exception& error) {
            out->failure = QString::fromUtf8(error.what());
        }
        out->done = true;
    }(std::move(task), outcome);
    // The result of the wait is not checked. If it gives up, the value is still empty and equals
    // neither true nor false, so the caller's comparison fails.
    velk::test::waitUntil([outcome] { return outcome->done; });
    return outcome;
}

} // namespace

TEST_F(DesktopDropTest, SecurityScopedCallsSendTheBookmarkUnderBothKeys)
{
    // An empty bookmark is answered without asking the platform: starting gives false, stopping
    // gives true, and no call is recorded.
    EXPECT_EQ(runBool(drop->startAccessingSecurityScopedResource(QByteArray()))->value, false);
    EXPECT_EQ(runBool(drop->stopAccessingSecurityScopedResource(QByteArray()))->value, true);
    EXPECT_TRUE(native.calls.empty());

    const QByteArray bookmark("\x01\x02bm", 4);
    native.answers["startAccessingSecurityScopedResource"] = [](const EncodableValue&) {
        return MethodReply::success(true);
    };
    // Succeeds without a value, unlike the answer to the start call, to cover the default for a
    // missing result.
    native.answers["stopAccessingSecurityScopedResource"] = [](const EncodableValue&) {
        return MethodReply::success({});
    };
    EXPECT_EQ(runBool(drop->startAccessingSecurityScopedResource(bookmark))->value, true);
    EXPECT_EQ(runBool(drop->stopAccessingSecurityScopedResource(bookmark))->value, true)
        << "no value means true";
    ASSERT_EQ(native.calls.size(), 2u);
    const EncodableValue expected =
        map({{"appleBookmark", EncodableValue(bookmark)}, {"apple-bookmark", EncodableValue(bookmark)}});
    EXPECT_EQ(native.calls[0].method, "startAccessingSecurityScopedResource");
    EXPECT_EQ(native.calls[0].arguments, expected);
    EXPECT_EQ(native.calls[1].method, "stopAccessingSecurityScopedResource");
    EXPECT_EQ(native.calls[1].arguments, expected);

    // Failures reach the caller, not implemented included.
    native.answers.clear();
    EXPECT_FALSE(runBool(drop->startAccessingSecurityScopedResource(bookmark))->failure.isEmpty());
}

TEST_F(DesktopDropTest, TheHandlerIsInstalledByTheFirstTargetAndStays)
{
    EXPECT_FALSE(drop->handlerInstalled());
    // Before any target, nobody answers.
    EXPECT_EQ(native.send("onDragEntered", hover(1, 1)).kind, MethodReply::Kind::NotImplemented);
    DropTarget* target = addTarget("A", kFiles, {0, 0, 10, 10});
    EXPECT_TRUE(drop->handlerInstalled());
    // Removing the only target does not uninstall the handler. The next enter is still answered
    // with success and still moves the last position, although no target is there to hear it.
    delete target;
    EXPECT_EQ(native.send("onDragEntered", hover(1, 1)).kind, MethodReply::Kind::Success);
    EXPECT_EQ(drop->lastPosition(), QPointF(1, 1));
}
