#pragma once

#include "core/widgets/long_text_heights.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace velk {

// Where the pieces of a long text stand, without a widget: each piece's height at the width the
// text is placed at, kept as running sums (where a piece starts and which piece lies at a place
// cost a few steps whatever the number of pieces), the reader's place, and how much layout a turn
// may still do.
//
// A piece's height is measured (once it is laid out at this width), else estimated: scaled from a
// measure at another width as its guess scales, or guessed from its paragraphs' lengths and the
// font's measures, all guesses sharing one scale that follows how the measured pieces compare with
// their guesses. A new width (or font) moves every piece at once by how the whole text's guess
// changes, which the paragraph lengths of all pieces give in a bounded number of steps; each piece
// is then estimated again on its own a turn's share at a time, those near the screen first, so a
// resize costs what is on screen plus a bounded amount.
class LongTextPlacement {
public:
    // The width the pieces are estimated at until the text is placed.
    static constexpr int kFirstWidth = 400;
    // How many pieces a turn estimates again after a new width or font.
    static constexpr int kReestimatedPerTurn = 256;

    // The reader's place: a piece (`of` = the text's end, where the reader was past every piece
    // placed), the character of its line at the top (-1 when none was found) and that line's offset
    // in the piece, and where the line is in the text and on the page's screen (or the page's end,
    // where the reader was); owed while the page still has to scroll to keep it.
    struct Place {
        int piece = -1;
        int of = 0;
        int position = -1;
        int offset = 0;
        int top = 0;
        int onScreen = 0;
        bool atEnd = false;
        bool owed = false;
        // The position is a share of a piece not laid out when the place was taken.
        bool rough = false;
    };

    void clear();
    int size() const { return int(m_pieces.size()); }
    // Adds an empty piece after the others.
    void append();
    // What a piece's guess is made of: each paragraph's length and the margins around them.
    void setShape(int index, std::vector<int> blockLengths, int margins);
    // The font's measures the guesses use; a change takes every height again, a turn's share at a
    // time.
    void setFontMeasures(int averageCharWidth, int lineSpacing);
    // The piece was laid out at `width` and is `height` high there.
    void setMeasure(int index, int width, int height);
    // The piece's height is to be measured again (its last measure still scales its estimate).
    void measureAgain(int index);
    // Its measures no longer hold (it was written to).
    void forgetMeasure(int index);
    bool measuredAt(int index, int width) const;
    // The width it was last measured at; -1 when none holds.
    int lastMeasuredWidth(int index) const;
    // The piece went far from the screen: its height is an estimate from now on (a new width then
    // costs it nothing until it comes near again).
    void letGo(int index);

    // Brings the sums to `width` with every change since; a new width moves every piece by how
    // the text's guess changes and owes each piece a new estimate, those from `near` outwards first.
    void placeAt(int width, int near = 0);
    int width() const { return m_width; }
    // Estimates again a turn's share of the pieces a new width or font left owed; true while some
    // are still owed.
    bool reestimate();
    bool reestimateOwed() const { return m_sweepDown < std::min(m_sweepEnd, size()) || m_sweepUp >= 0; }
    // The guesses follow the measured pieces: called after a placing, not within one, or the pieces
    // near the screen would move at every measure.
    void rescale();
    // How many pieces were estimated again after a new width or font so far (for tests).
    qint64 reestimated() const { return m_reestimated; }

    int top(int index) const { return m_heights.top(index); }
    int height(int index) const { return m_heights.height(index); }
    int total() const { return m_heights.total(); }
    // The first piece that starts below `y`; size() + 1 when none does.
    int firstStartingBelow(int y) const { return m_heights.firstStartingBelow(y); }
    // The text's height at `width`: the sums at the width placed at, else those scaled as the
    // text's guess scales.
    int totalAt(int width);

    // The last placing: how many pieces it placed and how high they were.
    void setPlaced() { m_placed = {size(), total()}; }
    int placedCount() const { return m_placed.first; }
    int placedHeight() const { return m_placed.second; }

    // The reader's place.
    Place& place() { return m_place; }
    const Place& place() const { return m_place; }
    // The piece a place taken at `y` in the text as last placed is in (placedCount() past them all).
    int placedPieceAt(int y) const;
    // Takes the place at `y`: the piece there and, while no layout tells its lines, the character as
    // far into its `characters` as `y` is into its height.
    void takePlace(int y, int characters);
    // Where the reader's place is now while its piece is not laid out: as far into the piece as its
    // character is into the piece's text (its piece's top plus its offset for a place at no
    // character; the text's end for one past the pieces).
    int placeTop(int characters) const;

    // What a turn may lay out (its weight, see layoutWeight); the first piece goes whatever it weighs.
    void setTurnRoom(qsizetype room) { m_room = room; }
    // Whether laying out `weight` more must wait for the next turn.
    bool waits(qsizetype weight) const { return m_laidOut != 0 && m_laidOut + weight > m_room; }
    void spend(qsizetype weight) { m_laidOut += weight; }
    qsizetype spent() const { return m_laidOut; }
    // A new turn: nothing laid out in it yet.
    void newTurn() { m_laidOut = 0; }

private:
    struct Piece {
        std::vector<int> blockLengths;
        int margins = 0;
        // Measured: its height at measuredWidth; the last measure, to scale the estimate elsewhere.
        int height = 0;
        int measuredWidth = -1;
        int lastWidth = -1;
        int lastHeight = 0;
        double lastGuess = 0;
        // The last two guesses by width: a placing asks for the width and lastWidth again and again.
        mutable std::array<std::pair<int, double>, 2> guesses{{{-1, 0.0}, {-1, 0.0}}};
        mutable int nextGuess = 0;
        // Waiting in m_owed; its height at this width is in the sums (epoch) and measured there
        // (known); the font its measures were taken in.
        bool owed = false;
        bool known = false;
        int epoch = 0;
        int fontEpoch = 0;
    };

    // The height of the paragraphs at `width` with the font's measures, unscaled.
    double guess(const Piece& piece, int width) const;
    // The whole text's guess at `width`, from every paragraph's length.
    double guessOfText(int width, int averageCharWidth, int lineSpacing) const;
    // How the text's guess changes from the width placed at to `width`.
    double textRatio(int width) const;
    void startSweep(int near);
    void countLengths(const std::vector<int>& lengths, qint64 sign);
    // Drops measures taken in another font.
    void freshen(Piece& piece);
    // Takes the piece's height at this width into the sums.
    void refresh(int index);
    void owe(int index);
    void dropMeasure(Piece& piece);
    // Every piece measured at this width keeps its height as an estimate, then all move by `ratio`.
    void moveAll(double ratio);
    void updateScales();
    qint64 units(double height) const;

    std::vector<Piece> m_pieces;
    LongTextHeights m_heights;
    int m_width = kFirstWidth;
    int m_averageCharWidth = 1;
    int m_lineSpacing = 1;
    // What the estimated sums are multiplied by: pixels at this width for one unit.
    double m_unit = 1.0;
    // How the measured pieces compare with their guesses: the guesses' own scale.
    double m_scale = 1.0;
    double m_measuredSum = 0;
    double m_measuredGuessSum = 0;
    // How many paragraphs of each length the text holds (the long ones apart), and their margins.
    std::vector<qint64> m_lengthCounts;
    std::map<int, qint64> m_longLengths;
    qint64 m_margins = 0;
    // The last texts' guesses by width and font, while the lengths stay as they are.
    struct TextGuess {
        int width = -1;
        int averageCharWidth = 0;
        int lineSpacing = 0;
        int lengths = -1;
        double guess = 0;
    };
    mutable std::array<TextGuess, 2> m_textGuesses;
    mutable int m_nextTextGuess = 0;
    int m_lengthsGeneration = 0;
    std::vector<int> m_owed;
    std::set<int> m_known;
    int m_epoch = 0;
    int m_fontEpoch = 0;
    // The next pieces to estimate again, going down from the place (up to the pieces there were
    // at the new width: those added since were taken at it) and up from it.
    int m_sweepDown = 0;
    int m_sweepEnd = 0;
    int m_sweepUp = -1;
    qint64 m_reestimated = 0;
    std::pair<int, int> m_placed{0, 0};
    Place m_place;
    qsizetype m_room = 0;
    qsizetype m_laidOut = 0;
};

} // namespace velk
