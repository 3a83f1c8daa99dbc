/*
 * Exercises parts of the application shell with real Qt widgets and timers: the page stack and its
 * results, the passing message bar, the lifecycle state and the platform registrations. Signals
 * and callbacks are counted as well as final states, so a repeated or missing notification fails a
 * test too. The tests build their own objects, but the contrast test also switches the shared
 * ThemeContext and therefore ends by putting the light theme back.
 */
#include "core/app_services/app_lifecycle.h"
#include "core/app_services/page_navigator.h"
#include "core/app_services/transient_message_bar.h"
#include "core/design/theme_context.h"
#include "shell/platform_registrant.h"

#include "support/contrast.h"
#include "support/test_support.h"

#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace velk {
namespace {

TEST(PageNavigator, PushPopAndResults)
{
    QWidget window;
    auto* navigator = new PageNavigator(&window);
    auto* home = new QLabel(QStringLiteral("home"));
    navigator->setRootPage(home);
    EXPECT_TRUE(navigator->isOnTop(home));
    // With only the root page there is nothing to pop, and the call says so instead of removing
    // it.
    EXPECT_FALSE(navigator->pop());

    // Created after the root page is set, so that step is not part of the count checked below.
    QSignalSpy changed(navigator, &PageNavigator::changed);
    // A valid starting value tells "callback not run yet" apart from "callback run with an empty
    // result", which leaves the variant invalid.
    QVariant firstResult = QStringLiteral("untouched");
    auto* tool = new QWidget();
    auto* inner = new QLabel(tool);
    navigator->push(QStringLiteral("/tools/calculator"), tool, [&](const QVariant& r) { firstResult = r; });
    // Looked up from a label inside the page, as a nested control would do it.
    EXPECT_EQ(PageNavigator::of(inner), navigator);
    EXPECT_TRUE(navigator->isOnTop(tool));
    EXPECT_FALSE(navigator->isOnTop(home));
    EXPECT_EQ(navigator->topName(), QStringLiteral("/tools/calculator"));

    int secondPops = 0;
    QVariant secondResult;
    auto* picker = new QWidget();
    navigator->push(QStringLiteral("/tools/picker"), picker, [&](const QVariant& r) {
        ++secondPops;
        secondResult = r;
    });
    // The root page is not counted: two pushes give 2, and after popToRoot() the depth is 0.
    EXPECT_EQ(navigator->depth(), 2);
    // The result goes to the callback of the page being popped; the page below it keeps waiting
    // for its own.
    EXPECT_TRUE(navigator->pop(42));
    EXPECT_EQ(secondPops, 1);
    EXPECT_EQ(secondResult.toInt(), 42);
    EXPECT_TRUE(navigator->isOnTop(tool));
    // Two pushes and one successful pop make 3.
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(firstResult.toString(), QStringLiteral("untouched"));
    EXPECT_TRUE(navigator->pop());
    EXPECT_FALSE(firstResult.isValid()); // popped without a result
    EXPECT_TRUE(navigator->isOnTop(home));
    // The root page was set without a name, so the name on top is empty again.
    EXPECT_EQ(navigator->topName(), QString());
}

TEST(PageNavigator, PopToRootClosesMenusAndDialogs)
{
    QWidget window;
    window.resize(400, 300);
    auto* navigator = new PageNavigator(&window);
    navigator->setRootPage(new QWidget());
    int popped = 0;
    auto* page = new QWidget();
    navigator->push(QStringLiteral("/a"), page, [&](const QVariant&) { ++popped; });
    navigator->push(QStringLiteral("/b"), new QWidget(), [&](const QVariant&) { ++popped; });
    window.show();

    auto* dialog = new QDialog(page);
    // The dialog deletes itself once closed, so the checks after popToRoot() use the rejected
    // counter and not the pointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    int rejected = 0;
    QObject::connect(dialog, &QDialog::rejected, [&] { ++rejected; });
    dialog->open();
    // Has no parent, so it does not belong to the navigator's window.
    QDialog unrelated;
    unrelated.open();

    QMenu menu(&window);
    menu.addAction(QStringLiteral("x"));
    menu.popup(QPoint(10, 10));
    // Both must really be open first, or the later checks on the closed menu and the rejected
    // dialog would prove nothing.
    ASSERT_TRUE(test::waitUntil([&] { return menu.isVisible() && dialog->isVisible(); }));

    navigator->popToRoot();
    // Each pushed page's callback runs, the covered one's as well as the top one's.
    EXPECT_EQ(popped, 2);
    EXPECT_EQ(navigator->depth(), 0);
    EXPECT_EQ(rejected, 1);
    EXPECT_FALSE(menu.isVisible());
    EXPECT_TRUE(unrelated.isVisible()); // another window's dialog stays
}

TEST(TransientMessageBar, ShowsReplacesAndHidesByItself)
{
    QWidget root;
    root.resize(800, 600);
    auto* bar = new TransientMessageBar(&root);
    // Two levels below the root, so the bar has to be found from a widget that is not its direct
    // neighbour.
    auto* deep = new QWidget(new QWidget(&root));
    EXPECT_EQ(TransientMessageBar::of(deep), bar);
    EXPECT_FALSE(bar->isShowing());
    TransientMessageBar::show(deep, QStringLiteral("<b>first</b>"));
    EXPECT_TRUE(bar->isShowing());
    // The markup comes back unchanged in the text.
    EXPECT_EQ(bar->text(), QStringLiteral("<b>first</b>"));
    EXPECT_EQ(bar->hideTimer()->interval(), 4000);
    bar->showMessage(QStringLiteral("second"));
    EXPECT_EQ(bar->text(), QStringLiteral("second"));
    // Inside the window, at its bottom.
    root.show();
    EXPECT_TRUE(root.rect().contains(bar->geometry()));
    // The root is 600 high, so the bar's top edge must lie below 300.
    EXPECT_GT(bar->geometry().top(), root.height() / 2);
    // Zero lets the timer fire on the next turn of the event loop, sparing the test the
    // four-second wait.
    bar->hideTimer()->setInterval(0);
    bar->hideTimer()->start();
    ASSERT_TRUE(test::waitUntil([&] { return !bar->isShowing(); }));

    QWidget outside;
    TransientMessageBar::show(&outside, QStringLiteral("nowhere")); // no bar: nothing happens
}

// The action read about 2:1 on the bar in both themes (the page's primary on the inverse surface).
TEST(TransientMessageBar, TextAndActionReadOnTheBarInBothThemes)
{
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        ThemeContext::instance().apply(brightness);
        QWidget root;
        root.resize(800, 300);
        auto* bar = new TransientMessageBar(&root);
        bar->showMessage(QStringLiteral("Could not restore the last cast."), QStringLiteral("Retry"), [] {});
        root.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
        const QImage picture = bar->grab().toImage();
        // A point near the top edge, halfway across, stands for the bar's plain surface; it must
        // stay clear of text for the ratios below to mean anything.
        const QColor background = picture.pixelColor(bar->width() / 2, 4);
        // Finds the pixel that contrasts most with the background. Antialiased edges blend text
        // and surface, so the strongest pixel comes closest to the real text colour. The search
        // starts from the background itself, whose ratio is 1, so an area with nothing drawn in it
        // fails the 4.5 limit.
        const auto inkIn = [&](const QRect& area) {
            QColor ink = background;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    const QColor c = picture.pixelColor(x, y);
                    if (test::contrastRatio(c, background) > test::contrastRatio(ink, background))
                        ink = c;
                }
            return ink;
        };
        const QLabel* label = bar->findChild<QLabel*>();
        ASSERT_NE(label, nullptr);
        ASSERT_NE(bar->actionButton(), nullptr);
        EXPECT_GE(test::contrastRatio(inkIn(label->geometry()), background), 4.5) << int(brightness);
        // The area is cut by 4 pixels on each side so that anything drawn along the button's edge
        // is not taken for its text. 4.5 is the WCAG AA minimum for normal-sized text.
        EXPECT_GE(
            test::contrastRatio(inkIn(bar->actionButton()->geometry().adjusted(4, 4, -4, -4)), background),
            4.5)
            << int(brightness);
    }
    ThemeContext::instance().apply(Brightness::light);
}

TEST(AppLifecycle, MapsThePlatformStates)
{
    struct Case {
        Qt::ApplicationState state;
        bool minimized;
        AppLifecycleState expected;
    };
    // Minimising outweighs the platform's state: active gives resumed in a normal window but
    // hidden in a minimised one.
    const Case cases[] = {
        {Qt::ApplicationActive, false, AppLifecycleState::resumed},
        {Qt::ApplicationInactive, false, AppLifecycleState::inactive},
        {Qt::ApplicationHidden, false, AppLifecycleState::hidden},
        {Qt::ApplicationSuspended, false, AppLifecycleState::paused},
        {Qt::ApplicationActive, true, AppLifecycleState::hidden},
        {Qt::ApplicationInactive, true, AppLifecycleState::hidden},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppLifecycle::fromPlatform(c.state, c.minimized), c.expected)
            << int(c.state) << c.minimized;
    // A shown, unminimised window without the focus is still in view.
    EXPECT_TRUE(AppLifecycle::isForeground(AppLifecycleState::resumed));
    EXPECT_TRUE(AppLifecycle::isForeground(AppLifecycleState::inactive));
    EXPECT_FALSE(AppLifecycle::isForeground(AppLifecycleState::hidden));
    EXPECT_FALSE(AppLifecycle::isForeground(AppLifecycleState::paused));
}

TEST(AppLifecycle, ReportsChangesOnceAndFollowsMinimising)
{
    AppLifecycle lifecycle;
    QSignalSpy spy(&lifecycle, &AppLifecycle::changed);
    lifecycle.setState(AppLifecycleState::inactive);
    lifecycle.setState(AppLifecycleState::inactive);
    // Setting the same state again emits nothing. The single signal also shows that a new object
    // does not begin as inactive.
    EXPECT_EQ(spy.count(), 1);

    QWidget window;
    lifecycle.follow(&window);
    window.setWindowState(Qt::WindowMinimized);
    EXPECT_EQ(lifecycle.state(), AppLifecycleState::hidden);
    window.setWindowState(Qt::WindowNoState);
    // Only "not hidden" is checked, because whether the application then counts as active depends
    // on the platform's focus.
    EXPECT_NE(lifecycle.state(), AppLifecycleState::hidden);
}

TEST(PlatformRegistrant, AFailingRegistrationIsReportedAndTheRestRun)
{
    QStringList ran;
    QStringList lines;
    const std::vector<PlatformRegistration> registrations{
        {QStringLiteral("first"), [&] { ran << QStringLiteral("first"); }},
        {QStringLiteral("broken"), [] { throw std::runtime_error("no keyring"); }},
        {QStringLiteral("last"), [&] { ran << QStringLiteral("last"); }},
    };
    // The return value is the number of failed registrations, here one of three; the exception
    // does not reach the caller.
    EXPECT_EQ(registerPlatformServices(registrations, [&](const QString& line) { lines << line; }), 1);
    EXPECT_EQ(ran, (QStringList{QStringLiteral("first"), QStringLiteral("last")}));
    ASSERT_EQ(lines.size(), 1);
    // The reported line has to carry both the service's name and the exception's text.
    EXPECT_TRUE(lines[0].contains(QStringLiteral("broken")));
    EXPECT_TRUE(lines[0].contains(QStringLiteral("no keyring")));
}

TEST(PlatformRegistrant, EightServicesInOrderWithThePreferencesStore)
{
    // Filled in by the registrations, so it has to live until they have run.
    AppPlatformServices services;
    const auto registrations = velkPlatformRegistrations(services);
    QStringList names;
    for (const auto& registration : registrations)
        names << registration.name;
    // The comparison covers order as well as content, so adding or moving a service means changing
    // this list.
    EXPECT_EQ(names, (QStringList{"bluetooth_le", "secure_store", "package_info", "folders", "share",
                                  "preferences", "url_launcher", "file_picker"}));
    EXPECT_EQ(registerPlatformServices(registrations), 0);
    EXPECT_NE(services.preferences, nullptr);
    // A prefix check, which leaves room for a suffix after the version.
    EXPECT_TRUE(QCoreApplication::applicationVersion().startsWith(QStringLiteral(VELK_VERSION)));
}

} // namespace
} // namespace velk
