#include "engine/WavetableRecipes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quorvane::engine
{
namespace
{
constexpr int maxHarmonic = Wavetable::maxHarmonic;
constexpr double twoPi = 6.283185307179586476925286766559;

// +1 for odd harmonics, -1 for even ones: the alternating signs of a
// sawtooth's sine series.
double sawSign (int k) { return (k & 1) != 0 ? 1.0 : -1.0; }

// A fixed 32-bit integer hash (two multiply-xorshift rounds). The random
// looking tables come only from it, so every build is bit-identical.
std::uint32_t hash (std::uint32_t x)
{
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    x ^= x >> 12;
    x *= 0x297A2D39u;
    x ^= x >> 15;
    return x;
}

double unitHash (std::uint32_t x) { return hash (x) / 4294967295.0; }

// Golden-ratio multiple of the harmonic number: decorrelates the hash inputs
// of neighbouring harmonics.
std::uint32_t harmonicKey (int k) { return static_cast<std::uint32_t> (k) * 0x9E3779B1u; }

std::uint32_t segmentSeed (int segment) { return static_cast<std::uint32_t> (segment) * 0x85EBCA77u + 0xC1CF3FC3u; }

// A position split into one of `segments` equal segments and the fraction
// through it, for tables that morph between a few fixed shapes.
struct Segment
{
    int index;
    double fraction;
};

Segment segmentOf (double position, int segments)
{
    const double x = segments * position;
    const int index = std::min (static_cast<int> (x), segments - 1);
    return { index, x - index };
}

//==============================================================================
// Sine -> triangle -> saw -> square.
double basicShape (int shape, int k)
{
    switch (shape)
    {
        case 0: return k == 1 ? 1.0 : 0.0;
        case 1:
        {
            if ((k & 1) == 0)
                return 0.0;
            const double magnitude = 0.8105694691387022 / (static_cast<double> (k) * k); // 8 / pi^2
            return k % 4 == 1 ? magnitude : -magnitude;
        }
        case 2: return sawSign (k) * 0.6366197723675814 / k; // 2 / pi
        default: return (k & 1) != 0 ? 1.2732395447351628 / k : 0.0; // 4 / pi
    }
}

void basicShapes (double position, Wavetable::Spectrum& spectrum)
{
    const auto segment = segmentOf (position, 3);
    for (int k = 1; k <= maxHarmonic; ++k)
        spectrum.amplitude[k] = (1.0 - segment.fraction) * basicShape (segment.index, k)
                                + segment.fraction * basicShape (segment.index + 1, k);
}

//==============================================================================
// A saw through a resonant low-pass whose corner closes across the table while
// its resonance grows.
void analogSaws (double position, Wavetable::Spectrum& spectrum)
{
    const double open = 1.0 - position;
    const double corner = 4.0 + 600.0 * open * open * open; // harmonics
    const double resonanceWidth = 1.0 + 0.15 * corner;
    const double resonanceHeight = position * 0.6 * 1.5;

    for (int k = 1; k <= maxHarmonic; ++k)
    {
        const double relative = k / corner;
        const double lowPass = 1.0 / std::sqrt (1.0 + relative * relative * relative * relative);
        const double offset = (k - corner) / resonanceWidth;
        const double peak = 1.0 + resonanceHeight * std::exp (-offset * offset);
        spectrum.amplitude[k] = (sawSign (k) / k) * lowPass * peak;
    }
}

//==============================================================================
// Three formant peaks gliding through five vowels, on a saw-like source.
constexpr double vowels[5][3] = {
    { 6.1, 9.1, 20.3 },
    { 4.4, 15.3, 20.7 },
    { 2.25, 19.1, 25.1 },
    { 4.75, 7.0, 20.1 },
    { 2.5, 7.25, 18.7 },
};

void vocalFormants (double position, Wavetable::Spectrum& spectrum)
{
    const auto segment = segmentOf (position, 4);
    const double t = segment.fraction;

    // Formant centres in octaves above the fundamental, interpolated
    // geometrically between the two vowels.
    double centreOctaves[3];
    for (int j = 0; j < 3; ++j)
    {
        const double formant = std::exp ((1.0 - t) * std::log (vowels[segment.index][j])
                                         + t * std::log (vowels[segment.index + 1][j]));
        centreOctaves[j] = std::log2 (formant);
    }

    // Gaussian peaks 0.18 octave wide over a floor of 0.02.
    const auto peak = [&centreOctaves] (double octaves, int j)
    {
        const double z = (octaves - centreOctaves[j]) / 0.18;
        return std::exp (-z * z / 2.0);
    };

    for (int k = 1; k <= maxHarmonic; ++k)
    {
        const double octaves = std::log2 (static_cast<double> (k));
        const double envelope = peak (octaves, 0) + 0.02 + 0.6 * peak (octaves, 1) + 0.35 * peak (octaves, 2);
        spectrum.amplitude[k] = sawSign (k) * envelope / std::pow (k, 0.3);
    }
}

//==============================================================================
// Eight hashed random spectra with scattered phases; the tilt flattens
// towards the end of the table.
void digitalGrit (double position, Wavetable::Spectrum& spectrum)
{
    const std::uint32_t seed = segmentSeed (static_cast<int> (7.999 * position));
    const double tilt = 1.0 - 0.7 * position;

    for (int k = 1; k <= maxHarmonic; ++k)
    {
        const double emphasis = k % 3 == 0 ? 1.6 : 1.0;
        spectrum.amplitude[k] = (0.3 + 0.7 * unitHash (seed ^ harmonicKey (k))) * emphasis / std::pow (k, tilt);
        spectrum.phase[k] = twoPi * unitHash (seed ^ (harmonicKey (k) + 0x52417D13u));
    }
}

//==============================================================================
// Bessel function of the first kind J_n(beta), n >= 0, by its power series.
double besselJ (int n, double beta)
{
    const double halfBeta = beta / 2.0;
    double term = 1.0;
    for (int i = 1; i <= n; ++i)
        term *= halfBeta / i;

    double sum = term;
    const double step = -beta * beta / 4.0;
    for (int k = 1; k <= 59; ++k)
    {
        term *= step / (static_cast<double> (k) * (n + k));
        sum += term;
        if (k > n && std::abs (term) < 1e-12 * std::abs (sum))
            break;
    }
    return sum;
}

// The partials of frequency modulation with carrier `carrier` and modulator
// `ratio` (in harmonics of the fundamental) at index `beta`, scaled by
// `amount`. Negative partials fold over with inverted sign.
void addFrequencyModulation (Wavetable::Spectrum& spectrum, int carrier, int ratio, double beta, double amount)
{
    for (int n = -40; n <= 40; ++n)
    {
        double value = amount * besselJ (std::abs (n), beta);
        if (n < 0 && (n & 1) != 0)
            value = -value;

        int partial = carrier + ratio * n;
        if (partial < 0)
        {
            value = -value;
            partial = -partial;
        }
        if (partial >= 1 && partial <= maxHarmonic)
            spectrum.amplitude[partial] += value;
    }
}

void bells (double position, Wavetable::Spectrum& spectrum)
{
    addFrequencyModulation (spectrum, 1, 3, 1.0 + 6.0 * position, 1.0 - 0.6 * position);
    addFrequencyModulation (spectrum, 2, 7, 0.5 + 5.0 * position, 0.2 + 0.8 * position);
}

//==============================================================================
// A rippled, tilted spectrum with fixed scattered phases.
void spectralPads (double position, Wavetable::Spectrum& spectrum)
{
    const double tilt = 0.5 * position - 1.1;
    const double rippleOffset = 8.0 * position;
    const double corner = 60.0 + 260.0 * position; // harmonics

    for (int k = 1; k <= maxHarmonic; ++k)
    {
        const double relative = k / corner;
        const double ripple = 0.55 + 0.45 * std::sin (0.9 * k + rippleOffset);
        spectrum.amplitude[k] = std::pow (k, tilt) * ripple / (1.0 + relative * relative * relative);
        spectrum.phase[k] = twoPi * unitHash (harmonicKey (k) ^ 0x09BB258Eu);
    }
}

//==============================================================================
// A different hashed random spectrum for every frame.
void percNoises (double position, Wavetable::Spectrum& spectrum)
{
    const std::uint32_t seed = segmentSeed (static_cast<int> (31.0 * position + 0.5));
    const double tilt = 0.4 * position - 0.5;

    for (int k = 1; k <= maxHarmonic; ++k)
    {
        spectrum.amplitude[k] = std::pow (k, tilt) * unitHash (seed ^ harmonicKey (k));
        spectrum.phase[k] = twoPi * unitHash (seed ^ (harmonicKey (k) + 0xEC85B059u));
    }
}

//==============================================================================
// Seven drawbars morphing through four registrations (settings 0..8).
constexpr int drawbarHarmonics[7] = { 1, 2, 3, 4, 5, 6, 8 };
constexpr double registrations[4][7] = {
    { 8, 0, 0, 0, 0, 0, 0 },
    { 8, 8, 8, 0, 0, 0, 0 },
    { 8, 6, 8, 4, 0, 0, 4 },
    { 8, 8, 8, 8, 8, 8, 8 },
};

void organDrawbars (double position, Wavetable::Spectrum& spectrum)
{
    const auto segment = segmentOf (position, 3);
    const double t = segment.fraction;

    for (int bar = 0; bar < 7; ++bar)
    {
        const double setting = (1.0 - t) * registrations[segment.index][bar]
                                + t * registrations[segment.index + 1][bar];
        // 3 dB per step with setting 8 at full level; below 1 the bar fades out linearly.
        if (setting > 0.01)
            spectrum.amplitude[drawbarHarmonics[bar]] = std::min (setting, 1.0)
                                                        * std::pow (10.0, 3.0 * (setting - 8.0) / 20.0);
    }
}

} // namespace

const std::array<WavetableRecipe, 8>& wavetableRecipes()
{
    static constexpr std::array<WavetableRecipe, 8> recipes { {
        { "Basic Shapes", basicShapes },
        { "Analog Saws", analogSaws },
        { "Vocal Formants", vocalFormants },
        { "Digital Grit", digitalGrit },
        { "Bells", bells },
        { "Spectral Pads", spectralPads },
        { "Perc Noises", percNoises },
        { "Organ Drawbars", organDrawbars },
    } };
    return recipes;
}

} // namespace quorvane::engine
