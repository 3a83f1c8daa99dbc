/*
 * Turns three coin faces into a line, six lines into a reading, and a reading into its primary and
 * transformed hexagrams. The faces of a throw add up to a sum that selects an IChingLine.
 * IChingReading packs its six lines into a six-bit mask, which Hexagram::fromMask splits into two
 * trigrams, and those index the King Wen table. Several lookups use the numeric value of an enum
 * member, so the order of IChingLine and Trigram must stay in step with the sums and tables.
 */
#include "features/wisdom/domain/iching.h"

#include "core/system/secure_random.h"
#include "features/wisdom/domain/wisdom_errors.h"

#include <iterator>

namespace velk {

int coinFaceValue(CoinFace face)
{
    return face == CoinFace::yin ? 2 : 3;
}

IChingLine ichingLineFromSum(int sum)
{
    // Of the eight equally likely results of three fair coins, one sums to 6, three to 7, three to
    // 8 and one to 9, so young lines come up three times as often as old ones.
    switch (sum) {
    case 6:
        return IChingLine::oldYin;
    case 7:
        return IChingLine::youngYang;
    case 8:
        return IChingLine::youngYin;
    case 9:
        return IChingLine::oldYang;
    }
    throw WisdomRangeError(QStringLiteral("sum"), sum, QStringLiteral("A line sum is 6 to 9."));
}

int ichingLineValue(IChingLine line)
{
    // The inverse of ichingLineFromSum. It holds because the members are declared in sum order:
    // youngYin is member 2, and 6 + 2 gives 8.
    return 6 + static_cast<int>(line);
}

bool ichingLineIsYang(IChingLine line)
{
    return line == IChingLine::youngYang || line == IChingLine::oldYang;
}

bool ichingLineIsChanging(IChingLine line)
{
    return line == IChingLine::oldYin || line == IChingLine::oldYang;
}

BilingualText ichingLineTitle(IChingLine line)
{
    switch (line) {
    case IChingLine::oldYin:
        return {QStringLiteral("Old yin"), QStringLiteral("老阴")};
    case IChingLine::youngYang:
        return {QStringLiteral("Young yang"), QStringLiteral("少阳")};
    case IChingLine::youngYin:
        return {QStringLiteral("Young yin"), QStringLiteral("少阴")};
    case IChingLine::oldYang:
        return {QStringLiteral("Old yang"), QStringLiteral("老阳")};
    }
    return {};
}

CoinThrow CoinThrow::roll(SecureRandom& random)
{
    const auto flip = [&random] { return random.bounded(2) == 0 ? CoinFace::yin : CoinFace::yang; };
    // Separate statements fix the draw order. Calls written directly as constructor arguments
    // could run in any order, and one scripted sequence could then give different throws.
    const CoinFace first = flip();
    const CoinFace second = flip();
    const CoinFace third = flip();
    return CoinThrow(first, second, third);
}

IChingLine CoinThrow::line() const
{
    return ichingLineFromSum(coinFaceValue(m_coins[0]) + coinFaceValue(m_coins[1]) +
                             coinFaceValue(m_coins[2]));
}

int trigramMask(Trigram trigram)
{
    static constexpr int masks[] = {7, 3, 5, 1, 6, 2, 4, 0};
    // This checks the number of masks, not their order, which must follow the Trigram members.
    // Lake is 3, binary 011: yang at the bottom and middle, yin on top.
    static_assert(std::size(masks) == allTrigrams.size(), "one mask per trigram, in member order");
    return masks[static_cast<std::size_t>(trigram)];
}

QString trigramSymbol(Trigram trigram)
{
    return QString(QChar(char16_t(0x2630 + static_cast<int>(trigram))));
}

BilingualText trigramTitle(Trigram trigram)
{
    switch (trigram) {
    case Trigram::heaven:
        return {QStringLiteral("Heaven"), QStringLiteral("乾")};
    case Trigram::lake:
        return {QStringLiteral("Lake"), QStringLiteral("兌")};
    case Trigram::fire:
        return {QStringLiteral("Fire"), QStringLiteral("離")};
    case Trigram::thunder:
        return {QStringLiteral("Thunder"), QStringLiteral("震")};
    case Trigram::wind:
        return {QStringLiteral("Wind"), QStringLiteral("巽")};
    case Trigram::water:
        return {QStringLiteral("Water"), QStringLiteral("坎")};
    case Trigram::mountain:
        return {QStringLiteral("Mountain"), QStringLiteral("艮")};
    case Trigram::earth:
        return {QStringLiteral("Earth"), QStringLiteral("坤")};
    }
    return {};
}

Trigram trigramFromMask(int mask)
{
    // The masks are distinct and cover 0 to 7, so at most one trigram matches, and a value such as
    // -1 or 8 falls through to the throw.
    for (const Trigram trigram : allTrigrams) {
        if (trigramMask(trigram) == mask)
            return trigram;
    }
    throw WisdomRangeError(QStringLiteral("mask"), mask, QStringLiteral("A trigram mask is 0 to 7."));
}

Hexagram Hexagram::fromMask(int mask)
{
    if (mask < 0 || mask > 63)
        throw WisdomRangeError(QStringLiteral("mask"), mask, QStringLiteral("A hexagram mask is 0 to 63."));
    // Mask 17 is binary 010001: the low bits give 1, thunder, and the high bits give 2, water,
    // which is hexagram 3.
    return Hexagram(trigramFromMask(mask & 7), trigramFromMask(mask >> 3));
}

Hexagram Hexagram::fromNumber(int number)
{
    for (std::size_t lower = 0; lower < kingWenNumbers.size(); ++lower) {
        for (std::size_t upper = 0; upper < kingWenNumbers[lower].size(); ++upper) {
            if (kingWenNumbers[lower][upper] == number)
                return Hexagram(allTrigrams[lower], allTrigrams[upper]);
        }
    }
    throw WisdomRangeError(QStringLiteral("number"), number, QStringLiteral("A hexagram number is 1 to 64."));
}

bool Hexagram::yangAt(int position) const
{
    if (position < 0 || position > 5)
        throw WisdomRangeError(QStringLiteral("position"), position,
                               QStringLiteral("A line position is 0 to 5."));
    // The shift binds tighter than &, so this tests one bit.
    return (mask() >> position & 1) != 0;
}

int Hexagram::number() const
{
    return kingWenNumbers[static_cast<std::size_t>(m_lower)][static_cast<std::size_t>(m_upper)];
}

IChingReading::IChingReading(QList<IChingLine> lines) : m_lines(std::move(lines))
{
    // The check reads the member because the parameter has already been moved from. The loops over
    // six lines below depend on it.
    if (m_lines.size() != 6)
        throw WisdomArgumentError(QStringLiteral("lines"), m_lines.size(),
                                  QStringLiteral("Expected six bottom-first lines."));
}

QList<int> IChingReading::moving() const
{
    QList<int> positions;
    for (int i = 0; i < 6; ++i) {
        if (ichingLineIsChanging(m_lines[i]))
            positions.append(i);
    }
    return positions;
}

namespace {

template <typename Predicate> int ichingReadingMask(const QList<IChingLine>& lines, Predicate predicate)
{
    int mask = 0;
    for (int i = 0; i < 6; ++i) {
        if (predicate(lines[i]))
            mask |= 1 << i;
    }
    return mask;
}

} // namespace

Hexagram IChingReading::primary() const
{
    return Hexagram::fromMask(ichingReadingMask(m_lines, ichingLineIsYang));
}

Hexagram IChingReading::transformed() const
{
    // Yang and changing differ for young yang and old yin, so those set the bit; old yang and
    // young yin leave it clear.
    return Hexagram::fromMask(ichingReadingMask(
        m_lines, [](IChingLine line) { return ichingLineIsYang(line) != ichingLineIsChanging(line); }));
}

} // namespace velk
