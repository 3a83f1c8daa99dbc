#include "core/app_services/page_navigator.h"
#include "core/widgets/app_dropdown.h"
#include "core/widgets/await_dialog.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/dialog_scrim.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/keyboard_navigation.h"
#include "support/run_task.h"
#include "support/test_support.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace velk {
namespace {

using namespace velk::test;

// A shown window with a row of two buttons; the first opens things.
struct DialogWindow {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QWidget* row = new QWidget(window.get());
    QPushButton* opener = new QPushButton(QStringLiteral("Open"), row);
    QPushButton* other = new QPushButton(QStringLiteral("Other"), row);

    DialogWindow()
    {
        KeyboardNavigation::install();
        auto* column = new QVBoxLayout(window.get());
        column->addWidget(row);
        auto* rowColumn = new QVBoxLayout(row);
        rowColumn->addWidget(opener);
        rowColumn->addWidget(other);
        window->resize(500, 400);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        drainEvents();
    }

    // A dialog with one field, opened from the opener on the window's layer.
    QDialog* open(QLineEdit** field)
    {
        opener->setFocus(Qt::TabFocusReason);
        auto* dialog = new QDialog(window.get());
        auto* column = new QVBoxLayout(dialog);
        *field = new QLineEdit(dialog);
        column->addWidget(*field);
        column->addWidget(new QPushButton(QStringLiteral("OK"), dialog));
        DialogScrim::open(opener, dialog, {320, 16, /*pressBesideRejects=*/true}, *field);
        drainEvents();
        return dialog;
    }
};

// The dialog sits inside the window (no window of its own for a window manager to frame), centred
// over a dimmed layer, with the keyboard in its field; Escape closes it and the keyboard goes back
// to the control that opened it.
TEST(InWindowDialog, OpensInsideTheWindowAndEscapeHandsTheKeyboardBack)
{
    DialogWindow w;
    QLineEdit* field = nullptr;
    QPointer<QDialog> dialog = w.open(&field);
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->isWindow());
    EXPECT_EQ(dialog->window(), w.window.get());
    auto* scrim = qobject_cast<DialogScrim*>(dialog->parentWidget());
    ASSERT_NE(scrim, nullptr);
    EXPECT_EQ(scrim->geometry(), w.window->rect());
    EXPECT_EQ(dialog->width(), 320);
    EXPECT_EQ(dialog->geometry().center().x(), scrim->rect().center().x());
    EXPECT_EQ(QApplication::focusWidget(), field);

    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !dialog; }));
    EXPECT_EQ(QApplication::focusWidget(), w.opener);
}

// A choice asked on a dialog gives what the dialog held as it was accepted (it deletes itself once
// closed), and nothing when it was cancelled or the control that asked went meanwhile.
TEST(InWindowDialog, AChoiceGivesWhatTheDialogHeldWhenAccepted)
{
    enum class End { accepted, escaped, askerGone };
    const struct {
        const char* what;
        End end;
        std::optional<QString> chosen;
    } cases[] = {
        {"accepted", End::accepted, QStringLiteral("Shelf")},
        {"cancelled with Escape", End::escaped, std::nullopt},
        {"accepted after the asking control went", End::askerGone, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DialogWindow w;
        auto* dialog = new QDialog(w.window.get());
        auto* field = new QLineEdit(dialog);
        auto choosing =
            startTask(chooseOnScrim<QString>(w.opener, dialog, {320, 16, /*pressBesideRejects=*/true}, field,
                                             [field] { return field->text(); }));
        drainEvents();
        EXPECT_EQ(QApplication::focusWidget(), field);
        QTest::keyClicks(field, QStringLiteral("Shelf"));
        if (c.end == End::escaped) {
            QTest::keyClick(field, Qt::Key_Escape);
        } else {
            if (c.end == End::askerGone)
                delete w.opener;
            dialog->accept();
        }
        ASSERT_TRUE(waitUntil([&] { return choosing->done; }));
        ASSERT_TRUE(choosing->value.has_value());
        EXPECT_EQ(*choosing->value, c.chosen);
    }
}

// A narrow window keeps the dialog clear of its edges.
// While the dialog is open the keyboard stays in it: Tab and Shift+Tab go round its controls, a
// control of the page behind that takes the keyboard (a rebuild there) hands it back, a click on the
// page reaches only the dim (which cancels); the opener has the keyboard again once it closes.
TEST(InWindowDialog, TheKeyboardStaysInsideWhileItIsOpen)
{
    DialogWindow w;
    int otherClicks = 0;
    QObject::connect(w.other, &QPushButton::clicked, w.other, [&otherClicks] { ++otherClicks; });
    QLineEdit* field = nullptr;
    QPointer<QDialog> dialog = w.open(&field);
    ASSERT_TRUE(dialog);
    auto* ok = dialog->findChild<QPushButton*>();
    ASSERT_NE(ok, nullptr);
    const auto inside = [&] {
        QWidget* focused = QApplication::focusWidget();
        return focused && dialog->isAncestorOf(focused);
    };
    // Forward: field, OK, field, OK, ...; backward the same way round.
    QList<QWidget*> forward;
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        forward.append(QApplication::focusWidget());
        ASSERT_TRUE(inside()) << i;
    }
    EXPECT_EQ(forward, (QList<QWidget*>{ok, field, ok, field, ok}));
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_TRUE(inside()) << i;
    }
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_TRUE(w.window->testAttribute(Qt::WA_KeyboardFocusChange));

    // The page behind taking the keyboard (its row rebuilt) gives it straight back.
    w.other->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(QApplication::focusWidget(), field);
    // Space typed now goes to the field, not to a button behind.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(otherClicks, 0);
    EXPECT_EQ(field->text(), QStringLiteral(" "));

    // A click on the page's button lands on the dim, which cancels the dialog.
    const QPoint onOther = w.other->mapTo(w.window.get(), w.other->rect().center());
    QWidget* under = w.window->childAt(onOther);
    ASSERT_NE(under, nullptr);
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(w.window.get(), onOther));
    EXPECT_TRUE(waitUntil([&] { return !dialog; }));
    EXPECT_EQ(otherClicks, 0);
    EXPECT_EQ(QApplication::focusWidget(), w.opener);
    // With the dialog gone, Tab goes on through the page again.
    QTest::keyClick(w.opener, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.other);
}

TEST(InWindowDialog, ANarrowWindowKeepsTheDialogInside)
{
    DialogWindow w;
    w.window->resize(300, 400);
    drainEvents();
    QLineEdit* field = nullptr;
    QDialog* dialog = w.open(&field);
    EXPECT_EQ(dialog->geometry().left(), 16);
    EXPECT_EQ(dialog->geometry().right(), 300 - 16 - 1);
    dialog->reject();
    drainEvents();
}

// The dialog's work rebuilt the row that opened it: the keyboard goes to the control that took
// the opener's place (the same name and key), not to the page.
TEST(InWindowDialog, TheKeyboardFindsTheRebuiltOpener)
{
    DialogWindow w;
    w.opener->setObjectName(QStringLiteral("row.open"));
    w.opener->setProperty("focusKey", QStringLiteral("b"));
    // Another row's button of the same name, told apart by its key.
    auto* sibling = new QPushButton(QStringLiteral("Open a"), w.row);
    sibling->setObjectName(QStringLiteral("row.open"));
    sibling->setProperty("focusKey", QStringLiteral("a"));
    w.row->layout()->addWidget(sibling);
    drainEvents();
    QLineEdit* field = nullptr;
    QDialog* dialog = w.open(&field);
    delete w.opener;
    auto* rebuilt = new QPushButton(QStringLiteral("Open"), w.row);
    rebuilt->setObjectName(QStringLiteral("row.open"));
    rebuilt->setProperty("focusKey", QStringLiteral("b"));
    w.row->layout()->addWidget(rebuilt);
    rebuilt->show();
    dialog->accept();
    drainEvents();
    EXPECT_EQ(QApplication::focusWidget(), rebuilt);
}

// A rebuild hid the focused control and Qt moved the keyboard on; once its replacement shows, the
// keyboard goes there, unless the user went elsewhere meanwhile.
TEST(InWindowDialog, AControlReplacedByARebuildGetsTheKeyboardBack)
{
    for (const bool userMoves : {false, true}) {
        SCOPED_TRACE(userMoves);
        DialogWindow w;
        auto* part = new QWidget(w.row);
        w.row->layout()->addWidget(part);
        auto* control = new QPushButton(QStringLiteral("Place"), part);
        control->setObjectName(QStringLiteral("part.place"));
        drainEvents();
        control->setFocus(Qt::TabFocusReason);
        part->hide();
        part->deleteLater();
        ASSERT_NE(QApplication::focusWidget(), control);
        if (userMoves)
            w.other->setFocus(Qt::TabFocusReason);
        auto* rebuilt = new QWidget(w.row);
        auto* again = new QPushButton(QStringLiteral("Place"), rebuilt);
        again->setObjectName(QStringLiteral("part.place"));
        w.row->layout()->addWidget(rebuilt);
        rebuilt->show();
        drainEvents();
        if (userMoves)
            EXPECT_EQ(QApplication::focusWidget(), w.other);
        else
            EXPECT_EQ(QApplication::focusWidget(), again);
    }
}

// Leaving a page whose work rebuilt the row under it: the keyboard goes to the rebuilt control.
TEST(InWindowDialog, LeavingAPageFindsTheRebuiltOpener)
{
    auto window = std::make_unique<QWidget>();
    KeyboardNavigation::install();
    auto* column = new QVBoxLayout(window.get());
    auto* navigator = new PageNavigator(window.get());
    column->addWidget(navigator);
    auto* root = new QWidget;
    auto* rows = new QVBoxLayout(root);
    auto* opener = new QPushButton(QStringLiteral("Edit"), root);
    opener->setObjectName(QStringLiteral("row"));
    opener->setProperty("focusKey", QStringLiteral("model-1"));
    rows->addWidget(opener);
    navigator->setRootPage(root);
    window->resize(400, 300);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    opener->setFocus(Qt::TabFocusReason);
    navigator->push(QStringLiteral("/editor"), new QWidget);
    drainEvents();
    // The save rebuilt the list while the editor was open.
    opener->hide();
    opener->deleteLater();
    auto* rebuilt = new QPushButton(QStringLiteral("Edit"), root);
    rebuilt->setObjectName(QStringLiteral("row"));
    rebuilt->setProperty("focusKey", QStringLiteral("model-1"));
    rows->addWidget(rebuilt);
    drainEvents();
    navigator->pop();
    drainEvents();
    EXPECT_EQ(QApplication::focusWidget(), rebuilt);
}

// While a dialog or a sheet is up, the keys it leaves (page keys, Home, End, arrows) stop at it: the
// page behind keeps its place, Tab stays inside, and a long sheet scrolls by them itself.
TEST(InWindowDialog, KeysStayInsideWhateverTheDialogKind)
{
    enum class Kind { editor, confirmation, sheet };
    for (const Kind kind : {Kind::editor, Kind::confirmation, Kind::sheet}) {
        SCOPED_TRACE(int(kind));
        KeyboardNavigation::install();
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* page = new QScrollArea(&window);
        page->setWidgetResizable(true);
        auto* list = new QWidget;
        auto* rows = new QVBoxLayout(list);
        for (int i = 0; i < 60; ++i)
            rows->addWidget(new QPushButton(QStringLiteral("Item %1").arg(i + 1), list));
        page->setWidget(list);
        column->addWidget(page);
        window.resize(400, 300);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        auto* opener = list->findChild<QPushButton*>();
        opener->setFocus(Qt::TabFocusReason);
        drainEvents();

        QPointer<QWidget> layer;
        QScrollArea* inside = nullptr;
        if (kind == Kind::sheet) {
            auto* content = new QWidget;
            auto* lines = new QVBoxLayout(content);
            for (int i = 0; i < 40; ++i)
                lines->addWidget(new QPushButton(QStringLiteral("Line %1").arg(i + 1), content));
            layer = BottomSheet::open(opener, BottomSheet::scrolling(content));
        } else {
            auto* dialog = new QDialog(&window);
            auto* fields = new QVBoxLayout(dialog);
            if (kind == Kind::editor)
                fields->addWidget(new QLineEdit(dialog));
            fields->addWidget(new QPushButton(QStringLiteral("Cancel"), dialog));
            fields->addWidget(new QPushButton(QStringLiteral("Delete"), dialog));
            DialogScrim::open(opener, dialog, {320, 16, /*pressBesideRejects=*/false});
            layer = dialog;
        }
        drainEvents();
        ASSERT_TRUE(layer);
        if (kind == Kind::sheet) {
            inside = layer->findChild<QScrollArea*>();
            ASSERT_NE(inside, nullptr);
            ASSERT_GT(inside->verticalScrollBar()->maximum(), 0);
        }
        const auto focusInside = [&] {
            QWidget* focused = QApplication::focusWidget();
            return focused && (focused == layer || layer->isAncestorOf(focused));
        };
        ASSERT_TRUE(focusInside());
        for (const Qt::Key key :
             {Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Down, Qt::Key_Right, Qt::Key_Tab,
              Qt::Key_PageDown, Qt::Key_Up, Qt::Key_Left, Qt::Key_Home}) {
            QTest::keyClick(QApplication::focusWidget(), key);
            EXPECT_EQ(page->verticalScrollBar()->value(), 0) << key;
            EXPECT_TRUE(focusInside()) << key;
        }
        if (inside) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
            EXPECT_EQ(inside->verticalScrollBar()->value(), inside->verticalScrollBar()->maximum());
        }
        // Once it is gone the page's keys are its own again.
        if (auto* sheet = qobject_cast<BottomSheet*>(layer.data()))
            sheet->close();
        else
            qobject_cast<QDialog*>(layer.data())->reject();
        EXPECT_TRUE(waitUntil([&] { return !layer; }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
        EXPECT_GT(page->verticalScrollBar()->value(), 0);
    }
}

// A ring shows where the keyboard moved the focus, never after the mouse: a dialog closed with a
// click hands the keyboard back to its opener without one, a dialog closed with Escape with one; a
// page opened by a click gives its first control the keyboard without a ring, one opened from the
// keys with it.
TEST(FocusRing, ShowsOnlyWhereTheKeyboardMovedTheFocus)
{
    for (const bool byKeys : {false, true}) {
        SCOPED_TRACE(byKeys ? "keys" : "mouse");
        DialogWindow w;
        QLineEdit* field = nullptr;
        QPointer<QDialog> dialog = w.open(&field);
        auto* ok = dialog->findChild<QPushButton*>();
        ASSERT_NE(ok, nullptr);
        QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
        if (byKeys)
            QTest::keyClick(field, Qt::Key_Escape);
        else
            QTest::mouseClick(ok, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !dialog; }));
        EXPECT_EQ(QApplication::focusWidget(), w.opener);
        EXPECT_EQ(showsFocusRing(w.opener), byKeys);
        EXPECT_EQ(KeyboardNavigation::focusFromKeys(Qt::OtherFocusReason), byKeys);

        auto* navigator = new PageNavigator(w.row);
        w.row->layout()->addWidget(navigator);
        navigator->setRootPage(new QWidget);
        navigator->show();
        drainEvents();
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        auto* back = new QPushButton(QStringLiteral("Back"), page);
        column->addWidget(back);
        column->addWidget(new QPushButton(QStringLiteral("Next"), page));
        // The user's last input: a key (Space on the opener) or a click.
        if (byKeys)
            QTest::keyClick(w.opener, Qt::Key_Shift);
        else
            QTest::mouseClick(w.other, Qt::LeftButton);
        navigator->push(QStringLiteral("/page"), page);
        drainEvents();
        EXPECT_EQ(QApplication::focusWidget(), back);
        EXPECT_EQ(showsFocusRing(back), byKeys);
    }
}

// An in-window dialog opened from a menu entry: its control is given the keyboard while the menu
// still holds it, and gets it only as the window comes back to the front, which Qt reports as the
// window's activation rather than as the user's doing. Chosen with a click, no ring shows there;
// chosen from the keys, it does. (The offscreen platform hands the keyboard over at once, so the
// window system's order of events is played here by hand.)
TEST(FocusRing, AControlFirstFocusedAsTheWindowComesBackShowsTheRingOfTheLastInput)
{
    for (const bool byKeys : {false, true}) {
        SCOPED_TRACE(byKeys ? "keys" : "mouse");
        DialogWindow w;
        // The menu's entry, chosen as the user does.
        if (byKeys)
            QTest::keyClick(w.opener, Qt::Key_Return);
        else
            QTest::mouseClick(w.other, Qt::LeftButton);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), w.row);
        w.row->layout()->addWidget(cancel);
        cancel->show();
        cancel->setFocus(Qt::ActiveWindowFocusReason);
        drainEvents();
        ASSERT_EQ(QApplication::focusWidget(), cancel);
        EXPECT_EQ(showsFocusRing(cancel), byKeys);

        // Going away and coming back later keeps the look it took.
        w.other->setFocus(Qt::OtherFocusReason);
        if (byKeys)
            QTest::mouseClick(w.other, Qt::LeftButton);
        else
            QTest::keyClick(w.other, Qt::Key_Shift);
        cancel->setFocus(Qt::ActiveWindowFocusReason);
        EXPECT_EQ(showsFocusRing(cancel), byKeys);
    }
}

// A button greyed out by its own click hands the keyboard on (Qt gives the next control the Tab
// reason) without a ring; pressed with Space, the ring goes along.
TEST(FocusRing, AButtonGreyedByItsClickHandsOnNoRing)
{
    for (const bool byKeys : {false, true}) {
        SCOPED_TRACE(byKeys ? "keys" : "mouse");
        DialogWindow w;
        QObject::connect(w.opener, &QPushButton::clicked, w.opener, [&w] { w.opener->setEnabled(false); });
        w.opener->setFocus(Qt::TabFocusReason);
        if (byKeys)
            QTest::keyClick(w.opener, Qt::Key_Space);
        else
            QTest::mouseClick(w.opener, Qt::LeftButton);
        drainEvents();
        EXPECT_EQ(QApplication::focusWidget(), w.other);
        EXPECT_EQ(showsFocusRing(w.other), byKeys);
    }
}

// A control hidden while it has the keyboard hands it to a neighbour in view, and the page does not
// scroll to the next control down the list.
TEST(FocusRing, AHiddenControlHandsTheKeyboardToANeighbourInView)
{
    KeyboardNavigation::install();
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* page = new QScrollArea(&window);
    page->setWidgetResizable(true);
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    QList<QPushButton*> buttons;
    for (int i = 0; i < 40; ++i) {
        buttons.append(new QPushButton(QStringLiteral("Item %1").arg(i + 1), list));
        rows->addWidget(buttons.last());
    }
    page->setWidget(list);
    column->addWidget(page);
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    drainEvents();
    // The last button in view ends a section whose next control lies far below, out of view.
    QPushButton* last = nullptr;
    for (QPushButton* button : buttons)
        if (!button->visibleRegion().isEmpty())
            last = button;
    ASSERT_NE(last, nullptr);
    const int at = int(buttons.indexOf(last));
    ASSERT_LT(at + 1, buttons.size());
    for (int i = at + 1; i < at + 10 && i < buttons.size(); ++i)
        buttons.at(i)->setFocusPolicy(Qt::NoFocus);
    QTest::mouseClick(last, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), last);
    last->hide();
    drainEvents();
    EXPECT_EQ(page->verticalScrollBar()->value(), 0);
    QWidget* now = QApplication::focusWidget();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now, buttons.at(at - 1));
    EXPECT_FALSE(showsFocusRing(now));
}

// A drop-down at the window's edge opens its menu inside the window, in either direction.
TEST(DropDownMenu, StaysInsideTheWindowAtItsEdge)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(int(direction));
        QWidget window;
        window.setLayoutDirection(direction);
        window.setGeometry(100, 100, 500, 300);
        auto* dropdown = new AppDropdown<int>(
            QStringLiteral("Theme"), 1, {1, 2, 3},
            [](const int& n) { return QStringLiteral("Choice %1").arg(n); }, [](const int&) {}, &window);
        dropdown->setFixedSize(48, 48);
        // At the trailing edge: the side the menu would grow past.
        dropdown->move(direction == Qt::LeftToRight ? 500 - 48 : 0, 0);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(dropdown->openMenu());
        QWidget* menu = dropdown->menu();
        ASSERT_NE(menu, nullptr);
        const QRect inside(window.mapToGlobal(QPoint(0, 0)), window.size());
        EXPECT_GE(menu->geometry().left(), inside.left());
        EXPECT_LE(menu->geometry().right(), inside.right());
        menu->close();
        drainEvents();
    }
}

} // namespace
} // namespace velk
