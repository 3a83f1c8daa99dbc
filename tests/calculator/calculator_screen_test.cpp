/*
 * Drives the calculator through its field, keypad and buttons, and checks what the user would see:
 * preview, result, error, message and key positions. Most steps change the expression with
 * typeInto, replaceText or pressKey, then submit it and read the readout. A preview and a
 * submitted result can show the same number, so readoutIsResult() tells them apart. The expected
 * texts are English, so the language test at the end has to put English back.
 */
#include "calculator_fixture.h"

#include "core/design/platform_appearance.h"
#include "core/json/json_value.h"
#include "core/localization/localization.h"
#include "core/localization/qt_translations.h"
#include "features/toolbox/application/calculator_state.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/presentation/shared/tool_result.h"
#include "features/toolbox/presentation/tools/calculator_history_page.h"
#include "features/toolbox/presentation/tools/tool_text_fields.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>

namespace velk::test {
namespace {

// Clicking a disabled button does nothing, so the state is checked first to make such a press fail
// visibly. A failed assertion leaves only this helper; the calling test carries on.
void pressKey(CalculatorContent* content, const QString& label)
{
    QPushButton* key = content->keypad()->key(label);
    ASSERT_NE(key, nullptr) << label.toStdString();
    ASSERT_TRUE(key->isEnabled()) << label.toStdString();
    key->click();
}

// Types at the cursor and keeps the text already there, unlike replaceText.
void typeInto(CalculatorContent* content, const QString& text)
{
    content->field()->setFocus();
    QTest::keyClicks(content->field(), text);
}

// As if pasted over the whole text (QTest cannot type the keypad's signs).
void replaceText(CalculatorContent* content, const QString& text)
{
    content->field()->setFocus();
    content->field()->setText(text);
}

// The card, show(false), previews only the untouched starting text. Once edited it stays blank
// until the calculate button is clicked.
TEST_F(CalculatorScreenTest, CardPreviewsOnlyTheStartingExpression)
{
    CalculatorContent* card = show(false);
    EXPECT_EQ(inputs->calculatorExpression()->text(), QStringLiteral("128 + 64"));
    EXPECT_EQ(card->readoutText(), QStringLiteral("192"));
    EXPECT_FALSE(card->readoutIsResult());
    // The digit lands at the end and makes "128 + 641", hence 769 after the click.
    typeInto(card, QStringLiteral("1"));
    EXPECT_EQ(card->readoutText(), QString());
    card->calculateButton()->click();
    EXPECT_EQ(card->readoutText(), QStringLiteral("769"));
    EXPECT_TRUE(card->readoutIsResult());
}

// The page, show(true), previews while the text changes. A plain number such as "42" gets no
// preview, since it would only repeat the text, and a division by zero stays silent until Return.
TEST_F(CalculatorScreenTest, PagePreviewFollowsTypingAndErrorsWaitForSubmit)
{
    CalculatorContent* page = show(true);
    replaceText(page, QStringLiteral("6*7"));
    EXPECT_EQ(page->readoutText(), QStringLiteral("42"));
    replaceText(page, QStringLiteral("42"));
    EXPECT_EQ(page->readoutText(), QString());
    replaceText(page, QStringLiteral("1/0"));
    EXPECT_EQ(page->readoutText(), QString());
    EXPECT_EQ(page->errorText(), QString());
    drainEvents();
    // Measured while no error is shown, to compare with the position after the message appears.
    const int keypadTop = page->keypad()->mapTo(page, QPoint()).y();
    QTest::keyClick(page->field(), Qt::Key_Return);
    EXPECT_EQ(page->errorText(), l10n().calculatorDivisionByZero());
    EXPECT_EQ(page->errorText(), QStringLiteral("Cannot divide by zero."));
    // The line had its room already: a one-line message moves nothing below it.
    drainEvents();
    EXPECT_EQ(page->keypad()->mapTo(page, QPoint()).y(), keypadTop);
    // The next edit removes the error without another submit.
    typeInto(page, QStringLiteral("1"));
    EXPECT_EQ(page->errorText(), QString());
}

// Submitting only spaces must leave no trace in any of three places: the calculated expression,
// the usage record and the stored history.
TEST_F(CalculatorScreenTest, BlankTextRecordsNothing)
{
    CalculatorContent* page = show(true);
    replaceText(page, QStringLiteral("   "));
    QTest::keyClick(page->field(), Qt::Key_Return);
    drainEvents();
    EXPECT_FALSE(controller->calculator().calculatedExpression().has_value());
    EXPECT_TRUE(controller->record().usage().isEmpty());
    EXPECT_TRUE(finishTask(controller->calculator().calculatorHistory()->load()).empty());
}

// The arcsine of 1 is 90 in degrees and about 1.5708 in radians. Switching the unit works the
// number out again but shows it as a preview, because the submitted result belonged to the old
// unit.
TEST_F(CalculatorScreenTest, AngleUnitSwitchForgetsTheResult)
{
    CalculatorContent* page = show(true);
    page->toggleScientific();
    replaceText(page, QStringLiteral("asin(1)"));
    page->submit();
    EXPECT_EQ(page->readoutText(), QStringLiteral("90"));
    EXPECT_TRUE(page->readoutIsResult());
    EXPECT_EQ(page->angleButton()->text(), QStringLiteral("DEG"));
    page->angleButton()->click();
    EXPECT_EQ(page->angleButton()->text(), QStringLiteral("RAD"));
    EXPECT_EQ(page->readoutText(), QStringLiteral("1.5707963267949"));
    EXPECT_FALSE(page->readoutIsResult());
}

// Follows one memory value through the keys: 7 added twice gives 14, subtracting 20 gives -6, and
// MC empties it. M+ and M− need a submitted result, and MR needs something in memory.
TEST_F(CalculatorScreenTest, MemoryKeys)
{
    CalculatorContent* page = show(true);
    page->toggleScientific();
    page->setGroup(KeypadGroup::memory);
    QLabel* line = page->keypad()->memoryLine();
    // Only a preview: M+ and M− stay off.
    replaceText(page, QStringLiteral("7"));
    EXPECT_FALSE(page->keypad()->key(QStringLiteral("M+"))->isEnabled());
    EXPECT_FALSE(page->keypad()->key(QStringLiteral("M\u2212"))->isEnabled());
    EXPECT_FALSE(page->keypad()->key(QStringLiteral("MR"))->isEnabled());
    page->submit();
    drainEvents();
    // The keys stay where they are when the memory line first appears: a quick second press
    // lands on the same key.
    QWidget* plus = page->keypad()->key(QStringLiteral("M+"));
    // Taken before the first M+, when the memory line has no text to show yet.
    const QPoint before = plus->mapTo(page, QPoint(0, 0));
    pressKey(page, QStringLiteral("M+"));
    drainEvents();
    EXPECT_EQ(plus->mapTo(page, QPoint(0, 0)), before);
    pressKey(page, QStringLiteral("M+"));
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->text(), QStringLiteral("M  14"));
    pressKey(page, QStringLiteral("MR"));
    // Recalling replaces the submitted "7" instead of adding to it, and the whole value is written
    // with a decimal point.
    EXPECT_EQ(inputs->calculatorExpression()->text(), QStringLiteral("14.0"));

    replaceText(page, QStringLiteral("20"));
    page->submit();
    pressKey(page, QStringLiteral("M\u2212"));
    EXPECT_EQ(line->text(), QStringLiteral("M  -6"));
    pressKey(page, QStringLiteral("MR"));
    // A negative value comes back in brackets, so its sign stays with the number when more is
    // typed around it.
    EXPECT_EQ(inputs->calculatorExpression()->text(), QStringLiteral("(-6.0)"));

    pressKey(page, QStringLiteral("MC"));
    EXPECT_FALSE(line->isVisible());
    // Twice 9E307 is 1.8E308, just above the largest double of about 1.797E308. The second M+ is
    // therefore refused with a message, and memory keeps the first value.
    replaceText(page, QStringLiteral("9E307"));
    page->submit();
    pressKey(page, QStringLiteral("M+"));
    pressKey(page, QStringLiteral("M+"));
    EXPECT_EQ(lastMessage(), QStringLiteral("The number is too large."));
    EXPECT_EQ(line->text(), QStringLiteral("M  9e+307"));
}

// An operator pressed after a result carries on from that result: 192 becomes "192×", and with 3
// it gives 576. The new text is no longer the calculated one, so the calculated expression is
// cleared at once.
TEST_F(CalculatorScreenTest, KeysEditAtTheCursorAndContinueFromResults)
{
    CalculatorContent* page = show(true);
    page->submit();
    EXPECT_EQ(page->readoutText(), QStringLiteral("192"));
    pressKey(page, QStringLiteral("\u00d7"));
    EXPECT_EQ(inputs->calculatorExpression()->text(), QStringLiteral("192\u00d7"));
    EXPECT_FALSE(controller->calculator().calculatedExpression().has_value());
    pressKey(page, QStringLiteral("3"));
    pressKey(page, QStringLiteral("="));
    EXPECT_EQ(page->readoutText(), QStringLiteral("576"));
    pressKey(page, QStringLiteral("AC"));
    EXPECT_EQ(inputs->calculatorExpression()->text(), QString());
    page->toggleScientific();
    pressKey(page, QStringLiteral("sin"));
    EXPECT_EQ(inputs->calculatorExpression()->text(), QStringLiteral("sin()"));
    // A function key inserts both brackets and leaves the cursor between them, at position 4 of
    // "sin()".
    EXPECT_EQ(page->field()->cursorPosition(), 4);
    pressKey(page, QStringLiteral("3"));
    pressKey(page, QStringLiteral("0"));
    // The closing bracket is already there, so this key steps over it instead of adding a second.
    // The cursor ends at 7, after "sin(30)".
    pressKey(page, QStringLiteral(")"));
    EXPECT_EQ(inputs->calculatorExpression()->text(), QStringLiteral("sin(30)"));
    EXPECT_EQ(page->field()->cursorPosition(), 7);
    // The first press removes the bracket and the second removes the 0.
    page->keypad()->backspaceKey()->click();
    page->keypad()->backspaceKey()->click();
    EXPECT_EQ(inputs->calculatorExpression()->text(), QStringLiteral("sin(3"));
    // Keys never take the focus from the field.
    EXPECT_EQ(page->keypad()->backspaceKey()->focusPolicy(), Qt::NoFocus);
}

// Key groups are created on demand, so the number of key widgets grows from 20 to 44 and then 49.
// A group already made is kept when another is shown.
TEST_F(CalculatorScreenTest, ScientificGroupsAreMadeWhenFirstShown)
{
    CalculatorContent* page = show(true, 420);
    const auto keys = [page] {
        return page->keypad()->findChildren<QPushButton*>(QStringLiteral("calculator.key")).size();
    };
    // The basic keys only until a group is asked for.
    EXPECT_EQ(keys(), 20);
    // The memory line belongs to a group not made yet, so callers must expect null before that
    // group is first shown.
    EXPECT_EQ(page->keypad()->memoryLine(), nullptr);
    page->toggleScientific();
    drainEvents();
    EXPECT_EQ(keys(), 20 + 24);
    EXPECT_FALSE(page->keypad()->key(QStringLiteral("EXP"))->toolTip().isEmpty());
    page->setGroup(KeypadGroup::memory);
    drainEvents();
    EXPECT_EQ(keys(), 20 + 24 + 5);
    // A group made later still stands above the basic keys, with its texts and states.
    EXPECT_FALSE(page->keypad()->key(QStringLiteral("Ans"))->isEnabled());
    EXPECT_LT(page->keypad()->shownGroup()->geometry().bottom(),
              page->keypad()->basicKeys()->geometry().top());
    EXPECT_FALSE(page->keypad()->key(QStringLiteral("MC"))->toolTip().isEmpty());
}

// Near the foot of a short window the functions menu opens above its button, inside the window
// and on the screen.
TEST_F(CalculatorScreenTest, TheGroupMenuStaysInsideAShortWindow)
{
    CalculatorContent* page = show(true, 420);
    page->toggleScientific();
    drainEvents();
    QPushButton* button = page->groupButton();
    ASSERT_TRUE(button->isVisible());
    // The window cannot be that short: it stands low on the screen instead, which cuts it.
    const QRect screen = window->screen()->availableGeometry();
    // Places the bottom of the button about 24 pixels above the foot of the screen, too little
    // room for the menu below it.
    window->move(window->x(),
                 screen.bottom() - button->mapTo(window.get(), QPoint(0, button->height())).y() - 24);
    drainEvents();
    // The part of the window that is really visible, which is the area the menu has to stay
    // within.
    const QRect inside = QRect(window->mapToGlobal(QPoint(0, 0)), window->size()).intersected(screen);
    const QRect opener(button->mapToGlobal(QPoint(0, 0)), button->size());
    ASSERT_TRUE(inside.contains(opener));
    QTest::mouseClick(button, Qt::LeftButton);
    QMenu* menu = nullptr;
    // The menu opens asynchronously as a popup, so the test waits for it to become the active one.
    ASSERT_TRUE(waitUntil([&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu && menu->isVisible();
    }));
    // These two check the setup, not the outcome: the menu must fit above the button and must not
    // fit below it, or its position would prove nothing.
    ASSERT_LE(menu->height(), opener.top() - inside.top());
    ASSERT_GT(menu->height(), inside.bottom() - opener.bottom());
    // QRect::bottom() is the last row inside the rectangle, so a menu that ends right above the
    // button has its bottom at top() - 1.
    EXPECT_LE(menu->geometry().bottom(), opener.top() - 1);
    EXPECT_GE(menu->geometry().top(), inside.top());
    menu->close();
}

// Checks where the scientific keys go: above the basic keys in a narrow window, to their left in a
// wide one, and above again when the text is large.
TEST_F(CalculatorScreenTest, ScientificKeysAndTheirPlace)
{
    CalculatorContent* narrow = show(true, 420);
    EXPECT_EQ(narrow->keypad()->shownGroup(), nullptr);
    narrow->toggleScientific();
    narrow->setGroup(KeypadGroup::advanced);
    // Closing and reopening the scientific keys forgets the advanced group and starts again with
    // functions.
    narrow->toggleScientific();
    narrow->toggleScientific();
    EXPECT_EQ(narrow->group(), KeypadGroup::functions);
    EXPECT_EQ(narrow->keypad()->shownGroup(), narrow->keypad()->group(KeypadGroup::functions));
    EXPECT_FALSE(narrow->keypad()->sideBySide());
    QWidget* functions = narrow->keypad()->group(KeypadGroup::functions);
    EXPECT_LT(functions->geometry().bottom(), narrow->keypad()->basicKeys()->geometry().top());

    // This second show() destroys the first window, so narrow is not used from here on.
    CalculatorContent* wide = show(true, 900);
    wide->toggleScientific();
    drainEvents();
    EXPECT_TRUE(wide->keypad()->sideBySide());
    QWidget* left = wide->keypad()->group(KeypadGroup::functions);
    QWidget* right = wide->keypad()->basicKeys();
    EXPECT_LT(left->geometry().right(), right->geometry().left());
    EXPECT_EQ(left->geometry().top(), right->geometry().top());

    // Large text stacks them again.
    PlatformAppearance::Overrides large;
    large.textScale = 1.5;
    PlatformAppearance::instance().setOverrides(large);
    drainEvents();
    EXPECT_FALSE(wide->keypad()->sideBySide());
    // The overrides sit in a shared instance and would otherwise carry over into later tests.
    PlatformAppearance::instance().clearOverrides();
}

// The expression is 36 − 2 = 34. The copy button sits behind the more button, and the copied text
// is the expression as typed, then " = " and the result.
TEST_F(CalculatorScreenTest, CopyPutsExpressionAndResult)
{
    CalculatorContent* page = show(true);
    replaceText(page, QStringLiteral("12 \u00d7 3 \u2212 4 \u00f7 2"));
    page->submit();
    ASSERT_TRUE(page->moreButton()->isVisible());
    EXPECT_FALSE(page->resultBar()->isVisible());
    page->moreButton()->click();
    ASSERT_TRUE(page->copyButton()->isVisible());
    EXPECT_EQ(page->resultBar()->text(), QStringLiteral("34"));
    page->copyButton()->click();
    ASSERT_TRUE(waitUntil([this] { return !lastMessage().isEmpty(); }));
    EXPECT_EQ(clipboard->current, QStringLiteral("12 \u00d7 3 \u2212 4 \u00f7 2 = 34"));
    EXPECT_EQ(lastMessage(), QStringLiteral("Copied"));

    clipboard->refuseWrites = true;
    // Hiding the "Copied" message empties lastMessage(), so the wait below can end only on a new
    // message.
    messages->hide();
    page->copyButton()->click();
    ASSERT_TRUE(waitUntil([this] { return !lastMessage().isEmpty(); }));
    EXPECT_EQ(lastMessage(), QStringLiteral("Couldn\u2019t copy the expression. Try again."));

    // Typing closes the actions and brings the preview back.
    typeInto(page, QStringLiteral("0"));
    EXPECT_FALSE(page->showResultActions());
    EXPECT_FALSE(page->moreButton()->isVisible());
    EXPECT_FALSE(page->readoutIsResult());
}

// The history is written after the result is shown, so a failed write leads to a message and
// leaves the readout alone.
TEST_F(CalculatorScreenTest, FailedHistoryWriteIsReported)
{
    CalculatorContent* page = show(true);
    preferences->setWritesFail(true);
    page->submit();
    ASSERT_TRUE(waitUntil([this] { return !lastMessage().isEmpty(); }));
    EXPECT_EQ(lastMessage(), QStringLiteral("Could not save. Please try again."));
    // The result stands all the same.
    EXPECT_EQ(page->readoutText(), QStringLiteral("192"));
    // Writes work again before TearDown waits for pending saves.
    preferences->setWritesFail(false);
}

} // namespace
} // namespace velk::test

namespace velk::test {
namespace {

// The backspace key's tooltip is Qt's own "Delete" of the line edit, in the UI language.
TEST(CalculatorKeyTexts, BackspaceTooltipFollowsTheLanguage)
{
    // English comes last, so the loop also shows that the text changes back after other languages.
    const std::pair<AppLanguage, const char*> cases[] = {{AppLanguage::german, "Löschen"},
                                                         {AppLanguage::simplifiedChinese, "删除"},
                                                         {AppLanguage::english, "Delete"}};
    for (const auto& [language, text] : cases) {
        Localization::instance().setLanguage(language);
        EXPECT_EQ(toolkitTexts::remove(), QString::fromUtf8(text));
    }
    // Repeated on purpose: the language is shared by the whole process, and this line keeps it
    // English even if the cases are reordered.
    Localization::instance().setLanguage(AppLanguage::english);
}

} // namespace
} // namespace velk::test
