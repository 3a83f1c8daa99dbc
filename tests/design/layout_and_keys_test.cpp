#include "core/app_services/page_navigator.h"
#include "core/design/app_button_styles.h"
#include "core/design/app_style_sheet.h"
#include "core/design/theme_context.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/keyboard_navigation.h"
#include "core/widgets/limited_line_edit.h"
#include "core/widgets/scroll_into_view.h"
#include "support/test_support.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace velk {
namespace {

using namespace velk::test;

// A shown window with a page navigator whose root page holds a few controls.
struct KeysWindow {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    PageNavigator* navigator = nullptr;
    QWidget* root = new QWidget;
    QLineEdit* field = new QLineEdit(root);
    QPushButton* push = new QPushButton(QStringLiteral("Save"), root);
    QToolButton* tool = new QToolButton(root);
    QCheckBox* box = new QCheckBox(QStringLiteral("Box"), root);
    int pushes = 0;
    int tools = 0;

    KeysWindow()
    {
        KeyboardNavigation::install();
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        navigator = new PageNavigator(window.get());
        column->addWidget(navigator);
        auto* rows = new QVBoxLayout(root);
        for (QWidget* widget : std::initializer_list<QWidget*>{field, push, tool, box})
            rows->addWidget(widget);
        navigator->setRootPage(root);
        QObject::connect(push, &QPushButton::clicked, push, [this] { ++pushes; });
        QObject::connect(tool, &QToolButton::clicked, tool, [this] { ++tools; });
        window->resize(400, 300);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        drainEvents();
    }
};

TEST(KeyboardNavigation, EnterPressesTheFocusedButtonAsSpaceDoes)
{
    KeysWindow w;
    w.push->setFocus();
    QTest::keyClick(w.push, Qt::Key_Return);
    QTest::keyClick(w.push, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(w.pushes, 2);
    w.tool->setFocus();
    QTest::keyClick(w.tool, Qt::Key_Return);
    EXPECT_EQ(w.tools, 1);
    // With a modifier it is some other shortcut, not a press.
    QTest::keyClick(w.tool, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(w.tools, 1);
    // A box keeps Space for ticking; Enter leaves it as it is.
    w.box->setFocus();
    QTest::keyClick(w.box, Qt::Key_Return);
    EXPECT_FALSE(w.box->isChecked());
    // A disabled button does nothing.
    w.push->setEnabled(false);
    QTest::keyClick(w.push, Qt::Key_Return);
    EXPECT_EQ(w.pushes, 2);
}

// A page opened by clicking a tool button (which takes no focus from the mouse) hands the
// keyboard back to that button when it leaves, by the back keys or by its own back action.
TEST(KeyboardNavigation, LeavingAPageReturnsTheKeyboardToTheControlThatOpenedIt)
{
    KeysWindow w;
    w.field->setFocus();
    QObject::connect(w.tool, &QToolButton::clicked, w.navigator, [&w] {
        auto* page = new QWidget;
        new QPushButton(QStringLiteral("Inside"), page);
        w.navigator->push(QStringLiteral("/page"), page);
    });
    for (const bool byKeys : {true, false}) {
        SCOPED_TRACE(byKeys);
        w.field->setFocus();
        QTest::mouseClick(w.tool, Qt::LeftButton);
        ASSERT_EQ(w.navigator->depth(), 1);
        if (byKeys)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                        : w.navigator->topPage(),
                            Qt::Key_Left, Qt::AltModifier);
        else
            w.navigator->pop();
        drainEvents();
        ASSERT_EQ(w.navigator->depth(), 0);
        EXPECT_EQ(QApplication::focusWidget(), w.tool);
    }
}

// A page's opener that keeps why it last took the focus.
struct ReasonKeepingOpener : QToolButton {
    Qt::FocusReason reason = Qt::NoFocusReason;
    void focusInEvent(QFocusEvent* event) override
    {
        reason = event->reason();
        QToolButton::focusInEvent(event);
    }
};

// A page opened from the keyboard showed no focus mark until the first Tab: its first control
// takes the keyboard as Tab gives it, with its mark. Opened by the mouse, the first control takes
// it without the mark.
TEST(KeyboardNavigation, APageOpenedFromTheKeyboardHandsItsFirstControlTheKeyboard)
{
    KeysWindow w;
    QPointer<QWidget> page;
    QPointer<QToolButton> back;
    QObject::connect(w.push, &QPushButton::clicked, w.navigator, [&] {
        page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->addWidget(new QLabel(QStringLiteral("Title"), page));
        back = new QToolButton(page);
        back->setFocusPolicy(Qt::TabFocus);
        column->addWidget(back);
        column->addWidget(new QPushButton(QStringLiteral("Inside"), page));
        // As a tool's page opens: the keyboard leaves the control that opened it first.
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        w.navigator->push(QStringLiteral("/page"), page);
    });
    for (const bool byKeys : {true, false}) {
        SCOPED_TRACE(byKeys);
        w.push->setFocus(Qt::TabFocusReason);
        if (byKeys)
            QTest::keyClick(w.push, Qt::Key_Return);
        else
            QTest::mouseClick(w.push, Qt::LeftButton);
        drainEvents();
        ASSERT_EQ(w.navigator->depth(), 1);
        ASSERT_EQ(QApplication::focusWidget(), back.data());
        EXPECT_EQ(back->property(kMouseFocusProperty).toBool(), !byKeys);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier);
        drainEvents();
        ASSERT_EQ(w.navigator->depth(), 0);
    }
}

// Left by the back keys, the page hands the keyboard back as a keyboard move, so the opener shows
// its focus mark (controls that mark only keyboard focus); left by the mouse, as any other move.
TEST(KeyboardNavigation, TheBackKeysReturnTheKeyboardAsAKeyboardMove)
{
    KeysWindow w;
    auto* opener = new ReasonKeepingOpener;
    opener->setFocusPolicy(Qt::StrongFocus);
    w.root->layout()->addWidget(opener);
    drainEvents();
    for (const bool byKeys : {true, false}) {
        SCOPED_TRACE(byKeys);
        opener->setFocus(Qt::TabFocusReason);
        auto* page = new QWidget;
        new QPushButton(QStringLiteral("Inside"), page);
        w.navigator->push(QStringLiteral("/page"), page);
        drainEvents();
        ASSERT_NE(QApplication::focusWidget(), opener);
        if (byKeys) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier);
        } else {
            // A user who leaves by the mouse has pressed it somewhere on the page.
            QTest::mouseClick(page, Qt::LeftButton);
            w.navigator->pop();
        }
        drainEvents();
        ASSERT_EQ(QApplication::focusWidget(), opener);
        EXPECT_EQ(opener->reason, byKeys ? Qt::ShortcutFocusReason : Qt::OtherFocusReason);
    }
}

// A page that closes itself once its action ran (Save, pressed with Space) hands the keyboard back
// as a keyboard move when the user pressed the action from the keyboard, so the opener shows its
// focus mark; pressed with the mouse, as any other move.
TEST(KeyboardNavigation, APageClosedByItsActionFromTheKeyboardReturnsTheKeyboardAsAKeyboardMove)
{
    KeysWindow w;
    auto* opener = new ReasonKeepingOpener;
    opener->setFocusPolicy(Qt::StrongFocus);
    w.root->layout()->addWidget(opener);
    drainEvents();
    for (const bool byKeys : {true, false, true}) {
        SCOPED_TRACE(byKeys);
        opener->setFocus(Qt::TabFocusReason);
        auto* page = new QWidget;
        auto* save = new QPushButton(QStringLiteral("Save"), page);
        // The page leaves on a later turn, as one that saves first does.
        QObject::connect(save, &QPushButton::clicked, w.navigator, [&w] {
            QMetaObject::invokeMethod(
                w.navigator, [&w] { w.navigator->pop(); }, Qt::QueuedConnection);
        });
        w.navigator->push(QStringLiteral("/page"), page);
        drainEvents();
        opener->reason = Qt::NoFocusReason;
        if (byKeys) {
            save->setFocus(Qt::TabFocusReason);
            QTest::keyClick(save, Qt::Key_Space);
        } else {
            QTest::mouseClick(save, Qt::LeftButton);
        }
        drainEvents();
        ASSERT_EQ(w.navigator->depth(), 0);
        ASSERT_EQ(QApplication::focusWidget(), opener);
        EXPECT_EQ(opener->reason, byKeys ? Qt::ShortcutFocusReason : Qt::OtherFocusReason);
    }
}

// A dialog gives the keyboard back to its opener; when the opener went away with the dialog's
// work, the nearest part of the page still there takes it, so the back keys keep working.
TEST(KeyboardNavigation, ClosingADialogReturnsTheKeyboardToItsOpenerOrItsPage)
{
    KeysWindow w;
    auto* page = new QWidget;
    auto* pageColumn = new QVBoxLayout(page);
    auto* row = new QWidget(page);
    pageColumn->addWidget(row);
    auto* rowColumn = new QVBoxLayout(row);
    auto* opener = new QToolButton(row);
    rowColumn->addWidget(opener);
    w.navigator->push(QStringLiteral("/page"), page);
    drainEvents();

    for (const bool openerGoes : {false, true}) {
        SCOPED_TRACE(openerGoes);
        QTest::mouseClick(opener, Qt::LeftButton);
        auto* dialog = new QDialog(w.window.get());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::WindowModal);
        auto* field = new QLineEdit(dialog);
        dialog->open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        field->setFocus();
        drainEvents();
        if (openerGoes) {
            // The row is rebuilt while the dialog closes.
            delete row;
            opener = nullptr;
        }
        dialog->accept();
        drainEvents();
        QWidget* focused = w.window->focusWidget();
        if (openerGoes)
            EXPECT_EQ(focused, page);
        else
            EXPECT_EQ(focused, opener);
    }
    // The back keys still leave the page once the window is active again (as the desktop makes
    // it when a dialog closes).
    w.window->activateWindow();
    drainEvents();
    QTest::keyClick(w.window->focusWidget(), Qt::Key_Left, Qt::AltModifier);
    drainEvents();
    EXPECT_EQ(w.navigator->depth(), 0);
}

// A scroll area draws no ring, so it is no Tab stop: Tab goes from control to control, and a page
// that holds the keyboard itself still scrolls its list with the scroll keys.
TEST(KeyboardNavigation, ScrollAreasAreNoTabStopsYetScrollFromTheirPage)
{
    KeysWindow w;
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* before = new QPushButton(QStringLiteral("Before"), page);
    auto* scroll = new QScrollArea(page);
    auto* content = new QWidget;
    content->setMinimumHeight(3000);
    scroll->setWidget(content);
    auto* after = new QPushButton(QStringLiteral("After"), page);
    column->addWidget(before);
    column->addWidget(scroll, 1);
    column->addWidget(after);
    // A screen that chose a policy of its own keeps it.
    auto* chosen = new QScrollArea(page);
    chosen->setFocusPolicy(Qt::TabFocus);
    column->addWidget(chosen);
    w.navigator->push(QStringLiteral("/page"), page);
    drainEvents();

    EXPECT_EQ(scroll->focusPolicy(), Qt::ClickFocus);
    EXPECT_EQ(chosen->focusPolicy(), Qt::TabFocus);
    before->setFocus(Qt::TabFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);

    // Nothing in the page took the keyboard when it opened: the page holds it, and Page Down
    // scrolls its list; a control's own keys stay its own.
    page->setFocus();
    QTest::keyClick(page, Qt::Key_PageDown);
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
    const int scrolled = scroll->verticalScrollBar()->value();
    after->setFocus();
    QTest::keyClick(after, Qt::Key_Up);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), scrolled);
}

// A page whose content is taller than its view: Home and End go to its top and end, Page Up and
// Page Down a view at a time, from the page holding the keyboard or from a control inside that
// leaves those keys to its parents.
TEST(KeyboardNavigation, HomeEndAndPageKeysScrollAPageTallerThanItsView)
{
    KeysWindow w;
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    // A header above the page's scroll area, as an article's back button sits: the page opens
    // with the keyboard there.
    auto* back = new QPushButton(QStringLiteral("Back"), page);
    column->addWidget(back);
    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    auto* first = new QPushButton(QStringLiteral("First"), content);
    rows->addWidget(first);
    rows->addSpacing(3000);
    scroll->setWidget(content);
    column->addWidget(scroll);
    w.navigator->push(QStringLiteral("/page"), page);
    drainEvents();
    QScrollBar* bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);

    const std::vector<std::pair<QWidget*, const char*>> holders = {
        {page, "the page holds the keyboard"},
        {first, "a control inside holds it"},
        {back, "a button above the scroll area holds it"},
    };
    for (const auto& [holder, trace] : holders) {
        SCOPED_TRACE(trace);
        holder->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), holder);
        bar->setValue(0);
        QTest::keyClick(holder, Qt::Key_End);
        EXPECT_EQ(bar->value(), bar->maximum());
        QTest::keyClick(holder, Qt::Key_Home);
        EXPECT_EQ(bar->value(), 0);
        QTest::keyClick(holder, Qt::Key_PageDown);
        EXPECT_EQ(bar->value(), bar->pageStep());
        QTest::keyClick(holder, Qt::Key_PageUp);
        EXPECT_EQ(bar->value(), 0);
        // The keyboard stays where it was.
        EXPECT_EQ(QApplication::focusWidget(), holder);
    }
}

// A scroll key no one takes (the page's list scrolls sideways only) passes up the page's parents
// once and returns.
TEST(KeyboardNavigation, AKeyNoOneTakesPassesUpOnceAndReturns)
{
    KeysWindow w;
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* scroll = new QScrollArea(page);
    auto* content = new QWidget;
    content->setFixedSize(3000, 40);
    scroll->setWidget(content);
    column->addWidget(scroll);
    w.navigator->push(QStringLiteral("/page"), page);
    drainEvents();
    ASSERT_GT(scroll->horizontalScrollBar()->maximum(), 0);

    struct KeyCounter : QObject {
        int pageKeys = 0;
        int windowKeys = 0;
        QWidget* page = nullptr;
        QWidget* window = nullptr;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::KeyPress) {
                pageKeys += watched == page;
                windowKeys += watched == window;
            }
            return false;
        }
    } counter;
    counter.page = page;
    counter.window = w.window.get();
    page->installEventFilter(&counter);
    w.window->installEventFilter(&counter);
    page->setFocus();
    for (const Qt::Key key : {Qt::Key_End, Qt::Key_Home}) {
        counter.pageKeys = 0;
        counter.windowKeys = 0;
        QTest::keyClick(page, key);
        EXPECT_EQ(counter.pageKeys, 1);
        EXPECT_EQ(counter.windowKeys, 1);
    }
    EXPECT_EQ(w.navigator->depth(), 1);
}

// A control greyed out while its work runs hands the keyboard on, as Qt must; once enabled again
// it takes it back, unless the user went elsewhere meanwhile.
TEST(KeyboardNavigation, AControlGreyedWhileItsWorkRunsGetsTheKeyboardBack)
{
    KeysWindow w;
    for (const bool userMoves : {false, true}) {
        SCOPED_TRACE(userMoves);
        w.push->setFocus(Qt::TabFocusReason);
        w.push->setEnabled(false);
        ASSERT_NE(QApplication::focusWidget(), w.push);
        if (userMoves)
            w.field->setFocus(Qt::TabFocusReason);
        w.push->setEnabled(true);
        EXPECT_EQ(QApplication::focusWidget(), userMoves ? static_cast<QWidget*>(w.field) : w.push);
    }
}

// A field that gives the focus up when submitted (closing an on-screen keyboard) leaves the
// keyboard nowhere; Tab and Shift+Tab then go on from that field rather than from the window's start.
TEST(KeyboardNavigation, TabGoesOnFromAControlThatGaveTheFocusUp)
{
    KeysWindow w;
    QObject::connect(w.field, &QLineEdit::returnPressed, w.field, [&w] { w.field->clearFocus(); });
    struct Case {
        Qt::KeyboardModifiers modifiers;
        QWidget* from;
        QWidget* expected;
    };
    const Case cases[] = {{Qt::NoModifier, w.field, w.push}, {Qt::ShiftModifier, w.push, w.field}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.modifiers));
        w.field->setFocus(Qt::TabFocusReason);
        if (c.from == w.push)
            QTest::keyClick(w.field, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), c.from);
        if (c.from == w.field) {
            QTest::keyClick(w.field, Qt::Key_Return);
        } else {
            w.push->clearFocus();
        }
        ASSERT_EQ(QApplication::focusWidget(), nullptr);
        QTest::keyClick(w.window.get(), Qt::Key_Tab, c.modifiers);
        EXPECT_EQ(QApplication::focusWidget(), c.expected);
    }
}

// A sheet follows its content: a part shown on a choice gets room instead of squeezing the rest.
// The ring shows where the keyboard is: a button a click focused shows none, the same button
// reached by Tab does, and so does one a click focused once the keyboard comes back to it.
TEST(KeyboardNavigation, AButtonShowsItsFocusRingOnlyForTheKeyboard)
{
    KeysWindow keys;
    keys.window->setStyleSheet(appStyleSheet(ThemeContext::instance().theme()));
    keys.tool->setText(QStringLiteral("Tool"));
    // Buttons that a click focuses, as a screen's icon buttons may be.
    keys.tool->setFocusPolicy(Qt::StrongFocus);
    auto* outlined = new QPushButton(QStringLiteral("Outlined"), keys.root);
    AppButtonStyles::setKind(outlined, ButtonKind::outlined);
    keys.root->layout()->addWidget(outlined);
    drainEvents();
    const QRgb ring = ThemeContext::instance().theme().scheme.onSurface.rgb();
    const auto edge = [](QWidget* button) {
        const QImage shot = button->grab().toImage();
        return shot.pixelColor(1, shot.height() / 2).rgb();
    };
    for (QWidget* button : std::initializer_list<QWidget*>{keys.push, keys.tool, outlined}) {
        SCOPED_TRACE(button->metaObject()->className());
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() / 2, button->height() / 2));
        drainEvents();
        ASSERT_TRUE(button->hasFocus());
        EXPECT_NE(edge(button), ring);
        keys.field->setFocus(Qt::MouseFocusReason);
        drainEvents();
        // Back on the keyboard (a key pressed), Tab reaches the button.
        QTest::keyClick(keys.field, Qt::Key_Shift);
        button->setFocus(Qt::TabFocusReason);
        drainEvents();
        EXPECT_EQ(edge(button), ring);
        // Clicked again, then left and reached by Shift+Tab from the next control.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() / 2, button->height() / 2));
        drainEvents();
        EXPECT_NE(edge(button), ring);
        QTest::keyClick(button, Qt::Key_Tab);
        drainEvents();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        drainEvents();
        ASSERT_TRUE(button->hasFocus());
        EXPECT_EQ(edge(button), ring);
    }
}

TEST(BottomSheetLayout, GrowsWhenItsContentGrows)
{
    KeysWindow w;
    w.window->resize(500, 800);
    drainEvents();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* first = new QLabel(QStringLiteral("First"), content);
    column->addWidget(first);
    auto* later = new QWidget(content);
    auto* laterColumn = new QVBoxLayout(later);
    QList<QLineEdit*> fields;
    for (int i = 0; i < 4; ++i) {
        fields.append(new QLineEdit(later));
        laterColumn->addWidget(fields.last());
    }
    later->hide();
    column->addWidget(later);
    BottomSheet* sheet = BottomSheet::open(w.push, content);
    drainEvents();
    const int before = sheet->sheetGeometry().height();
    later->show();
    drainEvents();
    EXPECT_GT(sheet->sheetGeometry().height(), before);
    for (QLineEdit* field : fields) {
        EXPECT_GE(field->height(), field->minimumSizeHint().height());
        EXPECT_TRUE(content->rect().contains(QRect(field->mapTo(content, QPoint(0, 0)), field->size())));
    }
    sheet->close();
    drainEvents();
}

// A sheet whose content lists its rows in a scroll area of its own opens as tall as the list, up
// to the sheet's limit; only a longer list scrolls.
TEST(BottomSheetLayout, TakesTheHeightItsListNeedsUpToItsLimit)
{
    KeysWindow w;
    w.window->resize(400, 900);
    drainEvents();
    for (const int rows : {12, 40}) {
        SCOPED_TRACE(rows);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->addWidget(new QLabel(QStringLiteral("Analysis"), content));
        auto* scroll = new QScrollArea(content);
        scroll->setWidgetResizable(true);
        auto* list = new QWidget(scroll);
        auto* listColumn = new QVBoxLayout(list);
        for (int i = 0; i < rows; ++i) {
            auto* row = new QWidget(list);
            row->setFixedHeight(48);
            listColumn->addWidget(row);
        }
        listColumn->addStretch(1);
        scroll->setWidget(list);
        column->addWidget(scroll, 1);
        BottomSheet* sheet = BottomSheet::open(w.push, content);
        drainEvents();
        const int limit = int(w.window->height() * BottomSheet::kMaxHeightShare);
        if (rows == 12) {
            EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
            EXPECT_LT(sheet->sheetGeometry().height(), limit);
            EXPECT_GE(scroll->viewport()->height(), rows * 48);
        } else {
            EXPECT_EQ(sheet->sheetGeometry().height(), limit);
            EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
        }
        sheet->close();
        drainEvents();
    }
}

// While a sheet is open the keyboard stays in it: Tab and Shift+Tab go round its controls, the page
// behind taking the keyboard gives it straight back, and the opener has it again once it closes.
TEST(BottomSheetKeyboard, StaysInsideWhileOpenAndGoesBackToTheOpener)
{
    KeysWindow w;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* first = new QPushButton(QStringLiteral("First"), content);
    auto* second = new QPushButton(QStringLiteral("Second"), content);
    column->addWidget(first);
    column->addWidget(second);
    w.push->setFocus(Qt::TabFocusReason);
    QPointer<BottomSheet> sheet = BottomSheet::open(w.push, content);
    drainEvents();
    const auto inside = [&] {
        QWidget* focused = QApplication::focusWidget();
        return focused && sheet->isAncestorOf(focused);
    };
    QList<QWidget*> forward;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_TRUE(inside()) << i;
        forward.append(QApplication::focusWidget());
    }
    EXPECT_EQ(forward, (QList<QWidget*>{first, second, first, second}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), first);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), second);

    // The page behind taking the keyboard gives it back; Space then presses nothing behind.
    w.field->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(QApplication::focusWidget(), second);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(w.pushes, 0);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !sheet; }));
    EXPECT_EQ(QApplication::focusWidget(), w.push);
    QTest::keyClick(w.push, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.tool);
}

// A control that takes the keyboard in a list partly covered by something floating over its
// bottom (the see-through composer) is scrolled into the part above the cover.
TEST(ScrollIntoView, AFocusedControlStaysClearOfACoveredBottom)
{
    KeysWindow w;
    w.window->resize(400, 400);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    QList<QPushButton*> buttons;
    for (int i = 0; i < 30; ++i) {
        buttons.append(new QPushButton(QStringLiteral("Row %1").arg(i), content));
        rows->addWidget(buttons.last());
    }
    constexpr int kCovered = 150;
    // The list keeps room at its end for what covers it, as the conversation does.
    rows->addSpacing(kCovered);
    scroll->setWidget(content);
    column->addWidget(scroll);
    w.navigator->push(QStringLiteral("/page"), page);
    drainEvents();
    setCoveredBottom(scroll, kCovered);
    const int uncovered = scroll->viewport()->height() - kCovered;
    buttons.first()->setFocus(Qt::TabFocusReason);
    for (int i = 1; i < buttons.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        drainEvents();
        ASSERT_EQ(QApplication::focusWidget(), buttons.at(i));
        const QRect shown(buttons.at(i)->mapTo(scroll->viewport(), QPoint(0, 0)), buttons.at(i)->size());
        EXPECT_GE(shown.top(), 0) << i;
        EXPECT_LE(shown.bottom(), uncovered) << i;
    }
}

// A drop-down's list shows every row of a short list whole, with nothing to scroll.
TEST(DropDownList, ShortListsShowEveryRowWhole)
{
    ThemeContext::instance().apply(Brightness::light);
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* combo = new QComboBox(&window);
    column->addWidget(combo);
    for (const char* item : {"L/100 km", "km/L", "MPG (US)", "MPG (UK)", "mi/L"})
        combo->addItem(QString::fromLatin1(item));
    window.resize(300, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    combo->showPopup();
    drainEvents();
    QAbstractItemView* view = combo->view();
    ASSERT_TRUE(view->isVisible());
    const QRect last = view->visualRect(view->model()->index(combo->count() - 1, 0));
    EXPECT_LE(last.bottom(), view->viewport()->height());
    EXPECT_FALSE(view->verticalScrollBar()->isVisible());
    combo->hidePopup();
}

// The character counter goes right under its field, also when the field sits in a box nested in
// the dialog's layout (it once floated at the top, over the title).
TEST(TextCounterPlacement, SitsUnderItsFieldInANestedBox)
{
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    column->addWidget(new QLabel(QStringLiteral("Title"), &host));
    auto* fieldBox = new QVBoxLayout;
    fieldBox->addWidget(new QLabel(QStringLiteral("Caption"), &host));
    auto* field = new LimitedLineEdit(300, TextLimitUnit::graphemes, &host);
    fieldBox->addWidget(field);
    column->addLayout(fieldBox);
    column->addWidget(new QPushButton(QStringLiteral("Save"), &host));
    TextCounter* counter = TextCounter::attach(field);
    host.resize(400, 300);
    host.show();
    drainEvents();
    EXPECT_EQ(counter->text(), QStringLiteral("0/300"));
    EXPECT_GE(counter->y(), field->geometry().bottom());
    EXPECT_LT(counter->y(), field->geometry().bottom() + 40);
}

double luminance(const QColor& color)
{
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

double strongestContrast(const QImage& image, const QColor& background)
{
    const double base = luminance(background);
    double best = 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const double pixel = luminance(image.pixelColor(x, y));
            best = std::max(best, (std::max(pixel, base) + 0.05) / (std::min(pixel, base) + 0.05));
        }
    return best;
}

// Unticked boxes stand out on the page in both themes (non-text parts need at least 3:1).
TEST(TickBoxes, UntickedBoxesStandOutInBothThemes)
{
    for (const Brightness brightness : {Brightness::dark, Brightness::light}) {
        SCOPED_TRACE(int(brightness));
        ThemeContext::instance().apply(brightness);
        QWidget window;
        window.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&window);
        auto* box = new QCheckBox(&window);
        column->addWidget(box);
        window.resize(120, 60);
        window.show();
        drainEvents();
        const QColor surface = window.palette().color(QPalette::Window);
        QImage image(box->size(), QImage::Format_ARGB32);
        image.fill(surface);
        box->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        EXPECT_GE(strongestContrast(image, surface), 3.0);
    }
    ThemeContext::instance().apply(Brightness::light);
}

} // namespace
} // namespace velk
