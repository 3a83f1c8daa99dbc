#pragma once

#include "app_update/fake_update_platform.h"
#include "app_update/update_test_support.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/time/clock.h"
#include "features/app_update/application/app_update_service.h"
#include "features/app_update/presentation/app_update_page.h"
#include "platform/http/http_client.h"
#include "support/fake_url_launcher.h"
#include "support/scripted_http_server.h"
#include "support/test_certificates.h"
#include "support/test_support.h"

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace velk::test {

// The same constant is used for the service's feed address and for the queued reply, so the two
// cannot drift apart.
inline const QByteArray kPageFeedPath = "/velk/updates/v1.json";
inline const QByteArray kPageDownloadPath = "/velk/updates/velk/update.exe";

// A shown update page over a scripted HTTPS feed, a fake platform and launcher, a fixed clock and a
// temporary download folder, in the light theme with no appearance overrides.
class AppUpdatePageRig {
public:
    AppUpdatePageRig()
    {
        ThemeContext::instance().apply(Brightness::light);
        PlatformAppearance::instance().setOverrides({});
    }
    ~AppUpdatePageRig()
    {
        // The page goes before the members, because its service holds plain pointers to the
        // launcher and the clock. Deleting a null page is harmless if none was opened.
        delete page;
        PlatformAppearance::instance().clearOverrides();
    }
    // The factory captures this rig and the options point into it, so a copy would leave them tied
    // to the first rig.
    AppUpdatePageRig(const AppUpdatePageRig&) = delete;
    AppUpdatePageRig& operator=(const AppUpdatePageRig&) = delete;

    AppUpdatePage::ServiceFactory factory()
    {
        // Each call builds a new service from the rig's current members. The callable must not
        // outlive the rig.
        return [this] {
            AppUpdateService::Options options;
            options.feed.candidates = {server.url(QString::fromLatin1(kPageFeedPath))};
            // The client gets the certificate of the rig's own authority, so it can accept the
            // local HTTPS server.
            options.feed.client = HttpClient(HttpClient::Options{{certificates.authority().toPem()}});
            options.feed.key = TestReleaseSigner::instance().key();
            options.platform = platform;
            options.launcher = &launcher;
            options.clock = &clock;
            options.version = QStringLiteral("1.0.1");
            // One below the default build 105 in serveRelease(), so that release counts as newer.
            options.build = QStringLiteral("104");
            options.downloadBase = base.path();
            options.downloadPage = QUrl(QStringLiteral("https://velk.example/velk.html"));
            return std::make_shared<AppUpdateService>(options);
        };
    }

    // A page over an installation the script reports as `detected`.
    AppUpdatePage* open(const QByteArray& detected = "inno")
    {
        // The answer has to be in place before the page is made, since detection may start
        // straight away. Open one page per rig, as the destructor deletes only the latest.
        platform->answer(detected);
        page = new AppUpdatePage(factory());
        page->resize(720, 560);
        page->show();
        // An expectation and not an assertion, because this function returns a value and a fatal
        // assertion needs a void one.
        EXPECT_TRUE(waitUntil([this] { return !AppUpdatePage::isBusy(page->phase()); }));
        return page;
    }

    QStringList buttonTexts() const
    {
        QStringList texts;
        for (QPushButton* button : page->shownButtons())
            texts.append(button->text());
        return texts;
    }
    static QString kindOf(const QPushButton* button) { return button->property("appButton").toString(); }

    // Every download folder left under the installer root.
    QStringList downloadFolders() const
    {
        // A folder that was never created gives an empty list, the same as one that has been
        // cleaned up.
        return QDir(QDir(base.path()).filePath(QStringLiteral("velk-inno-updates")))
            .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }

    void serveRelease(const QByteArray& installer, const QString& build = QStringLiteral("105"))
    {
        // The entry is derived from the installer's bytes, and only the build number is replaced.
        // Queue the release before the check that should find it.
        InnoEntry entry = InnoEntry::forFile(installer);
        entry.build = build;
        server.queueScript(
            kPageFeedPath,
            HttpScript::response(200, updateFeedWith(QStringLiteral("windows-inno-x64"), entry.json())));
    }

    void checkUntilDone()
    {
        QTest::mouseClick(page->checkButton(), Qt::LeftButton);
        // A timeout here ends only this helper, not the calling test, and prints the phase and
        // request count to show where it stuck.
        ASSERT_TRUE(waitUntil([this] { return !AppUpdatePage::isBusy(page->phase()); }))
            << int(page->phase()) << " requests " << server.requests().size() << " visible "
            << page->checkButton()->isVisible();
    }

    // Declared before the server, which is built from these certificates and is destroyed ahead of
    // them.
    TestCertificates certificates;
    ScriptedHttpsServer server{certificates};
    std::shared_ptr<FakeUpdatePlatform> platform = std::make_shared<FakeUpdatePlatform>();
    FakeUrlLauncher launcher;
    // 1,800,000,000 seconds times 1,000,000 gives microseconds, and the LL keeps the product in 64
    // bits.
    FakeClock clock{Instant::fromMicrosecondsSinceEpoch(1800000000LL * 1000000)};
    QTemporaryDir base;
    AppUpdatePage* page = nullptr;
};

} // namespace velk::test
