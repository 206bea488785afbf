/*
 * Turns patches into descriptors through one analyser per thread, and builds from that a describer
 * for the engine and a distance judge for the simulated user. The describer returns results in the
 * order of its input pointers. The judge measures its target once, when it is made, and renders a
 * patch only when its cache misses.
 */
#include "RenderedSounds.h"

#include "plugin/SoundAnalyser.h"

#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>

namespace quorvane::guess::bench
{

Descriptor renderedDescriptor (const Patch& patch)
{
    thread_local SoundAnalyser analyser;
    return analyser.analyse (patch).descriptor;
}

Describer analyserDescriber()
{
    return [] (const std::vector<const std::vector<float>*>& patches)
    {
        std::vector<Descriptor> result;
        for (const auto* patch : patches)
            result.push_back (renderedDescriptor (*patch));
        return result;
    };
}

DistanceToTarget renderedJudge (const Patch& target)
{
    const auto targetSound = renderedDescriptor (target);
    // Shared because copies of a std::function copy the closure: they all fill this one map, which
    // has no lock.
    auto measured = std::make_shared<std::unordered_map<std::string, double>>();
    return [targetSound, measured] (const Patch& patch)
    {
        // Raw float bytes as key: only bit-identical patches hit.
        std::string key (reinterpret_cast<const char*> (patch.data()), patch.size() * sizeof (float));
        const auto found = measured->find (key);
        if (found != measured->end())
            return found->second;
        const auto sound = renderedDescriptor (patch);
        double sum = 0.0;
        for (std::size_t c = 0; c < Descriptor::channelCount; ++c)
        {
            const double d = static_cast<double> (sound.values[c]) - static_cast<double> (targetSound.values[c]);
            sum += d * d;
        }
        const double distance = std::sqrt (sum);
        measured->emplace (std::move (key), distance);
        return distance;
    };
}

} // namespace quorvane::guess::bench
