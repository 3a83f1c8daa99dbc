/*
 * Gives the model page tests a shown window, in-memory stores and helpers for dialogs. A test
 * fills the stores, passes services() to a page and pushes that page on the navigator; page and
 * test then share the same store objects, so either sees what the other wrote. Dialogs are found
 * by object name among the window's descendants, and must be open before they can be answered.
 */
#pragma once

#include "core/app_services/page_navigator.h"
#include "core/app_services/transient_message_bar.h"
#include "core/design/app_icons.h"
#include "core/localization/app_language.h"
#include "core/localization/localization.h"
#include "features/ai/domain/custom_model.h"
#include "features/ai/presentation/model_dialogs.h"
#include "features/ai/presentation/model_page_services.h"
#include "platform/in_memory_preferences_store.h"
#include "support/in_memory_secure_store.h"
#include "support/test_support.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace velk::test {

// A local model the pages show in their pictures and theme switches.
inline CustomModel galleryLocalModel()
{
    CustomModel local;
    local.id = QStringLiteral("l");
    local.name = QStringLiteral("llama3.3");
    local.kind = ModelKind::local;
    local.endpoint = QStringLiteral("http://127.0.0.1:11434/v1");
    return local;
}

// A shown window holding a page navigator and the short-message bar, with the model pages'
// stores on in-memory doubles.
struct ModelPagesRig {
    // Comes first because the navigator and the bar are constructed with this window. It is also
    // destroyed last, after the rig has let go of its own store pointers; services handed out keep
    // the stores alive through their own.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    PageNavigator* navigator = new PageNavigator(window.get());
    TransientMessageBar* bar = new TransientMessageBar(window.get());
    std::shared_ptr<InMemorySecureStore> secure = std::make_shared<InMemorySecureStore>();
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    HttpClient http;

    explicit ModelPagesRig(QSize size = {640, 900})
    {
        // The tests compare English texts, so the language is fixed here for the whole
        // application.
        Localization::instance().setLanguage(AppLanguage::english);
        AppIcons::setDirectory(QStringLiteral(VELK_BINARY_DIR "/data/assets/icons"));
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // Only the navigator joins the layout; the bar is not placed or sized by it.
        layout->addWidget(navigator);
        // An empty page at the bottom gives pop() and popToRoot() something to return to.
        navigator->setRootPage(new QWidget);
        window->resize(size);
        window->show();
        // A fatal ASSERT cannot be used in a constructor, so a window that never appears is
        // recorded and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    ModelPageServices services() const
    {
        // Each call makes new store wrappers, but over the same in-memory objects, so data written
        // through one result shows up in another.
        ModelPageServices s;
        s.settings = std::make_shared<const ModelSettingsStore>(secure);
        s.usage = std::make_shared<const ModelUsageStore>(preferences);
        s.http = http;
        return s;
    }

    // The visible dialog of that name, if one is open.
    QDialog* dialog(const char* name) const
    {
        // A closed dialog can remain a child of the window for a while, so hidden ones are passed
        // over.
        for (QDialog* d : window->findChildren<QDialog*>(QString::fromLatin1(name))) {
            if (d->isVisible())
                return d;
        }
        return nullptr;
    }
    bool waitForDialog(const char* name) const
    {
        return waitUntil([this, name] { return dialog(name) != nullptr; });
    }
    // Presses a button of the open choice dialog: its filled (accept) or text (reject) button.
    void answerChoice(bool accept) const
    {
        QDialog* d = dialog(modelDialogNames::choice);
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_NE(d, nullptr);
        auto* button = d->findChild<QPushButton*>(
            QString::fromLatin1(accept ? modelDialogNames::choiceAccept : modelDialogNames::choiceReject));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        drainEvents();
    }
    QString choiceTitle() const
    {
        QDialog* d = dialog(modelDialogNames::choice);
        // A missing dialog or label gives an empty string, so the caller's comparison fails
        // instead of a null pointer being used.
        auto* title = d ? d->findChild<QLabel*>(QStringLiteral("modelDialogTitle")) : nullptr;
        return title ? title->text() : QString();
    }
    void dismissDialog(const char* name) const
    {
        if (QDialog* d = dialog(name))
            QTest::keyClick(d, Qt::Key_Escape);
        drainEvents();
    }
};

} // namespace velk::test
