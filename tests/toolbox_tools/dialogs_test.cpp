/*
 * Tests how the dialogs and tools look and take input, in light, dark and Arabic. Many checks grab
 * a widget as an image and compare pixels with the current colour scheme, or map child rectangles
 * into the parent to prove that nothing is cut off. Theme, language and layout direction belong to
 * the whole process, so they are set through one helper and put back after the test. Events are
 * drained between a change and its check, because layout and painting follow later. Pickers opened
 * through pickDate() run as tasks, which end once the dialog is closed.
 */
#include "tools_fixture.h"

#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/keyboard_navigation.h"
#include "features/toolbox/presentation/shared/dashboard_palette.h"
#include "features/toolbox/presentation/shared/tool_view_parts.h"
#include "features/toolbox/presentation/tools/converter_tool.h"
#include "features/toolbox/presentation/tools/countdown_duration_picker.h"
#include "features/toolbox/presentation/tools/countdown_tool.h"
#include "features/toolbox/presentation/tools/date_picker_dialog.h"
#include "features/toolbox/presentation/tools/note_editor.h"
#include "features/toolbox/presentation/tools/text_tool.h"
#include "features/toolbox/presentation/tools/tool_text_fields.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

namespace velk::test {
namespace {

// Light, dark and Arabic (right to left), the three ways a dialog is looked at. Pictures go to
// $VELK_TOOL_SHOTS when it is set.
struct DialogLook {
    // The name tells the looks apart in failure messages and in the file names of the pictures.
    const char* name;
    Brightness brightness;
    AppLanguage language;
};
// The order matters: a test below takes the Arabic look as entry 2 and the light English one as
// entry 0.
constexpr DialogLook dialogLooks[] = {
    {"light", Brightness::light, AppLanguage::english},
    {"dark", Brightness::dark, AppLanguage::english},
    {"arabic", Brightness::light, AppLanguage::arabic},
};

// Does nothing without the variable, so ordinary runs write no files. Otherwise it creates the
// directory if needed and writes name.png; a name used twice replaces the earlier picture.
void saveDialogShot(QWidget* dialog, const QString& name)
{
    const QString dir = qEnvironmentVariable("VELK_TOOL_SHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    dialog->grab().save(QStringLiteral("%1/%2.png").arg(dir, name));
}

class ToolDialogs : public ToolsTest {
protected:
    // Undoes what use() changed, before the base class takes the fixture down. Otherwise the next
    // test in this process would start in Arabic or with dark colours.
    void TearDown() override
    {
        Localization::instance().setLanguage(AppLanguage::english);
        QApplication::setLayoutDirection(Qt::LeftToRight);
        ThemeContext::instance().apply(Brightness::light);
        ToolsTest::TearDown();
    }
    // The language has to be set before the direction, which is read from it.
    void use(const DialogLook& look)
    {
        ThemeContext::instance().apply(look.brightness);
        Localization::instance().setLanguage(look.language);
        QApplication::setLayoutDirection(Localization::instance().layoutDirection());
    }
};

TEST_F(ToolDialogs, TheDatePickerTakesTheDesignSystemsColoursAndShowsTheWholeYear)
{
    for (const DialogLook& look : dialogLooks) {
        SCOPED_TRACE(look.name);
        use(look);
        DatePickerDialog picker(QDate(2026, 3, 14), QDate(1900, 1, 1), QDate(2200, 12, 31));
        picker.show();
        drainEvents();
        const ColorScheme& scheme = ThemeContext::of(&picker).scheme;
        // The calendar gives no access to its header, so its parts are found by the object names
        // QCalendarWidget sets on them. A null result would mean that Qt names them differently,
        // hence the ASSERTs before use.
        QWidget* bar = picker.calendar()->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"));
        ASSERT_NE(bar, nullptr);
        const QImage header = bar->grab().toImage();
        // The header's ground is the design system's container colour, not the platform highlight.
        EXPECT_EQ(header.pixelColor(2, header.height() / 2).rgb(), scheme.surfaceContainerHigh.rgb());
        auto* month = picker.calendar()->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
        ASSERT_NE(month, nullptr);
        const QImage monthImage = month->grab().toImage();
        // Edges of the letters are blended with the ground, so the search is for a single pixel in
        // the exact text colour and stops at the first.
        bool onSurfaceText = false;
        for (int y = 0; y < monthImage.height() && !onSurfaceText; ++y)
            for (int x = 0; x < monthImage.width() && !onSurfaceText; ++x)
                onSurfaceText = monthImage.pixelColor(x, y).rgb() == scheme.onSurface.rgb();
        EXPECT_TRUE(onSurfaceText) << "the month name is written in on-surface";
        // The arrows are the design system's chevrons, and they point the way the months go.
        auto* previous = picker.calendar()->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth"));
        auto* next = picker.calendar()->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"));
        ASSERT_TRUE(previous && next);
        EXPECT_FALSE(previous->icon().isNull());
        const QImage back = previous->icon().pixmap(24).toImage();
        const QImage forward = next->icon().pixmap(24).toImage();
        // The two icons must be exact mirror images, pixel by pixel. This holds in both reading
        // directions, because it does not say which of them points left.
        EXPECT_EQ(back.mirrored(true, false), forward);
        // The year editor is wide enough for its digits.
        auto* year = picker.calendar()->findChild<QSpinBox*>(QStringLiteral("qt_calendar_yearedit"));
        auto* yearButton =
            picker.calendar()->findChild<QToolButton*>(QStringLiteral("qt_calendar_yearbutton"));
        ASSERT_TRUE(year && yearButton);
        // The year in ASCII digits like every number on screen, also in Arabic.
        EXPECT_EQ(yearButton->text(), QStringLiteral("2026"));
        // A click on the year swaps the button for the spin box, whose width can be judged once it
        // is visible.
        QTest::mouseClick(yearButton, Qt::LeftButton);
        drainEvents();
        ASSERT_TRUE(year->isVisible());
        EXPECT_EQ(year->text(), QStringLiteral("2026"));
        const int digits = year->fontMetrics().horizontalAdvance(QStringLiteral("2026"));
        // The digits are measured in the spin box's own font, with 8 pixels to spare for its frame
        // and margins.
        EXPECT_GE(year->width(), digits + 8);
        saveDialogShot(&picker, QStringLiteral("date-picker-year-%1").arg(QLatin1String(look.name)));
        // Escape closes the year editor again, so the second picture shows the calendar in its
        // normal state.
        QTest::keyClick(year, Qt::Key_Escape);
        drainEvents();
        saveDialogShot(&picker, QStringLiteral("date-picker-%1").arg(QLatin1String(look.name)));
    }
}

// The year typed in the calendar's header is the year OK gives, confirmed with Enter or left with
// Tab, without a day clicked after it.
TEST_F(ToolDialogs, ATypedYearIsTheYearTheDatePickerGives)
{
    // The dialog needs a widget to belong to: it opens inside this widget's window and not as a
    // window of its own.
    QWidget* context = show(new QWidget);
    for (const Qt::Key confirm : {Qt::Key_Return, Qt::Key_Tab}) {
        SCOPED_TRACE(int(confirm));
        // startTask lets the dialog run while the test goes on, and picked receives the result
        // once the task is done.
        auto picked = startTask(pickDate(context, QDate(2001, 12, 1), QDate(1900, 1, 1), QDate(2026, 3, 2)));
        ASSERT_TRUE(waitUntil([] { return openDialog() != nullptr; }));
        // A QPointer turns null when the dialog is deleted, so the test can tell whether Enter or
        // Tab has closed it.
        QPointer<DatePickerDialog> picker = qobject_cast<DatePickerDialog*>(openDialog());
        ASSERT_TRUE(picker);
        EXPECT_FALSE(picker->isWindow());
        EXPECT_EQ(picker->window(), context->window());
        auto* year = picker->calendar()->findChild<QSpinBox*>(QStringLiteral("qt_calendar_yearedit"));
        auto* yearButton =
            picker->calendar()->findChild<QToolButton*>(QStringLiteral("qt_calendar_yearbutton"));
        ASSERT_TRUE(year && yearButton);
        QTest::mouseClick(yearButton, Qt::LeftButton);
        drainEvents();
        ASSERT_TRUE(year->isVisible());
        // The old year is selected first, so that 1990 replaces it instead of being added to its
        // digits.
        year->selectAll();
        QTest::keyClicks(year, QStringLiteral("1990"));
        QTest::keyClick(year, confirm);
        drainEvents();
        // Enter applied the year only; the dialog waits for OK.
        ASSERT_TRUE(picker);
        EXPECT_FALSE(year->isVisible());
        // The year alone changes, from 1 December 2001 to 1 December 1990, before OK is clicked.
        EXPECT_EQ(picker->selectedDate(), QDate(1990, 12, 1));
        QTest::mouseClick(picker->okButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return picked->done; }));
        // The value is nested: the outer one is the result of the task, the inner one the picked
        // date. Both are checked before the date is read.
        ASSERT_TRUE(picked->value && picked->value->has_value());
        EXPECT_EQ(picked->value->value(), QDate(1990, 12, 1));
    }
}

// The day grid drew no focus mark of its own: it shows one while it holds the keyboard, and none
// once a click on a day took it.
TEST_F(ToolDialogs, TheDayGridMarksTheKeyboardFocus)
{
    QWidget* context = show(new QWidget);
    // Opened from the keyboard, as a key on the date button opens it.
    KeyboardNavigation::install();
    // Shift counts as a key press but types nothing and moves no focus.
    QTest::keyClick(context, Qt::Key_Shift);
    auto picked = startTask(pickDate(context, QDate(2001, 12, 1), QDate(1900, 1, 1), QDate(2026, 3, 2)));
    ASSERT_TRUE(waitUntil([] { return openDialog() != nullptr; }));
    QPointer<DatePickerDialog> picker = qobject_cast<DatePickerDialog*>(openDialog());
    ASSERT_TRUE(picker);
    auto* grid =
        picker->calendar()->findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(grid, nullptr);
    drainEvents();
    const QColor ring = ThemeContext::of(picker).scheme.onSurface;
    // Looks at one pixel at the left edge, halfway down, where the ring runs when it is drawn. The
    // ring has the on-surface colour, which the ground at that place does not have.
    const auto marked = [&] {
        const QImage image = grid->grab().toImage();
        return image.pixelColor(0, image.height() / 2).rgb() == ring.rgb();
    };
    ASSERT_TRUE(grid->hasFocus());
    EXPECT_TRUE(marked());
    saveDialogShot(picker, QStringLiteral("date-picker-grid-focus"));
    // Tab takes the focus out of the grid, and the mark has to go with it.
    QTest::keyClick(grid, Qt::Key_Tab);
    drainEvents();
    ASSERT_FALSE(grid->hasFocus());
    EXPECT_FALSE(marked());
    // The key goes to the widget that now has the focus, whichever it is, and leads back to the
    // grid.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    drainEvents();
    ASSERT_TRUE(grid->hasFocus());
    EXPECT_TRUE(marked());
    // The arrow key moves from 1 to 2 December. Moving between days must not lose the mark.
    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_EQ(picker->selectedDate(), QDate(2001, 12, 2));
    EXPECT_TRUE(marked());
    // A click on a day: the ring is for the keyboard.
    const QRect day = grid->visualRect(grid->currentIndex());
    // visualRect() is in viewport coordinates, so the click goes to the viewport and not to the
    // view. It hits the day that is already current, so the date does not change.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, day.center());
    drainEvents();
    // The click may have closed the dialog, so the mark is checked only if it is still there. It
    // is then rejected, because the task awaited below does not end while the dialog is open.
    if (picker && picker->isVisible()) {
        EXPECT_FALSE(marked());
        picker->reject();
    }
    ASSERT_TRUE(waitUntil([&] { return picked->done; }));
}

// A month turned to takes the chosen day along, kept inside the month and the allowed range.
TEST_F(ToolDialogs, TheChosenDayFollowsTheMonthOnScreen)
{
    // February 2026 has no 31st, so the day drops to the 28th. On the page for March the 28th
    // would lie past the last allowed day, so the choice falls back to 2 March.
    DatePickerDialog picker(QDate(2026, 1, 31), QDate(1900, 1, 1), QDate(2026, 3, 2));
    picker.calendar()->setCurrentPage(2026, 2);
    EXPECT_EQ(picker.selectedDate(), QDate(2026, 2, 28));
    picker.calendar()->setCurrentPage(2026, 3);
    EXPECT_EQ(picker.selectedDate(), QDate(2026, 3, 2));
}

TEST_F(ToolDialogs, TheCustomDurationDialogGrowsToShowItsErrorLine)
{
    for (const DialogLook& look : dialogLooks) {
        SCOPED_TRACE(look.name);
        use(look);
        // Five minutes is a valid start, so the height measured below is the one without the error
        // line.
        CountdownDurationPicker picker(std::chrono::minutes(5));
        picker.show();
        drainEvents();
        const int before = picker.height();
        // 2000 minutes is above the limit of 1440 and brings up the error line.
        picker.minutesField()->setText(QStringLiteral("2000"));
        drainEvents();
        ASSERT_FALSE(picker.invalidLine()->isHidden());
        EXPECT_EQ(picker.invalidLine()->text(), l10n().toolInvalidInput());
        EXPECT_GT(picker.height(), before);
        // The whole error line lies inside the dialog, above its buttons.
        const QRect line(picker.invalidLine()->mapTo(&picker, QPoint(0, 0)), picker.invalidLine()->size());
        EXPECT_TRUE(picker.rect().contains(line))
            << line.y() << "+" << line.height() << " in " << picker.height();
        EXPECT_LE(line.bottom(), picker.okButton()->mapTo(&picker, QPoint(0, 0)).y());
        // A label can lie inside the dialog and still be covered by a clipping parent, so the
        // height that is really visible is compared too.
        EXPECT_TRUE(picker.invalidLine()->visibleRegion().boundingRect().height() >=
                    picker.invalidLine()->height());
        saveDialogShot(&picker, QStringLiteral("duration-error-%1").arg(QLatin1String(look.name)));
        picker.minutesField()->setText(QStringLiteral("20"));
        drainEvents();
        EXPECT_TRUE(picker.invalidLine()->isHidden());
        // The dialog has to shrink back to its first height, or the space for the error would stay
        // behind as a gap.
        EXPECT_EQ(picker.height(), before);
    }
}

// Where the ink of a widget lies: the mean x of its pixels that differ from the top-left corner's.
double inkCentre(QWidget* widget)
{
    const QImage image = widget->grab().toImage();
    // The corner pixel is taken as the ground, so the corner must be free of ink.
    const QColor ground = image.pixelColor(0, 0);
    double sum = 0;
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAbs(image.pixelColor(x, y).lightness() - ground.lightness()) > 60) {
                sum += x;
                ++count;
            }
    // The mean is divided by the width, so 0 is the left edge and widgets of different widths can
    // be compared. Ink in columns 80 and 90 of a 100 pixel image gives 170 / 2 / 100 = 0.85. An
    // image without ink gives 0.5, which fails both the checks for right and those for left.
    return count ? sum / count / image.width() : 0.5;
}

TEST_F(ToolDialogs, RightToLeftCaptionsAndTheCountdownStandAtTheRight)
{
    load();
    // The language is set before the tools are made, so they are built right to left from the
    // start.
    use(dialogLooks[2]);
    auto* converter = show(new ConverterTool(controller.get(), inputs.get(), true));
    auto* caption = converter->findChild<QLabel*>(QStringLiteral("converter.value.caption"));
    ASSERT_NE(caption, nullptr);
    ASSERT_EQ(caption->layoutDirection(), Qt::RightToLeft);
    EXPECT_TRUE(caption->alignment() & Qt::AlignRight);
    // Qt mirrors AlignRight to the left in a right-to-left widget unless AlignAbsolute is set, so
    // both flags are needed for the caption to stand at the right.
    EXPECT_TRUE(caption->alignment() & Qt::AlignAbsolute);
    EXPECT_GT(inkCentre(caption), 0.5) << "an English caption in an Arabic layout still starts at the right";

    auto* draw = show(new TextTool(DashboardTool::randomDraw, controller.get(),
                                   inputs->textInput(DashboardTool::randomDraw), true, {}));
    auto* drawCaption = draw->findChild<QLabel*>(QStringLiteral("textTool.caption"));
    ASSERT_NE(drawCaption, nullptr);
    EXPECT_GT(inkCentre(drawCaption), 0.5);

    auto* countdown =
        show(new CountdownTool(controller.get(), DashboardProfile::officeAdministration, false, true));
    auto* remaining = countdown->findChild<QWidget*>(QStringLiteral("countdown.remaining"));
    ASSERT_NE(remaining, nullptr);
    // The side changes in Arabic but the time does not: minutes stay in front of seconds.
    EXPECT_EQ(countdown->remainingText(), QStringLiteral("05:00")) << "the digits keep their order";
    EXPECT_GT(inkCentre(remaining), 0.5);
    saveDialogShot(countdown, QStringLiteral("countdown-side-arabic"));
    saveDialogShot(converter, QStringLiteral("converter-arabic"));

    // Back to a left-to-right language, the same widgets go back to the left.
    use(dialogLooks[0]);
    // The widgets are not made again, so they have to react to the language change themselves.
    // Draining the events lets that happen before the images are taken.
    drainEvents();
    EXPECT_TRUE(caption->alignment() & Qt::AlignLeft);
    EXPECT_LT(inkCentre(caption), 0.5);
    EXPECT_LT(inkCentre(remaining), 0.5);
}

} // namespace
} // namespace velk::test

namespace velk::test {
namespace {

TEST(CompactDate, DatesUseAsciiDigitsInEveryLocaleAndKeepTheFullYear)
{
    // A default-constructed QLocale copies the current default, so it has to be made before the
    // loop changes it. It is put back at the end for the tests that follow.
    const QLocale before;
    for (const char* name : {"ar_EG", "ar", "ur", "fa", "en_US", "de", "zh_CN"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        // Day 14 cannot be taken for a month, and the year is looked for with all four digits, so
        // the test works for any order of the parts that a locale uses.
        const QString text = toolparts::compactDate(QDate(2026, 12, 14));
        SCOPED_TRACE(name);
        EXPECT_TRUE(text.contains(QStringLiteral("2026"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("14"))) << text.toStdString();
        for (const QChar c : text)
            EXPECT_FALSE(c.isDigit() && c.unicode() > 0x7F) << text.toStdString();
    }
    QLocale::setDefault(before);
}

class NoteEditorLook : public ToolsTest {};

TEST_F(NoteEditorLook, TheCardShowsUpToThreeLinesAndItsScrollBarStaysAboveSubmit)
{
    load();
    // The editor is a card, not expanded, and 380 pixels wide. The width stays fixed, so only the
    // number of lines changes the height.
    auto* editor = show(new NoteEditor(controller.get(), inputs->note(), false, false), 380);
    ToolTextEdit* field = editor->field();
    const int line = field->fontMetrics().lineSpacing();
    for (int lines = 1; lines <= 3; ++lines) {
        QStringList text;
        for (int i = 1; i <= lines; ++i)
            text << QStringLiteral("line %1").arg(i);
        inputs->note()->setText(text.join(QLatin1Char('\n')));
        // The editor is given the height it now asks for, as a layout would do. Without this the
        // field would keep the size it had for the previous text.
        editor->resize(380, editor->sizeHint().height());
        drainEvents();
        // The visible area must hold all lines at the font's line spacing, for example at least
        // three spacings for three lines.
        EXPECT_GE(field->viewport()->height(), lines * line) << lines << " lines";
        EXPECT_FALSE(field->verticalScrollBar()->isVisible()) << lines << " lines fit without scrolling";
    }
    // More than three lines scroll, with the bar inside the text area, clear of the footer.
    inputs->note()->setText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8"));
    // With eight lines the size hint no longer grows to fit them all, and the rest is reached by
    // scrolling.
    editor->resize(380, editor->sizeHint().height());
    drainEvents();
    QScrollBar* bar = field->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    // The bar and the button have different parents, so both rectangles are mapped into the editor
    // before they are compared.
    const QRect barRect(bar->mapTo(editor, QPoint(0, 0)), bar->size());
    const QRect submit(editor->submitButton()->mapTo(editor, QPoint(0, 0)), editor->submitButton()->size());
    EXPECT_FALSE(barRect.intersects(submit));
    // The bar must also end no lower than the viewport, so it cannot reach into the footer beside
    // the button.
    EXPECT_LE(barRect.bottom(), field->viewport()->mapTo(editor, QPoint(0, field->viewport()->height())).y());
    // The parent is drawn, so the picture shows the card with what surrounds it.
    saveDialogShot(editor->parentWidget(), QStringLiteral("note-card-scroll"));
}

} // namespace
} // namespace velk::test

namespace velk::test {
namespace {

TEST_F(NoteEditorLook, TheSideBySideCountdownKeepsItsChooserInsideANarrowCard)
{
    load();
    // A fresh tool is made for each width, so the layout of one does not carry over to the next.
    for (const int width : {260, 300, 360}) {
        auto* countdown = show(
            new CountdownTool(controller.get(), DashboardProfile::officeAdministration, false, true), width);
        // The height follows from the width where the layout supports that. Otherwise
        // heightForWidth() gives no positive value, and the height of the size hint is used.
        countdown->resize(width, countdown->heightForWidth(width) > 0 ? countdown->heightForWidth(width)
                                                                      : countdown->sizeHint().height());
        drainEvents();
        auto* chooser = countdown->findChild<QComboBox*>(QStringLiteral("countdown.choices"));
        ASSERT_NE(chooser, nullptr);
        // If the minimum width were larger than the card, a layout could not make the tool narrow
        // enough and its content would be cut off.
        EXPECT_LE(countdown->minimumSizeHint().width(), width);
        // Maps the right edge of the chooser into the tool. Its own width alone would not show
        // that it starts too far to the right.
        EXPECT_LE(chooser->mapTo(countdown, QPoint(chooser->width(), 0)).x(), width) << width;
    }
}

} // namespace
} // namespace velk::test
