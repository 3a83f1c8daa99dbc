#include "core/widgets/bottom_sheet.h"
#include "core/widgets/elided_label.h"
#include "features/assistant/presentation/model_sheet.h"

#include "screens_fixture.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace velk::test {
namespace {

class ModelSheetTest : public AssistantScreenTest {
protected:
    QList<ModelChoice> choices() const
    {
        return {
            {localModel(QStringLiteral("a"), QStringLiteral("alpha")), false, true},
            {localModel(QStringLiteral("b"), QStringLiteral("beta")), true, true},
            {imageModel(QStringLiteral("c")), false, false},
        };
    }
    QList<QPushButton*> rows(BottomSheet* sheet) const
    {
        return sheet->content()->findChildren<QPushButton*>(QStringLiteral("modelRow"));
    }
};

TEST_F(ModelSheetTest, RowsMarkTheChatsModelAndPickOne)
{
    showWindow();
    AssistantModelSheet chooser([this] { return window.get(); });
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
    EXPECT_FALSE(shown.at(0)->findChild<QWidget*>(QStringLiteral("modelCheck"))->isVisible());

    QTest::mouseClick(shown.at(0), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return choosing->done; }));
    ASSERT_TRUE(choosing->value);
    EXPECT_EQ(*choosing->value, std::optional<QString>(QStringLiteral("a")));
}

TEST_F(ModelSheetTest, ClosingWithoutAChoiceChoosesNothing)
{
    showWindow();
    AssistantModelSheet chooser([this] { return window.get(); });
    auto choosing = startTask(chooser.choose(choices()));
    BottomSheet* sheet = BottomSheet::openIn(window.get());
    ASSERT_TRUE(sheet);
    sheet->close();
    ASSERT_TRUE(waitUntil([&] { return choosing->done; }));
    ASSERT_TRUE(choosing->value);
    EXPECT_EQ(*choosing->value, std::nullopt);
}

} // namespace
} // namespace velk::test
