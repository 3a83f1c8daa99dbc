/*
 * Checks the history page as reached from the calculator: its empty, failed and filled states,
 * clearing after a question, and bringing an entry back. Tests put raw text into the preferences
 * with store(), open the page with open(), which waits until loading has ended, and then read its
 * phase, cards and buttons. The stored text has to be in place before the page is opened. Tapping
 * a card leads back to the calculator, so the last checks there look at the inputs and the
 * controller.
 */
#include "calculator_fixture.h"

#include "core/widgets/app_empty_state.h"
#include "core/widgets/elided_label.h"
#include "features/toolbox/application/calculator_state.h"
#include "features/toolbox/presentation/tools/calculator_history_page.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QToolButton>

namespace velk::test {
namespace {

// Builds one stored row as JSON text. The value goes in without quotes, so it must be a valid JSON
// number, and the expression is not escaped, so it must hold no quotes or backslashes.
QString historyRow(const QString& expression, const QString& value, const QString& angle, const QString& at)
{
    return QStringLiteral(R"({"expression":"%1","value":%2,"angle":"%3","at":"%4"})")
        .arg(expression, value, angle, at);
}

class CalculatorHistoryPageTest : public CalculatorScreenTest {
protected:
    // Writes past CalculatorHistoryStore, which makes it possible to store text the store itself
    // would not produce.
    void store(const QString& text) { preferences->putString(CalculatorHistoryStore::key, text); }
    // Opens the page from the calculator's history button, as the user does.
    CalculatorHistoryPage* open(CalculatorContent* content)
    {
        content->historyButton()->click();
        // The cast gives null if some other page is on top. That is reported here and null is
        // returned, so callers check the pointer before using it.
        auto* page = qobject_cast<CalculatorHistoryPage*>(navigator->topPage());
        EXPECT_NE(page, nullptr);
        if (page)
            waitUntil([page] { return page->phase() != CalculatorHistoryPage::Phase::loading; });
        return page;
    }
    static QDialog* confirmation()
    {
        // The question is embedded in the page's window and is not a window itself, so a search of
        // top-level widgets would miss it. Null means that no dialog is visible.
        for (QWidget* w : QApplication::allWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                return d;
        return nullptr;
    }
};

// A missing key counts as an empty history, not as a failure, and there is nothing to clear.
TEST_F(CalculatorHistoryPageTest, NothingStored)
{
    CalculatorContent* content = show(true);
    content->toggleScientific();
    CalculatorHistoryPage* page = open(content);
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->emptyState());
    EXPECT_EQ(page->emptyState()->message(), QStringLiteral("Nothing saved here yet."));
    EXPECT_FALSE(page->clearButton()->isEnabled());
    EXPECT_EQ(page->title(), QStringLiteral("Calculation history"));
}

// The text "[{" is broken JSON, so the page fails to load. Clear stays available in that state,
// because it is the way to get rid of text that a retry would fail on again.
TEST_F(CalculatorHistoryPageTest, UnreadableHistoryOffersRetryAndClear)
{
    store(QStringLiteral("[{"));
    CalculatorContent* content = show(true);
    CalculatorHistoryPage* page = open(content);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->phase(), CalculatorHistoryPage::Phase::failed);
    EXPECT_EQ(page->emptyState()->message(), QStringLiteral("Could not load calculation history."));
    ASSERT_TRUE(page->retryButton());
    EXPECT_EQ(page->retryButton()->text(), QStringLiteral("Retry"));
    EXPECT_TRUE(page->clearButton()->isEnabled());

    // Cancelling changes nothing. The question sits inside the page's window, on its dimmed
    // layer, with the answer that changes nothing holding the keyboard.
    page->clearButton()->click();
    ASSERT_TRUE(waitUntil([] { return confirmation() != nullptr; }));
    EXPECT_FALSE(confirmation()->isWindow());
    EXPECT_EQ(confirmation()->window(), page->window());
    EXPECT_EQ(QApplication::focusWidget(),
              confirmation()->findChild<QPushButton*>(QStringLiteral("toolbox.confirm.cancel")));
    confirmation()->reject();
    drainEvents();
    EXPECT_EQ(page->phase(), CalculatorHistoryPage::Phase::failed);
    EXPECT_TRUE(page->clearButton()->isEnabled());
    // The unreadable text itself is still stored, exactly as it was.
    EXPECT_EQ(preferences->string(CalculatorHistoryStore::key), QStringLiteral("[{"));

    page->clearButton()->click();
    ASSERT_TRUE(waitUntil([] { return confirmation() != nullptr; }));
    confirmation()->accept();
    // Both conditions are needed: the page has to reach the loaded phase and the clearing has to
    // be over before the button's state is final.
    ASSERT_TRUE(waitUntil(
        [page] { return page->phase() == CalculatorHistoryPage::Phase::loaded && !page->clearing(); }));
    EXPECT_EQ(page->emptyState()->message(), QStringLiteral("Nothing saved here yet."));
    // Clearing removes the key altogether; it does not store an empty list.
    EXPECT_FALSE(preferences->contains(CalculatorHistoryStore::key));
    EXPECT_FALSE(page->clearButton()->isEnabled());
}

TEST_F(CalculatorHistoryPageTest, EntriesShowTimesAndComeBackWhenTapped)
{
    // Sixty times "1 + " and a final "1" make 241 characters with the value 61, too long for the
    // two lines a card allows.
    const QString longExpression = QStringLiteral("1 + ").repeated(60) + QStringLiteral("1");
    store(QLatin1Char('[') +
          historyRow(QStringLiteral("asin(1)"), QStringLiteral("1.5707963267948966"),
                     QStringLiteral("radians"), QStringLiteral("2025-06-10T07:45:00.000Z")) +
          QLatin1Char(',') +
          historyRow(longExpression, QStringLiteral("61.0"), QStringLiteral("degrees"),
                     QStringLiteral("2025-06-09T21:10:00.000Z")) +
          QLatin1Char(']'));
    CalculatorContent* content = show(true);
    content->toggleScientific();
    CalculatorHistoryPage* page = open(content);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->cards().size(), 2);
    const auto label = [](QAbstractButton* card, const char* name) {
        return card->findChild<ElidedLabel*>(QString::fromLatin1(name));
    };
    EXPECT_EQ(label(page->cards()[0], "calculator.history.value")->text(), QStringLiteral("1.5707963267949"));
    // The fixture's clock stands at 08:00 UTC on 10 June. An entry from 07:45 that day shows only
    // its time, while one from 9 June gets "Yesterday" in front.
    EXPECT_EQ(label(page->cards()[0], "calculator.history.time")->text(), QStringLiteral("07:45"));
    EXPECT_EQ(label(page->cards()[1], "calculator.history.time")->text(), QStringLiteral("Yesterday 21:10"));
    ElidedLabel* longLabel = label(page->cards()[1], "calculator.history.expression");
    EXPECT_EQ(longLabel->maxLines(), 2);
    EXPECT_TRUE(longLabel->isElided());

    page->cards()[0]->click();
    drainEvents();
    // Depth 0 means that the history page has closed and the calculator is on top again.
    EXPECT_EQ(navigator->depth(), 0);
    EXPECT_EQ(inputs->calculatorExpression()->text(), QStringLiteral("asin(1)"));
    // The entry brings its angle unit along; without it, "asin(1)" would give 90 in degrees. The
    // value shows as a result at once, with no new submit.
    EXPECT_EQ(controller->calculator().calculatorAngle(), CalculatorAngle::radians);
    EXPECT_TRUE(content->readoutIsResult());
    EXPECT_EQ(content->readoutText(), QStringLiteral("1.5707963267949"));
    EXPECT_EQ(content->angleButton()->text(), QStringLiteral("RAD"));
}

// AC first empties the starting expression, so the keys build exactly "2×3". The page is opened
// right after "=", and the new entry must already be in the list.
TEST_F(CalculatorHistoryPageTest, KeypadCalculationIsListedFirst)
{
    CalculatorContent* content = show(true, 1280);
    content->toggleScientific();
    EXPECT_TRUE(content->keypad()->sideBySide());
    for (const char* label : {"AC", "2", "\u00d7", "3", "="})
        content->keypad()->key(QString::fromUtf8(label))->click();
    EXPECT_EQ(content->readoutText(), QStringLiteral("6"));
    CalculatorHistoryPage* page = open(content);
    ASSERT_TRUE(page);
    ASSERT_FALSE(page->cards().isEmpty());
    EXPECT_EQ(page->entries().front().expression, QStringLiteral("2\u00d73"));
    EXPECT_EQ(page->entries().front().value, 6.0);
}

} // namespace
} // namespace velk::test
