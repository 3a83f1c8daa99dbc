/*
 * These tests build tool content through the process-wide ToolViewRegistry and check which widget
 * the host ends up holding and how it lays out and paints. Each test registers a set of views and
 * calls load() before it fills a ToolContentArgs and shows a ToolContent from it. The args carry
 * the tool, the fixture's controller and inputs, and whether the card or the page is wanted. The
 * registry outlives a single test, so the fixture resets it after each one. The wisdom tests then
 * look up child widgets by object name and compare geometry and pixels in the watermark's
 * coordinates.
 */
#include "tools_fixture.h"

#include "features/toolbox/presentation/tool_host/tool_content.h"
#include "features/toolbox/presentation/tool_host/tool_view_registry.h"
#include "features/toolbox/presentation/tools/converter_tool.h"
#include "features/toolbox/presentation/tools/countdown_tool.h"
#include "features/toolbox/presentation/tools/date_difference_tool.h"
#include "features/toolbox/presentation/tools/device_tool_content.h"
#include "features/toolbox/presentation/tools/json_tool.h"
#include "features/toolbox/presentation/tools/quick_note_tool.h"
#include "features/toolbox/presentation/tools/simple_tool_views.h"
#include "features/toolbox/presentation/tools/text_tool.h"
#include "features/wisdom/presentation/wisdom_tool_glyph.h"
#include "features/wisdom/presentation/wisdom_tool_views.h"

#include <QImage>
#include <QPushButton>

namespace velk::test {
namespace {

class ToolHostTest : public ToolsTest {
protected:
    // The registry is a shared instance, so views registered by one test would still be there for
    // the next without this reset. The base TearDown has to be called by hand because this
    // override replaces it.
    void TearDown() override
    {
        ToolViewRegistry::instance().reset();
        ToolsTest::TearDown();
    }
};

TEST_F(ToolHostTest, HostShowsEachToolOnCardAndPage)
{
    load();
    registerSimpleToolViews(ToolViewRegistry::instance());
    // Each row pairs a tool with a cast check, because qobject_cast needs its type at compile time
    // and the loop cannot supply one. Two widgets serve two tools each: text and randomDraw both
    // give a TextTool, compass and level both give a DeviceToolContent.
    const struct {
        DashboardTool tool;
        std::function<bool(QWidget*)> is;
    } cases[] = {
        {DashboardTool::converter, [](QWidget* w) { return qobject_cast<ConverterTool*>(w) != nullptr; }},
        {DashboardTool::countdown, [](QWidget* w) { return qobject_cast<CountdownTool*>(w) != nullptr; }},
        {DashboardTool::dateDifference,
         [](QWidget* w) { return qobject_cast<DateDifferenceTool*>(w) != nullptr; }},
        {DashboardTool::notes, [](QWidget* w) { return qobject_cast<QuickNoteTool*>(w) != nullptr; }},
        {DashboardTool::text, [](QWidget* w) { return qobject_cast<TextTool*>(w) != nullptr; }},
        {DashboardTool::randomDraw, [](QWidget* w) { return qobject_cast<TextTool*>(w) != nullptr; }},
        {DashboardTool::json, [](QWidget* w) { return qobject_cast<JsonTool*>(w) != nullptr; }},
        {DashboardTool::compass, [](QWidget* w) { return qobject_cast<DeviceToolContent*>(w) != nullptr; }},
        {DashboardTool::level, [](QWidget* w) { return qobject_cast<DeviceToolContent*>(w) != nullptr; }},
    };
    for (const auto& c : cases) {
        for (bool expanded : {false, true}) {
            SCOPED_TRACE(toolName(c.tool).toStdString() + (expanded ? " page" : " card"));
            ToolContentArgs args;
            args.tool = c.tool;
            args.controller = controller.get();
            args.inputs = inputs.get();
            args.expanded = expanded;
            auto* host = show(new ToolContent(args));
            // The kind is checked beside the widget type, so the test also pins that the content
            // came by way of the registry.
            EXPECT_EQ(host->kind(), ToolContent::Kind::registered);
            EXPECT_TRUE(c.is(host->content()));
        }
    }
}

// The same args are changed between hosts and each host is checked before the next change. General
// with a card gives false, general with a page gives true, and officeAdministration with a card
// gives true, so either the page or the other profile is enough to turn measuring on.
TEST_F(ToolHostTest, CompassMeasuresAtOnceExceptOnAnAutomaticGeneralCard)
{
    load();
    registerSimpleToolViews(ToolViewRegistry::instance());
    ToolContentArgs args;
    args.tool = DashboardTool::compass;
    args.controller = controller.get();
    args.inputs = inputs.get();
    args.profile = DashboardProfile::general;
    auto* card = show(new ToolContent(args));
    EXPECT_FALSE(qobject_cast<DeviceToolContent*>(card->content())->autoMeasure());
    args.expanded = true;
    auto* page = show(new ToolContent(args));
    EXPECT_TRUE(qobject_cast<DeviceToolContent*>(page->content())->autoMeasure());
    args.expanded = false;
    args.profile = DashboardProfile::officeAdministration;
    auto* office = show(new ToolContent(args));
    auto* device = qobject_cast<DeviceToolContent*>(office->content());
    EXPECT_TRUE(device->autoMeasure());
    // The desktop never reads a motion sensor, shown or not.
    office->hide();
    // Hiding and showing again sends the widget a fresh show event, the moment at which a sensor
    // could be started; the count must still be 0 after it.
    office->show();
    EXPECT_EQ(device->readingsStarted(), 0);
}

} // namespace
} // namespace velk::test

namespace velk::test {
namespace {

TEST_F(ToolHostTest, WisdomButtonsFollowALanguageSwitchAndTheTrigramStaysClearOfTheGuide)
{
    installWisdomToolViews(ToolViewRegistry::instance());
    load();
    ToolContentArgs args;
    args.tool = DashboardTool::ichingDivination;
    args.controller = controller.get();
    args.inputs = inputs.get();
    auto* card = show(new ToolContent(args), 380);
    // Object names are the only link to these children, so renaming them in the view makes the
    // lookups return null and the assertion below stop the test.
    auto* button = card->findChild<QPushButton*>(QStringLiteral("toolbox.wisdom.open"));
    auto* guide = card->findChild<QWidget*>(QStringLiteral("toolbox.wisdom.guide"));
    ASSERT_TRUE(button && guide);
    // The arrow is captured as pixels before any switch and serves as the reference for both later
    // comparisons.
    const QImage forward = button->icon().pixmap(16).toImage();
    // The button lays out against the page so its arrow lands after the text.
    EXPECT_EQ(button->layoutDirection(), Qt::RightToLeft);
    // The direction is set on the parent, not on the button, so the button has to react to a
    // change that reaches it from above and choose the opposite direction itself.
    card->parentWidget()->setLayoutDirection(Qt::RightToLeft);
    drainEvents();
    EXPECT_EQ(button->layoutDirection(), Qt::LeftToRight);
    // This proves only that the icon changed, not that it is an exact mirror image.
    EXPECT_NE(button->icon().pixmap(16).toImage(), forward);
    card->parentWidget()->setLayoutDirection(Qt::LeftToRight);
    drainEvents();
    EXPECT_EQ(button->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(button->icon().pixmap(16).toImage(), forward) << "no mirrored arrow left over after the switch";

    // The watermark draws nothing over the guide panel: render the card without the panel's
    // own pixels and compare the guide's band with an empty one.
    QWidget* watermark = card->findChild<QWidget*>(QStringLiteral("toolbox.wisdom.preview"));
    ASSERT_NE(watermark, nullptr);
    // The guide's rectangle is moved into the watermark's coordinates, since the image below has
    // the watermark's size and its top left corner as origin.
    const QRect band(guide->mapTo(watermark, QPoint(0, 0)), guide->size());
    QImage image(watermark->size(), QImage::Format_ARGB32);
    // A new QImage holds uninitialised memory. Clearing it first means that any pixel with alpha
    // above 0 was painted by the render call.
    image.fill(Qt::transparent);
    // Empty render flags leave out the window background and the child widgets that the default
    // flags would draw, so only the watermark's own painting reaches the image.
    watermark->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    int marked = 0;
    // QRect::bottom() and right() name the last row and column inside the rectangle: top 10 with
    // height 20 gives 29. The loops therefore need <= to cover the whole band.
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x)
            marked += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    EXPECT_EQ(marked, 0);
}

} // namespace
} // namespace velk::test

namespace velk::test {
namespace {

// The zodiac's wide star field stays clear of the guide's words on a card, in either direction
// and at a narrow card: it stands in the room beside the button under them.
TEST_F(ToolHostTest, TheZodiacMotifStaysClearOfTheGuidesText)
{
    installWisdomToolViews(ToolViewRegistry::instance());
    load();
    ToolContentArgs args;
    args.tool = DashboardTool::zodiacDaily;
    args.controller = controller.get();
    args.inputs = inputs.get();
    auto* card = show(new ToolContent(args), 380);
    auto* guide = card->findChild<QWidget*>(QStringLiteral("toolbox.wisdom.guide"));
    auto* button = card->findChild<QPushButton*>(QStringLiteral("toolbox.wisdom.open"));
    auto* watermark = card->findChild<WisdomWatermark*>(QStringLiteral("toolbox.wisdom.preview"));
    ASSERT_TRUE(guide && button && watermark);
    // Two directions and two widths make four layouts on the same card, so a motif position left
    // over from the previous pass would show up here.
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        for (const int width : {380, 700}) {
            SCOPED_TRACE(testing::Message() << width << (direction == Qt::RightToLeft ? " rtl" : " ltr"));
            card->parentWidget()->setLayoutDirection(direction);
            card->parentWidget()->resize(width, 600);
            // The height is taken from the size hint again for each width, and the events are
            // drained before measuring so that the new layout has been applied.
            card->resize(width, card->sizeHint().height());
            drainEvents();
            const std::optional<QRectF> motif = watermark->motifBox();
            // A watermark without a motif would overlap nothing and prove nothing, so the box has
            // to exist before the overlap checks mean anything.
            ASSERT_TRUE(motif);
            const QRectF text(guide->mapTo(watermark, QPoint(0, 0)), guide->size());
            const QRectF press(button->mapTo(watermark, QPoint(0, 0)), button->size());
            // QRectF::intersects is false for rectangles that only share an edge, so the motif may
            // touch the guide or the button but not cover any of it.
            EXPECT_FALSE(motif->intersects(text)) << motif->top() << " / " << text.bottom();
            EXPECT_FALSE(motif->intersects(press));
        }
    }
    card->parentWidget()->setLayoutDirection(Qt::LeftToRight);
}

} // namespace
} // namespace velk::test
