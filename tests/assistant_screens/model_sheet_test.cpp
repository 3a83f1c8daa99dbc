/*
 * These tests open the model chooser over a shown window, read the sheet it builds, and end it
 * through a row, the Cancel button or a plain close. Each test starts choose() as a task, finds
 * the open sheet through the window, and then waits for the task to finish before reading its
 * value. The window comes from the shared fixture and must be shown first, because the visibility,
 * geometry and focus of the sheet's widgets depend on it.
 */
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/elided_label.h"
#include "features/assistant/presentation/model_sheet.h"

#include "screens_fixture.h"
#include "support/contrast.h"

#include "core/design/theme_context.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace velk::test {
namespace {

class ModelSheetTest : public AssistantScreenTest {
protected:
    // The second value marks the chat's current model and the third says whether the row can be
    // used. The tests index into this order: row 0 can be picked, row 1 is the selected one, and
    // row 2 is disabled.
    QList<ModelChoice> choices() const
    {
        return {
            {localModel(QStringLiteral("a"), QStringLiteral("alpha")), false, true},
            {localModel(QStringLiteral("b"), QStringLiteral("beta")), true, true},
            {imageModel(QStringLiteral("c")), false, false},
        };
    }
    // Rows are found by object name below the sheet's content, and the tests read them in the
    // order of choices().
    QList<QPushButton*> rows(BottomSheet* sheet) const
    {
        return sheet->content()->findChildren<QPushButton*>(QStringLiteral("modelRow"));
    }
};

TEST_F(ModelSheetTest, RowsMarkTheChatsModelAndPickOne)
{
    showWindow();
    AssistantModelSheet chooser([this] { return window.get(); });
    // No events are drained between this call and openIn(), so the sheet has to be up by the time
    // startTask() returns.
    auto choosing = startTask(chooser.choose(choices()));
    BottomSheet* sheet = BottomSheet::openIn(window.get());
    ASSERT_TRUE(sheet);
    EXPECT_DOUBLE_EQ(sheet->heightShare(), 0.6);
    const QList<QPushButton*> shown = rows(sheet);
    ASSERT_EQ(shown.size(), 3);
    QStringList names;
    QList<bool> selected;
    QList<bool> enabled;
    for (QPushButton* row : shown) {
        names.append(row->accessibleName());
        selected.append(row->isChecked());
        enabled.append(row->isEnabled());
    }
    EXPECT_EQ(names, (QStringList{"alpha", "beta", "painter"}));
    EXPECT_EQ(selected, (QList<bool>{false, true, false}));
    EXPECT_EQ(enabled, (QList<bool>{true, true, false}));
    EXPECT_TRUE(shown.at(1)->findChild<QWidget*>(QStringLiteral("modelCheck"))->isVisible());
    // Each name is centred in its row, top to bottom.
    for (QPushButton* row : shown) {
        const QWidget* name = row->findChild<QWidget*>(QStringLiteral("modelName"));
        ASSERT_NE(name, nullptr);
        // Integer rectangles round their centre, so one pixel of difference is allowed.
        EXPECT_NEAR(name->geometry().center().y(), row->rect().center().y(), 1);
    }
    EXPECT_FALSE(shown.at(0)->findChild<QWidget*>(QStringLiteral("modelCheck"))->isVisible());

    QTest::mouseClick(shown.at(0), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return choosing->done; }));
    ASSERT_TRUE(choosing->value);
    // The outer value says that the task returned, the inner optional whether a model was picked.
    // Here that is the id of row 0, not its shown name.
    EXPECT_EQ(*choosing->value, std::optional<QString>(QStringLiteral("a")));
}

TEST_F(ModelSheetTest, TheSheetTakesSixTenthsOfTheWindowWithCancelInView)
{
    for (const int height : {800, 500}) {
        SCOPED_TRACE(height);
        window->resize(800, height);
        showWindow();
        AssistantModelSheet chooser([this] { return window.get(); });
        auto choosing = startTask(chooser.choose(choices()));
        BottomSheet* sheet = BottomSheet::openIn(window.get());
        ASSERT_TRUE(sheet);
        drainEvents();
        // A window 800 high gives a sheet of 480, and one 500 high gives 300.
        EXPECT_EQ(sheet->sheetGeometry().height(), int(height * 0.6));
        EXPECT_EQ(sheet->sheetGeometry().bottom(), window->rect().bottom());
        auto* cancel = sheet->content()->findChild<QPushButton*>(QStringLiteral("modelSheetCancel"));
        ASSERT_NE(cancel, nullptr);
        EXPECT_TRUE(cancel->isVisible());
        EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
        // A widget's own geometry is relative to its parent, so the button is mapped to window
        // coordinates before it is compared with the sheet's rectangle.
        const QRect inWindow(cancel->mapTo(window.get(), QPoint(0, 0)), cancel->size());
        EXPECT_TRUE(sheet->sheetGeometry().contains(inWindow)) << inWindow.y() << " " << inWindow.height();
        // Cancelling also ends this round's sheet, so the next height starts in the same window
        // with a chooser of its own.
        QTest::mouseClick(cancel, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return choosing->done; }));
        ASSERT_TRUE(choosing->value);
        EXPECT_EQ(*choosing->value, std::nullopt);
    }
}

TEST_F(ModelSheetTest, TheSelectedRowReadsAtFourAndAHalfToOneInBothThemes)
{
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        ThemeContext::instance().apply(brightness);
        // Read after apply(), so the colours compared below are those of the brightness just set.
        const AppTheme& theme = ThemeContext::instance().theme();
        const ModelChoice selected = choices().at(1);
        ASSERT_TRUE(selected.selected);
        EXPECT_GE(
            contrastRatio(AssistantModelSheet::rowTextColor(selected, theme), theme.scheme.primaryContainer),
            4.5);
        EXPECT_GE(
            contrastRatio(AssistantModelSheet::rowTextColor(choices().at(0), theme), theme.dialogBackground),
            4.5);

        // As drawn in the open sheet (a row built outside a themed window takes no theme): the
        // selected row's fill is the container colour, not the filled button's, and its name's
        // ink reads on it.
        showWindow();
        AssistantModelSheet chooser([this] { return window.get(); });
        auto choosing = startTask(chooser.choose(choices()));
        BottomSheet* sheet = BottomSheet::openIn(window.get());
        ASSERT_TRUE(sheet);
        drainEvents();
        QPushButton* row = rows(sheet).at(1);
        const QImage drawn = row->grab().toImage();
        // The point lies in the middle of the row but four pixels from its top, above the centred
        // name, so it meets the fill and not the text. Image pixels are device pixels: at a ratio
        // of 2, a row 300 wide is sampled at (300, 8) instead of (150, 4).
        const QColor fill = drawn.pixelColor(QPoint(row->width() / 2, 4) * drawn.devicePixelRatio());
        EXPECT_EQ(fill.rgb(), theme.scheme.primaryContainer.rgb());
        auto* name = row->findChild<ElidedLabel*>(QStringLiteral("modelName"));
        ASSERT_NE(name, nullptr);
        EXPECT_GE(contrastRatio(name->textStyle().color, fill), 4.5);
        sheet->close();
        ASSERT_TRUE(waitUntil([&] { return choosing->done; }));
    }
    // The theme belongs to the whole process, so light is put back for the tests that run after
    // this one.
    ThemeContext::instance().apply(Brightness::light);
}

TEST_F(ModelSheetTest, ClosingWithoutAChoiceChoosesNothing)
{
    showWindow();
    AssistantModelSheet chooser([this] { return window.get(); });
    auto choosing = startTask(chooser.choose(choices()));
    BottomSheet* sheet = BottomSheet::openIn(window.get());
    ASSERT_TRUE(sheet);
    // Closing the sheet from code must still finish the task, with the same empty choice as
    // Cancel; otherwise whoever awaits choose() would wait on.
    sheet->close();
    ASSERT_TRUE(waitUntil([&] { return choosing->done; }));
    ASSERT_TRUE(choosing->value);
    EXPECT_EQ(*choosing->value, std::nullopt);
}

} // namespace
} // namespace velk::test
