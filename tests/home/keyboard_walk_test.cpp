#include "home_rig.h"

#include "core/widgets/limited_line_edit.h"
#include "features/toolbox/presentation/dashboard/dashboard_page.h"
#include "features/toolbox/presentation/dashboard/tool_card.h"
#include "features/web_directory/domain/website_preferences.h"
#include "features/web_directory/presentation/directory_page.h"
#include "features/web_directory/presentation/site_card.h"
#include "features/web_directory/presentation/website_details.h"
#include "features/web_directory/presentation/website_editor.h"
#include "shell/home/floating_navigation_bar.h"
#include "shell/home/home_app_bar.h"
#include "shell/home/navigation_item.h"
#include "shell/home/navigation_rail.h"
#include "shell/home/personal_menu.h"
#include "shell/home/personal_menu_entry.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace velk {
namespace {

// Drives the real home page with keys alone, each one sent where the keyboard is, as a key
// from the window system would be. Every Tab stop on the way must be something the user sees:
// shown, not a bare scroll area, and drawn differently while it holds the focus.
class KeyboardWalkTest : public test::HomeTest {
protected:
    void SetUp() override
    {
        test::HomeTest::SetUp();
        screens = HomeScreens::available();
    }

    HomePage& start()
    {
        // The walk is the keyboard's from its start, as a user's who begins with a key: the last
        // input this program saw may be another test's click, and a control that first gets the
        // keyboard as the window comes to the front takes the look of the last input.
        QWidget beforeTheWindow;
        QTest::keyClick(&beforeTheWindow, Qt::Key_Shift);
        HomePage& page = createLoaded();
        navigator->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(navigator.get()));
        test::drainEvents();
        return page;
    }

    static QWidget* focus() { return QApplication::focusWidget(); }

    // What the widget paints itself, without its children: a frame's own focus, not a child's.
    static QImage ownLook(QWidget* widget)
    {
        QImage look(widget->size(), QImage::Format_ARGB32_Premultiplied);
        look.fill(Qt::transparent);
        widget->render(&look, QPoint(), QRegion(), QWidget::RenderFlags());
        return look;
    }

    // A widget's look as it shows over its page: grabs leave the parts it does not paint clear,
    // and a dark ring over clear black would pass for no change.
    static QImage onPage(const QWidget* widget, const QImage& look)
    {
        QImage shown(look.size(), QImage::Format_ARGB32);
        shown.setDevicePixelRatio(look.devicePixelRatio());
        shown.fill(ThemeContext::of(widget).pageBackground);
        QPainter painter(&shown);
        painter.drawImage(QPoint(0, 0), look);
        return shown;
    }

    // Whether the focused look stands out from the idle one: some pixel changed strongly, as a
    // ring does; a faint state layer alone is too little to find the keyboard by.
    static bool showsFocus(const QWidget* widget, const QImage& idle, const QImage& focused)
    {
        if (idle.size() != focused.size())
            return true;
        const QImage a = onPage(widget, idle);
        const QImage b = onPage(widget, focused);
        for (int y = 0; y < a.height(); ++y) {
            const auto* lineA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
            const auto* lineB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
            for (int x = 0; x < a.width(); ++x) {
                const int change = qMax(
                    qMax(qAbs(qRed(lineA[x]) - qRed(lineB[x])), qAbs(qGreen(lineA[x]) - qGreen(lineB[x]))),
                    qAbs(qBlue(lineA[x]) - qBlue(lineB[x])));
                if (change > kStrongChange)
                    return true;
            }
        }
        return false;
    }
    static constexpr int kStrongChange = 96;

    static QString describe(const QWidget* widget)
    {
        if (!widget)
            return QStringLiteral("nothing");
        QString text = QStringLiteral("%1 \"%2\"")
                           .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName());
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            text += QStringLiteral(" '%1'").arg(button->text());
        for (const QWidget* parent = widget->parentWidget(); parent && !parent->isWindow();
             parent = parent->parentWidget()) {
            if (!parent->objectName().isEmpty()) {
                text += QStringLiteral(" in %1").arg(parent->objectName());
                break;
            }
        }
        return text;
    }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = focus();
        QTest::keyClick(target ? target : navigator.get(), Qt::Key(key), modifiers);
        test::drainEvents();
    }

    void type(const QString& text)
    {
        for (const QChar c : text) {
            QWidget* target = focus();
            ASSERT_NE(target, nullptr);
            QTest::keyClick(target, c.toLatin1());
        }
        test::drainEvents();
    }

    // Tabs (or Shift+Tabs) until the focus satisfies arrived, checking every stop on the way.
    // With problems given, a stop that shows no focus is noted there and the walk goes on.
    ::testing::AssertionResult tabUntil(const std::function<bool(QWidget*)>& arrived, bool backward = false,
                                        int limit = 300, QStringList* problems = nullptr)
    {
        // A stop is compared once the focus has left it and everything inside it: a card's own
        // button drawing its ring would otherwise pass for the card's.
        // A field without a box of its own counts when its frame, the parent, shows the focus.
        struct Shown {
            QPointer<QWidget> widget;
            QImage look;
            QImage frameLook;
        };
        QList<Shown> left;
        for (int step = 0; step < limit; ++step) {
            if (QWidget* before = focus())
                left.append({before, before->grab().toImage(), ownLook(before->parentWidget())});
            press(Qt::Key_Tab, backward ? Qt::ShiftModifier : Qt::NoModifier);
            QWidget* now = focus();
            for (auto it = left.begin(); it != left.end();) {
                QWidget* widget = it->widget;
                if (widget && (widget == now || widget->isAncestorOf(now))) {
                    ++it;
                    continue;
                }
                if (widget && widget->isVisible() &&
                    !showsFocus(widget, widget->grab().toImage(), it->look) &&
                    !showsFocus(widget->parentWidget(), ownLook(widget->parentWidget()), it->frameLook)) {
                    const QString problem =
                        describe(widget) + QStringLiteral(" looks the same with and without the focus");
                    if (!problems)
                        return ::testing::AssertionFailure() << problem.toStdString();
                    problems->append(problem);
                }
                it = left.erase(it);
            }
            if (!now)
                return ::testing::AssertionFailure() << "Tab left the focus nowhere";
            if (!now->isVisible())
                return ::testing::AssertionFailure()
                       << "Tab stopped on a hidden " << describe(now).toStdString();
            if (qobject_cast<QAbstractScrollArea*>(now) &&
                now->metaObject()->className() == QByteArray("QScrollArea"))
                return ::testing::AssertionFailure()
                       << "Tab stopped on a scroll area " << describe(now).toStdString();
            if (arrived(now))
                return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "never arrived; the focus is on " << describe(focus()).toStdString();
    }

    // Tabs once round from where the keyboard is, back to it; every stop must show the focus.
    void tabRound(const char* where)
    {
        SCOPED_TRACE(where);
        // A page that holds the keyboard itself is no stop on the round: start at its first one.
        if (focus() && !(focus()->focusPolicy() & Qt::TabFocus))
            press(Qt::Key_Tab);
        QWidget* first = focus();
        ASSERT_NE(first, nullptr);
        // The first stop is checked when the round leaves it.
        int stops = 0;
        QStringList problems;
        EXPECT_TRUE(
            tabUntil([&](QWidget* now) { return ++stops > 1 && now == first; }, false, 600, &problems));
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    }

    // Also checks that the target itself shows the focus it arrives with.
    ::testing::AssertionResult tabTo(QWidget* target, bool backward = false)
    {
        if (target->hasFocus())
            return ::testing::AssertionFailure()
                   << describe(target).toStdString() << " has the focus already";
        const QImage idle = target->grab().toImage();
        ::testing::AssertionResult arrived =
            tabUntil([target](QWidget* now) { return now == target; }, backward);
        if (arrived && !showsFocus(target, idle, target->grab().toImage()))
            return ::testing::AssertionFailure() << describe(target).toStdString() << " shows no focus";
        return arrived;
    }
};

// The whole task by keyboard alone, with Enter wherever it is natural and never Space: add a
// site of one's own, open its details, go back, open the calculator's page, go back.
TEST_F(KeyboardWalkTest, AddASiteOpenItsDetailsThenTheCalculatorPageAndBack)
{
    HomePage& home = start();
    ASSERT_NE(focus(), nullptr);

    // To the web directory through the rail.
    NavigationItem* directoryItem = home.rail()->item(1);
    ASSERT_TRUE(tabTo(directoryItem));
    press(Qt::Key_Return);
    ASSERT_EQ(home.destination(), HomeDestination::webDirectory);
    EXPECT_EQ(focus(), directoryItem);
    auto* directory = qobject_cast<DirectoryPage*>(home.destinationScreen(HomeDestination::webDirectory));
    ASSERT_NE(directory, nullptr);

    // Back along the chain to the app bar's add button; Enter opens the editor.
    QToolButton* add = home.appBar()->addWebsiteButton();
    ASSERT_TRUE(add->isVisible());
    ASSERT_TRUE(tabTo(add, true));
    press(Qt::Key_Return);
    WebsiteEditor* editor = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        editor = navigator->window()->findChild<WebsiteEditor*>();
        if (!editor)
            editor = qobject_cast<WebsiteEditor*>(QApplication::activeModalWidget());
        return editor && editor->isVisible();
    }));
    ASSERT_TRUE(test::waitUntil([&] { return focus() && editor->isAncestorOf(focus()); }));
    // The editor opens in its first field.
    EXPECT_EQ(focus(), editor->nameField()) << describe(focus()).toStdString();
    if (focus() != editor->nameField()) {
        ASSERT_TRUE(tabTo(editor->nameField()));
    }
    type(QStringLiteral("Walk"));
    ASSERT_TRUE(tabTo(editor->addressField()));
    type(QStringLiteral("https://walk.example/"));
    EXPECT_EQ(editor->nameField()->text(), QStringLiteral("Walk"));
    EXPECT_EQ(editor->addressField()->text(), QStringLiteral("https://walk.example/"));
    // Enter in the one-line field saves, and the keyboard goes back to the add button.
    press(Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return directory->preferences().custom.size() == 1; }));
    ASSERT_TRUE(test::waitUntil([&] {
        return !navigator->window()->findChild<WebsiteEditor*>() && !QApplication::activeModalWidget();
    }));
    test::drainEvents();
    EXPECT_EQ(focus(), add) << describe(focus()).toStdString();

    // On to the new site's card; Enter opens its details.
    const QString id = directory->preferences().custom.first().id;
    SiteCard* card = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (card = directory->cardFor(id)) != nullptr; }));
    ASSERT_TRUE(tabTo(card));
    press(Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return navigator->depth() == 1; }));
    auto* details = qobject_cast<WebsiteDetails*>(navigator->topPage());
    ASSERT_NE(details, nullptr);
    ASSERT_TRUE(focus() && (focus() == details || details->isAncestorOf(focus())))
        << describe(focus()).toStdString();

    tabRound("details");

    // Its back arrow, by Tab and Enter, brings the keyboard back to the card.
    auto* back = details->findChild<QToolButton*>(QStringLiteral("websiteDetailsBack"));
    ASSERT_NE(back, nullptr);
    if (focus() != back) {
        ASSERT_TRUE(tabTo(back));
    }
    press(Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return navigator->depth() == 0; }));
    EXPECT_EQ(focus(), directory->cardFor(id));

    // To the toolbox through the rail, then down the dashboard to the calculator's open button.
    NavigationItem* toolboxItem = home.rail()->item(0);
    ASSERT_TRUE(tabTo(toolboxItem));
    press(Qt::Key_Return);
    ASSERT_EQ(home.destination(), HomeDestination::toolbox);
    auto* dashboard = qobject_cast<DashboardPage*>(home.destinationScreen(HomeDestination::toolbox));
    ASSERT_NE(dashboard, nullptr);
    ToolCard* calculator = dashboard->card(DashboardTool::calculator);
    ASSERT_NE(calculator, nullptr);
    QToolButton* open = calculator->openButton();
    ASSERT_TRUE(tabTo(open));
    press(Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return navigator->depth() == 1; }));
    EXPECT_EQ(navigator->topName(), QStringLiteral("/tools/calculator"));
    QWidget* page = navigator->topPage();
    ASSERT_TRUE(focus() && (focus() == page || page->isAncestorOf(focus())))
        << describe(focus()).toStdString();

    tabRound("calculator page");
    auto* pageBack = page->findChild<QToolButton*>(QStringLiteral("toolbox.toolPage.back"));
    ASSERT_NE(pageBack, nullptr);
    if (focus() != pageBack) {
        ASSERT_TRUE(tabTo(pageBack, true));
    }
    press(Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return navigator->depth() == 0; }));
    EXPECT_EQ(focus(), open);
}

// Round every Tab stop of each destination and of "All tools": each one shows it has the focus.
TEST_F(KeyboardWalkTest, EveryTabStopOfTheMainScreensShowsTheFocus)
{
    HomePage& home = start();
    for (int destination = 0; destination < 4; ++destination) {
        home.select(destination);
        test::drainEvents(10);
        home.rail()->item(destination)->setFocus(Qt::TabFocusReason);
        tabRound(destination == 0   ? "toolbox"
                 : destination == 1 ? "directory"
                 : destination == 2 ? "assistant"
                                    : "mine");
    }
    home.select(0);
    test::drainEvents(10);
    home.appBar()->toolSearchButton()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    ASSERT_EQ(navigator->topName(), QStringLiteral("/tools/browser"));
    tabRound("all tools");
}

// At 400 wide the floating bar stands in for the rail; its stops show the focus too.
TEST_F(KeyboardWalkTest, EveryTabStopOfTheNarrowToolboxShowsTheFocus)
{
    createLoaded(QSize(400, 700));
    navigator->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(navigator.get()));
    test::drainEvents();
    ASSERT_TRUE(home->floatingBar()->isVisible());
    home->floatingBar()->item(0)->setFocus(Qt::TabFocusReason);
    tabRound("narrow toolbox");
}

// The pages the personal menu opens: Enter opens each, every stop shows the focus, Alt+Left
// leaves it and the keyboard is back on the entry.
TEST_F(KeyboardWalkTest, ThePersonalMenusPagesShowTheFocusAndGiveItBack)
{
    HomePage& home = start();
    home.select(3);
    test::drainEvents(10);
    for (const PersonalMenu::Entry which :
         {PersonalMenu::Entry::favorites, PersonalMenu::Entry::results, PersonalMenu::Entry::history,
          PersonalMenu::Entry::inactiveTools}) {
        SCOPED_TRACE(int(which));
        QWidget* entry = home.personalMenu()->entry(which);
        ASSERT_TRUE(entry->isEnabled());
        entry->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Return);
        ASSERT_TRUE(test::waitUntil([&] { return navigator->depth() == 1; }));
        tabRound(qPrintable(navigator->topName()));
        press(Qt::Key_Left, Qt::AltModifier);
        ASSERT_TRUE(test::waitUntil([&] { return navigator->depth() == 0; }));
        EXPECT_EQ(focus(), entry) << describe(focus()).toStdString();
    }
}

// "All tools" opens with the keyboard in its search field, and what is typed lands there, also
// after Tabbing away and back.
TEST_F(KeyboardWalkTest, TheToolSearchTakesWhatIsTyped)
{
    HomePage& home = start();
    QToolButton* search = home.appBar()->toolSearchButton();
    // The window's first control; on the way round otherwise.
    if (focus() != search) {
        ASSERT_TRUE(tabTo(search));
    }
    press(Qt::Key_Return);
    ASSERT_EQ(navigator->topName(), QStringLiteral("/tools/browser"));
    auto* field = navigator->topPage()->findChild<QLineEdit*>(QStringLiteral("toolSearch"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(focus(), field);
    type(QStringLiteral("calc"));
    EXPECT_EQ(field->text(), QStringLiteral("calc"));

    ASSERT_TRUE(tabUntil([field](QWidget* now) { return now != field; }));
    ASSERT_TRUE(tabTo(field, true));
    // Tabbing in selects the text, as everywhere; End keeps it.
    press(Qt::Key_End);
    type(QStringLiteral("u"));
    EXPECT_EQ(field->text(), QStringLiteral("calcu"));

    // Alt+Left leaves the page and the keyboard is back on the search button.
    press(Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(test::waitUntil([&] { return navigator->depth() == 0; }));
    EXPECT_EQ(focus(), search);
}

} // namespace
} // namespace velk
