#include "core/app_services/page_navigator.h"
#include "core/design/theme_context.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/keyboard_navigation.h"
#include "core/widgets/limited_line_edit.h"
#include "support/test_support.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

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

// A sheet follows its content: a part shown on a choice gets room instead of squeezing the rest.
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
