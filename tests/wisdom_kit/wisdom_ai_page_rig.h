/*
 * Builds a WisdomAiPage over a fake model service, so that a test can act as the user and then
 * look at what was asked. The constructor fills the shared state first, then makes and shows the
 * page and waits until its model has loaded. A test changes the state afterwards to steer the
 * requests that follow.
 */
#pragma once

#include "core/widgets/limited_line_edit.h"
#include "features/ai/domain/model_settings.h"
#include "features/wisdom/presentation/wisdom_ai_page.h"
#include "support/test_support.h"
#include "wisdom_kit/fake_wisdom_ai.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace velk::test {

// A page over fake model services, shown, with the model loaded.
struct WisdomAiPageRig {
    std::shared_ptr<FakeWisdomAiState> state = std::make_shared<FakeWisdomAiState>();
    std::function<void()> returnFromSettings;
    // Declared last so that it is destroyed first, while the members above still exist.
    std::unique_ptr<WisdomAiPage> page;

    explicit WisdomAiPageRig(WisdomAiContext context = {},
                             std::optional<ModelSettings> settings = std::nullopt)
    {
        const CustomModel model = fakeWisdomModel();
        // An empty ModelSettings passed in counts as given; only nullopt brings in the usable
        // default.
        state->settings = settings.value_or(ModelSettings({model}, model.id));
        state->defaultOutcome.content = validWisdomReply();
        WisdomAiPage::Services services;
        services.backend = fakeWisdomAiFactory(state);
        // Captures the rig's address, so a rig has to stay where it was built.
        services.settingsLink = [this](QWidget* parent, std::function<void()> onReturn) {
            returnFromSettings = std::move(onReturn);
            return new QLabel(QStringLiteral("settings"), parent);
        };
        page = std::make_unique<WisdomAiPage>(std::move(context), services);
        page->resize(720, 900);
        page->show();
        EXPECT_TRUE(waitUntil([this] { return !page->isLoadingModel(); }));
    }

    void send()
    {
        QTest::mouseClick(page->sendButton(), Qt::LeftButton);
        drainEvents();
    }
    void typeFollowUp(const QString& text) { page->followUpField()->setPlainText(text); }
};

} // namespace velk::test
