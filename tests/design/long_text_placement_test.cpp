// The placing of a long text's pieces on its own: heights from shapes and measures as running sums,
// a new width taken at once and estimated again a share at a time, the reader's place through
// widths and appends, and what a turn may lay out.

#include "core/widgets/long_text_placement.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace velk;

namespace {

// The font's measures the tests place with: 10 pixels a character, 20 a line.
constexpr int kCharWidth = 10;
constexpr int kLine = 20;

// A piece's guess as the placement makes it: each paragraph's lines at `width`, and its margins.
double guessOf(const std::vector<int>& lengths, int margins, int width)
{
    const double perLine = std::max(1.0, double(width) / kCharWidth);
    qint64 lines = 0;
    for (const int length : lengths)
        lines += std::max<qint64>(1, qint64(std::ceil(length / perLine)));
    return double(lines * kLine + margins);
}

LongTextPlacement placementOf(const std::vector<std::vector<int>>& shapes, int width)
{
    LongTextPlacement placement;
    placement.setFontMeasures(kCharWidth, kLine);
    for (const std::vector<int>& shape : shapes) {
        placement.append();
        placement.setShape(placement.size() - 1, shape, 0);
    }
    placement.placeAt(width);
    placement.rescale();
    placement.setPlaced();
    return placement;
}

// Each piece starts where the one before ends, the last ends at the total, and the piece at any
// place in a piece's span is that piece.
void expectPlacedInOrder(const LongTextPlacement& placement, const std::string& step)
{
    ASSERT_EQ(placement.top(0), 0) << step;
    for (int index = 0; index < placement.size(); ++index) {
        const int top = placement.top(index);
        const int height = placement.height(index);
        ASSERT_GE(height, 0) << step << ", piece " << index;
        ASSERT_EQ(placement.top(index + 1), top + height) << step << ", piece " << index;
        if (height > 0) {
            ASSERT_EQ(placement.firstStartingBelow(top) - 1, index) << step << ", piece " << index;
            ASSERT_EQ(placement.firstStartingBelow(top + height - 1) - 1, index)
                << step << ", piece " << index;
        }
    }
    EXPECT_EQ(placement.total(), placement.top(placement.size())) << step;
}

} // namespace

// Heights come from the pieces' shapes until they are measured; measures are exact, and the guesses
// follow how the measured pieces compare with theirs once a placing is done. Each step gives the
// heights every piece has after it.
TEST(LongTextPlacement, HeightsFollowShapesAndMeasures)
{
    // At 400 pixels a line holds 40 characters.
    LongTextPlacement placement = placementOf({{10, 10}, {100}, {50}}, 400);
    // Pieces added at the width they are placed at owe no estimate of their own.
    EXPECT_FALSE(placement.reestimateOwed());
    struct Step {
        const char* what;
        void (*change)(LongTextPlacement&);
        std::vector<int> heights;
    };
    const Step steps[] = {
        {"guessed", [](LongTextPlacement&) {}, {40, 60, 40}},
        {"one measured", [](LongTextPlacement& p) { p.setMeasure(1, 400, 90); }, {40, 90, 40}},
        // 90 measured where 60 were guessed: every guess is half as high again.
        {"rescaled", [](LongTextPlacement& p) { p.rescale(); }, {60, 90, 60}},
        {"a piece rewritten", [](LongTextPlacement& p) { p.setShape(0, {10}, 0); }, {30, 90, 60}},
        {"a piece with margins", [](LongTextPlacement& p) { p.setShape(2, {50}, 8); }, {30, 90, 72}},
        {"a piece appended",
         [](LongTextPlacement& p) {
             p.append();
             p.setShape(3, {200}, 0);
         },
         {30, 90, 72, 150}},
        {"its measure forgotten",
         [](LongTextPlacement& p) {
             p.forgetMeasure(1);
             p.placeAt(400);
             p.rescale();
         },
         {20, 60, 48, 100}},
        {"an empty piece", [](LongTextPlacement& p) { p.append(); }, {20, 60, 48, 100, 0}},
    };
    for (const Step& step : steps) {
        step.change(placement);
        placement.placeAt(400);
        std::vector<int> heights;
        for (int index = 0; index < placement.size(); ++index)
            heights.push_back(placement.height(index));
        EXPECT_EQ(heights, step.heights) << step.what;
        expectPlacedInOrder(placement, step.what);
        EXPECT_EQ(placement.totalAt(400), placement.total()) << step.what;
        EXPECT_FALSE(placement.reestimateOwed()) << step.what;
    }
    // Past the text: no piece.
    EXPECT_EQ(placement.firstStartingBelow(placement.total()), placement.size() + 1);
}

// A new width moves every piece at once by how the whole text's guess changes, with no piece looked
// at, and the height asked at that width beforehand is the one placed. Each piece is then estimated
// again on its own a turn's share at a time, outwards from the place given, until every piece has
// the height a text placed at that width from the start would give it.
TEST(LongTextPlacement, ANewWidthMovesEveryPieceAtOnceThenAShareATurn)
{
    // Short paragraphs (a line at any width here) and long ones (more lines as the width shrinks).
    std::vector<std::vector<int>> shapes;
    for (int index = 0; index < 2000; ++index)
        shapes.push_back(index % 3 ? std::vector<int>{20, 30, 25} : std::vector<int>{400, 10});
    LongTextPlacement placement = placementOf(shapes, 800);
    const int near = 1200;
    // The pieces near the screen are measured there.
    for (int index = near - 2; index <= near + 2; ++index)
        placement.setMeasure(index, 800, int(guessOf(shapes[std::size_t(index)], 0, 800)) + 7);
    placement.placeAt(800);
    placement.rescale();
    expectPlacedInOrder(placement, "measured");
    const double scale = [&] {
        double measured = 0;
        double guessed = 0;
        for (int index = near - 2; index <= near + 2; ++index) {
            measured += placement.height(index);
            guessed += guessOf(shapes[std::size_t(index)], 0, 800);
        }
        return measured / guessed;
    }();

    const int asked = placement.totalAt(300);
    const qint64 reestimated = placement.reestimated();
    placement.placeAt(300, near);
    // Both rounded once, at different steps.
    EXPECT_NEAR(placement.total(), asked, 2);
    EXPECT_EQ(placement.reestimated(), reestimated);
    EXPECT_TRUE(placement.reestimateOwed());
    expectPlacedInOrder(placement, "new width");

    // What a piece is high at 300 once estimated on its own: a measured one as its measure scaled by
    // its guess, the others their guess at the measured pieces' scale.
    const auto expected = [&](int index) {
        const std::vector<int>& shape = shapes[std::size_t(index)];
        if (index >= near - 2 && index <= near + 2)
            return (guessOf(shape, 0, 800) + 7) * guessOf(shape, 0, 300) / guessOf(shape, 0, 800);
        return guessOf(shape, 0, 300) * scale;
    };
    int turns = 0;
    while (placement.reestimate()) {
        ++turns;
        ASSERT_LE(placement.reestimated() - reestimated,
                  qint64(turns) * LongTextPlacement::kReestimatedPerTurn);
        if (turns == 1) {
            // Near the place first: the pieces around it are done, the text's two ends not yet.
            for (int index = near - 50; index <= near + 50; ++index)
                EXPECT_NEAR(placement.height(index), expected(index), 1.5) << "piece " << index;
            EXPECT_EQ(placement.reestimated() - reestimated, LongTextPlacement::kReestimatedPerTurn);
        }
        expectPlacedInOrder(placement, "a share");
    }
    EXPECT_GE(turns, 2000 / LongTextPlacement::kReestimatedPerTurn - 1);
    EXPECT_EQ(placement.reestimated() - reestimated, 2000);
    for (int index = 0; index < placement.size(); ++index)
        ASSERT_NEAR(placement.height(index), expected(index), 1.5) << "piece " << index;
    expectPlacedInOrder(placement, "all estimated");
    EXPECT_EQ(placement.totalAt(300), placement.total());

    // Back at the width they were measured at, the measured pieces have their measures again.
    placement.placeAt(800, near);
    while (placement.reestimate()) {
    }
    EXPECT_TRUE(placement.measuredAt(near, 800));
    EXPECT_EQ(placement.height(near), int(guessOf(shapes[std::size_t(near)], 0, 800)) + 7);
}

// A new font takes every measure away, each piece's as it is estimated again, and moves the text at
// once as its guess changes.
TEST(LongTextPlacement, ANewFontDropsTheMeasures)
{
    LongTextPlacement placement = placementOf({{100}, {100}, {100}}, 400);
    placement.setMeasure(1, 400, 75);
    placement.placeAt(400);
    placement.rescale();
    ASSERT_TRUE(placement.measuredAt(1, 400));
    const int before = placement.total();
    // Twice the line height: twice the guess.
    placement.setFontMeasures(kCharWidth, 2 * kLine);
    placement.placeAt(400);
    EXPECT_FALSE(placement.measuredAt(1, 400));
    EXPECT_EQ(placement.lastMeasuredWidth(1), -1);
    EXPECT_NEAR(placement.total(), 2 * before, 1);
    while (placement.reestimate()) {
    }
    placement.rescale();
    // Guessed alike again, none measured.
    EXPECT_EQ(placement.height(0), placement.height(1));
    EXPECT_EQ(placement.height(1), 120);
}

// The reader's place stays in its piece at the same share of it whatever moves around it: a new
// width, pieces appended after it, pieces before it or after it written again. A place below every
// piece is the text's end.
TEST(LongTextPlacement, TheReadersPlaceHoldsThroughWidthsAndAppends)
{
    struct Case {
        const char* what;
        void (*change)(LongTextPlacement&);
        // How far the place moves with the change, when it is known beforehand (else it is where its
        // share of its piece is after the change).
        int moves;
    };
    const Case cases[] = {
        {"a new width",
         [](LongTextPlacement& p) {
             p.placeAt(200, 5);
             while (p.reestimate()) {
             }
         },
         -1},
        {"pieces appended after it",
         [](LongTextPlacement& p) {
             for (int more = 0; more < 3; ++more) {
                 p.append();
                 p.setShape(p.size() - 1, {500}, 0);
             }
             p.placeAt(400);
         },
         0},
        {"a piece after it written again",
         [](LongTextPlacement& p) {
             p.setShape(7, {900, 900}, 0);
             p.placeAt(400);
         },
         0},
        // 200 characters more: five lines of 20 pixels.
        {"a piece before it written again",
         [](LongTextPlacement& p) {
             p.setShape(2, {400, 200}, 0);
             p.placeAt(400);
         },
         100},
        {"a piece before it measured",
         [](LongTextPlacement& p) {
             p.setMeasure(3, 400, 230);
             p.placeAt(400);
         },
         30},
    };
    for (const Case& test : cases) {
        std::vector<std::vector<int>> shapes(10, std::vector<int>{400});
        LongTextPlacement placement = placementOf(shapes, 400);
        // Each piece is 10 lines, 200 pixels: the place is 60 pixels into the sixth.
        const int characters = 400;
        placement.takePlace(5 * 200 + 60, characters);
        const LongTextPlacement::Place place = placement.place();
        ASSERT_EQ(place.piece, 5) << test.what;
        EXPECT_EQ(place.of, 10) << test.what;
        EXPECT_EQ(place.position, 120) << test.what;
        EXPECT_TRUE(place.rough) << test.what;
        EXPECT_EQ(placement.placeTop(characters), 5 * 200 + 60) << test.what;

        test.change(placement);
        EXPECT_EQ(placement.place().piece, 5) << test.what;
        expectPlacedInOrder(placement, test.what);
        const int share = placement.top(5) + int(double(placement.height(5)) * place.position / characters);
        EXPECT_EQ(placement.placeTop(characters), share) << test.what;
        if (test.moves >= 0) {
            EXPECT_EQ(placement.placeTop(characters), 5 * 200 + 60 + test.moves) << test.what;
        }
    }

    // Below the text: its end, however the text grows.
    LongTextPlacement placement = placementOf({{400}, {400}}, 400);
    placement.takePlace(5000, 1);
    EXPECT_EQ(placement.place().piece, 2);
    EXPECT_EQ(placement.placeTop(1), 400);
    EXPECT_EQ(placement.place().onScreen, 400 - 5000);
}

// A turn lays out its room; the first piece goes whatever it weighs, and what does not fit waits for
// the next turn, which starts afresh.
TEST(LongTextPlacement, ATurnLaysOutItsRoom)
{
    struct Case {
        qsizetype room;
        std::vector<qsizetype> weights;
        std::vector<bool> laidOut;
    };
    const Case cases[] = {
        {8000, {5000, 2000, 2000, 500}, {true, true, false, true}},
        {8000, {12000, 1}, {true, false}},
        // A text showing nothing yet shows its first piece, and no more in that turn.
        {0, {3000, 10}, {true, false}},
        {8000, {0, 8000, 1}, {true, true, false}},
    };
    for (const Case& test : cases) {
        LongTextPlacement placement;
        placement.setTurnRoom(test.room);
        std::vector<bool> laidOut;
        for (const qsizetype weight : test.weights) {
            const bool goes = !placement.waits(weight);
            if (goes)
                placement.spend(weight);
            laidOut.push_back(goes);
        }
        EXPECT_EQ(laidOut, test.laidOut) << "room " << test.room;
        placement.newTurn();
        EXPECT_EQ(placement.spent(), 0);
        EXPECT_FALSE(placement.waits(test.room + 1));
    }
}
