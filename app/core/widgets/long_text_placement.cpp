#include "core/widgets/long_text_placement.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace velk {

namespace {

// Estimated heights are kept in units this fine of a pixel at the scale they were taken at.
constexpr double kUnitsPerPixel = 256;
// Paragraph lengths up to this are counted one by one; longer ones (rare: pieces fold long
// paragraphs) apart.
constexpr int kCountedLengths = 8192;

// Lines a paragraph of `length` characters takes with `perLine` of them to a line.
qint64 linesOf(qint64 length, double perLine)
{
    return std::max<qint64>(1, qint64(std::ceil(double(length) / perLine)));
}

double charactersPerLine(int width, int averageCharWidth)
{
    return std::max(1.0, double(std::max(1, width)) / std::max(1, averageCharWidth));
}

} // namespace

void LongTextPlacement::clear()
{
    m_pieces.clear();
    m_heights.clear();
    m_unit = 1.0;
    m_scale = 1.0;
    m_measuredSum = 0;
    m_measuredGuessSum = 0;
    m_lengthCounts.clear();
    m_longLengths.clear();
    m_margins = 0;
    ++m_lengthsGeneration;
    m_owed.clear();
    m_known.clear();
    ++m_epoch;
    m_sweepDown = 0;
    m_sweepEnd = 0;
    m_sweepUp = -1;
    m_placed = {0, 0};
    m_place = {};
    m_laidOut = 0;
    updateScales();
}

void LongTextPlacement::append()
{
    Piece piece;
    piece.epoch = m_epoch;
    piece.fontEpoch = m_fontEpoch;
    m_pieces.push_back(std::move(piece));
    m_heights.append(0, 0);
    owe(size() - 1);
}

void LongTextPlacement::countLengths(const std::vector<int>& lengths, qint64 sign)
{
    for (const int length : lengths) {
        if (length >= kCountedLengths) {
            if ((m_longLengths[length] += sign) == 0)
                m_longLengths.erase(length);
            continue;
        }
        const auto at = std::size_t(std::max(0, length));
        if (at >= m_lengthCounts.size())
            m_lengthCounts.resize(at + 1, 0);
        m_lengthCounts[at] += sign;
    }
    ++m_lengthsGeneration;
}

void LongTextPlacement::setShape(int index, std::vector<int> blockLengths, int margins)
{
    if (index < 0 || index >= size())
        return;
    Piece& piece = m_pieces[std::size_t(index)];
    countLengths(piece.blockLengths, -1);
    m_margins -= piece.margins;
    piece.blockLengths = std::move(blockLengths);
    piece.margins = margins;
    countLengths(piece.blockLengths, 1);
    m_margins += piece.margins;
    piece.guesses = {{{-1, 0.0}, {-1, 0.0}}};
    owe(index);
}

void LongTextPlacement::setFontMeasures(int averageCharWidth, int lineSpacing)
{
    averageCharWidth = std::max(1, averageCharWidth);
    lineSpacing = std::max(1, lineSpacing);
    if (averageCharWidth == m_averageCharWidth && lineSpacing == m_lineSpacing)
        return;
    const double before = guessOfText(m_width, m_averageCharWidth, m_lineSpacing);
    const double after = guessOfText(m_width, averageCharWidth, lineSpacing);
    m_averageCharWidth = averageCharWidth;
    m_lineSpacing = lineSpacing;
    // Every measure was taken in the old font: each piece drops its own when it is estimated again.
    ++m_fontEpoch;
    m_measuredSum = 0;
    m_measuredGuessSum = 0;
    moveAll(before > 0 && after > 0 ? after / before : 1.0);
    startSweep(m_place.piece >= 0 ? m_place.piece : 0);
}

void LongTextPlacement::freshen(Piece& piece)
{
    if (piece.fontEpoch == m_fontEpoch)
        return;
    piece.fontEpoch = m_fontEpoch;
    piece.measuredWidth = -1;
    piece.lastWidth = -1;
    piece.guesses = {{{-1, 0.0}, {-1, 0.0}}};
}

void LongTextPlacement::dropMeasure(Piece& piece)
{
    if (piece.lastWidth > 0) {
        m_measuredSum -= piece.lastHeight;
        m_measuredGuessSum -= piece.lastGuess;
    }
    piece.measuredWidth = -1;
    piece.lastWidth = -1;
}

void LongTextPlacement::setMeasure(int index, int width, int height)
{
    if (index < 0 || index >= size())
        return;
    Piece& piece = m_pieces[std::size_t(index)];
    freshen(piece);
    dropMeasure(piece);
    piece.height = height;
    piece.measuredWidth = width;
    piece.lastWidth = width;
    piece.lastHeight = height;
    piece.lastGuess = guess(piece, width);
    m_measuredSum += height;
    m_measuredGuessSum += piece.lastGuess;
    owe(index);
}

void LongTextPlacement::measureAgain(int index)
{
    if (index < 0 || index >= size())
        return;
    m_pieces[std::size_t(index)].measuredWidth = -1;
    owe(index);
}

void LongTextPlacement::forgetMeasure(int index)
{
    if (index < 0 || index >= size())
        return;
    Piece& piece = m_pieces[std::size_t(index)];
    freshen(piece);
    dropMeasure(piece);
    owe(index);
}

bool LongTextPlacement::measuredAt(int index, int width) const
{
    if (index < 0 || index >= size())
        return false;
    const Piece& piece = m_pieces[std::size_t(index)];
    return piece.fontEpoch == m_fontEpoch && piece.measuredWidth == width;
}

int LongTextPlacement::lastMeasuredWidth(int index) const
{
    if (index < 0 || index >= size())
        return -1;
    const Piece& piece = m_pieces[std::size_t(index)];
    return piece.fontEpoch == m_fontEpoch ? piece.lastWidth : -1;
}

void LongTextPlacement::letGo(int index)
{
    if (index < 0 || index >= size())
        return;
    Piece& piece = m_pieces[std::size_t(index)];
    if (!piece.known)
        return;
    piece.known = false;
    m_known.erase(index);
    m_heights.set(index, 0, 0, units(piece.height));
}

void LongTextPlacement::owe(int index)
{
    Piece& piece = m_pieces[std::size_t(index)];
    if (!std::exchange(piece.owed, true))
        m_owed.push_back(index);
}

qint64 LongTextPlacement::units(double height) const
{
    return std::llround(height * kUnitsPerPixel / m_unit);
}

void LongTextPlacement::updateScales()
{
    m_heights.setScale(m_scale * m_unit / kUnitsPerPixel);
    m_heights.setEstimateScale(m_unit / kUnitsPerPixel);
}

double LongTextPlacement::guess(const Piece& piece, int width) const
{
    for (const auto& [guessedWidth, guessed] : piece.guesses) {
        if (guessedWidth == width)
            return guessed;
    }
    const double perLine = charactersPerLine(width, m_averageCharWidth);
    qint64 lines = 0;
    for (const int length : piece.blockLengths)
        lines += linesOf(length, perLine);
    const double guessed = double(lines * m_lineSpacing + piece.margins);
    piece.guesses[std::size_t(piece.nextGuess)] = {width, guessed};
    piece.nextGuess ^= 1;
    return guessed;
}

double LongTextPlacement::guessOfText(int width, int averageCharWidth, int lineSpacing) const
{
    for (const TextGuess& known : m_textGuesses) {
        if (known.width == width && known.averageCharWidth == averageCharWidth &&
            known.lineSpacing == lineSpacing && known.lengths == m_lengthsGeneration)
            return known.guess;
    }
    // The sum of every piece's guess, from how many paragraphs have each length: as many steps
    // as there are lengths, whatever the number of pieces.
    const double perLine = charactersPerLine(width, averageCharWidth);
    qint64 lines = 0;
    for (std::size_t length = 0; length < m_lengthCounts.size(); ++length) {
        if (const qint64 count = m_lengthCounts[length])
            lines += count * linesOf(qint64(length), perLine);
    }
    for (const auto& [length, count] : m_longLengths)
        lines += count * linesOf(length, perLine);
    const double guessed = double(lines * lineSpacing + m_margins);
    m_textGuesses[std::size_t(m_nextTextGuess)] = {width, averageCharWidth, lineSpacing, m_lengthsGeneration,
                                                   guessed};
    m_nextTextGuess ^= 1;
    return guessed;
}

double LongTextPlacement::textRatio(int width) const
{
    const double before = guessOfText(m_width, m_averageCharWidth, m_lineSpacing);
    const double after = guessOfText(width, m_averageCharWidth, m_lineSpacing);
    return before > 0 && after > 0 ? after / before : 1.0;
}

void LongTextPlacement::refresh(int index)
{
    Piece& piece = m_pieces[std::size_t(index)];
    freshen(piece);
    piece.owed = false;
    piece.epoch = m_epoch;
    if (piece.measuredWidth == m_width) {
        m_heights.set(index, piece.height, 0);
        if (!std::exchange(piece.known, true))
            m_known.insert(index);
        return;
    }
    if (std::exchange(piece.known, false))
        m_known.erase(index);
    if (piece.lastWidth <= 0) {
        m_heights.set(index, 0, units(guess(piece, m_width)));
        return;
    }
    // The measure at another width, scaled as the guess scales: what the guess leaves out (frames,
    // tables, other fonts) scales with it.
    const double here = guess(piece, m_width);
    const double there = piece.lastGuess;
    const double estimate = there > 0 ? piece.lastHeight * here / there : piece.lastHeight;
    m_heights.set(index, 0, 0, units(estimate));
}

void LongTextPlacement::moveAll(double ratio)
{
    // Measured pieces keep their heights as estimates, in the units of the scale they were at.
    for (const int index : m_known) {
        Piece& piece = m_pieces[std::size_t(index)];
        piece.known = false;
        m_heights.set(index, 0, 0, units(piece.height));
    }
    m_known.clear();
    m_unit *= ratio;
    ++m_epoch;
    updateScales();
}

void LongTextPlacement::startSweep(int near)
{
    m_sweepEnd = size();
    m_sweepDown = std::clamp(near, 0, size());
    m_sweepUp = m_sweepDown - 1;
}

void LongTextPlacement::placeAt(int width, int near)
{
    width = std::max(1, width);
    if (width != m_width) {
        const double ratio = textRatio(width);
        m_width = width;
        moveAll(ratio);
        startSweep(near);
    }
    for (const int index : std::exchange(m_owed, {})) {
        if (index < size())
            refresh(index);
    }
}

bool LongTextPlacement::reestimate()
{
    // Outwards from where the sweep started, a step down and a step up in turn; pieces estimated
    // at this width since (measured near the screen, or new) are passed over, but count.
    int steps = kReestimatedPerTurn;
    while (steps > 0 && reestimateOwed()) {
        if (m_sweepDown < std::min(m_sweepEnd, size())) {
            const int index = m_sweepDown++;
            --steps;
            if (m_pieces[std::size_t(index)].epoch != m_epoch) {
                refresh(index);
                ++m_reestimated;
            }
        }
        if (m_sweepUp >= 0) {
            const int index = m_sweepUp--;
            --steps;
            if (m_pieces[std::size_t(index)].epoch != m_epoch) {
                refresh(index);
                ++m_reestimated;
            }
        }
    }
    return reestimateOwed();
}

void LongTextPlacement::rescale()
{
    m_scale = m_measuredGuessSum > 0 ? std::clamp(m_measuredSum / m_measuredGuessSum, 0.25, 4.0) : 1.0;
    updateScales();
}

int LongTextPlacement::totalAt(int width)
{
    for (const int index : std::exchange(m_owed, {})) {
        if (index < size())
            refresh(index);
    }
    width = std::max(1, width);
    if (width == m_width)
        return total();
    return int(std::llround(double(total()) * textRatio(width)));
}

int LongTextPlacement::placedPieceAt(int y) const
{
    const int placed = std::min(m_placed.first, size());
    return std::clamp(firstStartingBelow(y) - 1, 0, std::max(0, placed));
}

void LongTextPlacement::takePlace(int y, int characters)
{
    m_place = {};
    const int placed = std::min(m_placed.first, size());
    if (placed <= 0)
        return;
    // A text wholly above the place keeps the place of what follows it: its end.
    const int kept = placedPieceAt(y);
    m_place.piece = kept;
    m_place.of = placed;
    m_place.top = m_placed.second;
    if (kept < placed) {
        const int pieceTop = top(kept);
        const int into = y - pieceTop;
        m_place.top = y;
        // As far into its text as the place is into its height, made exact once it is laid out.
        m_place.position = std::clamp(int(double(characters) * into / std::max(1, height(kept))), 0,
                                      std::max(0, characters - 1));
        m_place.rough = true;
        m_place.offset = into;
    }
    m_place.onScreen = m_place.top - y;
}

int LongTextPlacement::placeTop(int characters) const
{
    if (m_place.piece >= std::min(m_place.of, size()))
        return m_placed.second;
    const int pieceTop = top(m_place.piece);
    if (m_place.position < 0 || m_place.position >= characters)
        return pieceTop + m_place.offset;
    // Not laid out here (yet): as far into the piece as the character is into its text, so that the
    // piece comes near the screen and gets laid out.
    return pieceTop + int(double(height(m_place.piece)) * m_place.position / std::max(1, characters));
}

} // namespace velk
