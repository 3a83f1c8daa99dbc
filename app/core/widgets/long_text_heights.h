#pragma once

#include <QtGlobal>

#include <vector>

namespace velk {

// The heights of a long text's pieces at one width, as running sums: where a piece starts, and which
// piece lies at a place, cost a few steps whatever the number of pieces, and so does a change of
// one piece's height.
//
// A piece's height is known (measured at this width), an estimate, or a guess from its text. The
// estimates share one scale and the guesses another, so a new scale moves every such piece at once
// without touching them. A piece starts at the known heights before it plus the estimates and
// guesses before it scaled and rounded as one sum: heights of estimated pieces differ by the
// rounding, and the total is always the sum of the heights.
class LongTextHeights {
public:
    void clear();
    int size() const { return int(m_known.size()); }
    // Adds a piece after the others with these heights.
    void append(int known, qint64 guessed, qint64 estimated = 0);
    // Sets a piece's heights: known, guessed or estimated (a piece has one of them, the others 0).
    void set(int index, int known, qint64 guessed, qint64 estimated = 0);
    // Replaces every piece's heights at once (a new width), in one pass.
    void assign(std::vector<int> known, std::vector<qint64> guessed);
    void setScale(double scale) { m_scale = scale; }
    double scale() const { return m_scale; }
    void setEstimateScale(double scale) { m_estimateScale = scale; }
    double estimateScale() const { return m_estimateScale; }

    // Where the piece starts; size() gives the total.
    int top(int index) const;
    int total() const { return top(size()); }
    int height(int index) const { return top(index + 1) - top(index); }
    // The first piece that starts below `y` (top > y); size() + 1 when none does. So the piece
    // holding `y` is the one before it.
    int firstStartingBelow(int y) const;

private:
    // Sums of the first `count` pieces' known heights and guesses.
    qint64 knownBefore(int count) const;
    qint64 guessedBefore(int count) const;
    qint64 estimatedBefore(int count) const;

    // The heights as given, and the trees of partial sums over them (each node the sum of the
    // pieces from its index less its lowest bit up to it, counted from 1).
    std::vector<int> m_known;
    std::vector<qint64> m_guessed;
    std::vector<qint64> m_knownTree;
    std::vector<qint64> m_guessedTree;
    std::vector<qint64> m_estimated;
    std::vector<qint64> m_estimatedTree;
    double m_scale = 1.0;
    double m_estimateScale = 1.0;
};

} // namespace velk
