/*
 * Checks the geometry and the painting of the dice cube directly, without a window or a
 * controller. The geometry tests follow the path a die takes: a face number gives a rotation, two
 * rotations and a progress give a view matrix, and the matrix gives the visible faces and the
 * outline. The painting test then draws into images in memory and reads single pixels back.
 */
#include "features/toolbox/presentation/tools/dice_cube.h"
#include "features/toolbox/presentation/tools/dice_cube_geometry.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <numbers>

namespace velk::test {
namespace {

constexpr double pi = std::numbers::pi;

// Opposite faces add up to 7, and the table shows it: 2 and 5, like 3 and 4, need quarter turns in
// opposite directions, while 6 is half a turn away from 1. No face at all and a number outside 1
// to 6 both fall back to the rotation of face 1.
TEST(DiceCubeGeometry, FrontRotations)
{
    const struct {
        std::optional<int> face;
        dicecube::Rotation rotation;
    } cases[] = {{1, {0, 0}},      {2, {-pi / 2, 0}}, {3, {0, -pi / 2}},      {4, {0, pi / 2}},
                 {5, {pi / 2, 0}}, {6, {0, pi}},      {std::nullopt, {0, 0}}, {7, {0, 0}}};
    for (const auto& c : cases)
        EXPECT_EQ(dicecube::frontRotation(c.face), c.rotation) << c.face.value_or(0);
}

TEST(DiceCubeGeometry, AtRestTheValueFacesTheViewer)
{
    const double s = 27;
    for (int value = 1; value <= 6; ++value) {
        SCOPED_TRACE(value);
        const dicecube::Rotation front = dicecube::frontRotation(value);
        // Progress 1 with the same rotation at both ends describes a die at rest.
        const QMatrix4x4 view = dicecube::viewTransform(s, 1, false, 0, front, front);
        const std::vector<dicecube::Face> faces = dicecube::visibleFaces(view, s);
        // Three faces show because the resting cube is seen at a slight tilt, not straight on.
        ASSERT_EQ(faces.size(), 3u); // front, top and one side
        double best = 0;
        int bestFace = 0;
        for (const dicecube::Face& face : faces) {
            if (face.facing > best) {
                best = face.facing;
                bestFace = face.number;
            }
        }
        EXPECT_EQ(bestFace, value);
        // The comparison is strict, so a tie between the value and a neighbouring face fails as
        // well.
        for (const dicecube::Face& face : faces) {
            if (face.number != value) {
                EXPECT_LT(face.facing, best);
            }
        }
    }
}

TEST(DiceCubeGeometry, DiceFourApartMoveInStepNeighboursTurnOpposite)
{
    for (const double v : {0.0, 0.03, 0.2, 0.5, 0.9, 1.0})
        EXPECT_DOUBLE_EQ(dicecube::progress(v, 0), dicecube::progress(v, 4)) << v;
    // Starts are staggered: at 0.04 the first die is already moving while the second still waits
    // at 0.
    EXPECT_GT(dicecube::progress(0.04, 0), 0);
    EXPECT_EQ(dicecube::progress(0.04, 1), 0);
    // No animation value means that nothing is running, which counts as finished.
    EXPECT_EQ(dicecube::progress(std::nullopt, 3), 1);
    EXPECT_EQ(dicecube::progress(1.0, 3), 1);
    EXPECT_EQ(dicecube::direction(0), 1);
    EXPECT_EQ(dicecube::direction(1), -1);
    EXPECT_EQ(dicecube::direction(4), 1);
}

// Compares with a tolerance, because QMatrix4x4 stores floats and two routes to the same view can
// differ in the last digits.
bool sameView(const QMatrix4x4& a, const QMatrix4x4& b)
{
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            if (std::abs(a(row, column) - b(row, column)) > 1e-5)
                return false;
        }
    }
    return true;
}

// At progress 0 the target face must not show through: the view has to equal that of a die resting
// on the previous face, or the cube would jump as the tumble begins.
TEST(DiceCubeGeometry, ATumbleStartsFromThePreviousFace)
{
    const double s = 27;
    // After a d20 roll there is no previous pip face: a d6 starts from face 1.
    const QMatrix4x4 start = dicecube::viewTransform(s, 0, true, 0, dicecube::frontRotation(std::nullopt),
                                                     dicecube::frontRotation(4));
    const QMatrix4x4 faceOne =
        dicecube::viewTransform(s, 1, false, 0, dicecube::Rotation{}, dicecube::Rotation{});
    EXPECT_TRUE(sameView(start, faceOne));
    const QMatrix4x4 fromFive =
        dicecube::viewTransform(s, 0, true, 0, dicecube::frontRotation(5), dicecube::frontRotation(4));
    const QMatrix4x4 restFive =
        dicecube::viewTransform(s, 1, false, 0, dicecube::frontRotation(5), dicecube::frontRotation(5));
    EXPECT_TRUE(sameView(fromFive, restFive));
    // Makes sure that the starting face really matters; a view that ignored it could otherwise
    // satisfy the first comparison.
    EXPECT_FALSE(sameView(fromFive, faceOne));
}

TEST(DiceCubeGeometry, SilhouetteHoldsEveryVisibleCorner)
{
    const double s = 30;
    // Taken in mid-tumble, at 0.4, and for die 1, which turns the opposite way to die 0.
    const QMatrix4x4 view =
        dicecube::viewTransform(s, 0.4, true, 1, dicecube::Rotation{}, dicecube::frontRotation(3));
    const QPainterPath outline = dicecube::roundedSilhouette(view, s);
    ASSERT_FALSE(outline.isEmpty());
    for (const dicecube::Face& face : dicecube::visibleFaces(view, s)) {
        // Corners 0 and 2 lie diagonally across the face, so their midpoint is its centre.
        const QPointF centre = (face.corners[0] + face.corners[2]) / 2;
        EXPECT_TRUE(outline.contains(centre));
    }
}

DiceCube::Look lookOf(int value, bool pips)
{
    DiceCube::Look look;
    look.value = value;
    look.pips = pips;
    look.primary = QColor(0xFF3F51B5);
    look.primaryContainer = QColor(0xFFDDE1FF);
    look.surface = QColor(0xFFFFFBFF);
    look.onSurface = QColor(0xFF1B1B1F);
    look.numberFont.setPixelSize(40);
    return look;
}

TEST(DiceCubePainter, NumbersShrinkToFitAndEmptyCanvasesDrawNothing)
{
    EXPECT_LT(DiceCube::numberScale(lookOf(100, false), 27), DiceCube::numberScale(lookOf(4, false), 27));

    QImage image(1, 1, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it has to be cleared before an untouched pixel can
    // prove anything.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Zero width is tried during an animation and zero height at rest, so both ways of painting
    // meet an empty canvas.
    DiceCube::paint(painter, QSizeF(0, 100), lookOf(3, true), 0.5);
    DiceCube::paint(painter, QSizeF(100, 0), lookOf(3, true), std::nullopt);
    painter.end();
    EXPECT_EQ(image.pixel(0, 0), qRgba(0, 0, 0, 0));

    // A real canvas gets the cube in its middle.
    QImage drawn(100, 100, QImage::Format_ARGB32);
    drawn.fill(Qt::transparent);
    QPainter cube(&drawn);
    DiceCube::paint(cube, drawn.size(), lookOf(5, true), std::nullopt);
    cube.end();
    EXPECT_GT(qAlpha(drawn.pixel(50, 50)), 0);
    // The corner stays transparent, so the cube keeps clear of the canvas edge and paints no
    // background.
    EXPECT_EQ(qAlpha(drawn.pixel(1, 1)), 0);
}

} // namespace
} // namespace velk::test
