/*
 * Sends synthetic Qt drags into a view and follows them through the plugin, the message channel
 * and the drop target until the application's callback has the items. The plugin listens at the
 * platform end of a hub and the bridge at the application end, so each drop crosses the channel as
 * a message and the tests must wait for it. The fixture wires both ends by hand, while the last
 * test lets a running engine supply them. Both routes put a text edit inside the target, a widget
 * that would accept such drops itself.
 */
#include "engine/engine.h"
#include "engine/engine_view.h"
#include "engine/plugin_registrar.h"
#include "tarvel/presentation/desktop_drop.h"
#include "tarvel/presentation/drop_target.h"
#include "tarvel_plugin/tarvel_plugin_c_api.h"

#include "support/test_support.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QUrl>

#include <gtest/gtest.h>

using namespace velk;
using namespace velk::tarvel;

namespace {

// The real plugin on a view, the application's end over the same hub, and one target around a
// text edit that fills the view.

struct ReadOutcome {
    // Stays empty when the read fails or does not finish, which keeps a failure apart from a file
    // of zero bytes.
    std::optional<QByteArray> bytes;
    QString failure;
    // Set last on both the success and the failure path, so the other two fields are final once it
    // is true.
    bool done = false;
};

// Turns the asynchronous read into a blocking one: the coroutine fills a shared outcome while the
// wait lets it progress. If the wait runs out, the outcome comes back without bytes, and the
// caller's comparison fails.
std::shared_ptr<ReadOutcome> readItem(std::shared_ptr<const TarvelItem> item)
{
    auto outcome = std::make_shared<ReadOutcome>();
    // The lambda captures nothing and takes its state as parameters. Parameters are kept in the
    // coroutine's frame, whereas captures would die with the temporary lambda at the end of this
    // statement, possibly while the read is still suspended.
    [](std::shared_ptr<const TarvelItem> it, std::shared_ptr<ReadOutcome> out) -> QCoro::Task<> {
        try {
            auto read = readAllDropBytes(it->openRead());
            out->bytes = co_await read;
        } catch (const std::exception& error) {
            out->failure = QString::fromUtf8(error.what());
        }
        out->done = true;
    }(std::move(item), outcome);
    velk::test::waitUntil([outcome] { return outcome->done; });
    return outcome;
}

} // namespace

// Holds both ends of one hub, the view and a target that counts enters and exits and keeps the
// drops. The callbacks capture the fixture, so they are valid only while it lives.
class EndToEndDropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.resize(400, 300);
        registrar = std::make_unique<engine::PluginRegistrar>("TarvelPluginCApi", hub.platform(), &view);
        TarvelPluginCApiRegisterWithRegistrar(registrar->ref());
        edit = new QTextEdit;
        DropTarget::Options options;
        options.acceptedKinds = {DropItemKind::file, DropItemKind::string};
        // Binds the target to the fixture's own bridge, which leaves the process-wide one
        // untouched for the test that needs its first use.
        options.drop = &drop;
        options.onDragEntered = [this](const DragDetails&) { ++entered; };
        options.onDragExited = [this] { ++exited; };
        options.onDrop = [this](DropDetails details) -> QCoro::Task<> {
            drops.push_back(details);
            co_return;
        };
        target = new DropTarget(edit, std::move(options), &view);
        // The target starts at the view's origin and fills it, so a point has the same coordinates
        // in the target as in the view.
        target->setGeometry(0, 0, 400, 300);
        view.show();
    }

    // The registrar goes first, while the view and the hub it was given still exist.
    void TearDown() override { registrar.reset(); }

    // What a desktop drag does: events to the widget under the pointer, in its coordinates.
    void dragAndDrop(QPoint inView, QMimeData* data)
    {
        // childAt finds the innermost visible child, so the events start at the widget under the
        // pointer and not at the target directly.
        QWidget* under = view.childAt(inView);
        // A fatal assertion leaves only this helper; the calling test goes on and fails at its own
        // wait.
        ASSERT_NE(under, nullptr);
        const QPoint local = under->mapFrom(&view, inView);
        QDragEnterEvent enter(local, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(under, &enter);
        QDragMoveEvent move(local, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(under, &move);
        QDropEvent drop(QPointF(local), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(under, &drop);
    }

    engine::MessengerHub hub;
    // Declared before the view and so destroyed after it, because the target placed on the view
    // holds a pointer to this bridge.
    DesktopDrop drop{hub.application()};
    engine::EngineView view;
    std::unique_ptr<engine::PluginRegistrar> registrar;
    QTextEdit* edit = nullptr;
    DropTarget* target = nullptr;
    int entered = 0;
    int exited = 0;
    std::vector<DropDetails> drops;
};

TEST_F(EndToEndDropTest, DroppedFilesReachTheTargetWithTheirBytesAndNotTheTextEdit)
{
    QTemporaryDir dir;
    const QByteArray first("first file\n");
    QByteArray second(70000, '\0');
    // The pattern repeats every 253 bytes, which is out of step with power-of-two block sizes:
    // byte 256 is 3, not 0. A lost or swapped block therefore changes the content.
    for (int i = 0; i < second.size(); ++i)
        second[i] = char(i % 253);
    const QString firstPath = dir.filePath("notes.txt");
    const QString secondPath = dir.filePath("data.bin");
    for (const auto& [path, bytes] : {std::pair{firstPath, first}, std::pair{secondPath, second}}) {
        // The file object ends with each turn of the loop, which flushes and closes the file
        // before the drag begins.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(firstPath), QUrl::fromLocalFile(secondPath)});

    dragAndDrop({120, 80}, &data);
    ASSERT_TRUE(velk::test::waitUntil([this] { return !drops.empty(); }));
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(exited, 1) << "the hovered target hears that the drag left before the drop";
    const DropDetails& details = drops.front();
    EXPECT_EQ(details.globalPosition, QPointF(120, 80));
    EXPECT_EQ(details.localPosition, QPointF(120, 80));
    ASSERT_EQ(details.items.size(), 2);
    const QString paths[] = {firstPath, secondPath};
    const QByteArray contents[] = {first, second};
    for (int i = 0; i < 2; ++i) {
        // The cast checks the concrete kind of the item, which the shared base pointer does not
        // show.
        const auto* file = dynamic_cast<const DropFileItem*>(details.items[i].get());
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->localPath(), paths[i]);
        const auto read = readItem(details.items[i]);
        EXPECT_TRUE(read->failure.isEmpty()) << read->failure.toStdString();
        EXPECT_EQ(read->bytes, contents[i]);
    }
    EXPECT_EQ(details.items[0]->mimeType(), QStringLiteral("text/plain"));
    // A text edit inserts dropped text and links by default, so an empty document shows that the
    // drop did not get to it.
    EXPECT_TRUE(edit->toPlainText().isEmpty());
}

TEST_F(EndToEndDropTest, DroppedTextArrivesAsAStringItem)
{
    QMimeData data;
    data.setText(QStringLiteral("hello"));
    dragAndDrop({10, 10}, &data);
    ASSERT_TRUE(velk::test::waitUntil([this] { return !drops.empty(); }));
    ASSERT_EQ(drops.front().items.size(), 1);
    const auto* text = dynamic_cast<const DropStringItem*>(drops.front().items[0].get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->value(), QStringLiteral("hello"));
    EXPECT_EQ(text->mimeType(), QStringLiteral("text/plain"));
    EXPECT_TRUE(edit->toPlainText().isEmpty());
}

// The process's one bridge binds to the engine that runs when it is first used, as in the
// application, where the runner has registered the plugin on that engine. This test owns that
// first use: no other test of this program touches DesktopDrop::instance().
TEST(DesktopDropInstance, TalksThroughTheRunningEngine)
{
    QTemporaryDir data;
    engine::Engine running(engine::EngineProject::fromFolder(data.path(), {}));
    TarvelPluginCApiRegisterWithRegistrar(running.registrarForPlugin(QStringLiteral("TarvelPluginCApi")));
    engine::EngineView* view = running.view();
    view->resize(300, 200);

    auto texts = std::make_shared<QStringList>();
    // No bridge is set in these options, so the target has to use the process's own.
    DropTarget::Options options;
    options.acceptedKinds = {DropItemKind::string};
    options.onDrop = [texts](DropDetails details) -> QCoro::Task<> {
        for (const auto& item : details.items) {
            // Items of another kind are passed over, and a drop without text leaves the list empty
            // until the wait fails.
            if (const auto* text = dynamic_cast<const DropStringItem*>(item.get()))
                texts->append(text->value());
        }
        co_return;
    };
    auto* target = new DropTarget(new QTextEdit, std::move(options), view);
    target->setGeometry(0, 0, 300, 200);
    view->show();

    // The events hold only a pointer to this data, so it has to outlive both sendEvent calls.
    QMimeData dragged;
    dragged.setText(QStringLiteral("through the engine"));
    QWidget* under = view->childAt(50, 50);
    ASSERT_NE(under, nullptr);
    const QPoint local = under->mapFrom(view, QPoint(50, 50));
    // Qt delivers a drop only to the widget that accepted the drag's enter.
    QDragEnterEvent enter(local, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(under, &enter);
    QDropEvent drop(QPointF(local), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(under, &drop);
    ASSERT_TRUE(velk::test::waitUntil([texts] { return !texts->isEmpty(); }));
    // Comparing the whole list also catches a text that is delivered twice.
    EXPECT_EQ(*texts, QStringList({"through the engine"}));
}
