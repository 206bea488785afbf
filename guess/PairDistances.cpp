/*
 * Gives out the slots under which distances to a point are stored; removing a point frees its slot
 * without renumbering the others.
 */
#include "PairDistances.h"

#include <algorithm>

namespace quorvane::guess
{

PairDistances::PairDistances (int channelCountToUse) : channelCount (std::max (channelCountToUse, 0))
{
}

void PairDistances::remove (int index)
{
    if (index >= 0 && index < size())
        points.erase (points.begin() + index);
}

int PairDistances::freeSlot() const
{
    // One more entry than there are points, so a free slot is always found: with 0 and 2 taken it
    // is 1.
    std::vector<bool> taken (points.size() + 1, false);
    for (const auto& p : points)
        if (static_cast<std::size_t> (p.slot) < taken.size())
            taken[static_cast<std::size_t> (p.slot)] = true;
    return static_cast<int> (std::find (taken.begin(), taken.end(), false) - taken.begin());
}

std::size_t PairDistances::rowLength() const noexcept
{
    // Starting at -1 makes the row length 0 for an empty table.
    int highest = -1;
    for (const auto& p : points)
        highest = std::max (highest, p.slot);
    return static_cast<std::size_t> (highest + 1) * static_cast<std::size_t> (channelCount);
}

} // namespace quorvane::guess
