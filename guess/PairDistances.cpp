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
    std::vector<bool> taken (points.size() + 1, false);
    for (const auto& p : points)
        if (static_cast<std::size_t> (p.slot) < taken.size())
            taken[static_cast<std::size_t> (p.slot)] = true;
    return static_cast<int> (std::find (taken.begin(), taken.end(), false) - taken.begin());
}

std::size_t PairDistances::rowLength() const noexcept
{
    int highest = -1;
    for (const auto& p : points)
        highest = std::max (highest, p.slot);
    return static_cast<std::size_t> (highest + 1) * static_cast<std::size_t> (channelCount);
}

PairDistances PairDistances::fromFull (int n, int channelCountToUse, const std::vector<double>& full)
{
    PairDistances table (channelCountToUse);
    const auto un = static_cast<std::size_t> (std::max (n, 0));
    const auto c = static_cast<std::size_t> (table.channelCount);
    if (full.size() < un * un * c)
        return table;

    for (std::size_t i = 0; i < un; ++i)
        table.append ([&] (int k, double* out)
        {
            const auto from = full.begin() + static_cast<std::ptrdiff_t> ((i * un + static_cast<std::size_t> (k)) * c);
            std::copy (from, from + static_cast<std::ptrdiff_t> (c), out);
        });
    return table;
}

} // namespace quorvane::guess
