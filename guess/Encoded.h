#pragma once

#include <vector>

namespace quorvane::guess
{

/** A patch as the preference model sees it. The guess engine keeps one per history entry. */
struct Encoded
{
    std::vector<float> values;          // normalised value of every catalogue parameter, globals included
    std::vector<unsigned char> active;  // SearchSpace::activity of the patch: 1 where it can be heard
    std::vector<float> descriptor;      // the sound's Descriptor values; empty until described
};

} // namespace quorvane::guess
