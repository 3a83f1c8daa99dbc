/*
 * Opens a sheet in a bare 600 by 1000 window for each requested share and measures its height
 * before and after the share is set; zero, negative and too large shares all end up at 0.9.
 */
#include "core/widgets/bottom_sheet.h"
#include "support/test_support.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace velk {
namespace {

// A tall content in a 1000-high window: the share caps the sheet, never above 0.9.
TEST(BottomSheetShareTest, TheShareCapsTheSheetHeight)
{
    const struct {
        double share;
        double expected;
    } cases[] = {{0.65, 0.65}, {0.9, 0.9}, {1.5, 0.9}, {0.0, 0.9}, {-1.0, 0.9}};
    for (const auto& c : cases) {
        auto window = std::make_unique<QWidget>();
        window->resize(600, 1000);
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        auto* tall = new QWidget(content);
        tall->setFixedHeight(5000);
        layout->addWidget(tall);
        BottomSheet* sheet = BottomSheet::open(window.get(), content);
        EXPECT_LE(sheet->sheetGeometry().height(), 900) << c.share;
        sheet->setHeightShare(c.share);
        EXPECT_DOUBLE_EQ(sheet->heightShare(), c.expected) << c.share;
        EXPECT_LE(sheet->sheetGeometry().height(), int(1000 * c.expected)) << c.share;
        // The product is cut to an int, so one pixel of slack covers rounding: 0.65 lets 649 or
        // 650 pass.
        EXPECT_GE(sheet->sheetGeometry().height(), int(1000 * c.expected) - 1) << c.share;
        // QRect::bottom() is top plus height minus one, so 999 is the window's last row.
        EXPECT_EQ(sheet->sheetGeometry().bottom(), 999) << c.share;
    }
    test::drainEvents();
}

} // namespace
} // namespace velk
