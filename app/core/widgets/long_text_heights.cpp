/*
 * Keeps three lists of piece heights, each mirrored by a binary indexed tree, so that a prefix sum
 * or a change of one piece takes a logarithmic number of steps. Writers update a list and its tree
 * together, and the two must stay equal in length and content. Readers use the trees alone: top()
 * joins the three prefix sums with the two scales, and firstStartingBelow() searches over top().
 */
#include "core/widgets/long_text_heights.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace velk {

namespace {

// The pieces from `index` (counted from 1) less its lowest bit, up to it.
std::size_t heightsNodeSpan(std::size_t index)
{
    // Unsigned negation leaves just the lowest set bit: 6 (binary 110) gives 2. Zero gives 0,
    // which would stall the loops, so nodes count from 1.
    return index & (~index + 1);
}

void heightsTreeAdd(std::vector<qint64>& tree, std::size_t index, qint64 delta)
{
    // Visits the nodes whose span holds the piece: with 8 nodes, index 2 changes nodes 3, 4 and 8.
    for (std::size_t node = index + 1; node <= tree.size(); node += heightsNodeSpan(node))
        tree[node - 1] += delta;
}

qint64 heightsTreeSum(const std::vector<qint64>& tree, std::size_t count)
{
    qint64 sum = 0;
    // A count past the end gives the whole sum. Count 7 reads nodes 7, 6 and 4.
    for (std::size_t node = std::min(count, tree.size()); node > 0; node -= heightsNodeSpan(node))
        sum += tree[node - 1];
    return sum;
}

// A new last node: its own value and the nodes it spans below it.
template <typename T> void heightsTreeAppend(std::vector<qint64>& tree, T value)
{
    const std::size_t node = tree.size() + 1;
    qint64 sum = qint64(value);
    for (std::size_t below = node - 1; below > node - heightsNodeSpan(node); below -= heightsNodeSpan(below))
        sum += tree[below - 1];
    tree.push_back(sum);
}

template <typename T> std::vector<qint64> heightsTreeOf(const std::vector<T>& values)
{
    std::vector<qint64> tree(values.begin(), values.end());
    // Going upwards, a node is complete before it is added to its parent, so one pass is enough.
    for (std::size_t node = 1; node <= tree.size(); ++node) {
        const std::size_t parent = node + heightsNodeSpan(node);
        if (parent <= tree.size())
            tree[parent - 1] += tree[node - 1];
    }
    return tree;
}

} // namespace

// The scales stay as they were set.
void LongTextHeights::clear()
{
    m_known.clear();
    m_guessed.clear();
    m_knownTree.clear();
    m_guessedTree.clear();
    m_estimated.clear();
    m_estimatedTree.clear();
}

void LongTextHeights::append(int known, qint64 guessed, qint64 estimated)
{
    heightsTreeAppend(m_knownTree, known);
    heightsTreeAppend(m_guessedTree, guessed);
    heightsTreeAppend(m_estimatedTree, estimated);
    m_known.push_back(known);
    m_guessed.push_back(guessed);
    m_estimated.push_back(estimated);
}

void LongTextHeights::set(int index, int known, qint64 guessed, qint64 estimated)
{
    if (index < 0 || index >= size())
        return;
    const auto at = std::size_t(index);
    // The exchange stores the new height and yields the old one; an unchanged height leaves the
    // tree alone.
    if (const int delta = known - std::exchange(m_known[at], known))
        heightsTreeAdd(m_knownTree, at, delta);
    if (const qint64 delta = guessed - std::exchange(m_guessed[at], guessed))
        heightsTreeAdd(m_guessedTree, at, delta);
    if (const qint64 delta = estimated - std::exchange(m_estimated[at], estimated))
        heightsTreeAdd(m_estimatedTree, at, delta);
}

void LongTextHeights::assign(std::vector<int> known, std::vector<qint64> guessed)
{
    // Missing guesses become 0 and surplus ones are dropped, so one index fits every list.
    guessed.resize(known.size());
    // Built before the moves below empty the arguments.
    m_knownTree = heightsTreeOf(known);
    m_guessedTree = heightsTreeOf(guessed);
    m_known = std::move(known);
    m_guessed = std::move(guessed);
    m_estimated.assign(m_known.size(), 0);
    m_estimatedTree.assign(m_known.size(), 0);
}

qint64 LongTextHeights::knownBefore(int count) const
{
    return count <= 0 ? 0 : heightsTreeSum(m_knownTree, std::size_t(count));
}

qint64 LongTextHeights::guessedBefore(int count) const
{
    return count <= 0 ? 0 : heightsTreeSum(m_guessedTree, std::size_t(count));
}

qint64 LongTextHeights::estimatedBefore(int count) const
{
    return count <= 0 ? 0 : heightsTreeSum(m_estimatedTree, std::size_t(count));
}

int LongTextHeights::top(int index) const
{
    // Two guesses of 10 at scale 0.25 start at 0 and 3 and end at 5; rounded singly they would
    // total 6.
    return int(knownBefore(index) + std::llround(m_scale * double(guessedBefore(index)) +
                                                 m_estimateScale * double(estimatedBefore(index))));
}

int LongTextHeights::firstStartingBelow(int y) const
{
    // Tops never fall from one piece to the next: the first one past `y` is found by halving.
    int low = 0;
    // The search covers size() too, whose top is the total. With heights 10 and 20, y = 10 gives 2
    // and y = 30 gives 3.
    int high = size() + 1;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (top(middle) > y)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

} // namespace velk
