/*
 * Stacks one reply body for each kind of markdown block in a single window, then switches the
 * application theme back and forth while they are all on screen. The bodies are built before the
 * window is shown, so they take part in every switch, and afterwards each is looked up again to
 * see that it still has its markdown, is visible and has height.
 */
#include "core/design/theme_context.h"
#include "features/ai/presentation/assistant_markdown.h"
#include "features/assistant/presentation/assistant_response_body.h"

#include "screens_fixture.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velk::test {
namespace {

// A theme change re-polishes every widget of the application while it walks a list of them made
// beforehand: a reply that remade its pieces from inside that walk was freed under it.
TEST_F(AssistantScreenTest, ThemeSwitchesWithEveryKindOfReplyBlockShown)
{
    const struct {
        const char* what;
        const char* markdown;
    } cases[] = {
        {"code block", "Before\n\n```cpp\nint main() { return 0; }\n```\n\nAfter"},
        {"table", "| a | b |\n|---|--:|\n| 1 | 22 |\n| 3 | 44 |"},
        {"quote", "> quoted *text*\n>\n> > deeper"},
        {"link", "see [docs](https://example.org/d \"Docs\") and https://example.org/auto"},
        {"list", "- one\n- [x] two\n\n1. first\n2. second"},
        {"heading and rule", "# Title\n\n## Sub\n\n---\n\ntext"},
        {"image", "![A cat](https://example.org/cat.png) and ![](https://example.org/x.png)"},
    };
    window->resize(600, 800);
    auto* column = new QVBoxLayout(window.get());
    for (const auto& c : cases) {
        AssistantReply reply = replyOf(QString::fromUtf8(c.markdown));
        auto* body = new AssistantResponseBody(reply, QUrl(QStringLiteral("https://example.org/v1")), {},
                                               window.get());
        // The case's label doubles as the object name by which the body is found after the
        // switches.
        body->setObjectName(QString::fromUtf8(c.what));
        column->addWidget(body);
    }
    showWindow();
    // Each brightness is entered twice, and light comes last so that later tests do not inherit
    // the dark theme.
    for (const Brightness brightness :
         {Brightness::dark, Brightness::light, Brightness::dark, Brightness::light}) {
        ThemeContext::instance().apply(brightness);
        // Work that a switch has posted runs here, before the next switch begins.
        drainEvents();
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* body = window->findChild<AssistantResponseBody*>(QString::fromUtf8(c.what));
        ASSERT_NE(body, nullptr);
        ASSERT_NE(body->markdown(), nullptr);
        EXPECT_TRUE(body->isVisible());
        EXPECT_GT(body->height(), 0);
    }
}

} // namespace
} // namespace velk::test
