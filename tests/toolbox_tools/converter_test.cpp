/*
 * Checks the length converter from its number parser up to the widgets. The controller holds the
 * chosen units and the inputs object holds the typed text; a ConverterTool shows both, either as a
 * card or, when expanded, as a page with a result bar. Tests change the state through clicks and
 * keys or directly on those objects, and expect the figure to follow either way. Each widget test
 * calls load() before it creates a tool.
 */
#include "core/localization/localization.h"
#include "features/toolbox/application/converter_state.h"
#include "features/toolbox/application/dashboard_record.h"
#include "tools_fixture.h"

#include "features/toolbox/presentation/shared/tool_result.h"
#include "features/toolbox/presentation/tools/converter_tool.h"
#include "features/toolbox/presentation/tools/tool_text_fields.h"

#include <QAbstractButton>
#include <QLabel>
#include <QToolButton>

#include <cmath>

namespace velk::test {
namespace {

TEST(ConverterValue, ReadsDecimalNumbersLeniently)
{
    // A comma works as the decimal point and outer spaces are ignored, but a space between digits,
    // a second point or a hex prefix makes the text unreadable.
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"1,5", 1.5},           {" 2 ", 2.0},
        {"1e3", 1000.0},        {".5", 0.5},
        {"-3", -3.0},           {"+4.", 4.0},
        {"2E-1", 0.2},          {"abc", std::nullopt},
        {"", std::nullopt},     {"1.2.3", std::nullopt},
        {"0x10", std::nullopt}, {"1 000", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseConverterValue(QString::fromUtf8(c.text)), c.value);
    }
    // The parser accepts these words as values, so a caller that needs a finite number can't rely
    // on the optional alone; converterResult does the refusing.
    EXPECT_TRUE(std::isinf(*parseConverterValue(QStringLiteral("-Infinity"))));
    EXPECT_TRUE(std::isnan(*parseConverterValue(QStringLiteral("NaN"))));
    // Overflowing or not-a-number values give no result.
    EXPECT_FALSE(converterResult(QStringLiteral("1e400"), LengthUnit::meter, LengthUnit::meter));
    EXPECT_FALSE(converterResult(QStringLiteral("NaN"), LengthUnit::meter, LengthUnit::meter));
}

// Adds nothing to the fixture; the separate name gives these tests a suite of their own.
class ConverterToolTest : public ToolsTest {};

TEST_F(ConverterToolTest, FirstStartConvertsFiveMilesToKilometres)
{
    load();
    for (bool expanded : {false, true}) {
        auto* tool = show(new ConverterTool(controller.get(), inputs.get(), expanded));
        // 5 * 1.609344 = 8.04672. The test sets neither value nor units, so this pins the starting
        // state.
        EXPECT_EQ(tool->figureText(), QStringLiteral("8.04672 km"));
        EXPECT_FALSE(tool->showsInvalidInput());
        EXPECT_EQ(tool->fromChooser()->fieldText(), QStringLiteral("mi"));
        EXPECT_EQ(tool->toChooser()->fieldText(), QStringLiteral("km"));
        if (expanded) {
            ASSERT_NE(tool->resultBar(), nullptr);
            EXPECT_FALSE(tool->resultBar()->isHidden());
            EXPECT_EQ(tool->resultBar()->text(), QStringLiteral("8.04672 km"));
        } else {
            // A card has no result bar at all, so code that handles both forms must expect null
            // here.
            EXPECT_EQ(tool->resultBar(), nullptr);
        }
    }
}

TEST_F(ConverterToolTest, FigureFollowsTypedValue)
{
    load();
    auto* tool = show(new ConverterTool(controller.get(), inputs.get(), true));
    // With metres on both sides the figure is the typed number itself, which leaves only reading
    // and formatting to check.
    controller->converter().setLengthUnits(LengthUnit::meter, LengthUnit::meter);
    // Empty or blank text shows the dash without counting as invalid. Text that can't be read, and
    // a number too large for a double such as 1e400, show the dash and are marked.
    const struct {
        const char* text;
        const char* figure;
        bool invalid;
    } cases[] = {
        {"1,5", "1.5 m", false}, {" 2 ", "2 m", false},    {"1e3", "1000 m", false},
        {".5", "0.5 m", false},  {"abc", "\u2014", true},  {"1e400", "\u2014", true},
        {"", "\u2014", false},   {"   ", "\u2014", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Without this the keys would add to the text of the previous case.
        tool->valueField()->clear();
        QTest::keyClicks(tool->valueField(), QString::fromUtf8(c.text));
        EXPECT_EQ(inputs->converterValue()->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(tool->figureText(), QString::fromUtf8(c.figure));
        EXPECT_EQ(tool->showsInvalidInput(), c.invalid);
        // The bar must be hidden exactly when there is no result, so the dash serves as the
        // condition.
        EXPECT_EQ(tool->resultBar()->isHidden(), QString::fromUtf8(c.figure) == QStringLiteral("\u2014"));
    }
}

TEST_F(ConverterToolTest, UnitTable)
{
    load();
    auto* tool = show(new ConverterTool(controller.get(), inputs.get(), false));
    // A nautical mile is 1852 m and a mile 1609.344 m, so the second case is 1852 / 1609.344 =
    // 1.15078 after rounding to five decimals. Equal units return the value unchanged.
    const struct {
        const char* value;
        LengthUnit from, to;
        const char* figure;
    } cases[] = {
        {"12", LengthUnit::inch, LengthUnit::foot, "1 ft"},
        {"1", LengthUnit::nauticalMile, LengthUnit::mile, "1.15078 mi"},
        {"10", LengthUnit::mile, LengthUnit::kilometer, "16.09344 km"},
        {"7.25", LengthUnit::yard, LengthUnit::yard, "7.25 yd"},
    };
    for (const auto& c : cases) {
        // Value and units are set behind the widget's back, so the figure is right only if the
        // tool listens to both objects.
        inputs->converterValue()->setText(QString::fromUtf8(c.value));
        controller->converter().setLengthUnits(c.from, c.to);
        EXPECT_EQ(tool->figureText(), QString::fromUtf8(c.figure));
    }
}

TEST_F(ConverterToolTest, ChoosersSwapAndCardAndPageShareState)
{
    load();
    auto* card = show(new ConverterTool(controller.get(), inputs.get(), false));
    auto* page = show(new ConverterTool(controller.get(), inputs.get(), true));
    // Taken before the first swap, so that the later check can tell whether using the tool added
    // to the history.
    const qsizetype usesBefore = controller->record().library().history.size();
    QTest::mouseClick(card->swapButton(), Qt::LeftButton);
    EXPECT_EQ(controller->converter().lengthFrom(), LengthUnit::kilometer);
    EXPECT_EQ(page->fromChooser()->fieldText(), QStringLiteral("km"));
    // A swap exchanges the units and keeps the typed 5: 5 / 1.609344 = 3.10686.
    EXPECT_EQ(page->figureText(), QStringLiteral("3.10686 mi"));
    QTest::mouseClick(page->swapButton(), Qt::LeftButton);
    EXPECT_EQ(controller->converter().lengthFrom(), LengthUnit::mile);
    EXPECT_EQ(controller->converter().lengthTo(), LengthUnit::kilometer);
    // The units change at once, but the history entry may arrive after the click has returned,
    // hence the wait.
    EXPECT_TRUE(waitUntil([&] { return controller->record().library().history.size() > usesBefore; }));

    // Picking a unit in the page's target chooser reaches the card.
    ASSERT_TRUE(page->toChooser()->openMenu());
    // The search returns all buttons inside the menu; those with a label property are the unit
    // entries.
    QList<QAbstractButton*> entries;
    for (QAbstractButton* entry : page->toChooser()->menu()->findChildren<QAbstractButton*>())
        if (entry->property("label").isValid())
            entries.append(entry);
    ASSERT_EQ(entries.size(), 9);
    // Entries run mm, cm, m and so on, so index 2 is the metre.
    QTest::mouseClick(entries.at(2), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return controller->converter().lengthTo() == LengthUnit::meter; }));
    EXPECT_EQ(card->toChooser()->fieldText(), QStringLiteral("m"));
    EXPECT_EQ(card->toChooser()->current(), LengthUnit::meter);

    // Text typed on the card shows on the page.
    card->valueField()->selectAll();
    QTest::keyClicks(card->valueField(), QStringLiteral("2"));
    EXPECT_EQ(page->valueField()->text(), QStringLiteral("2"));
    // The new text meets the unit picked before: 2 * 1609.344 = 3218.688.
    EXPECT_EQ(page->figureText(), QStringLiteral("3218.688 m"));
}

// The unit choosers open the app's own menu (rows of 48 with the current unit ticked), are at
// least 48 high and share the row beside the swap button equally, also at 400 px.
TEST_F(ConverterToolTest, UnitChoosersAreTheSharedDropDown)
{
    load();
    for (bool expanded : {false, true}) {
        SCOPED_TRACE(expanded);
        auto* tool = show(new ConverterTool(controller.get(), inputs.get(), expanded), 400);
        AppDropdown<LengthUnit>* from = tool->fromChooser();
        AppDropdown<LengthUnit>* to = tool->toChooser();
        EXPECT_TRUE(from->isField());
        // One pixel of slack allows for a row width that can't be halved evenly.
        EXPECT_LE(std::abs(from->width() - to->width()), 1);
        EXPECT_GE(from->height(), AppDropdownBase::kMinimumSize);
        EXPECT_EQ(from->accessibleName(), l10n().toolFromUnit());
        EXPECT_EQ(from->entryLabels(), (QStringList{"mm", "cm", "m", "km", "in", "ft", "yd", "mi", "nmi"}));
        // Positions in the label list above: 7 is mi and 3 is km, the starting units.
        EXPECT_EQ(from->checkedIndex(), 7);
        EXPECT_EQ(to->checkedIndex(), 3);

        // Must succeed before going on, because the menu is used right after and menu() is null
        // once it has closed.
        ASSERT_TRUE(from->openMenu());
        QList<QAbstractButton*> entries;
        for (QAbstractButton* entry : from->menu()->findChildren<QAbstractButton*>())
            if (entry->property("label").isValid())
                entries.append(entry);
        ASSERT_EQ(entries.size(), 9);
        for (QAbstractButton* entry : entries)
            EXPECT_EQ(entry->height(), AppDropdownBase::kEntryHeight);
        EXPECT_TRUE(entries.at(7)->property("current").toBool());
        // Closing without a choice changes nothing.
        QTest::keyClick(from->menu(), Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return from->menu() == nullptr; }));
        // Lets queued events run first, so that a unit change arriving late would still show in
        // the check below.
        drainEvents();
        EXPECT_EQ(controller->converter().lengthFrom(), LengthUnit::mile);
    }
}

TEST_F(ConverterToolTest, TwentyFirstCharacterIsRefusedButLongerTextFromElsewhereStays)
{
    load();
    auto* tool = show(new ConverterTool(controller.get(), inputs.get(), false));
    // The starting text would otherwise use up part of the 20 characters.
    tool->valueField()->clear();
    QTest::keyClicks(tool->valueField(), QStringLiteral("12345678901234567890"));
    EXPECT_EQ(inputs->converterValue()->text().size(), 20);
    // The field is full, so this key must change neither the shared text nor the field.
    QTest::keyClicks(tool->valueField(), QStringLiteral("1"));
    EXPECT_EQ(inputs->converterValue()->text(), QStringLiteral("12345678901234567890"));
    EXPECT_EQ(tool->valueField()->text(), QStringLiteral("12345678901234567890"));
    // A paste that does not fit keeps the text there and takes only what fits.
    tool->valueField()->setCursorPosition(0);
    inputs->converterValue()->setText(QStringLiteral("1234567890123456789"));
    // Puts the cursor behind the 19th character, so the insertion lands at the end wherever the
    // change from outside left it.
    tool->valueField()->setCursorPosition(19);
    // With 19 characters there is room for one more: a goes in, b and c are dropped.
    tool->valueField()->insert(QStringLiteral("abc"));
    EXPECT_EQ(inputs->converterValue()->text(), QStringLiteral("1234567890123456789a"));
}

} // namespace
} // namespace velk::test
