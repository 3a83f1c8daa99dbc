// Every tool on a card and on a page, light and dark.
#include "shots/shots_directory.h"

#include "features/toolbox/application/date_range_state.h"
#include "support/run_task.h"
#include "toolbox_tools/tools_fixture.h"

#include "features/toolbox/presentation/shared/dashboard_palette.h"
#include "features/toolbox/presentation/tools/converter_tool.h"
#include "features/toolbox/presentation/tools/countdown_tool.h"
#include "features/toolbox/presentation/tools/date_difference_tool.h"
#include "features/toolbox/presentation/tools/device_tool_content.h"
#include "features/toolbox/presentation/tools/json_tool.h"
#include "features/toolbox/presentation/tools/quick_note_tool.h"
#include "features/toolbox/presentation/tools/text_tool.h"

#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

namespace velk::test {
namespace {

class ToolScreensShots : public ToolsTest {
protected:
    // Saves four pictures of one tool: card and page in light, then card and page in dark, with
    // names such as converter-card-dark.png. The factory is called once for each, and it must
    // return a new widget every time, because the page destroys its content at the end of the
    // pass.
    void shoot(const QString& name, const std::function<QWidget*(bool expanded)>& make)
    {
        for (Brightness brightness : {Brightness::light, Brightness::dark}) {
            ThemeContext::instance().apply(brightness);
            for (bool expanded : {false, true}) {
                QWidget page;
                // The scope is applied before the palette is read, so the copy below starts from
                // the dashboard's colours and changes only the window background.
                DashboardPalette::scope(&page);
                page.setAutoFillBackground(true);
                QPalette p = page.palette();
                p.setColor(QPalette::Window, ThemeContext::of(&page).pageBackground);
                page.setPalette(p);
                auto* column = new QVBoxLayout(&page);
                column->setContentsMargins(16, 16, 16, 16);
                auto* card = new QFrame(&page);
                // The collapsed tool gets the card look and an inner margin of 16. The expanded
                // one stands directly on the page, with neither.
                card->setProperty("appCard", expanded ? "false" : "true");
                auto* cardColumn = new QVBoxLayout(card);
                cardColumn->setContentsMargins(expanded ? 0 : 16, expanded ? 0 : 16, expanded ? 0 : 16,
                                               expanded ? 0 : 16);
                cardColumn->addWidget(make(expanded));
                column->addWidget(card);
                column->addStretch(1);
                // The width is what counts here; the height of 10 is only a start. Wrapped content
                // can tell how tall it must be only once it has been laid out at its final width.
                page.resize(expanded ? 720 : 380, 10);
                page.show();
                drainEvents();
                // The height now follows the content: a hint of 300 gives 340 for the page form
                // and 300 for the card. The stretch in the column takes up the spare 40 below the
                // tool.
                page.resize(expanded ? 720 : 380, page.sizeHint().height() + (expanded ? 40 : 0));
                drainEvents();
                EXPECT_TRUE(
                    page.grab().save(QStringLiteral("%1/%2-%3-%4.png")
                                         .arg(shotsDirectory(QStringLiteral("toolbox_tools")), name,
                                              expanded ? QStringLiteral("page") : QStringLiteral("card"),
                                              brightness == Brightness::dark ? QStringLiteral("dark")
                                                                             : QStringLiteral("light"))));
            }
        }
        ThemeContext::instance().apply(Brightness::light);
    }
};

// Ten calls of shoot() give forty pictures. The tools keep their contents in the shared inputs and
// controller, so the order matters: load() comes first, and each text is set before the widgets
// that show it.
TEST_F(ToolScreensShots, EveryTool)
{
    load();
    // Stands in for opening a tool: the coroutine ends at once, so a tool that asks for another
    // page gets none.
    inputs->openTool = [](QWidget*, DashboardTool) -> QCoro::Task<> { co_return; };
    shoot(QStringLiteral("converter"),
          [&](bool expanded) { return new ConverterTool(controller.get(), inputs.get(), expanded); });
    shoot(QStringLiteral("countdown"), [&](bool expanded) {
        return new CountdownTool(controller.get(), DashboardProfile::general, expanded, false);
    });
    // This variant ignores the expanded flag, so its card and page pictures show the same form of
    // the tool in two different frames.
    shoot(QStringLiteral("countdown-side"),
          [&](bool) { return new CountdownTool(controller.get(), DashboardProfile::general, false, true); });
    // Moves the end date twelve days on and leaves the start alone. 12 × 86,400 × 1,000,000 is
    // 1,036,800,000,000 microseconds, too much for 32 bits, so the first factor is a long long.
    controller->dates().setDates(controller->dates().startDate(),
                                 controller->dates().endDate().addMicroseconds(12LL * 86400 * 1000000));
    shoot(QStringLiteral("dates"),
          [&](bool expanded) { return new DateDifferenceTool(controller.get(), inputs.get(), expanded); });
    // Set once, outside the factory, because the note belongs to the inputs and all four widgets
    // read it from there.
    inputs->note()->setText(QStringLiteral("Buy milk\nCall the office about the invoice"));
    shoot(QStringLiteral("notes"), [&](bool expanded) {
        return new QuickNoteTool(controller.get(), inputs.get(), DashboardProfile::general, expanded, false,
                                 nullptr);
    });
    // A small text with easily checked counts: three words on two lines, five characters with the
    // space and the line break.
    inputs->textInput(DashboardTool::text)->controller()->setText(QStringLiteral("a b\nc"));
    shoot(QStringLiteral("text"), [&](bool expanded) {
        auto* tool = new TextTool(DashboardTool::text, controller.get(),
                                  inputs->textInput(DashboardTool::text), expanded, {});
        // Applied inside the factory, so that each new widget has a result to show when its
        // picture is taken.
        tool->apply(TextOperation::count);
        return tool;
    });
    inputs->textInput(DashboardTool::randomDraw)->controller()->setText(QStringLiteral("Tea\nCoffee\nJuice"));
    shoot(QStringLiteral("draw"), [&](bool expanded) {
        auto* tool = new TextTool(DashboardTool::randomDraw, controller.get(),
                                  inputs->textInput(DashboardTool::randomDraw), expanded, {});
        // The draw is not one of the text operations, so none is passed.
        tool->apply(std::nullopt);
        return tool;
    });
    inputs->json()->setText(QStringLiteral("{\"name\":\"Velk\",\"tools\":[1,2,3]}"));
    shoot(QStringLiteral("json"), [&](bool expanded) {
        auto* tool = new JsonTool(controller.get(), inputs.get(), expanded);
        // Run to its end before the widget is handed over, so the picture does not catch the
        // formatting under way. The draft lies in the shared inputs, not in the widget.
        runTask(inputs->formatJsonDraft(false));
        return tool;
    });
    shoot(QStringLiteral("json-invalid"), [&](bool expanded) {
        // Cut off after the colon, so it cannot be parsed. It replaces the valid draft left by the
        // shots before and is set before the tool is built.
        inputs->json()->setText(QStringLiteral("{\"name\":"));
        return new JsonTool(controller.get(), inputs.get(), expanded);
    });
    shoot(QStringLiteral("level"), [&](bool expanded) {
        // The flag fills two parameters, so both change together between card and page.
        return new DeviceToolContent(DashboardTool::level, expanded, inputs->compass(), inputs->level(),
                                     expanded);
    });
}

} // namespace
} // namespace velk::test
