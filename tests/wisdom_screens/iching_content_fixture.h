/*
 * Runs an I Ching page on fakes and supplies the steps its tests share: opening, typing, casting
 * and reading back what was stored. The empty root page lies under the one that open pushes, so
 * popping is a real way to leave and open can be called again on the same store. Coins wait in one
 * queue and are taken in order, so queueLine has to come before the click that uses them. A cast
 * is followed by a save, and castLine waits for both, after which stored can be compared with the
 * page.
 */
#pragma once

#include "support/run_task.h"
#include "support/test_support.h"

#include "core/app_services/app_lifecycle.h"
#include "core/app_services/page_navigator.h"
#include "core/app_services/transient_message_bar.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/system/secure_random.h"
#include "core/time/clock.h"
#include "core/widgets/limited_line_edit.h"
#include "features/wisdom/data/wisdom_store.h"
#include "features/wisdom/presentation/iching_content.h"
#include "features/wisdom/presentation/wisdom_page_services.h"
#include "platform/in_memory_preferences_store.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace velk::test {

// An I Ching page in a window with a page stack, a message bar and a lifecycle, over an
// in-memory store, a fixed clock and scripted coins.
class IChingPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ThemeContext::instance().apply(Brightness::light);
        // The tests compare English texts and one of them switches to Arabic, so the language is
        // set anew for each test.
        Localization::instance().setLanguage(AppLanguage::english);
        setReducedMotion(true);
        preferences = std::make_shared<InMemoryPreferencesStore>();
        clock = std::make_shared<FakeClock>(Instant::parse(u"2026-01-05T09:00:00.000Z").value());
        random = std::make_shared<ScriptedRandom>();
        window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        navigator = new PageNavigator(window.get());
        column->addWidget(navigator);
        messages = new TransientMessageBar(window.get());
        lifecycle = new AppLifecycle(window.get());
        navigator->setRootPage(new QWidget);
        window->resize(640, 1400);
        // The window is shown before any page is pushed, as isVisible is true only for a widget
        // whose ancestors are shown too.
        window->show();
        WisdomPageServices services;
        services.preferences = preferences;
        services.lifecycle = lifecycle;
        services.clock = clock;
        services.random = random;
        scoped = std::make_unique<ScopedWisdomPageServices>(services);
    }

    void TearDown() override
    {
        for (QWidget* widget : QApplication::allWidgets()) {
            // Rejecting answers an open confirmation with no, while the page that asked for it
            // still exists.
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
                dialog->reject();
        }
        // Pages are destroyed, and their last events run, while the services are still in place.
        window.reset();
        drainEvents();
        scoped.reset();
        PlatformAppearance::instance().clearOverrides();
    }

    static void setReducedMotion(bool reduced)
    {
        PlatformAppearance::Overrides overrides;
        overrides.reducedMotion = reduced;
        PlatformAppearance::instance().setOverrides(overrides);
    }

    // Pushes a new page holding the I Ching content and waits for its first load.
    IChingContent* open()
    {
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        // The second argument builds the frame around the content from the two widgets it is
        // given. Adding them to the layout makes the frame their parent.
        auto* content = new IChingContent(nullptr, [](QWidget* beforeFavorite, QWidget* body) {
            auto* frame = new QWidget;
            auto* frameColumn = new QVBoxLayout(frame);
            frameColumn->addWidget(beforeFavorite, 0, Qt::AlignTrailing);
            frameColumn->addWidget(body);
            frameColumn->addStretch(1);
            return frame;
        });
        column->addWidget(content);
        navigator->push(QStringLiteral("/tools/ichingDivination"), page);
        drainEvents();
        // The wait needs the load to end, so a test that holds the reads has to build and push its
        // page itself.
        waitUntil([content] { return !content->isBusy(); });
        return content;
    }

    // Coins for one line of the given sum: 0 is a yin face (2), 1 a yang face (3).
    void queueLine(int sum)
    {
        // The sum runs from 6 to 9, and what it has above 6 is the number of yang faces. For 7 the
        // coins are 1, 0, 0, which count 3 + 2 + 2; for 9 they are 1, 1, 1, which count 3 + 3 + 3.
        const int yang = sum - 6;
        for (int i = 0; i < 3; ++i)
            random->pushWhole(i < yang ? 1 : 0);
    }

    void type(IChingContent* content, const QString& text)
    {
        content->questionField()->setFocus();
        // Inserts at the cursor and keeps the text already there, so a second call adds to the
        // question.
        content->questionField()->insertPlainText(text);
    }

    // Casts one line under reduced motion and waits until its save ended.
    void castLine(IChingContent* content, int sum)
    {
        queueLine(sum);
        // The count is taken before the click because under reduced motion the line is there as
        // soon as the click returns. A failed assertion leaves only this helper, and the calling
        // test goes on.
        const qsizetype before = content->throws().size();
        content->castButton()->click();
        ASSERT_TRUE(waitUntil([&] { return content->throws().size() == before + 1 && !content->isBusy(); }));
    }

    std::optional<IChingSession> stored() const
    {
        // Decodes the stored string itself and not the page's state, so it shows what a new page
        // would find. It is empty until a session has been saved, so tests wait for a value before
        // they look inside.
        return IChingSession::restore(preferences->string(WisdomStore::ichingKey));
    }

    QDialog* confirmDialog() const
    {
        for (QWidget* widget : QApplication::allWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(widget);
                dialog && dialog->isVisible() && dialog->objectName() == u"toolbox.confirm"_qs)
                return dialog;
        }
        return nullptr;
    }

    QString lastMessage() const { return messages && messages->isShowing() ? messages->text() : QString(); }

    std::shared_ptr<InMemoryPreferencesStore> preferences;
    std::shared_ptr<FakeClock> clock;
    std::shared_ptr<ScriptedRandom> random;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<ScopedWisdomPageServices> scoped;
    PageNavigator* navigator = nullptr;
    TransientMessageBar* messages = nullptr;
    AppLifecycle* lifecycle = nullptr;
};

} // namespace velk::test
