#pragma once

#include <cstddef>

namespace quorvane
{

/** Whether an index names an element of a list of `size` (history entries, tiles): -1, the usual
    "none", never does. */
inline bool isIndexInto (int index, std::size_t size) noexcept
{
    return index >= 0 && static_cast<std::size_t> (index) < size;
}

} // namespace quorvane
