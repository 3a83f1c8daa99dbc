/*
 * Gives widget tests a real window around a controller whose surroundings are test doubles.
 * Building the rig shows the window first and creates the controller last, handing it the same
 * store, clock, timers and backend that the test keeps as members. A test can store briefs, call
 * load(), build a page from services() and push it, then find dialogs by object name and click
 * their buttons. What pages open or share ends up in lists the test reads afterwards.
 */
#pragma once

#include "core/app_services/page_navigator.h"
#include "core/app_services/transient_message_bar.h"
#include "core/design/app_icons.h"
#include "core/localization/app_language.h"
#include "core/localization/localization.h"
#include "core/system/timer_source.h"
#include "core/widgets/app_heading.h"
#include "features/product_discovery/application/product_discovery_controller.h"
#include "features/product_discovery/presentation/discovery_page_parts.h"
#include "features/toolbox/presentation/shared/tool_sharing.h"
#include "platform/in_memory_preferences_store.h"
#include "product_discovery/brief_fixtures.h"
#include "support/fake_clipboard.h"
#include "support/fake_discovery_backend.h"
#include "support/fake_file_dialogs.h"
#include "support/run_task.h"
#include "support/test_support.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace velk::test {

// A share sheet that remembers what it was asked to share.
class RecordingShareService : public ToolShareService {
public:
    // Finishes without waiting on anything. A missing text or attachment is stored as an empty
    // string, so both lists grow by one per call and the same index in each belongs to the same
    // share.
    QCoro::Task<> share(std::optional<QString> text, std::optional<QRect>,
                        std::optional<QString> attachment) override
    {
        texts.append(text.value_or(QString()));
        attachments.append(attachment.value_or(QString()));
        co_return;
    }
    QStringList texts;
    QStringList attachments;
};

// Installs a share sheet for one test, as on a platform that has one; Linux has none.
struct ShareSheetScope {
    std::shared_ptr<RecordingShareService> service = std::make_shared<RecordingShareService>();
    ShareSheetScope() { setToolShareService(service); }
    // Puts back null rather than the service that was set before, so an inner scope would also end
    // an outer one.
    ~ShareSheetScope() { setToolShareService(nullptr); }
};

// A shown window with a page navigator and the message bar, and a discovery controller over an
// in-memory store, a hand-set clock in Berlin, hand-moved timers and scripted model services.
struct DiscoveryScreensRig {
    // Declared before the navigator and the bar because their initializers call window.get(), and
    // members are initialized in declaration order.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    PageNavigator* navigator = new PageNavigator(window.get());
    TransientMessageBar* bar = new TransientMessageBar(window.get());
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    // Berlin is one hour ahead of UTC in early March, so the local time at the start is 10:00 on 5
    // March.
    std::shared_ptr<FakeClock> clock =
        std::make_shared<FakeClock>(instantAt("2026-03-05T09:00:00Z"), QTimeZone("Europe/Berlin"));
    std::shared_ptr<FakeTimerSource> timers = std::make_shared<FakeTimerSource>();
    std::shared_ptr<FakeDiscoveryBackend> backend = std::make_shared<FakeDiscoveryBackend>();
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::shared_ptr<ScriptedFileDialogs> dialogs = std::make_shared<ScriptedFileDialogs>();
    std::unique_ptr<ProductDiscoveryController> controller;
    // One entry per opening; an empty optional means it was opened without a task.
    QList<std::optional<DevelopmentTask>> nearbyOpened;
    QList<QUrl> websitesOpened;

    explicit DiscoveryScreensRig(QSize size = {720, 1000})
    {
        // The language belongs to a process-wide instance and stays English after the rig is gone.
        Localization::instance().setLanguage(AppLanguage::english);
        AppIcons::setDirectory(QStringLiteral(VELK_BINARY_DIR "/data/assets/icons"));
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);
        navigator->setRootPage(new QWidget);
        window->resize(size);
        window->show();
        // click() requires visible buttons, and a child widget is visible only when its window is
        // shown.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        DiscoveryControllerServices services;
        services.preferences = preferences;
        services.clock = clock;
        services.timers = timers;
        services.backend = backend;
        controller = std::make_unique<ProductDiscoveryController>(services);
    }

    ~DiscoveryScreensRig()
    {
        // The window goes first so that its pages are destroyed while the controller still exists.
        // From here on the navigator pointer dangles.
        window.reset();
        controller->dispose();
    }

    DiscoveryPageServices services(bool nearby = true)
    {
        DiscoveryPageServices s;
        s.clipboard = clipboard;
        s.fileDialogs = dialogs;
        // The callbacks capture this rig, so they must not be called after it is destroyed.
        s.openWebsite = [this](QWidget*, const QUrl& url) { websitesOpened.append(url); };
        // With nearby false the callback is left unset, for a page that has no way to open nearby
        // devices.
        if (nearby)
            s.openNearbyDevices = [this](QWidget*, std::optional<DevelopmentTask> task) {
                nearbyOpened.append(task);
            };
        s.modelSettingsPage = [] { return new QWidget; };
        return s;
    }

    void storeBriefs(const QList<ProductBrief>& briefs)
    {
        // Writes with the key and encoding of ProductBriefStore, into the same store the
        // controller holds.
        preferences->putStringList(ProductBriefStore::briefsKey, ProductBriefStore::encode(briefs));
    }

    // Loads the controller in the foreground and lets whatever the load started settle.
    void load()
    {
        controller->setForeground(true);
        finishTask(controller->load());
        settle();
    }
    void settle()
    {
        // A timeout is recorded as a failure but does not stop the test. Events are drained after
        // the controller is idle so that updates it queued reach the widgets.
        EXPECT_TRUE(waitUntil([this] { return controller->idle(); }));
        drainEvents();
    }

    template <typename Page> Page* push(Page* page)
    {
        navigator->push(QStringLiteral("/test"), page);
        drainEvents();
        return page;
    }

    QDialog* dialog(const char* name) const
    {
        // Several dialogs may share a name, and a closed one can remain a child of the window, so
        // hidden ones are passed over.
        for (QDialog* d : window->findChildren<QDialog*>(QString::fromLatin1(name))) {
            if (d->isVisible())
                return d;
        }
        return nullptr;
    }
    QDialog* waitForDialog(const char* name) const
    {
        // The result of the wait is ignored because the lookup after it gives null on a timeout.
        waitUntil([this, name] { return dialog(name) != nullptr; });
        return dialog(name);
    }
    QPushButton* dialogButton(const char* dialogName, const char* buttonName) const
    {
        QDialog* d = dialog(dialogName);
        return d ? d->findChild<QPushButton*>(QString::fromLatin1(buttonName)) : nullptr;
    }
    void click(QAbstractButton* button) const
    {
        // A failed assertion leaves only this function, and the calling test goes on. A null from
        // dialogButton() is therefore reported here instead of being dereferenced.
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible());
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        drainEvents();
    }
    // The texts of the visible buttons of a dialog, in layout order.
    QStringList dialogButtonTexts(const char* name) const
    {
        QStringList texts;
        // A dialog that is not showing gives an empty list, the same as one without visible
        // buttons.
        if (QDialog* d = dialog(name)) {
            for (QPushButton* b : d->findChildren<QPushButton*>()) {
                if (b->isVisible())
                    texts.append(b->text());
            }
        }
        return texts;
    }
    // Empty once the bar is hidden, so the text of an earlier message is not mistaken for a
    // current one.
    QString message() const { return bar->isShowing() ? bar->text() : QString(); }
};

} // namespace velk::test
