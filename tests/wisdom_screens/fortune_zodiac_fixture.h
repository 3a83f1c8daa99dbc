/*
 * Sets up and clears away a window in which one page can be shown and driven by a test. SetUp
 * makes the fakes first, then the window with its children, and last hands the fakes and the
 * lifecycle to ScopedWisdomPageServices, so a page that uses them has to be created after SetUp.
 * The test keeps its own pointers to the same fakes and steers the page through them, then reads
 * the outcome from the page, the message bar or an open dialog. TearDown runs the other way round,
 * with the services last.
 */
#pragma once

#include "core/app_services/app_lifecycle.h"
#include "core/app_services/page_navigator.h"
#include "core/app_services/transient_message_bar.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/system/secure_random.h"
#include "core/time/clock.h"
#include "features/wisdom/presentation/wisdom_page_services.h"
#include "platform/in_memory_preferences_store.h"
#include "support/run_task.h"
#include "support/test_support.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace velk::test {

// A window with a page stack and a message bar, the wisdom pages' services held by the test: an
// in-memory preferences store, a hand-set clock, scripted random numbers and the lifecycle.
class FortuneZodiacPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The theme belongs to the process and not to this fixture, so one that is already applied
        // is kept.
        if (!ThemeContext::instance().isApplied())
            ThemeContext::instance().apply(Brightness::light);
        PlatformAppearance::Overrides overrides;
        overrides.reducedMotion = true;
        overrides.textScale = 1.0;
        PlatformAppearance::instance().setOverrides(overrides);
        preferences = std::make_shared<InMemoryPreferencesStore>();
        clock = std::make_shared<FakeClock>(at("2025-06-05T09:00:00.000Z"));
        random = std::make_shared<ScriptedRandom>();
        root = std::make_unique<QWidget>();
        root->resize(900, 1400);
        auto* layout = new QVBoxLayout(root.get());
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new PageNavigator(root.get());
        layout->addWidget(navigator);
        // The bar and the lifecycle get the window as parent and go with it, which is why they are
        // held as plain pointers.
        bar = new TransientMessageBar(root.get());
        lifecycle = new AppLifecycle(root.get());
        WisdomPageServices services;
        services.preferences = preferences;
        services.lifecycle = lifecycle;
        services.clock = clock;
        services.random = random;
        scoped = std::make_unique<ScopedWisdomPageServices>(std::move(services));
    }

    void TearDown() override
    {
        // Dialogs are deleted on their own, whoever their parent is, so none left open by one test
        // can be found by openDialog in the next.
        for (QDialog* dialog : allDialogs())
            delete dialog;
        // The window goes before the services, and the events in between let deferred deletions
        // run, so pages can still reach their services while they are destroyed.
        root.reset();
        drainEvents();
        scoped.reset();
        PlatformAppearance::instance().clearOverrides();
    }

    static Instant at(const char* iso) { return Instant::parse(QString::fromUtf8(iso)).value(); }

    void setMotion(bool reduced)
    {
        // Starts from a default Overrides, so the text scale has to be set here again or the value
        // from SetUp would be lost.
        PlatformAppearance::Overrides overrides;
        overrides.reducedMotion = reduced;
        overrides.textScale = 1.0;
        PlatformAppearance::instance().setOverrides(overrides);
    }

    // Shows the page as the window's root page.
    template <typename Page> Page* show(Page* page)
    {
        navigator->setRootPage(page);
        root->show();
        drainEvents();
        return page;
    }

    static QList<QDialog*> allDialogs()
    {
        QList<QDialog*> dialogs;
        for (QWidget* widget : QApplication::allWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(widget))
                dialogs.append(dialog);
        }
        return dialogs;
    }

    // Finds a visible dialog of type T by object name; an empty name matches any of them. Gives
    // null when there is none.
    template <typename T = QDialog> static T* openDialog(const QString& name)
    {
        for (QWidget* widget : QApplication::allWidgets()) {
            auto* dialog = qobject_cast<T*>(widget);
            if (dialog && dialog->isVisible() && (name.isEmpty() || dialog->objectName() == name))
                return dialog;
        }
        return nullptr;
    }

    // Answers the confirmation dialog that the page opened.
    static bool answerConfirm(bool confirm)
    {
        QDialog* dialog = nullptr;
        // The wait leaves the dialog it found in the variable above. False means that no
        // confirmation appeared in time, so nothing was answered.
        if (!waitUntil([&] { return (dialog = openDialog(QStringLiteral("toolbox.confirm"))) != nullptr; }))
            return false;
        if (confirm)
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("toolbox.confirm.accept")),
                              Qt::LeftButton);
        else
            dialog->reject();
        drainEvents();
        return true;
    }

    QString message() const { return bar->isShowing() ? bar->text() : QString(); }

    std::shared_ptr<InMemoryPreferencesStore> preferences;
    std::shared_ptr<FakeClock> clock;
    std::shared_ptr<ScriptedRandom> random;
    std::unique_ptr<QWidget> root;
    PageNavigator* navigator = nullptr;
    TransientMessageBar* bar = nullptr;
    AppLifecycle* lifecycle = nullptr;
    std::unique_ptr<ScopedWisdomPageServices> scoped;
};

} // namespace velk::test
