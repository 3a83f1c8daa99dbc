// The running sums of a long text's piece heights: where each piece starts and which piece lies at a
// place, checked against the sums taken one piece at a time through appends, changes and new scales.

#include "core/widgets/long_text_heights.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace velk;

namespace {

// The heights summed one piece at a time.
struct PlainHeights {
    std::vector<int> known;
    std::vector<qint64> guessed;
    double scale = 1.0;

    int top(int index) const
    {
        qint64 knownSum = 0;
        qint64 guessedSum = 0;
        for (int at = 0; at < index; ++at) {
            knownSum += known[std::size_t(at)];
            guessedSum += guessed[std::size_t(at)];
        }
        return int(knownSum + std::llround(scale * double(guessedSum)));
    }
    int firstStartingBelow(int y) const
    {
        for (int index = 0; index <= int(known.size()); ++index) {
            if (top(index) > y)
                return index;
        }
        return int(known.size()) + 1;
    }
};

void expectSameHeights(const LongTextHeights& heights, const PlainHeights& plain, const char* step)
{
    ASSERT_EQ(heights.size(), int(plain.known.size())) << step;
    for (int index = 0; index <= heights.size(); ++index)
        ASSERT_EQ(heights.top(index), plain.top(index)) << step << ", piece " << index;
    int summed = 0;
    for (int index = 0; index < heights.size(); ++index)
        summed += heights.height(index);
    EXPECT_EQ(summed, heights.total()) << step;
    // Every place from above the text to below it, the piece edges among them.
    const int total = heights.total();
    for (int y = -3; y <= total + 3; y += std::max(1, total / 97))
        ASSERT_EQ(heights.firstStartingBelow(y), plain.firstStartingBelow(y)) << step << ", at " << y;
    for (int index = 0; index <= heights.size(); ++index) {
        const int top = heights.top(index);
        for (const int y : {top - 1, top, top + 1})
            ASSERT_EQ(heights.firstStartingBelow(y), plain.firstStartingBelow(y)) << step << ", at " << y;
    }
}

} // namespace

TEST(LongTextHeights, SumsAndSearchFollowEveryChange)
{
    LongTextHeights heights;
    PlainHeights plain;
    expectSameHeights(heights, plain, "empty");
    EXPECT_EQ(heights.firstStartingBelow(0), 1);

    std::mt19937 random(7);
    const auto height = [&](int most) { return int(random() % unsigned(most + 1)); };
    // Pieces known and guessed, some of no height (an empty piece), added one by one: every size
    // on the way, so each shape of the trees' last nodes is met.
    for (int index = 0; index < 70; ++index) {
        const bool guessed = index % 3 == 1;
        const int known = guessed ? 0 : (index % 7 == 0 ? 0 : height(400));
        const qint64 guess = guessed ? height(300) : 0;
        heights.append(known, guess);
        plain.known.push_back(known);
        plain.guessed.push_back(guess);
        expectSameHeights(heights, plain, "append");
    }

    struct Step {
        const char* what;
        double scale;
    };
    // Measures coming in (a guess becoming known), measures dropped, and the guesses' scale moving
    // under them, the way placings change them.
    for (const Step& step : {Step{"measured", 1.0}, Step{"scaled down", 0.37}, Step{"dropped", 0.37},
                             Step{"scaled up", 2.9}, Step{"measured", 2.9}}) {
        heights.setScale(step.scale);
        plain.scale = step.scale;
        for (int change = 0; change < 25; ++change) {
            const int index = height(int(plain.known.size()) - 1);
            const bool known = std::string(step.what) == "measured";
            const int knownHeight = known ? height(900) : 0;
            const qint64 guess = known ? 0 : height(500);
            heights.set(index, knownHeight, guess);
            plain.known[std::size_t(index)] = knownHeight;
            plain.guessed[std::size_t(index)] = guess;
        }
        expectSameHeights(heights, plain, step.what);
    }

    // A new width gives every piece a new height at once.
    for (std::size_t index = 0; index < plain.known.size(); ++index) {
        plain.known[index] = index % 2 ? height(200) : 0;
        plain.guessed[index] = index % 2 ? 0 : height(200);
    }
    heights.assign(plain.known, plain.guessed);
    expectSameHeights(heights, plain, "assigned");
    heights.append(50, 0);
    plain.known.push_back(50);
    plain.guessed.push_back(0);
    expectSameHeights(heights, plain, "appended after assign");

    heights.clear();
    EXPECT_EQ(heights.size(), 0);
    EXPECT_EQ(heights.total(), 0);
}

// A piece at a place is the one whose span holds it, however many pieces of no height lie at its
// edge, and a place below the text is past every piece.
TEST(LongTextHeights, ThePieceAtAPlaceIsTheOneHoldingIt)
{
    LongTextHeights heights;
    for (const int height : {10, 0, 0, 5, 20})
        heights.append(height, 0);
    struct Case {
        int y;
        int piece;
    };
    for (const Case& test : {Case{0, 0}, Case{9, 0}, Case{10, 3}, Case{14, 3}, Case{15, 4}, Case{34, 4},
                             Case{35, 5}, Case{1000, 5}}) {
        EXPECT_EQ(heights.firstStartingBelow(test.y) - 1, test.piece) << "at " << test.y;
    }
    // Moving a piece's height moves every piece after it.
    heights.set(0, 30, 0);
    EXPECT_EQ(heights.top(3), 30);
    EXPECT_EQ(heights.firstStartingBelow(14) - 1, 0);
    EXPECT_EQ(heights.firstStartingBelow(30) - 1, 3);
    EXPECT_EQ(heights.total(), 55);
}

// Estimates and guesses each move with their own scale, and a known height with neither.
TEST(LongTextHeights, EstimatesAndGuessesScaleApart)
{
    LongTextHeights heights;
    heights.append(10, 0);
    heights.append(0, 20);
    heights.append(0, 0, 40);
    heights.append(5, 0);
    EXPECT_EQ(heights.total(), 75);
    heights.setScale(2.0);
    heights.setEstimateScale(0.5);
    EXPECT_EQ(heights.top(2), 50);
    EXPECT_EQ(heights.height(2), 20);
    EXPECT_EQ(heights.total(), 75);
    // Guesses and estimates before a place round as one sum.
    heights.set(1, 0, 3, 3);
    heights.setScale(0.5);
    EXPECT_EQ(heights.top(2), 10 + 3);
    EXPECT_EQ(heights.firstStartingBelow(12) - 1, 1);
    EXPECT_EQ(heights.firstStartingBelow(13) - 1, 2);
}
