#include "tools_fixture.h"

#include "core/widgets/bottom_sheet.h"
#include "features/toolbox/presentation/checklist/checklist_content.h"
#include "features/toolbox/presentation/checklist/time_picker_dialog.h"
#include "features/toolbox/presentation/shared/dashboard_palette.h"

#include <QLabel>

namespace velk::test {
namespace {

class ToolboxLayersTest : public ToolsTest {};

// Dialogs and sheets sit on the window's layer, outside the toolbox page that opened them; they
// take the toolbox's colours along (its gold in dark), and anything opened elsewhere keeps the
// application's. The time picker is one of them, titled, rather than a bare window of its own.
TEST_F(ToolboxLayersTest, DialogsAndSheetsOpenedFromTheToolboxTakeItsColours)
{
    load();
    ThemeContext::instance().apply(Brightness::dark);
    QWidget window;
    window.resize(400, 640);
    auto* toolbox = new QWidget(&window);
    toolbox->setGeometry(0, 0, 400, 320);
    DashboardPalette::scope(toolbox);
    auto* inside = new QLabel(QStringLiteral("in the toolbox"), toolbox);
    auto* outside = new QLabel(QStringLiteral("elsewhere"), &window);
    outside->move(0, 400);
    window.show();
    drainEvents();

    for (QWidget* context : {static_cast<QWidget*>(inside), static_cast<QWidget*>(outside)}) {
        const bool scoped = context == inside;
        SCOPED_TRACE(scoped ? "from the toolbox" : "from elsewhere");
        auto editing = editChecklistItem(context, controller.get(), std::nullopt);
        ASSERT_TRUE(waitUntil([] { return openDialog() != nullptr; }));
        EXPECT_EQ(DashboardPalette::isScoped(openDialog()), scoped);
        closeDialogs();

        auto picking = pickTime(context, QTime(9, 30), true);
        ASSERT_TRUE(waitUntil([] { return openDialog() != nullptr; }));
        auto* picker = qobject_cast<TimePickerDialog*>(openDialog());
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->window(), &window);
        EXPECT_EQ(DashboardPalette::isScoped(picker), scoped);
        closeDialogs();

        BottomSheet* sheet = BottomSheet::open(context, new QLabel(QStringLiteral("sheet")));
        drainEvents();
        EXPECT_EQ(DashboardPalette::isScoped(sheet), scoped);
        // The sheet's layer stays see-through over the page.
        EXPECT_FALSE(sheet->autoFillBackground());
        sheet->close();
        drainEvents();
    }
    ThemeContext::instance().apply(Brightness::light);
}

} // namespace
} // namespace velk::test
