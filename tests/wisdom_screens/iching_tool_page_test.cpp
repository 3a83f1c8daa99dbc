/*
 * Opens the I Ching tool the way the toolbox does, through openDashboardTool on a real navigator,
 * and checks how the page fits its surroundings. Page services are installed for the length of a
 * test with an in-memory store, the fixture's clock and a scripted random source. One test follows
 * a stored reading through the result bar's menu to the assistant callback. The other samples the
 * cast button's painted colour around a theme change. In both, the window is set up first, then
 * the tool is opened, events run, and the page is looked up once it is on top.
 */
#include "toolbox_tools/tools_fixture.h"

#include "core/app_services/page_navigator.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "features/toolbox/presentation/full_page/full_tool_page.h"
#include "features/toolbox/presentation/shared/tool_result.h"
#include "features/toolbox/presentation/tool_host/tool_view_registry.h"
#include "features/wisdom/data/wisdom_store.h"
#include "features/wisdom/presentation/iching_content.h"
#include "features/wisdom/presentation/iching_result.h"
#include "features/wisdom/presentation/wisdom_page_services.h"
#include "features/wisdom/presentation/wisdom_tool_views.h"

#include "core/design/theme_context.h"
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velk::test {
namespace {

class IChingToolPageTest : public ToolsTest {};

// The toolbox opens the I Ching page in its frame: the reset action in the bar, the result's
// hand-over going to the assistant.
TEST_F(IChingToolPageTest, OpensFromTheToolboxAndHandsTheResultToTheAssistant)
{
    // The registry has to know the wisdom views before the tool is opened, since opening goes
    // through the dashboard tool and not through the page class.
    installWisdomToolViews(ToolViewRegistry::instance());
    load();
    QString handed;
    // Stands in for the assistant and keeps the text it is given. handed is captured by reference,
    // so it has to outlive the page.
    inputs->useInAssistant = [&handed](const QString& text) { handed = text; };
    auto wisdomPreferences = std::make_shared<InMemoryPreferencesStore>();
    QList<CoinThrow> cast;
    // Three yang coins count 3 + 3 + 3 = 9, an old yang line. One yang and two yin count 3 + 2 + 2
    // = 7, a young one. The second line from the bottom is thus the moving one.
    for (int i = 0; i < 6; ++i)
        cast.append(i == 1 ? CoinThrow(CoinFace::yang, CoinFace::yang, CoinFace::yang)
                           : CoinThrow(CoinFace::yang, CoinFace::yin, CoinFace::yin));
    // A session with all six throws is stored before the page opens, so the page comes up with a
    // finished result and nothing has to be cast.
    wisdomPreferences->putString(WisdomStore::ichingKey,
                                 IChingSession(u"Where to?"_qs, WisdomTheme::work, cast).encode());
    WisdomPageServices services;
    services.preferences = wisdomPreferences;
    services.clock = clock;
    services.random = std::make_shared<ScriptedRandom>();
    // Has to exist before the page is opened and until it is gone, as it holds the services in
    // place for this scope.
    ScopedWisdomPageServices scoped(services);

    auto window = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window.get());
    auto* navigator = new PageNavigator(window.get());
    column->addWidget(navigator);
    // The tool is pushed on top of this page, so the pop() at the end has something to return to.
    navigator->setRootPage(new QWidget);
    window->resize(720, 900);
    window->show();
    // The task runs as long as the tool is open. It is kept so that its end can be checked after
    // the page is popped.
    auto closed = startTask(openDashboardTool(navigator->rootPage(), DashboardTool::ichingDivination,
                                              controller.get(), inputs.get()));
    drainEvents();
    ASSERT_EQ(navigator->topName(), u"/tools/ichingDivination"_qs);
    auto* frame = navigator->topPage()->findChild<ToolPageFrame*>();
    auto* page = navigator->topPage()->findChild<IChingContent*>();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(page, nullptr);
    // Both checks together place the button: inside the frame but outside its body, which leaves
    // the frame's bar.
    EXPECT_TRUE(frame->isAncestorOf(page->resetButton()));
    EXPECT_FALSE(frame->body()->isAncestorOf(page->resetButton()));
    // The stored session is loaded asynchronously, so result() is read once the page is no longer
    // busy.
    ASSERT_TRUE(waitUntil([page] { return !page->isBusy(); }));
    ASSERT_NE(page->result(), nullptr);
    // Index 1 is the second throw, the one with three yang coins. The line shows that the session
    // was restored in the right order.
    EXPECT_EQ(page->result()->texts().reading().lines().at(1), IChingLine::oldYang);

    ToolResult* bar = page->result()->resultBar();
    ASSERT_TRUE(bar->menuEntries().contains(ToolResult::Action::assistant));
    bar->menuButton()->click();
    ASSERT_TRUE(waitUntil([bar] { return bar->openMenu() != nullptr; }));
    QAction* toAssistant = nullptr;
    // The entry is found by its localized text, the same string the menu is built with, so the
    // test does not depend on its position.
    for (QAction* action : bar->openMenu()->actions()) {
        if (action->text() == l10n().toolSendToAi())
            toAssistant = action;
    }
    ASSERT_NE(toAssistant, nullptr);
    toAssistant->trigger();
    ASSERT_TRUE(waitUntil([&handed] { return !handed.isEmpty(); }));
    EXPECT_EQ(handed, page->result()->texts().summary());

    // Triggering an action from code does not close a popup menu as a click would, so it is closed
    // here before the page under it goes away.
    if (QMenu* menu = bar->openMenu())
        menu->close();
    ASSERT_TRUE(navigator->pop());
    // Popping the page has to finish the task that opened it; otherwise the caller would wait
    // forever.
    EXPECT_TRUE(waitUntil([closed] { return closed->done; }));
    window.reset();
    drainEvents();
}

// The cast button takes the toolbox's colours whether the page was open through a theme change or
// opened after one: made apart before it is put in its place, it is styled where it shows.
TEST_F(IChingToolPageTest, CastButtonKeepsTheToolboxColoursAcrossAThemeChange)
{
    installWisdomToolViews(ToolViewRegistry::instance());
    load();
    WisdomPageServices services;
    services.preferences = std::make_shared<InMemoryPreferencesStore>();
    services.clock = clock;
    services.random = std::make_shared<ScriptedRandom>();
    ScopedWisdomPageServices scoped(services);
    // Both orders have to end in the same dark colours: open in light and then switch, or switch
    // first and then open.
    for (const bool openFirst : {true, false}) {
        SCOPED_TRACE(openFirst ? "open through the change" : "opened after it");
        ThemeContext::instance().apply(Brightness::light);
        drainEvents();
        if (!openFirst)
            ThemeContext::instance().apply(Brightness::dark);
        auto window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        auto* navigator = new PageNavigator(window.get());
        column->addWidget(navigator);
        navigator->setRootPage(new QWidget);
        window->resize(720, 900);
        window->show();
        auto closed = startTask(openDashboardTool(navigator->rootPage(), DashboardTool::ichingDivination,
                                                  controller.get(), inputs.get()));
        drainEvents();
        // The page is already built and in place here, so it has to restyle what it shows.
        if (openFirst)
            ThemeContext::instance().apply(Brightness::dark);
        drainEvents();
        auto* page = navigator->topPage()->findChild<IChingContent*>();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(waitUntil([page] { return !page->isBusy(); }));
        QPushButton* cast = page->castButton();
        ASSERT_TRUE(cast->isVisible());
        // Samples the painted result and not the palette. The point is halfway across and 3 pixels
        // from the top, chosen to hit the button's fill above its label.
        EXPECT_EQ(cast->grab().toImage().pixelColor(cast->width() / 2, 3),
                  ThemeContext::instance().dashboardTheme().scheme.primary);
        navigator->pop();
        drainEvents();
    }
    // The theme context is shared by the whole process, so the dark theme must not be left behind
    // for later tests.
    ThemeContext::instance().apply(Brightness::light);
}

} // namespace
} // namespace velk::test
