/*
 * Sends Qt drag events to a view that carries the plugin and compares the messages that arrive at
 * the application's end, argument by argument. The fixture's channel records each call and answers
 * with success. Messages are read only after the event queue has been drained, so a test first
 * drags, then settles, then looks at the calls. Two plain tests at the end check the choice of
 * drop action and the conversion of pixels without a view.
 */
#include "engine/engine_view.h"
#include "engine/method_channel.h"
#include "tarvel_plugin/encodable_map.h"
#include "tarvel_plugin/tarvel_plugin.h"
#include "tarvel_plugin/tarvel_plugin_c_api.h"

#include "support/test_support.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace velk::engine;
using namespace velk::tarvel;
using velk::test::map;

namespace {

// The application's end of the drop channel, recording what the plugin sends.
class DropChannelFixture : public ::testing::Test {
protected:
    // The view is not shown; the tests hand their events directly to a widget and need no real
    // pointer.
    void SetUp() override
    {
        view.resize(400, 300);
        registrar = std::make_unique<PluginRegistrar>("TarvelPluginCApi", hub.platform(), &view);
        TarvelPluginCApiRegisterWithRegistrar(registrar->ref());
        app.setMethodCallHandler([this](const MethodCall& call, std::unique_ptr<MethodResult> result) {
            calls.push_back(call);
            result->success();
        });
    }
    // Releases the registrar while the view and the hub are still alive.
    void TearDown() override { registrar.reset(); }

    // Sends one event to the target, or to the view when none is given. Acceptance is noted for an
    // enter only, and the chosen action for everything but a leave. A leave carries neither
    // position nor data, so those arguments are ignored for it.
    void drag(QEvent::Type type, QPointF pos, QMimeData* data,
              Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction, QWidget* target = nullptr)
    {
        QWidget* receiver = target ? target : &view;
        if (type == QEvent::DragLeave) {
            QDragLeaveEvent leave;
            QApplication::sendEvent(receiver, &leave);
        } else if (type == QEvent::DragEnter) {
            // Enter and move events take whole pixels, so the position is rounded; a drop keeps
            // its fraction.
            QDragEnterEvent e(pos.toPoint(), actions, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(receiver, &e);
            lastAccepted = e.isAccepted();
            lastAction = e.dropAction();
        } else if (type == QEvent::DragMove) {
            QDragMoveEvent e(pos.toPoint(), actions, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(receiver, &e);
            lastAction = e.dropAction();
        } else {
            QDropEvent e(pos, actions, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(receiver, &e);
            lastAction = e.dropAction();
        }
    }

    // Has to run before the recorded calls are checked, since messages may still be waiting in the
    // event queue.
    void settle() { velk::test::drainEvents(); }

    MessengerHub hub;
    EngineView view;
    std::unique_ptr<PluginRegistrar> registrar;
    MethodChannel app{hub.application(), "com.corvalent.tarvel"};
    std::vector<MethodCall> calls;
    bool lastAccepted = false;
    // Keeps its value from the last enter, move or drop; it is not reset between drags.
    Qt::DropAction lastAction = Qt::IgnoreAction;
};

// Builds the arguments expected while a drag hovers. It holds one entry whatever the number of
// files, and marks the offer as incomplete, since details are sent only with the drop.
EncodableValue hover(double x, double y, bool files)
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

} // namespace

TEST_F(DropChannelFixture, ThreeFilesHoverAsOneItemAndDropAsThree)
{
    QTemporaryDir dir;
    QList<QUrl> urls;
    for (const char* name : {"a.txt", "b.png", "c.pdf"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        urls << QUrl::fromLocalFile(dir.filePath(name));
    }
    QMimeData data;
    data.setUrls(urls);

    drag(QEvent::DragEnter, {10, 20}, &data);
    EXPECT_TRUE(lastAccepted);
    // The source allows copy and move, and the plugin settles on copy.
    EXPECT_EQ(lastAction, Qt::CopyAction);
    drag(QEvent::DragMove, {30, 40}, &data);
    drag(QEvent::Drop, {50, 60}, &data);
    settle();

    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].method, "onDragEntered");
    // Three files are dragged, but the hover message stands for them with one entry.
    EXPECT_EQ(calls[0].arguments, hover(10, 20, true)) << calls[0].arguments.debugString().toStdString();
    EXPECT_EQ(calls[1].method, "onDragUpdated");
    EXPECT_EQ(calls[1].arguments, hover(30, 40, true));
    EXPECT_EQ(calls[2].method, "onDragDone");
    // The final message lists the files in the order of their URLs. The comparison is exact, so an
    // extra key, such as the "isPromised" of the hover message, would fail it.
    EncodableList items;
    for (const char* name : {"a.txt", "b.png", "c.pdf"})
        items.push_back(map({{"path", EncodableValue(dir.filePath(name))}, {"isDirectory", false}}));
    EXPECT_EQ(calls[2].arguments, map({{"x", 50.0}, {"y", 60.0}, {"items", EncodableValue(items)}}))
        << calls[2].arguments.debugString().toStdString();
}

TEST_F(DropChannelFixture, FoldersAndVanishedPathsReportWhetherTheyAreDirectories)
{
    QTemporaryDir dir;
    // Never created: a path that cannot be found is still reported, as something other than a
    // directory.
    const QString gone = dir.filePath("gone");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dir.path()), QUrl::fromLocalFile(gone)});
    drag(QEvent::DragEnter, {1, 1}, &data);
    drag(QEvent::Drop, {1, 1}, &data);
    settle();
    ASSERT_EQ(calls.size(), 2u);
    const auto& items = calls[1].arguments["items"].as<EncodableList>();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]["isDirectory"], EncodableValue(true));
    EXPECT_EQ(items[1]["isDirectory"], EncodableValue(false));
}

TEST_F(DropChannelFixture, DroppedTextChoosesItsMimeTypeByPrefix)
{
    struct Case {
        QString text;
        const char* mime;
    };
    const Case cases[] = {
        {"https://example.org/page", "text/uri-list"},   {"http://x", "text/uri-list"},
        {"mailto:someone@example.org", "text/uri-list"}, {"HTTP://X", "text/plain"},
        {" https://example.org", "text/plain"},          {"plain words", "text/plain"},
    };
    for (const auto& c : cases) {
        // All cases share one fixture, so the calls of the case before must go or the count of two
        // would be wrong.
        calls.clear();
        QMimeData data;
        data.setText(c.text);
        drag(QEvent::DragEnter, {5, 6}, &data);
        drag(QEvent::Drop, {7, 8}, &data);
        settle();
        ASSERT_EQ(calls.size(), 2u) << c.text.toStdString();
        EXPECT_EQ(calls[0].arguments, hover(5, 6, false));
        EncodableList items{
            map({{"kind", "string"}, {"mimeType", c.mime}, {"value", EncodableValue(c.text)}})};
        // The text is sent twice, unchanged and with its leading space: once inside the item and
        // once as "rawText".
        EXPECT_EQ(calls[1].arguments, map({{"x", 7.0},
                                           {"y", 8.0},
                                           {"items", EncodableValue(items)},
                                           {"rawText", EncodableValue(c.text)}}))
            << c.text.toStdString() << " " << calls[1].arguments.debugString().toStdString();
    }
}

TEST_F(DropChannelFixture, FilesWinOverText)
{
    QTemporaryDir dir;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dir.path())});
    // The data now offers both links and text; only the folder may arrive, with no "rawText"
    // beside it.
    data.setText("ignored");
    drag(QEvent::DragEnter, {0, 0}, &data);
    drag(QEvent::Drop, {0, 0}, &data);
    settle();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_FALSE(calls[1].arguments.contains("rawText"));
    EXPECT_EQ(calls[1].arguments["items"].as<EncodableList>().size(), 1u);
}

TEST_F(DropChannelFixture, ImageOnlyDragSendsNothingAndIsRefused)
{
    QMimeData data;
    data.setImageData(QImage(4, 4, QImage::Format_ARGB32));
    drag(QEvent::DragEnter, {1, 1}, &data);
    EXPECT_FALSE(lastAccepted);
    // Qt would send nothing more after a refused enter. Sending the rest by hand checks that the
    // plugin itself stays silent.
    drag(QEvent::DragMove, {2, 2}, &data);
    drag(QEvent::DragLeave, {}, &data);
    drag(QEvent::Drop, {3, 3}, &data);
    settle();
    EXPECT_TRUE(calls.empty());
}

TEST_F(DropChannelFixture, LeavingSendsExitedWithNullAndPositionsAreInTheViewsPixels)
{
    // A local, so it is destroyed before the fixture's view and takes itself off its parent.
    QWidget child(&view);
    child.setGeometry(100, 50, 50, 50);
    QMimeData data;
    data.setText("t");
    drag(QEvent::DragEnter, {5, 5}, &data, Qt::CopyAction, &child);
    drag(QEvent::DragLeave, {}, &data, Qt::CopyAction, &child);
    settle();
    ASSERT_EQ(calls.size(), 2u);
    // The event is at (5, 5) in a child placed at (100, 50), which is (105, 55) in the view.
    EXPECT_EQ(calls[0].arguments, hover(105, 55, false));
    EXPECT_EQ(calls[1].method, "onDragExited");
    EXPECT_TRUE(calls[1].arguments.isNull());
}

TEST(DropEffect, FollowsWhatTheSourceAllows)
{
    struct Case {
        bool files;
        bool text;
        Qt::DropActions allowed;
        Qt::DropAction expected;
    };
    // Files follow the source: copy when it is allowed, otherwise link. Text gives copy even when
    // the source allows only a move or nothing. With neither files nor text the drag is ignored,
    // whatever is allowed.
    const Case cases[] = {
        {true, false, Qt::CopyAction | Qt::LinkAction, Qt::CopyAction},
        {true, false, Qt::LinkAction, Qt::LinkAction},
        {false, true, Qt::MoveAction, Qt::CopyAction},
        {false, true, Qt::IgnoreAction, Qt::CopyAction},
        {false, false, Qt::CopyAction, Qt::IgnoreAction},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chooseDropEffect(c.files, c.text, c.allowed), c.expected);
}

TEST(DropPoint, PhysicalClientPixelsBecomeLogical)
{
    // The factor is 96 divided by the DPI: at 144, 300 becomes 300 * 96 / 144 = 200 and 150
    // becomes 100. At 96 nothing changes, and a DPI of 0, which cannot be divided by, leaves the
    // point as it is.
    EXPECT_EQ(toLogicalPoint({300, 150}, 144), QPointF(200, 100));
    EXPECT_EQ(toLogicalPoint({300, 150}, 0), QPointF(300, 150));
    EXPECT_EQ(toLogicalPoint({300, 150}, 96), QPointF(300, 150));
}
