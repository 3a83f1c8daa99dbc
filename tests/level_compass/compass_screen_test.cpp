/*
 * Drives the manual compass through its shared text inputs and checks what the page and the
 * foldable card show, then checks the dial's geometry and painting directly. Coordinates typed as
 * "latitude, longitude" flow from the inputs into each view, which turns them into a bearing, an
 * error or a no-bearing line. Changes reach the widgets through events, so the tests drain the
 * event loop before they read results. The painting tests call static functions of the dial and
 * need no page.
 */
#include "toolbox_tools/tools_fixture.h"

#include "core/localization/localization.h"
#include "features/toolbox/presentation/compass/compass_dial.h"
#include "features/toolbox/presentation/compass/manual_compass_content.h"
#include "features/toolbox/presentation/tools/device_tool_content.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

namespace velk::test {
namespace {

class CompassScreenTest : public ToolsTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first; English is then fixed because the tests compare whole
        // sentences.
        ToolsTest::SetUp();
        Localization::instance().setLocale(LocaleTag(QStringLiteral("en")));
    }
    ManualCompassContent* make(bool expanded)
    {
        return show(new ManualCompassContent(inputs->compass(), expanded));
    }
    void type(const QString& from, const QString& to)
    {
        // Writes to the shared inputs, not to a widget, so it works before a view exists and
        // reaches each view built on them.
        inputs->compass().start->setText(from);
        inputs->compass().end->setText(to);
        drainEvents();
    }
};

TEST_F(CompassScreenTest, EmptyFieldsShowNoBearing)
{
    auto* page = make(true);
    EXPECT_EQ(page->bearingText(), QStringLiteral("—°"));
    EXPECT_FALSE(page->dial()->description().bearing);
    EXPECT_TRUE(page->noBearingLine()->isHidden());
    EXPECT_TRUE(page->startError()->isHidden());
    EXPECT_TRUE(page->endError()->isHidden());
    EXPECT_EQ(page->toggle(), nullptr);
}

// The middle row of the ink of the first glyph drawn on the label (its leftmost 12 columns).
double firstGlyphMiddle(QLabel* label)
{
    // Dark pixels (grey below 128) count as ink, so the label must draw dark text on a light
    // ground. The first pass finds the leftmost ink column; the second takes the top and bottom
    // ink rows within 12 columns from there. Ink in rows 10 to 13 gives 11.5.
    const QImage image = label->grab().toImage();
    int left = image.width();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                left = std::min(left, x);
    int top = image.height();
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = left; x < std::min(left + 12, image.width()); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return (top + bottom) / 2.0;
}

// Without a bearing the dash stands where the digits' middle is, not low like an underscore.
TEST_F(CompassScreenTest, NoBearingDashStandsAtTheDigitsMiddle)
{
    for (const bool expanded : {true, false}) {
        SCOPED_TRACE(expanded);
        auto* page = make(expanded);
        page->resize(400, page->sizeHint().height());
        drainEvents();
        ASSERT_EQ(page->bearingText(), QStringLiteral("—°"));
        const double dash = firstGlyphMiddle(page->bearingLabel());
        // Both points lie on the equator, a quarter turn apart, so the bearing is due east and the
        // first glyph becomes the digit 9, whose middle row the dash must match within one pixel.
        type(QStringLiteral("0, 0"), QStringLiteral("0, 90"));
        ASSERT_EQ(page->bearingText(), QStringLiteral("90° E"));
        EXPECT_NEAR(dash, firstGlyphMiddle(page->bearingLabel()), 1.0);
        // The inputs outlive this view, so they are emptied for the next round, which has to start
        // from the dash again.
        type(QString(), QString());
    }
}

TEST_F(CompassScreenTest, BearingBetweenTwoPoints)
{
    auto* page = make(true);
    type(QStringLiteral("0, 0"), QStringLiteral("0, 90"));
    EXPECT_EQ(page->bearingText(), QStringLiteral("90° E"));
    ASSERT_TRUE(page->dial()->description().bearing);
    EXPECT_NEAR(*page->dial()->description().bearing, 90, 1e-9);
    EXPECT_EQ(page->bearingLabel()->layoutDirection(), Qt::LeftToRight);

    // Two equal points are valid input without a direction: the explaining line appears, not a
    // field error.
    type(QStringLiteral("48.85, 2.35"), QStringLiteral("48.85, 2.35"));
    EXPECT_EQ(page->bearingText(), QStringLiteral("—°"));
    EXPECT_FALSE(page->noBearingLine()->isHidden());
    EXPECT_EQ(page->noBearingLine()->text(),
              QStringLiteral(
                  "No unique bearing for these coordinates. Choose two distinct, non-antipodal points and "
                  "start away from the poles."));

    // Latitude 91 is out of range, so the start field alone gets the error. The no-bearing line
    // hides again, since it is meant for readable points.
    type(QStringLiteral("91, 0"), QStringLiteral("0, 0"));
    EXPECT_FALSE(page->startError()->isHidden());
    EXPECT_EQ(page->startError()->text(),
              QStringLiteral("Enter a latitude from −90 to 90 and longitude from −180 to 180."));
    EXPECT_TRUE(page->endError()->isHidden());
    EXPECT_TRUE(page->noBearingLine()->isHidden());
}

TEST_F(CompassScreenTest, CardFoldsTheFieldsAwayButShowsTheBearingAtOnce)
{
    // The texts are set before the card is built, so the card has to compute its bearing from
    // existing inputs and not wait for a change.
    type(QStringLiteral("0, 0"), QStringLiteral("0, 90"));
    auto* card = make(false);
    EXPECT_EQ(card->bearingText(), QStringLiteral("90° E"));
    EXPECT_FALSE(card->fieldsShown());
    EXPECT_FALSE(card->startField()->isVisibleTo(card));
    ASSERT_NE(card->toggle(), nullptr);
    card->toggle()->click();
    EXPECT_TRUE(card->fieldsShown());
    EXPECT_TRUE(card->startField()->isVisibleTo(card));
    EXPECT_EQ(card->startField()->text(), QStringLiteral("0, 0"));
    // Typed on the card, the page's texts change too.
    card->startField()->clear();
    // Key events go through the field's own editing, unlike setText on the inputs, and so test the
    // path from the card back to the shared text.
    QTest::keyClicks(card->startField(), QStringLiteral("10, 0"));
    EXPECT_EQ(inputs->compass().start->text(), QStringLiteral("10, 0"));
    card->toggle()->click();
    EXPECT_FALSE(card->fieldsShown());
}

TEST_F(CompassScreenTest, DeviceHostBuildsBothTools)
{
    auto* compass =
        show(new DeviceToolContent(DashboardTool::compass, true, inputs->compass(), inputs->level(), true));
    // The cast gives null for another content type, so this checks which tool the host built.
    EXPECT_NE(qobject_cast<ManualCompassContent*>(compass->content()), nullptr);
    EXPECT_EQ(compass->readingsStarted(), 0);
}

TEST(CompassDialPainting, LabelsShrinkOnSmallDials)
{
    TextStyle style;
    style.size = 12;
    // Below a dial size of 148 the label shrinks in proportion: 12 · 100 / 148 is about 8.1. From
    // 148 upwards the style's own size holds.
    EXPECT_DOUBLE_EQ(CompassDial::labelSize(style, 100), 12.0 * 100 / 148);
    EXPECT_DOUBLE_EQ(CompassDial::labelSize(style, 148), 12.0);
    EXPECT_DOUBLE_EQ(CompassDial::labelSize(style, 300), 12.0);
}

TEST(CompassDialPainting, MarkerPointsOutAtTheBearing)
{
    const QPolygonF east = CompassDial::markerShape(QPointF(100, 100), 100, 90);
    ASSERT_EQ(east.size(), 4);
    // With centre 100 and radius 100 the tip lies at 0.987 of the radius and the inner point at
    // 0.856, both on the horizontal line for bearing 90.
    EXPECT_NEAR(east.at(0).x(), 198.7, 1e-9);
    EXPECT_NEAR(east.at(0).y(), 100, 1e-9);
    EXPECT_NEAR(east.at(2).x(), 185.6, 1e-9);
    // The shoulders sit 3 degrees to either side: below and above the tip.
    EXPECT_GT(east.at(1).y(), 100);
    // Image y grows downwards, so a larger y is below the tip.
    EXPECT_LT(east.at(3).y(), 100);

    ThemeContext::instance().apply(Brightness::light);
    const AppTheme& theme = ThemeContext::instance().theme();
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(theme.pageBackground);
    {
        // The inner block destroys the painter, which ends painting before the pixels are read.
        QPainter painter(&image);
        CompassDial::paint(painter, QSizeF(200, 200),
                           {90.0, theme.scheme, theme.pageBackground, theme.text.labelMedium});
    }
    // Column 193 lies on the marker's axis between its inner point at 185.6 and its tip at 198.7;
    // column 7 below is its mirror image in the west. The tolerance of 30 leaves room for blended
    // edges.
    const QColor marker = image.pixelColor(193, 100);
    EXPECT_NEAR(marker.red(), theme.scheme.primary.red(), 30);
    EXPECT_NEAR(marker.green(), theme.scheme.primary.green(), 30);
    EXPECT_NEAR(marker.blue(), theme.scheme.primary.blue(), 30);
    // No marker on the west rim.
    const QColor west = image.pixelColor(7, 100);
    EXPECT_GT(std::abs(west.red() - theme.scheme.primary.red()) +
                  std::abs(west.blue() - theme.scheme.primary.blue()),
              40);
}

TEST_F(CompassScreenTest, DialRepaintsItsLayerOnlyWhenItChanges)
{
    auto* page = make(true);
    page->dial()->resize(200, 200);
    page->dial()->repaint();
    // The count after the first paint is the baseline, so paints caused by showing and resizing do
    // not matter.
    const int paints = page->dial()->layerPaints();
    type(QStringLiteral("0, 0"), QStringLiteral("0, 90"));
    page->dial()->repaint();
    EXPECT_EQ(page->dial()->layerPaints(), paints + 1);
    // The text differs by a space but parses to the same coordinates, so the description stays
    // equal and the layer is reused.
    inputs->compass().start->setText(QStringLiteral("0,0")); // the same points
    drainEvents();
    page->dial()->repaint();
    EXPECT_EQ(page->dial()->layerPaints(), paints + 1);
}

} // namespace
} // namespace velk::test
