#pragma once

#include <array>
#include <cstddef>

namespace velk {

// True when `all` holds every member of a plain enum from its first to `last`, in declaration order,
// so a table with one row per entry of `all` has one row per member and can be indexed by its value.
// A member added after `last` still slips past: name the new last member here when adding one.
template <typename Enum, std::size_t N>
constexpr bool listsEveryMemberInOrder(const std::array<Enum, N>& all, Enum last)
{
    if (static_cast<std::size_t>(last) + 1 != N)
        return false;
    for (std::size_t i = 0; i < N; ++i) {
        if (static_cast<std::size_t>(all[i]) != i)
            return false;
    }
    return true;
}

} // namespace velk
