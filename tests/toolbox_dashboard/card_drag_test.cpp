#include "dashboard_fixture.h"

#include "engine/engine_view.h"
#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/presentation/dashboard/tool_card.h"
#include "tarvel_plugin/tarvel_plugin_c_api.h"

#include <QApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QScopeGuard>
#include <QTimer>

namespace velk::test {
namespace {

constexpr const char* cardDragChildVariable = "VELK_CARD_DRAG_CHILD";

void sendMouse(QWidget* widget, QEvent::Type type, QPoint local, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, widget->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A card dragged onto another inside the engine's view, with the drop plugin registered on that
// view as the host program does, lands behind the target and the new order is saved. The
// offscreen platform ends every drag at once, so the test runs itself again on the minimal
// platform, whose drag runs inside this process.
TEST_F(DashboardTest, CardDragInsideTheDropPluginsViewReordersAndIsStored)
{
    if (qEnvironmentVariable(cardDragChildVariable) != QLatin1String("1")) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("minimal:enable_fonts"));
        environment.insert(QString::fromLatin1(cardDragChildVariable), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral(
                        "--gtest_filter=DashboardTest.CardDragInsideTheDropPluginsViewReordersAndIsStored")});
        // As long as the child runs, however busy the machine (CTest's timeout ends a hang).
        ASSERT_TRUE(child.waitForFinished(-1));
        const QByteArray output = child.readAll();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
        return;
    }

    engine::EngineView view;
    view.resize(1000, 800);
    view.layout()->addWidget(root.get());
    // The fixture deletes its root itself.
    const auto unparent = qScopeGuard([this] { root->setParent(nullptr); });

    engine::MessengerHub hub;
    engine::PluginRegistrar registrar("TarvelPluginCApi", hub.platform(), &view);
    TarvelPluginCApiRegisterWithRegistrar(registrar.ref());
    int channelMessages = 0;
    engine::MethodChannel appSide{hub.application(), "com.corvalent.tarvel"};
    appSide.setMethodCallHandler(
        [&](const engine::MethodCall&, std::unique_ptr<engine::MethodResult> result) {
            ++channelMessages;
            result->success();
        });

    createPage(false);
    view.show();
    drainEvents();
    const QList<DashboardTool> visible = controller->record().visibleTools();
    ASSERT_GE(visible.size(), 3);
    const DashboardTool dragged = visible[0];
    const DashboardTool target = visible[2];
    ToolCard* sourceCard = page->card(dragged);
    ToolCard* targetCard = page->card(target);
    ASSERT_TRUE(sourceCard && targetCard && sourceCard->dragHandle());
    ASSERT_TRUE(waitUntil([&] { return targetCard->isVisible() && sourceCard->dragHandle()->isVisible(); }));

    QWidget* handle = sourceCard->dragHandle();
    const QPoint grab = handle->rect().center();
    const QPoint over = targetCard->rect().center();
    // These run inside the drag's own event loop.
    QTimer::singleShot(0, targetCard, [&] {
        sendMouse(targetCard, QEvent::MouseMove, over, Qt::LeftButton);
        sendMouse(targetCard, QEvent::MouseMove, over + QPoint(2, 2), Qt::LeftButton);
        sendMouse(targetCard, QEvent::MouseButtonRelease, over + QPoint(2, 2), Qt::NoButton);
    });
    sendMouse(handle, QEvent::MouseButtonPress, grab, Qt::LeftButton);
    sendMouse(handle, QEvent::MouseMove, grab + QPoint(QApplication::startDragDistance() + 4, 0),
              Qt::LeftButton);
    drainEvents();

    ASSERT_TRUE(waitUntil([&] { return controller->record().order().has_value(); }));
    const QList<DashboardTool> order = *controller->record().order();
    EXPECT_EQ(order.indexOf(dragged), order.indexOf(target) + 1);
    ASSERT_TRUE(waitUntil([&] { return controller->record().pendingSaves() == 0; }));
    const std::optional<QString> stored = preferences->string(QStringLiteral("velk.toolbox.dashboard.v1"));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(DashboardStore::decode(*stored).order, order);
    // The card's own drag is none of the drop channel's business.
    EXPECT_EQ(channelMessages, 0);
}

} // namespace
} // namespace velk::test
