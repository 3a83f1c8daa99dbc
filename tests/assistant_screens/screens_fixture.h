#pragma once

// The workspace fixture of the engine's tests, shared with the screens: the same scripted backend,
// keyring and clock.
#include "assistant/assistant_fixture.h"

#include <QWidget>

namespace velk::test {

// A workspace with one usable local model and a window to hold the screen pieces.
class AssistantScreenTest : public AssistantTest {
protected:
    void SetUp() override
    {
        AssistantTest::SetUp();
        storeModels({localModel(QStringLiteral("a"), QStringLiteral("alpha"))}, QStringLiteral("a"));
        create();
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
    }
    void TearDown() override
    {
        window.reset();
        drainEvents();
        AssistantTest::TearDown();
    }
    void showWindow()
    {
        window->show();
        drainEvents();
    }

    std::unique_ptr<QWidget> window;
};

} // namespace velk::test
