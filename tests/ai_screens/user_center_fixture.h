/*
 * Puts a real user centre page on a shown navigator and replaces the services it calls with
 * recorders. Opening a website only stores its address, and the two page factories count their
 * calls and hand back empty named widgets. Tests then compare what was recorded with the state of
 * the navigator.
 */
#pragma once

#include "core/app_services/page_navigator.h"
#include "core/localization/app_language.h"
#include "core/localization/localization.h"
#include "features/ai/presentation/user_center_page.h"
#include "support/test_support.h"

#include <QList>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace velk::test {

// The user centre on a navigator, with the pages it opens recorded instead of shown.
struct Opened {
    QList<QUrl> addresses;
    int appUpdates = 0;
    int discoverySettings = 0;
};

class UserCenterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The language is set before the page is built, so its first texts are already English.
        Localization::instance().setLanguage(AppLanguage::english);
        navigator = std::make_unique<PageNavigator>();
        navigator->setRootPage(new QWidget);
        navigator->resize(480, 640);
        navigator->show();
        UserCenterPage::Services services;
        // Each callback holds its own shared pointer to the record, so a late call still has
        // somewhere to write.
        services.openWebsite = [opened = opened](QWidget*, const QUrl& address) {
            opened->addresses.append(address);
        };
        services.appUpdatePage = [opened = opened] {
            ++opened->appUpdates;
            auto* page = new QWidget;
            page->setObjectName(QStringLiteral("fakeAppUpdatePage"));
            return page;
        };
        services.discoverySettingsPage = [opened = opened] {
            ++opened->discoverySettings;
            auto* page = new QWidget;
            page->setObjectName(QStringLiteral("fakeDiscoverySettingsPage"));
            return page;
        };
        center = new UserCenterPage(std::move(services));
        navigator->push(QStringLiteral("/user-center"), center);
        drainEvents();
    }

    void TearDown() override
    {
        // The navigator goes first, so no page is left to react to the language change. After
        // this, center must not be used.
        navigator.reset();
        Localization::instance().setLanguage(AppLanguage::english);
        drainEvents();
    }

    std::shared_ptr<Opened> opened = std::make_shared<Opened>();
    std::unique_ptr<PageNavigator> navigator;
    // Not owned by the fixture, and valid only while the page is on the navigator.
    UserCenterPage* center = nullptr;
};

} // namespace velk::test
