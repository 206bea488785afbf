#pragma once

#include "params/Catalogue.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvane::guess::bench
{

/** How far apart two patches sound, estimated from their plain values without rendering them, and
    built apart from the guess engine's own metric: the engine compares normalised values weighted
    per parameter and counts a switched section as all-or-nothing, while this proxy maps a patch to
    about sixty timbre features in perceptual units (octaves of pitch and cutoff, decades of
    envelope time, amplitudes) and gates each source's features by how loud the source is. A filter
    that is off sounds like one wide open, an effect at zero mix like one switched off, and a quiet
    oscillator's wavetable matters little. The distance is the Euclidean one between feature vectors;
    1 is about the difference between a saw pad and a plucked square. */
class PerceptualProxy
{
public:
    using Patch = std::vector<float>;

    PerceptualProxy()
    {
        for (const char* letter : { "A", "B", "C" })
            oscillators.push_back (Oscillator { std::string ("osc") + letter + "_" });
    }

    std::vector<double> features (const Patch& p) const
    {
        std::vector<double> f;
        f.reserve (80);
        for (const auto& osc : oscillators)
            osc.append (p, f);

        const double sub = on (p, "sub_on") ? value (p, "sub_level") : 0.0;
        f.push_back (sub);
        f.push_back (sub * (value (p, "sub_oct") + 1.0) * 0.5);
        f.push_back (sub * value (p, "sub_shape") * 0.4);

        const double noise = on (p, "noise_on") ? value (p, "noise_level") : 0.0;
        f.push_back (noise * 1.2);
        f.push_back (noise * value (p, "noise_color") * 0.5);
        f.push_back (noise * decades (value (p, "noise_decay")) * 0.3);

        appendFilter (p, filter1, f);
        appendFilter (p, filter2, f);

        f.push_back (decades (value (p, "env1_attack")) * 0.35);
        f.push_back (decades (value (p, "env1_decay")) * 0.25 * (1.0 - value (p, "env1_sustain")));
        f.push_back (value (p, "env1_sustain") * 0.6);
        f.push_back (decades (value (p, "env1_release")) * 0.25);

        const double pitchSweep = value (p, "env3_amount") / 24.0;
        f.push_back (pitchSweep * 0.6);
        f.push_back (std::abs (pitchSweep) * decades (value (p, "env3_decay")) * 0.2);

        appendModulation (p, f);
        appendEffects (p, f);
        return f;
    }

    double distance (const std::vector<double>& a, const std::vector<double>& b) const
    {
        double sum = 0.0;
        for (std::size_t k = 0; k < a.size(); ++k)
            sum += (a[k] - b[k]) * (a[k] - b[k]);
        return std::sqrt (sum);
    }

private:
    static double value (const Patch& p, const std::string& id)
    {
        const int index = params::indexOf (id);
        if (index < 0)
            throw std::logic_error ("perceptual proxy: unknown parameter " + id);
        return p[static_cast<std::size_t> (index)];
    }

    static bool on (const Patch& p, const std::string& id) { return value (p, id) >= 0.5; }

    /** log10 of a time in seconds, from 1 ms (0) to 10 s (4). */
    static double decades (double seconds) { return std::log10 (std::max (seconds, 0.001) / 0.001); }

    /** A choice as a point on a circle of radius `spread`: any two different choices lie about as
        far apart, and no choice is "between" two others. */
    static void appendChoice (double value, int count, double spread, std::vector<double>& f)
    {
        const double angle = 6.283185307179586 * std::round (value) / std::max (count, 1);
        f.push_back (spread * std::cos (angle));
        f.push_back (spread * std::sin (angle));
    }

    struct Oscillator
    {
        std::string prefix;

        void append (const Patch& p, std::vector<double>& f) const
        {
            auto v = [&] (const char* name) { return value (p, prefix + name); };
            const double level = v ("on") >= 0.5 ? v ("level") : 0.0;
            const double voices = std::round (v ("uniVoices"));
            const bool warped = std::round (v ("warpMode")) >= 1.0;
            f.push_back (level);
            f.push_back (level * (v ("oct") + v ("semi") / 12.0 + v ("fine") / 1200.0) * 0.5);
            appendChoice (v ("table"), 8, level * 0.45, f);
            f.push_back (level * v ("pos") * 0.5);
            appendChoice (warped ? v ("warpMode") : 0.0, 12, warped ? level * 0.3 : 0.0, f);
            f.push_back (warped ? level * v ("warp") * 0.5 : 0.0);
            f.push_back (level * std::log2 (std::max (voices, 1.0)) / 4.0 * 0.5);
            f.push_back (voices > 1.0 ? level * v ("uniDetune") * 0.5 : 0.0);
            f.push_back (level * v ("pan") * 0.15);
        }
    };

    struct FilterIds
    {
        std::string prefix;
    };

    /** A filter that is off, or fully open with no resonance, drive or envelope, sounds the same. */
    static void appendFilter (const Patch& p, const FilterIds& filter, std::vector<double>& f)
    {
        auto v = [&] (const char* name) { return value (p, filter.prefix + name); };
        const double wet = v ("on") >= 0.5 ? v ("mix") : 0.0;
        const double closed = std::log2 (20000.0 / std::max (v ("cutoff"), 20.0)) / 10.0; // 0 open ... 1 closed
        f.push_back (wet * closed * 1.2);
        f.push_back (wet * v ("res") * 0.6);
        appendChoice (v ("type"), 8, wet * 0.3, f);
        f.push_back (wet * v ("env") * 0.5);
        f.push_back (wet * v ("drive") * 0.3);
        f.push_back (wet * v ("morph") * 0.2);
    }

    /** Audible modulation depth by source kind: sources the player never moves count for nothing. */
    static void appendModulation (const Patch& p, std::vector<double>& f)
    {
        double lfoDepth = 0.0, envDepth = 0.0, randomDepth = 0.0;
        for (int slot = 1; slot <= 8; ++slot)
        {
            const std::string prefix = "mtx" + std::to_string (slot) + "_";
            const int source = static_cast<int> (std::round (value (p, prefix + "src")));
            const bool routed = std::round (value (p, prefix + "dst")) >= 1.0;
            const double depth = routed ? std::min (1.0, static_cast<double> (std::abs (value (p, prefix + "amt")))) : 0.0;
            if (source == 4 || source == 5)
                lfoDepth += depth;
            else if (source == 2 || source == 3)
                envDepth += depth;
            else if (source == 10)
                randomDepth += depth;
        }
        f.push_back (std::min (lfoDepth, 1.5) * 0.6);
        f.push_back (std::min (envDepth, 1.5) * 0.4);
        f.push_back (std::min (randomDepth, 1.5) * 0.4);
        const double rate = std::log2 (std::max (value (p, "lfo1_rateHz"), 0.01) / 0.01) / 12.0;
        f.push_back (std::min (lfoDepth, 1.0) * rate * 0.3);
    }

    static void appendEffects (const Patch& p, std::vector<double>& f)
    {
        auto v = [&] (const char* id) { return value (p, id); };
        const double dist = on (p, "fxDist_on") ? v ("fxDist_mix") : 0.0;
        f.push_back (dist * v ("fxDist_drive") * 0.8);
        appendChoice (v ("fxDist_type"), 5, dist * v ("fxDist_drive") * 0.3, f);
        f.push_back (dist * v ("fxDist_tone") * 0.15);

        const double chorus = on (p, "fxChorus_on") ? v ("fxChorus_mix") * v ("fxChorus_depth") : 0.0;
        f.push_back (chorus * 0.6);

        const double delay = on (p, "fxDelay_on") ? v ("fxDelay_mix") : 0.0;
        f.push_back (delay * 0.7);
        f.push_back (delay * v ("fxDelay_feedback") * 0.5);

        const double reverb = on (p, "fxReverb_on") ? v ("fxReverb_mix") : 0.0;
        f.push_back (reverb * 0.9);
        f.push_back (reverb * std::log2 (v ("fxReverb_decay") / 0.1) / 7.6 * 0.5);
        f.push_back (reverb * v ("fxReverb_size") * 0.2);
    }

    std::vector<Oscillator> oscillators;
    FilterIds filter1 { "flt1_" };
    FilterIds filter2 { "flt2_" };
};

} // namespace quorvane::guess::bench
