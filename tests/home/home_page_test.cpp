/*
 * Runs the home page in a window and checks how navigation, hand-overs between destinations, the
 * app bar, discovery and teardown work together. A test puts its screens and services in place
 * first and then makes the page, which is handed them at that point. After that it clicks, resizes
 * or calls the page, and looks at the widgets and at what the fake assistant and directory
 * recorded. The last two groups use HomeScreens::available() instead, to check the real dashboard
 * and assistant in the same page.
 */
#include "features/toolbox/application/dashboard_record.h"
#include "home_rig.h"

#include "core/design/app_layout.h"

#include "core/widgets/elided_label.h"
#include "fake_assistant_workspace.h"
#include "fake_directory_page.h"
#include "features/assistant/presentation/assistant_workspace.h"
#include "features/toolbox/presentation/shared/dashboard_palette.h"
#include "shell/home/destination_page.h"
#include "shell/home/floating_navigation_bar.h"
#include "shell/home/home_app_bar.h"
#include "shell/home/navigation_item.h"
#include "shell/home/navigation_rail.h"
#include "shell/home/personal_menu.h"
#include "shell/home/rail_tooltip.h"
#include "support/placeholder_toolbox_page.h"
#include "support/reparent_watch.h"
#include <QPlainTextEdit>

#include "features/toolbox/application/text_model.h"
#include "features/toolbox/presentation/dashboard/dashboard_page.h"
#include "features/toolbox/presentation/dashboard/tool_card.h"
#include "features/toolbox/presentation/manage/dashboard_mode_title.h"
#include "features/toolbox/presentation/tools/note_editor.h"
#include "features/toolbox/presentation/tools/tool_text_fields.h"
#include "shell/home/personal_menu_entry.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>

namespace velk {
namespace {

using test::completes;
using test::drainEvents;
using test::waitUntil;

// Gives null when the assistant destination is not the fake, as with HomeScreens::available(), so
// tests of the real screens cast to the real types themselves.
FakeAssistantWorkspace* assistantOf(HomePage& home)
{
    return qobject_cast<FakeAssistantWorkspace*>(home.destinationScreen(HomeDestination::assistant));
}

FakeDirectoryPage* directoryOf(HomePage& home)
{
    return qobject_cast<FakeDirectoryPage*>(home.destinationScreen(HomeDestination::webDirectory));
}

// Counts the events of one type its watched object receives.
class EventCounter : public QObject {
public:
    // The count belongs to the caller and must outlive the counter, which writes through the
    // pointer. The parent owns the counter, but the caller still has to install it as an event
    // filter on the object to watch.
    EventCounter(QEvent::Type type, int* count, QObject* parent)
        : QObject(parent), m_type(type), m_count(count)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == m_type)
            ++*m_count;
        // The base returns false, so the event goes on to the watched object: counting must not
        // change what is being counted.
        return QObject::eventFilter(watched, event);
    }

private:
    QEvent::Type m_type;
    int* m_count;
};

using HomePageTest = test::HomeTest;
using test::ReparentWatch;

TEST_F(HomePageTest, StartsOnTheToolboxWithEveryDestinationBuiltOnce)
{
    HomePage& home = create();
    EXPECT_EQ(home.destination(), HomeDestination::toolbox);
    EXPECT_FALSE(home.navigationExtended());
    QStackedWidget* stack = home.destinationStack();
    EXPECT_EQ(stack->objectName(), QStringLiteral("main-destinations"));
    ASSERT_EQ(stack->count(), 4);
    EXPECT_EQ(stack->currentIndex(), 0);
    EXPECT_NE(qobject_cast<PlaceholderToolboxPage*>(stack->widget(0)), nullptr);
    EXPECT_NE(directoryOf(home), nullptr);
    EXPECT_NE(assistantOf(home), nullptr);
    EXPECT_NE(home.personalMenu(), nullptr);
    // The toolbox palette is set on the toolbox page and not on the stack, or the directory beside
    // it would be scoped as well.
    EXPECT_TRUE(DashboardPalette::isScoped(stack->widget(0)));
    EXPECT_FALSE(DashboardPalette::isScoped(stack->widget(1)));

    // The hand-overs of the toolbox inputs are the home page's.
    EXPECT_TRUE(bool(home.toolInputs()->useInAssistant));
    EXPECT_TRUE(bool(home.toolInputs()->openTool));
    // Discovery: loaded once, in the foreground, in the UI language.
    EXPECT_TRUE(waitUntil([&] { return home.discovery()->loaded(); }));
    EXPECT_EQ(home.discovery()->error(), std::nullopt);
    EXPECT_TRUE(home.discovery()->foreground());
    EXPECT_EQ(home.discovery()->locale(), QStringLiteral("en"));
    // The toolbox page, not the home page, loads the controller.
    EXPECT_TRUE(waitUntil([&] { return home.dashboard()->record().loaded(); }));

    // Switching keeps the very same screens.
    QWidget* directory = home.destinationScreen(HomeDestination::webDirectory);
    home.select(1);
    home.select(0);
    home.select(1);
    EXPECT_EQ(stack->widget(1), directory);
    EXPECT_EQ(stack->currentWidget(), directory);
    EXPECT_FALSE(stack->widget(0)->isVisible());
}

TEST_F(HomePageTest, DestinationsAreBuiltOnLaterTurnsOrAtOnceWhenAskedFor)
{
    // Made without a turn of the event loop: nothing is built yet; showing builds the shown one.
    auto home = std::make_unique<HomePage>(services());
    QStackedWidget* stack = home->destinationStack();
    ASSERT_EQ(stack->count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(stack->widget(i)->objectName(), QStringLiteral("homeDestinationPending")) << i;
    home->resize(1024, 700);
    home->show();
    EXPECT_NE(qobject_cast<PlaceholderToolboxPage*>(stack->widget(0)), nullptr);
    EXPECT_EQ(stack->currentWidget(), stack->widget(0));
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(stack->widget(i)->objectName(), QStringLiteral("homeDestinationPending")) << i;

    // A hand-over before the assistant's turn builds it first, so the draft reaches it.
    home->useInAssistant(QStringLiteral("x"));
    ASSERT_NE(assistantOf(*home), nullptr);
    EXPECT_EQ(assistantOf(*home)->draftsReceived(), QStringList{QStringLiteral("x")});
    EXPECT_EQ(stack->currentWidget(), assistantOf(*home));

    // The rest follow on their own, each once, in their places.
    drainEvents();
    ASSERT_EQ(stack->count(), 4);
    EXPECT_NE(qobject_cast<FakeDirectoryPage*>(stack->widget(1)), nullptr);
    EXPECT_EQ(stack->widget(2), assistantOf(*home));
    EXPECT_NE(qobject_cast<DestinationPage*>(stack->widget(3)), nullptr);
    // Still one workspace after the remaining turns have run. A second one, built because the
    // hand-over had come first, would take the place of the one that holds the draft.
    EXPECT_EQ(home->findChildren<FakeAssistantWorkspace*>().size(), 1);
    EXPECT_TRUE(home->findChildren<QWidget*>(QStringLiteral("homeDestinationPending")).isEmpty());
    EXPECT_EQ(stack->currentWidget(), assistantOf(*home));
}

// Each destination is made inside the stack that shows it: none is a finished tree moved into the
// window afterwards (which took every widget's style, font and palette afresh).
TEST_F(HomePageTest, DestinationsAreMadeInsideTheStackNotMovedThere)
{
    // Made before the page, so a move during the page's own construction is counted too.
    ReparentWatch watch;
    auto home = std::make_unique<HomePage>(services());
    home->resize(1024, 700);
    home->show();
    drainEvents();
    QStackedWidget* stack = home->destinationStack();
    ASSERT_EQ(stack->count(), 4);
    EXPECT_NE(qobject_cast<DestinationPage*>(stack->widget(3)), nullptr);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(stack->widget(i)->objectName(), QStringLiteral("homeDestinationPending")) << i;
        EXPECT_EQ(watch.count(stack->widget(i)), 0) << i;
    }
}

// A toolbox page that takes the toolbox palette before making its widgets keeps it: the home page
// does not set it again over the finished page (which restyled every card).
TEST_F(HomePageTest, AToolboxThatScopedItselfIsNotStyledAgain)
{
    // Starts at -1 and becomes 0 once the factory below has made its label, so the final check for
    // 0 also fails if the factory was not called.
    int childStyleChanges = -1;
    QPointer<QWidget> child;
    screens.toolboxPage = [&](DashboardController*, ToolInputs*, QWidget* parent) -> QWidget* {
        auto* page = new QWidget(parent);
        // Scoped before the label exists, so the label is made with the palette already in force
        // and needs no style change later.
        DashboardPalette::scope(page);
        child = new QLabel(QStringLiteral("card"), page);
        childStyleChanges = 0;
        // Installed when the label is finished, so what happens while it is being made does not
        // count; a later restyle by the home page does.
        auto* watch = new EventCounter(QEvent::StyleChange, &childStyleChanges, child);
        child->installEventFilter(watch);
        return page;
    };
    auto home = std::make_unique<HomePage>(services());
    home->resize(1024, 700);
    home->show();
    drainEvents();
    ASSERT_NE(child, nullptr);
    // The palette was set on the page but is asked for on the label: a widget inside a scoped one
    // counts as scoped.
    EXPECT_TRUE(DashboardPalette::isScoped(child));
    EXPECT_EQ(childStyleChanges, 0);
}

TEST_F(HomePageTest, NavigationFollowsTheWindowWidth)
{
    // The widths used here stand on a limit or one pixel under it: 1024 is wide with a rail of 72,
    // 1023 has the compact rail of 64 without the toggle, and 599 has the bar.
    HomePage& home = create(QSize(1024, 700));
    EXPECT_TRUE(home.rail()->isVisible());
    EXPECT_EQ(home.rail()->railWidth(), 72);
    EXPECT_TRUE(home.rail()->extendToggle()->isVisible());
    EXPECT_FALSE(home.floatingBar()->isVisible());

    resize(1023);
    EXPECT_TRUE(home.rail()->isVisible());
    EXPECT_EQ(home.rail()->railWidth(), 64);
    EXPECT_FALSE(home.rail()->extendToggle()->isVisible());

    resize(599);
    EXPECT_FALSE(home.rail()->isVisible());
    EXPECT_TRUE(home.floatingBar()->isVisible());

    resize(360, 640);
    // In page coordinates: 360 - 2 * 16 = 328 wide, with its top at 640 - 8 - 64 = 568.
    EXPECT_EQ(home.floatingBar()->geometry(), QRect(16, 640 - 8 - 64, 328, 64));

    // The keyboard takes the bar away; it comes back when the keyboard closes.
    home.setBottomViewInset(280);
    EXPECT_FALSE(home.floatingBar()->isVisible());
    home.setBottomViewInset(0);
    EXPECT_TRUE(home.floatingBar()->isVisible());
}

TEST_F(HomePageTest, OtherPlatformsUseTheBarBelowTheWideLayout)
{
    // Set before the page is made. On a desktop 800 would show the compact rail; on other
    // platforms everything below 1024 gets the bar, here at its full 480, so it starts at (800 -
    // 480) / 2 = 160.
    platform = PlatformClass::other;
    HomePage& home = create(QSize(800, 600));
    EXPECT_FALSE(home.rail()->isVisible());
    EXPECT_TRUE(home.floatingBar()->isVisible());
    EXPECT_EQ(home.floatingBar()->geometry(), QRect(160, 600 - 8 - 64, 480, 64));
}

TEST_F(HomePageTest, TheExtendChoiceWaitsOutANarrowWindow)
{
    HomePage& home = create(QSize(1200, 700));
    QToolButton* toggle = home.rail()->extendToggle();
    EXPECT_EQ(home.rail()->toggleTooltip(), QStringLiteral("Expand navigation"));
    EXPECT_EQ(toggle->accessibleName(), QStringLiteral("Expand navigation"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(home.navigationExtended());
    EXPECT_TRUE(home.rail()->isExtended());
    // The layout gives 195.2 for an extended rail in a window of 1200; the rail reports whole
    // pixels.
    EXPECT_EQ(home.rail()->railWidth(), 195);
    EXPECT_EQ(toggle->accessibleName(), QStringLiteral("Collapse navigation"));
    EXPECT_EQ(home.rail()->item(0)->form(), NavigationItem::Form::railExtended);

    resize(800);
    // navigationExtended() is what the user chose, isExtended() is what the rail shows now. The
    // narrow window may change just the second: if it cleared the choice as well, the rail would
    // come back collapsed at 1200.
    EXPECT_TRUE(home.navigationExtended());
    EXPECT_FALSE(home.rail()->isExtended());
    EXPECT_EQ(home.rail()->railWidth(), 64);
    EXPECT_EQ(home.rail()->item(0)->form(), NavigationItem::Form::railCollapsed);

    resize(1200);
    EXPECT_TRUE(home.rail()->isExtended());
    EXPECT_EQ(home.rail()->railWidth(), 195);
}

TEST_F(HomePageTest, RailAndBarSelectTheDestination)
{
    HomePage& home = create();
    // Counts the signal to show that selecting the shown destination is silent: 1 after the first
    // click, still 1 after the two repeats, and 2 after the click on the bar.
    int changes = 0;
    QObject::connect(&home, &HomePage::destinationChanged, &home, [&changes] { ++changes; });
    QTest::mouseClick(home.rail()->item(3), Qt::LeftButton);
    EXPECT_EQ(home.destination(), HomeDestination::mine);
    EXPECT_EQ(home.destinationStack()->currentIndex(), 3);
    EXPECT_TRUE(home.rail()->item(3)->isSelected());
    EXPECT_FALSE(home.rail()->item(0)->isSelected());
    // Rail and bar each hold a selection, and one gives way to the other as the window is resized,
    // so both must follow a click on either.
    EXPECT_EQ(home.floatingBar()->selectedIndex(), 3);
    EXPECT_EQ(changes, 1);

    // The shown destination again: nothing happens.
    QTest::mouseClick(home.rail()->item(3), Qt::LeftButton);
    home.select(3);
    EXPECT_EQ(changes, 1);

    resize(400, 700);
    QTest::mouseClick(home.floatingBar()->item(1), Qt::LeftButton);
    EXPECT_EQ(home.destination(), HomeDestination::webDirectory);
    EXPECT_EQ(home.rail()->selectedIndex(), 1);
    EXPECT_EQ(changes, 2);
    // Out of range: ignored.
    home.select(4);
    home.select(-1);
    EXPECT_EQ(home.destination(), HomeDestination::webDirectory);
}

TEST_F(HomePageTest, ActivityFlagsFollowTheShownDestination)
{
    HomePage& home = create();
    FakeDirectoryPage* directory = directoryOf(home);
    FakeAssistantWorkspace* assistant = assistantOf(home);
    // The flags are off for both while the toolbox is shown, so the activations counted below come
    // from the selects in this test.
    EXPECT_FALSE(directory->values().active->value());
    home.select(1);
    EXPECT_TRUE(directory->values().active->value());
    EXPECT_FALSE(assistant->values().active->value());
    home.select(2);
    EXPECT_FALSE(directory->values().active->value());
    EXPECT_TRUE(assistant->values().active->value());
    home.select(1);
    // The selects go 1, 2, 1, so the directory's flag rises twice and the assistant's once. The
    // fakes count a change from false to true and not the notification itself.
    EXPECT_EQ(directory->activations(), 2);
    EXPECT_EQ(assistant->activations(), 1);
}

TEST_F(HomePageTest, UseInAssistantClosesPushedPagesAndNotifiesEveryTime)
{
    HomePage& home = create();
    // With a page pushed on top, selecting the assistant alone would leave it hidden behind that
    // page, so the hand-over has to bring the depth back to 0.
    pushPage();
    ASSERT_EQ(navigator->depth(), 1);
    // Takes the value at each notification. A draft is first cleared and then set, so that an
    // equal text is still a change: two hand-overs of "x" give none, x, none, x, which is the size
    // of 4 below, while the fake skips the empty values and keeps two drafts.
    QList<std::optional<QString>> seen;
    QObject::connect(home.assistantDraft(), &ObservableNotifier::changed, &home,
                     [&] { seen.append(home.assistantDraft()->value()); });
    // Takes the destination at each notification. Both times it is 0, the toolbox, so the
    // assistant has its draft before it is shown.
    QList<int> shownWhenNotified;
    QObject::connect(home.assistantDraft(), &ObservableNotifier::changed, &home,
                     [&] { shownWhenNotified.append(int(home.destination())); });

    // Through the tool inputs, as a tool result hands its text over.
    home.toolInputs()->useInAssistant(QStringLiteral("x"));
    EXPECT_EQ(navigator->depth(), 0);
    EXPECT_EQ(seen, (QList<std::optional<QString>>{std::nullopt, QStringLiteral("x")}));
    // The values notify before the switch.
    EXPECT_EQ(shownWhenNotified, (QList<int>{0, 0}));
    EXPECT_EQ(home.destination(), HomeDestination::assistant);
    EXPECT_EQ(assistantOf(home)->draftsReceived(), QStringList{QStringLiteral("x")});
    EXPECT_EQ(assistantOf(home)->handedText(), QStringLiteral("x"));

    // The same text again is another new chat.
    home.useInAssistant(QStringLiteral("x"));
    EXPECT_EQ(seen.size(), 4);
    EXPECT_EQ(assistantOf(home)->draftsReceived(), (QStringList{QStringLiteral("x"), QStringLiteral("x")}));
    EXPECT_EQ(home.destination(), HomeDestination::assistant);
}

TEST_F(HomePageTest, WebsiteFromTheDirectoryGoesToTheAssistant)
{
    HomePage& home = create();
    home.select(1);
    pushPage(QStringLiteral("/directory/site"));
    // The address has a query with = and & in it, which must arrive unchanged, neither escaped nor
    // cut short.
    directoryOf(home)->useInAssistant(QStringLiteral("https://example.org/a?b=1&c=2"));
    EXPECT_EQ(navigator->depth(), 0);
    EXPECT_EQ(home.destination(), HomeDestination::assistant);
    EXPECT_EQ(assistantOf(home)->websitesReceived(),
              QStringList{QStringLiteral("https://example.org/a?b=1&c=2")});
    // Websites and drafts have separate notifiers. A website sent as a draft would open a new
    // chat, which the fake would show here.
    EXPECT_TRUE(assistantOf(home)->draftsReceived().isEmpty());
    // The value stays after it has been delivered; the hand-over does not empty the notifier
    // again.
    EXPECT_EQ(home.assistantWebsite()->value(), QStringLiteral("https://example.org/a?b=1&c=2"));
}

TEST_F(HomePageTest, DirectorySearchFromTheAssistantKeepsPushedPages)
{
    HomePage& home = create();
    home.select(2);
    pushPage();
    assistantOf(home)->searchDirectory(QStringLiteral("q"));
    // Unlike a hand-over to the assistant, a search leaves the pushed page open: the destination
    // changes underneath it and the depth stays 1.
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_EQ(home.destination(), HomeDestination::webDirectory);
    EXPECT_EQ(directoryOf(home)->searchText(), QStringLiteral("q"));
    assistantOf(home)->searchDirectory(QStringLiteral("q"));
    // An equal query must notify again, as an equal draft does; otherwise asking twice for the
    // same words would do nothing the second time.
    EXPECT_EQ(directoryOf(home)->searchesReceived(), 2);
}

TEST_F(HomePageTest, OpenToolGoesThroughTheToolPageSeam)
{
    // The arguments of one call to the hook, kept so that the page's own controller and inputs can
    // be told from others by their address.
    struct Call {
        QWidget* context;
        DashboardTool tool;
        DashboardController* controller;
        ToolInputs* inputs;
    };
    // Shared, because the hook is copied into the page's services: the copy the page calls and
    // this test must see the same list.
    auto calls = std::make_shared<QList<Call>>();
    screens.openTool = [calls](QWidget* context, DashboardTool tool, DashboardController* controller,
                               ToolInputs* inputs) -> QCoro::Task<> {
        calls->append({context, tool, controller, inputs});
        // Makes the lambda a coroutine whose task is complete as soon as the call is noted, so
        // nothing has to be waited for afterwards.
        co_return;
    };
    HomePage& home = create();
    home.select(2);
    // First through the tool inputs and then through the assistant's callback: both ways have to
    // end in the one hook.
    EXPECT_TRUE(completes(home.toolInputs()->openTool(home.destinationScreen(HomeDestination::assistant),
                                                      DashboardTool::dice)));
    assistantOf(home)->openTool(DashboardTool::json);
    ASSERT_EQ(calls->size(), 2);
    EXPECT_EQ(calls->at(0).tool, DashboardTool::dice);
    EXPECT_EQ(calls->at(0).context, home.destinationScreen(HomeDestination::assistant));
    EXPECT_EQ(calls->at(0).controller, home.dashboard());
    EXPECT_EQ(calls->at(0).inputs, home.toolInputs());
    EXPECT_EQ(calls->at(1).tool, DashboardTool::json);
    // Opening a tool must not select the toolbox; the user stays where the request came from.
    EXPECT_EQ(home.destination(), HomeDestination::assistant);
}

TEST_F(HomePageTest, OpenToolWithoutToolPagesCompletesWithNothing)
{
    HomePage& home = create();
    // No hook is set in this test. The task must complete all the same, or a caller that awaits it
    // would never go on.
    EXPECT_TRUE(completes(home.openTool(&home, DashboardTool::calculator)));
    EXPECT_EQ(navigator->depth(), 0);
}

TEST_F(HomePageTest, QuickNoteSyncLeavesUnsavedEditsAlone)
{
    struct Case {
        const char* name;
        // None means the user did not touch the input between the two saves.
        std::optional<QString> userEdit;
        QString expected;
    };
    const Case cases[] = {
        {"untouched input follows the saved note", std::nullopt, QStringLiteral("b")},
        {"edited input is left alone", QStringLiteral("a!"), QStringLiteral("a!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each case, so the note saved in the first pass is not there when the
        // second begins.
        preferences = std::make_shared<InMemoryPreferencesStore>();
        HomePage& home = createLoaded();
        TextModel* input = home.toolInputs()->note();
        ASSERT_TRUE(completes(home.dashboard()->record().saveNote(QStringLiteral("a"))));
        EXPECT_EQ(input->text(), QStringLiteral("a"));
        EXPECT_EQ(home.syncedNote(), QStringLiteral("a"));
        // Saving "a" filled the input. Typing "a!" makes it differ from the synced note, so the
        // later save of "b" leaves it; left untouched, it still equals "a" and may be replaced.
        if (c.userEdit)
            input->setTextFromUser(*c.userEdit);
        ASSERT_TRUE(completes(home.dashboard()->record().saveNote(QStringLiteral("b"))));
        EXPECT_EQ(input->text(), c.expected);
        // This is the last saved note and not what the input shows, so it is "b" in both cases,
        // also where the input keeps "a!".
        EXPECT_EQ(home.syncedNote(), QStringLiteral("b"));
    }
}

TEST_F(HomePageTest, ANoteStoredBeforeStartShowsInTheInput)
{
    {
        // Saved by an earlier run through the same store.
        auto earlier = std::make_shared<InMemoryPreferencesStore>();
        // A controller made by hand, without a page, on the very store the page is given later. It
        // stands for the previous run of the app.
        DashboardControllerServices s;
        s.store = std::make_shared<DashboardStore>(*earlier);
        s.environment = std::make_shared<UnavailableEnvironmentRepository>();
        s.calculatorHistory = std::make_shared<CalculatorHistoryStore>(earlier);
        s.clock = clock;
        s.monotonic = std::make_shared<SteadyMonotonicSource>();
        DashboardController controller(s);
        ASSERT_TRUE(completes(controller.load()));
        ASSERT_TRUE(completes(controller.record().saveNote(QStringLiteral("from last time"))));
        // Ended before the store goes to the page, so the earlier controller is finished with it
        // when the page's own controller begins to load.
        controller.dispose();
        preferences = earlier;
    }
    HomePage& home = createLoaded();
    EXPECT_EQ(home.toolInputs()->note()->text(), QStringLiteral("from last time"));
}

// Tab goes along the bar in the order it shows, also through the theme and language buttons
// the page makes before the bar.
TEST_F(HomePageTest, TabGoesAlongTheAppBarInItsOrder)
{
    // The hooks do nothing, but having them is what allows the search and more-tools buttons to be
    // enabled.
    screens.openToolBrowser = [](QWidget*, DashboardController*, ToolInputs::OpenTool) {};
    screens.openToolPicker = [](QWidget*, DashboardController*) {};
    HomePage::Services s = services();
    // The page calls this with the parent the button is to have. The focus policy is set here so
    // that Tab can stop on the button.
    s.themeButton = [](QWidget* parent) -> QWidget* {
        auto* button = new QToolButton(parent);
        button->setObjectName(QStringLiteral("theme"));
        button->setFocusPolicy(Qt::StrongFocus);
        return button;
    };
    s.languageButton = [](QWidget* parent) -> QWidget* {
        auto* button = new QToolButton(parent);
        button->setObjectName(QStringLiteral("language"));
        button->setFocusPolicy(Qt::StrongFocus);
        return button;
    };
    // Made by hand and not through create(), because the two button factories must be in the
    // services before the page is built.
    navigator = std::make_unique<PageNavigator>();
    home = new HomePage(s);
    navigator->setRootPage(home);
    navigator->resize(1280, 720);
    navigator->show();
    drainEvents();

    HomeAppBar* bar = home->appBar();
    const QList<QWidget*> row = {bar->toolSearchButton(), bar->moreToolsButton(), bar->themeButton(),
                                 bar->languageButton(), bar->addWebsiteButton()};
    // Holds the bar's buttons in the order they are first met along the chain, which must be the
    // order of the row. Widgets in between are passed over.
    QList<QWidget*> visited;
    QWidget* widget = row.first();
    // The focus chain is a ring, so a button that is not in it would keep the loop going for ever
    // without the limit of 500 steps. The chain also holds hidden widgets, so the add button is
    // met although the toolbox does not show it.
    for (int step = 0; step < 500 && visited.size() < row.size(); ++step) {
        if (row.contains(widget) && !visited.contains(widget))
            visited.append(widget);
        widget = widget->nextInFocusChain();
    }
    EXPECT_EQ(visited, row);
}

TEST_F(HomePageTest, AppBarActionsAndTitlePerDestination)
{
    screens.openToolBrowser = [](QWidget*, DashboardController*, ToolInputs::OpenTool) {};
    screens.openToolPicker = [](QWidget*, DashboardController*) {};
    // Made without a parent so that the test has their addresses before the page exists. The
    // factories below give them the parent they are called with, which owns them from then on.
    auto* themeButton = new QWidget();
    auto* languageButton = new QWidget();
    HomePage::Services s = services();
    s.themeButton = [themeButton](QWidget* parent) {
        themeButton->setParent(parent);
        return themeButton;
    };
    s.languageButton = [languageButton](QWidget* parent) {
        languageButton->setParent(parent);
        return languageButton;
    };
    navigator = std::make_unique<PageNavigator>();
    home = new HomePage(s);
    navigator->setRootPage(home);
    navigator->resize(1280, 720);
    navigator->show();
    drainEvents();

    HomeAppBar* bar = home->appBar();
    // Order along the bar.
    auto* row = qobject_cast<QHBoxLayout*>(bar->layout());
    ASSERT_NE(row, nullptr);
    // A layout keeps the places of hidden widgets, so the whole order can be checked at once,
    // although the toolbox shows no add button.
    const int search = row->indexOf(bar->toolSearchButton());
    const int more = row->indexOf(bar->moreToolsButton());
    const int theme = row->indexOf(themeButton);
    const int language = row->indexOf(languageButton);
    const int add = row->indexOf(bar->addWebsiteButton());
    EXPECT_LT(search, more);
    EXPECT_LT(more, theme);
    EXPECT_LT(theme, language);
    EXPECT_LT(language, add);

    // The three flags say which of the bar's own buttons show for a destination; the theme and
    // language buttons must show for all four, so they have no column.
    struct Case {
        int index;
        QString title;
        bool search, more, add;
    };
    const Case cases[] = {
        {0, QStringLiteral("Toolbox"), true, true, false},
        {1, QStringLiteral("Web directory"), false, false, true},
        {2, QStringLiteral("AI assistant"), false, false, false},
        {3, QStringLiteral("My space"), false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        home->select(c.index);
        EXPECT_EQ(bar->headingText(), c.title);
        // The title widget is asked for anew in each pass, as it need not be the same one for
        // every destination.
        EXPECT_EQ(bar->titleWidget()->property("headingLevel").toInt(), 1);
        EXPECT_EQ(bar->toolSearchButton()->isVisible(), c.search);
        EXPECT_EQ(bar->moreToolsButton()->isVisible(), c.more);
        EXPECT_EQ(bar->addWebsiteButton()->isVisible(), c.add);
        EXPECT_TRUE(themeButton->isVisible());
        EXPECT_TRUE(languageButton->isVisible());
        // The size is a minimum set on the button, so it holds in every pass, also while the
        // button is hidden.
        EXPECT_GE(bar->toolSearchButton()->minimumWidth(), 48);
        EXPECT_GE(bar->toolSearchButton()->minimumHeight(), 48);
    }
    // The assistant's bar takes the colour of the page, the directory's that of the theme's top
    // bar. Going from one to the other shows that the colour follows the destination and does not
    // stay.
    home->select(2);
    EXPECT_EQ(bar->background(), ThemeContext::of(bar).pageBackground);
    home->select(1);
    EXPECT_EQ(bar->background(), ThemeContext::of(bar).topBar.background);
    EXPECT_EQ(bar->toolSearchButton()->toolTip(), QStringLiteral("Search tools or describe a task"));
    EXPECT_EQ(bar->moreToolsButton()->toolTip(), QStringLiteral("More tools"));
    EXPECT_EQ(bar->addWebsiteButton()->toolTip(), QStringLiteral("Add website"));
}

TEST_F(HomePageTest, MoreToolsStaysDisabledUntilTheToolboxHasLoaded)
{
    int pickerOpened = 0;
    // The hook checks the record itself, so a click that came through too early would fail here
    // even if the button looked right.
    screens.openToolPicker = [&pickerOpened](QWidget*, DashboardController* controller) {
        EXPECT_TRUE(controller->record().loaded());
        ++pickerOpened;
    };
    // Held before the page is made, so the load cannot finish and the state before it can be
    // examined without a race.
    preferences->setReadsHeld(true);
    HomePage& home = create();
    QToolButton* more = home.appBar()->moreToolsButton();
    EXPECT_FALSE(more->isEnabled());
    // Qt gives no clicks to a disabled button, so this must not reach the hook.
    QTest::mouseClick(more, Qt::LeftButton);
    EXPECT_EQ(pickerOpened, 0);
    // Nothing can be searched for until the browser exists.
    EXPECT_FALSE(home.appBar()->toolSearchButton()->isEnabled());

    preferences->setReadsHeld(false);
    preferences->releaseReads();
    ASSERT_TRUE(waitUntil([&] { return home.dashboard()->record().loaded(); }));
    // Enabled by the record becoming loaded and not by a new selection: the destination has not
    // changed since the button was off.
    EXPECT_TRUE(more->isEnabled());
    QTest::mouseClick(more, Qt::LeftButton);
    EXPECT_EQ(pickerOpened, 1);
}

TEST_F(HomePageTest, MoreToolsWithoutAPickerStaysDisabled)
{
    // The record is loaded here, so the missing picker is the one reason left for the button to
    // stay off.
    HomePage& home = createLoaded();
    EXPECT_FALSE(home.appBar()->moreToolsButton()->isEnabled());
}

TEST_F(HomePageTest, AddWebsiteFollowsTheDirectoryAction)
{
    HomePage& home = create();
    home.select(1);
    QToolButton* add = home.appBar()->addWebsiteButton();
    // The fake directory leaves the action empty when it is built, so the button starts off.
    EXPECT_FALSE(add->isEnabled());
    int added = 0;
    home.directoryAddAction()->setValue(std::function<void()>([&added] { ++added; }));
    EXPECT_TRUE(add->isEnabled());
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(added, 1);
    // Taking the action away must reach the button too. The count staying at 1 shows that the old
    // function is no longer called.
    home.directoryAddAction()->setValue(std::nullopt);
    EXPECT_FALSE(add->isEnabled());
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(added, 1);
}

TEST_F(HomePageTest, LifecycleReachesDiscovery)
{
    HomePage& home = create();
    // Every value the controller took after the first report, in order.
    EXPECT_TRUE(home.discovery()->foreground());
    // The notifier also fires for other changes, so a value is kept when it differs from the last
    // one. The flag starts as true, as checked above, so an empty list takes false as its first
    // entry and leaves further true values out.
    QList<bool> taken;
    QObject::connect(home.discovery(), &ProductDiscoveryController::changed, [&] {
        const bool foreground = home.discovery()->foreground();
        if (taken.isEmpty() ? !foreground : taken.last() != foreground)
            taken.append(foreground);
    });
    struct Case {
        AppLifecycleState state;
        bool foreground;
    };
    // Inactive counts as the foreground, hidden and paused do not. Neighbouring rows always differ
    // in the expected flag, so six states must give six entries, with none dropped or doubled.
    const Case cases[] = {
        {AppLifecycleState::hidden, false}, {AppLifecycleState::resumed, true},
        {AppLifecycleState::paused, false}, {AppLifecycleState::inactive, true},
        {AppLifecycleState::hidden, false}, {AppLifecycleState::inactive, true},
    };
    for (const Case& c : cases) {
        lifecycle.setState(c.state);
        EXPECT_EQ(home.discovery()->foreground(), c.foreground) << int(c.state);
    }
    EXPECT_EQ(taken, (QList<bool>{false, true, false, true, false, true}));
}

TEST_F(HomePageTest, DiscoveryStartsInTheBackgroundWhenTheAppIsHidden)
{
    // Set before the page is made, so the first report the controller gets is the background and
    // no change of state is needed to tell it.
    lifecycle.setState(AppLifecycleState::paused);
    HomePage& home = create();
    EXPECT_FALSE(home.discovery()->foreground());
    // Loaded in the background all the same, so the schedule can run once the app comes back.
    EXPECT_TRUE(waitUntil([&] { return home.discovery()->loaded(); }));
    lifecycle.setState(AppLifecycleState::resumed);
    EXPECT_TRUE(home.discovery()->foreground());
}

TEST_F(HomePageTest, DiscoveryFollowsTheUiLanguage)
{
    HomePage& home = create();
    // There is one Localization for the whole process, so the test puts English back at the end;
    // other tests compare English titles.
    Localization::instance().setLanguage(AppLanguage::german);
    EXPECT_EQ(home.discovery()->locale(), QStringLiteral("de"));
    // The title must be set again on a change of language, without a new selection. It is compared
    // with the translation now in force and not with a fixed word.
    EXPECT_EQ(home.appBar()->headingText(), l10n().toolbox());
    Localization::instance().setLanguage(AppLanguage::english);
    EXPECT_EQ(home.discovery()->locale(), QStringLiteral("en"));
}

TEST_F(HomePageTest, RailTooltipsStandBesideTheRail)
{
    HomePage& home = create(QSize(1200, 700));
    NavigationItem* item = home.rail()->item(1);
    // An ordinary tooltip text would let Qt show its own tooltip at the pointer. The item keeps it
    // empty, and its name stays available to screen readers as the accessible name.
    EXPECT_TRUE(item->toolTip().isEmpty());
    EXPECT_EQ(item->accessibleName(), QStringLiteral("Web directory"));

    // Sends the event Qt sends after the pointer has rested, so the test needs neither a real
    // pointer nor the delay.
    auto requestTooltip = [](QWidget* target) {
        QHelpEvent event(QEvent::ToolTip, target->rect().center(),
                         target->mapToGlobal(target->rect().center()));
        QCoreApplication::sendEvent(target, &event);
    };
    requestTooltip(item);
    RailTooltip* tooltip = home.railTooltip();
    ASSERT_TRUE(tooltip->isVisible());
    EXPECT_EQ(tooltip->text(), QStringLiteral("Web directory"));
    // The rail's 72 and a gap of 8, which puts it on the content side.
    EXPECT_EQ(tooltip->x(), 72 + 8);
    const double centre = item->mapTo(&home, QRectF(item->rect()).center()).y();
    // The centre is mapped into the page, as the tooltip's position is in page coordinates.
    // Positions are whole pixels, so an uneven height can put the middle half a pixel off; hence
    // the tolerance.
    EXPECT_NEAR(tooltip->y() + tooltip->height() / 2.0, centre, 1.0);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(item, &leave);
    EXPECT_FALSE(tooltip->isVisible());

    // Right to left: on the content side, left of the rail.
    home.setLayoutDirection(Qt::RightToLeft);
    drainEvents();
    requestTooltip(item);
    ASSERT_TRUE(tooltip->isVisible());
    // Mirrored, the right edge is the fixed one: 1200 - 72 - 8 = 1120, whatever the width of the
    // text.
    EXPECT_EQ(tooltip->x() + tooltip->width(), 1200 - 72 - 8);

    // The toggle's tooltip goes the same way.
    requestTooltip(home.rail()->extendToggle());
    EXPECT_EQ(tooltip->text(), QStringLiteral("Expand navigation"));
}

// In right to left the bar's title stays at the start edge, by the rail, with the start padding
// on that side, also when it falls back to English ("Web directory" sat by the far-side icons).
TEST_F(HomePageTest, TheBarTitleKeepsToTheStartEdgeInRightToLeft)
{
    HomePage& home = create();
    home.setLayoutDirection(Qt::RightToLeft);
    home.select(1);
    drainEvents();
    HomeAppBar* bar = home.appBar();
    auto* title = bar->findChild<ElidedLabel*>(QStringLiteral("homeTitle"));
    ASSERT_NE(title, nullptr);
    // Required before the drawing is examined: another title could end at a different place.
    ASSERT_EQ(title->text(), QStringLiteral("Web directory"));
    // The start side is the right one here, so the padding of 16 must be there.
    EXPECT_EQ(bar->layout()->contentsMargins().right(), 16);
    const QImage ink = title->grab().toImage();
    // The corner pixel serves as the background colour: any pixel that differs from it counts as
    // part of the text.
    const QRgb ground = ink.pixel(0, 0);
    // Ends as the rightmost column with text in it; it stays at -1 if nothing was drawn.
    int last = -1;
    for (int x = 0; x < ink.width(); ++x) {
        for (int y = 0; y < ink.height(); ++y) {
            if (ink.pixel(x, y) != ground) {
                last = x;
                // One differing pixel is enough for a column, so the rest of it need not be read.
                break;
            }
        }
    }
    // The text may end at most 7 pixels from the right edge: in a label 200 wide the last column
    // must be 193 or more. Text at the left end of a wide label would stop far short of that.
    EXPECT_GT(last, ink.width() - 8) << last << " of " << ink.width();
}

TEST_F(HomePageTest, FloatingBarWithHighContrastIsOpaqueAndOutlined)
{
    HomePage& home = create(QSize(400, 700));
    FloatingNavigationBar* bar = home.floatingBar();
    // Compared with the contrast surface before the theme is switched to dark further down.
    const ColorScheme& scheme = ThemeContext::of(bar).scheme;
    FloatingNavigationBar::Surface normal = bar->surface();
    // QColor keeps its components as whole numbers, so an alpha set as 0.86 does not come back
    // exactly; hence the tolerance. Values of 1.0 are exact and compared as such.
    EXPECT_NEAR(normal.top.alphaF(), 0.86, 0.01);
    EXPECT_NEAR(normal.bottom.alphaF(), 0.76, 0.01);
    EXPECT_NEAR(normal.shadow.alphaF(), 0.14, 0.01);
    // Card titles scrolled under the bar must not show through its labels.
    EXPECT_EQ(normal.base.alphaF(), 1.0);

    PlatformAppearance::Overrides overrides;
    overrides.reducedMotion = true;
    overrides.highContrast = true;
    PlatformAppearance::instance().setOverrides(overrides);
    FloatingNavigationBar::Surface contrast = bar->surface();
    EXPECT_EQ(contrast.top.alphaF(), 1.0);
    // With high contrast the gradient is gone: both ends have the same opaque colour, and the
    // border takes the text colour so that the edge can be seen.
    EXPECT_EQ(contrast.bottom, contrast.top);
    EXPECT_EQ(contrast.border, scheme.onSurface);

    ThemeContext::instance().apply(Brightness::dark);
    // The same object is handed over again with this one field changed, so reduced motion stays
    // on. High contrast must be off before the surface is read, or the dark alphas would not show.
    overrides.highContrast = false;
    PlatformAppearance::instance().setOverrides(overrides);
    FloatingNavigationBar::Surface dark = bar->surface();
    EXPECT_NEAR(dark.top.alphaF(), 0.88, 0.01);
    EXPECT_NEAR(dark.bottom.alphaF(), 0.80, 0.01);
    EXPECT_NEAR(dark.shadow.alphaF(), 0.30, 0.01);
    EXPECT_EQ(dark.base.alphaF(), 1.0);
}

TEST_F(HomePageTest, BarSelectionAnimatesUnlessMotionIsReduced)
{
    PlatformAppearance::Overrides overrides;
    // Motion has to be allowed before the page is made and the destination selected, or the
    // indicator would jump to its end and the check below 1.0 would fail.
    overrides.reducedMotion = false;
    PlatformAppearance::instance().setOverrides(overrides);
    HomePage& home = create(QSize(400, 700));
    home.select(2);
    NavigationItem* item = home.floatingBar()->item(2);
    EXPECT_TRUE(item->isSelected());
    // Read straight after the selection, with no turn of the event loop in between, so the
    // animation has had no time to finish. The selection itself is already in force: only the
    // indicator lags behind.
    EXPECT_LT(item->indicatorProgress(), 1.0);
    EXPECT_TRUE(waitUntil([&] { return item->indicatorProgress() == 1.0; }));

    overrides.reducedMotion = true;
    PlatformAppearance::instance().setOverrides(overrides);
    home.select(1);
    // No waiting here: with reduced motion the indicator must be complete when select() returns.
    EXPECT_EQ(home.floatingBar()->item(1)->indicatorProgress(), 1.0);
}

TEST_F(HomePageTest, EndingTheHomePageDisposesWhatItOwns)
{
    HomePage& home = createLoaded();
    pushPage();
    // QPointer turns null when its object is destroyed, so these can be read after the page is
    // gone, when the page itself can no longer be asked.
    QPointer<DashboardController> dashboard(home.dashboard());
    QPointer<HomeDiscoveryController> discovery(home.discovery());
    QPointer<ToolInputs> inputs(home.toolInputs());
    bool dashboardDisposedLast = false;
    // Runs while discovery is being destroyed. If the dashboard pointer is still set at that
    // moment, the dashboard outlives discovery. The flag starts as false, so the check also fails
    // if the signal never comes.
    QObject::connect(discovery, &QObject::destroyed, [&] { dashboardDisposedLast = !dashboard.isNull(); });
    // Ends the navigator with a pushed page still open, and the home page with it.
    navigator.reset();
    EXPECT_TRUE(dashboard.isNull());
    EXPECT_TRUE(discovery.isNull());
    EXPECT_TRUE(inputs.isNull());
    EXPECT_TRUE(dashboardDisposedLast);
}

} // namespace
} // namespace velk

namespace velk {
namespace {

using AvailableScreensTest = test::HomeTest;

TEST_F(AvailableScreensTest, TheToolboxScreensArePluggedIn)
{
    // Replaces the fixture's fake screens and must come before the page is made, which builds its
    // destinations from them.
    screens = HomeScreens::available();
    HomePage& home = createLoaded();
    EXPECT_NE(qobject_cast<DashboardPage*>(home.destinationScreen(HomeDestination::toolbox)), nullptr);
    EXPECT_NE(qobject_cast<DashboardModeTitle*>(home.appBar()->titleWidget()), nullptr);
    EXPECT_TRUE(home.appBar()->toolSearchButton()->isEnabled());
    EXPECT_TRUE(home.appBar()->moreToolsButton()->isEnabled());
    home.select(1);
    // The directory's title must be a heading of level 1 too, although the toolbox has a title
    // widget of its own kind.
    EXPECT_EQ(home.appBar()->titleWidget()->property("headingLevel").toInt(), 1);

    // The pages of features still to come stay disabled.
    struct Case {
        PersonalMenu::Entry entry;
        bool enabled;
    };
    // Names all seven entries, off or on, so an entry that gets its page later needs its row
    // changed here.
    const Case cases[] = {
        {PersonalMenu::Entry::userCenter, false},   {PersonalMenu::Entry::modelSettings, false},
        {PersonalMenu::Entry::favorites, true},     {PersonalMenu::Entry::results, true},
        {PersonalMenu::Entry::history, true},       {PersonalMenu::Entry::productDiscovery, false},
        {PersonalMenu::Entry::inactiveTools, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(home.personalMenu()->entry(c.entry)->isEnabled(), c.enabled) << int(c.entry);
    home.select(3);
    QTest::mouseClick(home.personalMenu()->entry(PersonalMenu::Entry::favorites), Qt::LeftButton);
    EXPECT_EQ(navigator->topName(), QStringLiteral("/library/favorites"));
    // A hand-over to the assistant closes it again.
    home.useInAssistant(QStringLiteral("from a tool"));
    // The library page opened above is a real one, so this shows that a hand-over closes it as it
    // does the page the fake tests push.
    EXPECT_EQ(navigator->depth(), 0);
}

// The stored note shows in the quick-note card however the record arrives: read ahead, before the
// home page is made (as at start, while the splash plays), or only after the dashboard was
// built. Until it has arrived nothing can be submitted, and a card never shows an empty field
// over a stored note, so its Submit can never offer to delete a note the user cannot see.
TEST_F(AvailableScreensTest, TheStoredNoteShowsInTheNoteCardHoweverTheRecordArrives)
{
    // Each card kind is tried with both ways the record can arrive, so a failure tells whether the
    // card or the timing is the cause.
    struct Case {
        const char* name;
        DashboardProfile mode;
        bool readAhead;
    };
    const Case cases[] = {
        {"business lead card, record read ahead", DashboardProfile::officeAdministration, true},
        {"business lead card, record read after", DashboardProfile::officeAdministration, false},
        {"everyday card, record read ahead", DashboardProfile::general, true},
        {"everyday card, record read after", DashboardProfile::general, false},
    };
    const QString note = QStringLiteral("kept note\nsecond line");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass has its own store, so the profile and note of the pass before cannot make this
        // one succeed.
        preferences = std::make_shared<InMemoryPreferencesStore>();
        {
            // Saved by an earlier run.
            HomePage::Services earlier = services();
            DashboardController controller(earlier.dashboard);
            ASSERT_TRUE(test::completes(controller.load()));
            // The profile is saved without a task to wait for, so the saves still pending are
            // waited for below. Without that the controller could be ended before the profile is
            // in the store.
            controller.record().selectProfile(c.mode);
            ASSERT_TRUE(test::completes(controller.record().saveNote(note)));
            ASSERT_TRUE(test::waitUntil([&] { return controller.record().pendingSaves() == 0; }));
            controller.dispose();
        }
        screens = HomeScreens::available();
        HomePage::Services s = services();
        // Made here and put into the services, so that readAhead() is called on the same object
        // the page will load from.
        auto store = std::make_shared<DashboardStore>(*preferences);
        s.dashboard.store = store;
        if (c.readAhead) {
            // Read and decoded off this thread before the page is made.
            store->readAhead();
            // Each round lets the pool's jobs finish and then delivers what they sent back to this
            // thread. Delivering it can start further work, so one round need not be enough.
            for (int i = 0; i < 3; ++i) {
                QThreadPool::globalInstance()->waitForDone();
                test::drainEvents();
            }
        } else {
            // Stops the load before the page is made, so the cards are sure to be built without a
            // record.
            preferences->setReadsHeld(true);
        }
        navigator = std::make_unique<PageNavigator>();
        home = new HomePage(s);
        navigator->setRootPage(home);
        navigator->resize(1280, 720);
        navigator->show();
        test::drainEvents();
        auto* dashboard = qobject_cast<DashboardPage*>(home->destinationScreen(HomeDestination::toolbox));
        ASSERT_NE(dashboard, nullptr);
        // The state before the note has come: an empty field with Submit enabled would offer to
        // delete a note the user has not seen.
        if (!c.readAhead) {
            ASSERT_FALSE(home->dashboard()->record().loaded());
            for (NoteEditor* editor : dashboard->findChildren<NoteEditor*>())
                EXPECT_FALSE(editor->submitButton()->isEnabled());
            preferences->setReadsHeld(false);
            preferences->releaseReads();
        }
        // Three things must hold: the record is loaded, no card is still to be built, and there is
        // at least one note editor. Without the last, the loop below could pass without having
        // checked anything.
        ASSERT_TRUE(test::waitUntil([&] {
            return home->dashboard()->record().loaded() && dashboard->pendingCards() == 0 &&
                   !dashboard->findChildren<NoteEditor*>().isEmpty();
        }));
        test::drainEvents();
        EXPECT_EQ(home->dashboard()->record().profile(), c.mode);
        for (NoteEditor* editor : dashboard->findChildren<NoteEditor*>()) {
            EXPECT_EQ(editor->field()->toPlainText(), note);
            // The note has 21 characters, 9 + 1 + 11 with the line break, so the counter reads
            // 21/20000.
            EXPECT_EQ(editor->counter()->text(), QStringLiteral("%1/20000").arg(note.size()));
            // The field shows what is stored, so there is nothing to submit.
            EXPECT_FALSE(editor->submitButton()->isEnabled());
        }
        // The page ends before the next pass puts another store into preferences, since the
        // DashboardStore was made from the object itself and not from its shared pointer.
        navigator.reset();
        test::drainEvents();
    }
}

TEST_F(AvailableScreensTest, AtFourHundredWideTheDashboardEndsWithRoomForTheFloatingBar)
{
    screens = HomeScreens::available();
    HomePage& home = createLoaded(QSize(400, 700));
    ASSERT_TRUE(home.floatingBar()->isVisible());
    auto* dashboard = qobject_cast<DashboardPage*>(home.destinationScreen(HomeDestination::toolbox));
    ASSERT_NE(dashboard, nullptr);
    QScrollBar* scroll = dashboard->scrollArea()->verticalScrollBar();
    // Its cards below the first screen come on later turns; the end is measured with all of them.
    ASSERT_TRUE(test::waitUntil([&] { return scroll->maximum() > 0 && dashboard->pendingCards() == 0; }));
    test::drainEvents();
    // All cards are there by now. Had one come later, the maximum would have grown and this would
    // no longer be the end.
    scroll->setValue(scroll->maximum());
    test::drainEvents();
    // The last card, scrolled to the end, sits wholly above the bar, so its buttons can be reached.
    QWidget* lastCard = nullptr;
    int lowest = 0;
    // Looks for the lowest edge and not the last child, as the order of the children need not be
    // the order on screen. Cards are measured in page coordinates, the same as the bar's geometry.
    for (ToolCard* card : dashboard->findChildren<ToolCard*>()) {
        const int bottom = card->mapTo(&home, QPoint(0, card->height())).y();
        if (card->isVisible() && bottom > lowest) {
            lowest = bottom;
            lastCard = card;
        }
    }
    ASSERT_NE(lastCard, nullptr);
    // In a page of 400 by 700 the bar's top is at 700 - 8 - 64 = 628, so the last card must end
    // there or above.
    EXPECT_LE(lowest, home.floatingBar()->geometry().top());

    // Wide again, the rail stands beside the page and nothing is left under it.
    resize(1280);
    test::drainEvents();
    // The room under the page is passed on as a property; at 1280 there is no bar, so it must go
    // back to 0, or an empty strip would stay below the cards.
    EXPECT_EQ(dashboard->property(AppLayout::kBottomObstructionProperty).toInt(), 0);
}

} // namespace
} // namespace velk

namespace velk {
namespace {

using AssistantDestinationTest = test::HomeTest;

TEST_F(AssistantDestinationTest, TheAssistantIsTheWorkspaceAndTakesHandOvers)
{
    screens = HomeScreens::available();
    HomePage& home = createLoaded();
    // The cast gives null for any other screen, so the check below fails before the pointer is
    // used.
    auto* workspace = qobject_cast<AssistantWorkspace*>(home.destinationScreen(HomeDestination::assistant));
    ASSERT_NE(workspace, nullptr);
    home.useInAssistant(QStringLiteral("from a tool"));
    EXPECT_EQ(home.destination(), HomeDestination::assistant);
    EXPECT_EQ(workspace->composerField()->toPlainText(), QStringLiteral("from a tool"));
    home.useWebsiteInAssistant(QStringLiteral("https://example.org/"));
    // A website is added on a line of its own and the text already in the field stays. A draft
    // comes first here, so replacing it by mistake would show.
    EXPECT_EQ(workspace->composerField()->toPlainText(), QStringLiteral("from a tool\nhttps://example.org/"));
    // Without a keyring the model settings read as failed.
    workspace->state()->draft()->setText(QStringLiteral("what is the weather like on mars"));
    // The task completes even though sending fails: the failure is not thrown to the caller but
    // put into the chat, where it is read below.
    EXPECT_TRUE(test::completes(workspace->state()->sendFlow().sendMessage()));
    const ChatPointer chat = workspace->state()->currentChat();
    // Must hold before the error is looked into, so a missing one ends the test here.
    ASSERT_TRUE(chat->error);
    EXPECT_EQ(chat->error->notice, ChatNotice::modelLoadFailed);
    // Beside the reason, the chat must offer the way to the settings, where a model that failed to
    // load can be set up.
    EXPECT_TRUE(chat->error->offersSettings);
}

} // namespace
} // namespace velk
