#pragma once

#include "core/system/enum_table.h"

#include "features/wisdom/domain/wisdom_text.h"

#include <QList>
#include <QString>

#include <array>

namespace velk {

class SecureRandom;

// Lines are counted bottom first: position 0 is the bottom line, 5 the top. In every mask, bit i
// stands for the line at position i and a set bit for a yang (solid) line.

enum class CoinFace { yin, yang };

// 2 for yin, 3 for yang.
int coinFaceValue(CoinFace face);

// The four kinds of line, in the order of their sums 6 to 9.
enum class IChingLine { oldYin, youngYang, youngYin, oldYang };

// The kind for a sum of three faces; throws WisdomRangeError outside 6 to 9.
IChingLine ichingLineFromSum(int sum);
int ichingLineValue(IChingLine line);
bool ichingLineIsYang(IChingLine line);
// Old lines move (turn into their opposite in the transformed hexagram).
bool ichingLineIsChanging(IChingLine line);
BilingualText ichingLineTitle(IChingLine line);

// One cast line: three coin faces in the order they were thrown.
class CoinThrow {
public:
    CoinThrow(CoinFace first, CoinFace second, CoinFace third) : m_coins{first, second, third} {}

    // Three fair flips from the caller's source (the screens pass systemSecureRandom(), tests a
    // ScriptedRandom): 0 gives yin, 1 yang, in throw order.
    static CoinThrow roll(SecureRandom& random);

    QList<CoinFace> coins() const { return {m_coins[0], m_coins[1], m_coins[2]}; }
    // The kind of line the faces' sum makes.
    IChingLine line() const;

    bool operator==(const CoinThrow&) const = default;

private:
    std::array<CoinFace, 3> m_coins;
};

// The eight trigrams, in the order that indexes kingWenNumbers.
enum class Trigram { heaven, lake, fire, thunder, wind, water, mountain, earth };

inline constexpr std::array<Trigram, 8> allTrigrams{Trigram::heaven,   Trigram::lake, Trigram::fire,
                                                    Trigram::thunder,  Trigram::wind, Trigram::water,
                                                    Trigram::mountain, Trigram::earth};
static_assert(listsEveryMemberInOrder(allTrigrams, Trigram::earth));

// Three bits, bit 0 the bottom line.
int trigramMask(Trigram trigram);
// ☰ to ☷ (U+2630 to U+2637).
QString trigramSymbol(Trigram trigram);
// The English word and the traditional name in traditional characters (兌, 離 in every Chinese UI).
BilingualText trigramTitle(Trigram trigram);
// The trigram of a three-bit mask; throws WisdomRangeError for anything else.
Trigram trigramFromMask(int mask);

// The hexagram numbers 1 to 64 in King Wen order: [lower trigram][upper trigram], both indexed
// in Trigram member order.
inline constexpr std::array<std::array<int, 8>, 8> kingWenNumbers{{
    {1, 43, 14, 34, 9, 5, 26, 11},
    {10, 58, 38, 54, 61, 60, 41, 19},
    {13, 49, 30, 55, 37, 63, 22, 36},
    {25, 17, 21, 51, 42, 3, 27, 24},
    {44, 28, 50, 32, 57, 48, 18, 46},
    {6, 47, 64, 40, 59, 29, 4, 7},
    {33, 31, 56, 62, 53, 39, 52, 15},
    {12, 45, 35, 16, 20, 8, 23, 2},
}};

// Two trigrams: the lower holds positions 0 to 2, the upper 3 to 5.
class Hexagram {
public:
    Hexagram(Trigram lower, Trigram upper) : m_lower(lower), m_upper(upper) {}

    // Throws WisdomRangeError unless 0 <= mask <= 63.
    static Hexagram fromMask(int mask);
    // The hexagram of a King Wen number; throws WisdomRangeError outside 1 to 64.
    static Hexagram fromNumber(int number);

    Trigram lower() const { return m_lower; }
    Trigram upper() const { return m_upper; }
    int mask() const { return trigramMask(m_lower) | trigramMask(m_upper) << 3; }
    // Throws WisdomRangeError outside 0 to 5.
    bool yangAt(int position) const;
    // The King Wen number.
    int number() const;

    bool operator==(const Hexagram&) const = default;

private:
    Trigram m_lower;
    Trigram m_upper;
};

// The six lines of a finished cast.
class IChingReading {
public:
    // Throws WisdomArgumentError ("Expected six bottom-first lines.") unless there are six lines.
    explicit IChingReading(QList<IChingLine> lines);

    const QList<IChingLine>& lines() const { return m_lines; }
    // Positions of the moving lines, ascending.
    QList<int> moving() const;
    Hexagram primary() const;
    // Every moving line turned into its opposite; equal to primary when no line moves.
    Hexagram transformed() const;

    bool operator==(const IChingReading&) const = default;

private:
    QList<IChingLine> m_lines;
};

} // namespace velk
