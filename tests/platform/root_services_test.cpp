/*
 * Starts the application through its real entry point with an in-memory preferences store and an
 * idle window host, then looks at the services its root holds. The root widget arrives through the
 * content callback and is kept by the test, while the start task yields the root object. The home
 * page's services are derived from that root and compared with it pointer by pointer. The root is
 * used only before the content is released at the end.
 */
#include "platform/in_memory_preferences_store.h"
#include "platform/keychain_secure_store.h"
#include "platform/widgets/qt_clipboard.h"
#include "platform/widgets/qt_url_launcher.h"
#include "shell/home/home_page.h"
#include "shell/run_velk.h"
#include "shell/velk_app.h"

#include "core/desktop_window_kit/window_host.h"

#include "core/localization/localization.h"
#include "platform_tasks.h"

#include <gtest/gtest.h>

#include <memory>

using namespace velk;
using namespace velk::test;

namespace {

// A window host that opens nothing; the main window never calls it here.
class IdleWindowHost : public WindowHost {
public:
    QCoro::Task<qint64> createWindow(QString) override { co_return 0; }
    QCoro::Task<QList<qint64>> liveWindowIds() override { co_return {}; }
    QCoro::Task<> setFrame(qint64, QRectF) override { co_return; }
    QCoro::Task<> center(qint64) override { co_return; }
    QCoro::Task<> setTitle(qint64, QString) override { co_return; }
    QCoro::Task<> show(qint64) override { co_return; }
    QCoro::Task<> close(qint64) override { co_return; }
    QCoro::Task<JsonValue> invoke(qint64, QString, JsonValue) override { co_return JsonValue(); }
    void setCallHandler(CallHandler) override {}
};

} // namespace

// The running application hands the screens the real platform services, never doubles and
// never globals: the root builds them once and the home page passes the same objects on.
TEST(RootServices, TheRootBuildsTheProductionPlatformServicesAndTheHomePageGetsThem)
{
    // Declared ahead of the entry because the callback below captures it by reference and fills it
    // during the start.
    std::unique_ptr<QWidget> content;
    VelkEntry entry;
    entry.assetsPath = QStringLiteral(VELK_SOURCE_DIR "/assets");
    entry.preferences = std::make_shared<InMemoryPreferencesStore>();
    entry.windowHost = std::make_shared<IdleWindowHost>();
    entry.setContent = [&content](QWidget* root) { content.reset(root); };
    // Runs the start to its end before anything is inspected; the entry is moved in and must not
    // be used afterwards.
    const auto started = finish(runVelk(std::move(entry)));
    ASSERT_TRUE(started.value.has_value()) << errorMessage(started.error);
    VelkApp* root = *started.value;

    const VelkApp::Services& services = root->services();
    EXPECT_TRUE(std::dynamic_pointer_cast<KeychainSecureStore>(services.secureStore));
    // Only presence is checked for the HTTP client, while its neighbours are also checked for
    // their concrete type.
    EXPECT_TRUE(services.httpClient);
    EXPECT_TRUE(std::dynamic_pointer_cast<QtClipboard>(services.clipboard));
    EXPECT_TRUE(std::dynamic_pointer_cast<QtUrlLauncher>(services.urlLauncher));

    const HomePage::Services home = HomePage::servicesFor(*root);
    // Equality here is identity: a second store of the same type built for the home page would
    // fail.
    EXPECT_EQ(home.secureStore, services.secureStore);
    EXPECT_EQ(home.httpClient, services.httpClient);
    EXPECT_EQ(home.clipboard, services.clipboard);
    EXPECT_EQ(home.urlLauncher, services.urlLauncher);

    content.reset();
    // The language belongs to a process-wide instance, so it is set to English for tests that run
    // later in the same process.
    Localization::instance().setLanguage(AppLanguage::english);
}
