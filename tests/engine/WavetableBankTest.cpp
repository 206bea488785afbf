#include "engine/WavetableBank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <thread>

using quorvane::engine::Wavetable;
using quorvane::engine::WavetableBank;

namespace
{
constexpr double pi = 3.141592653589793238462643383279;

const WavetableBank& bank() { return WavetableBank::factory(); }

const Wavetable& tableNamed (const char* name)
{
    for (const auto& table : bank().tables)
        if (table.name == name)
            return table;
    throw std::runtime_error (name);
}

// Harmonic k of one stored frame as a complex amplitude: a sin(2 pi k n / N + phi)
// comes out as a e^(i phi) (a plain DFT, the reference for the FFT build).
std::complex<double> harmonic (const Wavetable::Level& level, int frame, int k)
{
    // sin + i cos of 2 pi m / N for the four level sizes.
    static const auto twiddles = []
    {
        std::map<int, std::vector<std::complex<double>>> bySize;
        for (int size : { 256, 512, 1024, 2048 })
            for (int m = 0; m < size; ++m)
                bySize[size].emplace_back (std::sin (2.0 * pi * m / size), std::cos (2.0 * pi * m / size));
        return bySize;
    }();

    const auto& turn = twiddles.at (level.size);
    const float* samples = level.frame (frame);
    std::complex<double> sum;
    for (int n = 0; n < level.size; ++n)
        sum += static_cast<double> (samples[n]) * turn[static_cast<size_t> ((static_cast<long> (k) * n) % level.size)];
    return sum * (2.0 / level.size);
}

double peakOf (const Wavetable::Level& level, int frame)
{
    double peak = 0.0;
    for (int n = 0; n < level.size; ++n)
        peak = std::max (peak, std::abs (static_cast<double> (level.frame (frame)[n])));
    return peak;
}
} // namespace

TEST (WavetableBank, HoldsTheEightTablesWithTheirLevelLayout)
{
    const char* names[] = { "Basic Shapes", "Analog Saws", "Vocal Formants", "Digital Grit",
                            "Bells", "Spectral Pads", "Perc Noises", "Organ Drawbars" };
    const int sizes[] = { 2048, 2048, 2048, 1024, 512, 256, 256, 256, 256, 256, 256 };
    const int caps[] = { 1023, 512, 256, 128, 64, 32, 16, 8, 4, 2, 1 };

    ASSERT_EQ (bank().tables.size(), 8u);
    EXPECT_EQ (&WavetableBank::factory(), &bank());
    for (size_t t = 0; t < 8; ++t)
    {
        const auto& table = bank().tables[t];
        EXPECT_EQ (table.name, names[t]);
        EXPECT_EQ (table.frames, 32);
        for (int level = 0; level < Wavetable::numLevels; ++level)
        {
            EXPECT_EQ (table.levels[level].size, sizes[level]);
            EXPECT_EQ (table.levels[level].data.size(), static_cast<size_t> (32 * (sizes[level] + 1)));
            EXPECT_EQ (Wavetable::harmonicCap (level), caps[level]);
        }
    }
}

TEST (WavetableBank, EveryFrameEndsWithAGuardSampleAndPeaksAtNinetyPercent)
{
    for (const auto& table : bank().tables)
        for (int frame = 0; frame < table.frames; ++frame)
        {
            double loudest = 0.0;
            for (const auto& level : table.levels)
            {
                ASSERT_EQ (level.frame (frame)[level.size], level.frame (frame)[0]) << table.name << " frame " << frame;
                loudest = std::max (loudest, peakOf (level, frame));
            }
            // One gain per frame: only the loudest level reaches 0.9.
            EXPECT_NEAR (loudest, 0.9, 1e-6) << table.name << " frame " << frame;
        }
}

// Each poorer level is the richest one with the harmonics above its cap left
// out: same amplitudes and phases below the cap (one gain for the whole
// frame), nothing above. Checked against a plain DFT for every table; the
// large levels only around their cap, to keep the test quick.
TEST (WavetableBank, LevelsShareTheirHarmonicsUpToTheirCap)
{
    for (const auto& table : bank().tables)
        for (int frame : { 0, 13, 31 })
        {
            std::map<int, std::complex<double>> richest;
            const auto reference = [&] (int k)
            {
                if (! richest.contains (k))
                    richest[k] = harmonic (table.levels[0], frame, k);
                return richest[k];
            };

            for (int levelIndex = 1; levelIndex < Wavetable::numLevels; ++levelIndex)
            {
                const auto& level = table.levels[levelIndex];
                const int cap = Wavetable::harmonicCap (levelIndex);
                const int highest = std::min (2 * cap, level.size / 2 - 1);
                std::vector<int> checked;
                if (level.size <= 1024)
                    for (int k = 1; k <= highest; ++k)
                        checked.push_back (k);
                else
                    checked = { 1, 2, 3, cap / 2, cap - 1, cap, cap + 1, cap + 2, highest };

                for (int k : checked)
                {
                    const auto expected = k <= cap ? reference (k) : std::complex<double>();
                    ASSERT_LT (std::abs (harmonic (level, frame, k) - expected), 2e-6)
                        << table.name << " frame " << frame << " level " << levelIndex << " harmonic " << k;
                }
            }
        }
}

TEST (WavetableBank, ThePoorestLevelIsAPureFundamental)
{
    for (const auto& table : bank().tables)
        for (int frame = 0; frame < table.frames; ++frame)
        {
            const auto& level = table.levels[Wavetable::numLevels - 1];
            double energy = 0.0;
            for (int n = 0; n < level.size; ++n)
                energy += static_cast<double> (level.frame (frame)[n]) * level.frame (frame)[n];
            // Parseval: a sinusoid of amplitude a has mean square a^2 / 2.
            EXPECT_NEAR (2.0 * energy / level.size, std::norm (harmonic (level, frame, 1)), 1e-6)
                << table.name << " frame " << frame;
        }
}

TEST (WavetableBank, BasicShapesRunsFromSineToSquare)
{
    const auto& basic = tableNamed ("Basic Shapes");
    for (const auto& level : basic.levels)
    {
        for (int n = 0; n < level.size; ++n)
            ASSERT_NEAR (level.frame (0)[n], 0.9 * std::sin (2.0 * pi * n / level.size), 1e-6);
        EXPECT_FLOAT_EQ (level.frame (0)[level.size / 4], 0.9f);
    }

    // Frame 31: the square 4/(pi k) over odd k, through harmonic 1023 in level 0,
    // scaled by the gain that brings the loudest level to 0.9.
    double loudestPeak = 0.0;
    std::vector<std::vector<double>> squares;
    for (int levelIndex = 0; levelIndex < Wavetable::numLevels; ++levelIndex)
    {
        const int size = Wavetable::levelSize (levelIndex);
        std::vector<double> square (static_cast<size_t> (size));
        for (int n = 0; n < size; ++n)
        {
            for (int k = 1; k <= Wavetable::harmonicCap (levelIndex); k += 2)
                square[n] += 4.0 / (pi * k) * std::sin (2.0 * pi * ((static_cast<long> (k) * n) % size) / size);
            loudestPeak = std::max (loudestPeak, std::abs (square[n]));
        }
        squares.push_back (std::move (square));
    }
    const auto& richest = basic.levels[0];
    for (int n = 0; n < richest.size; ++n)
        ASSERT_NEAR (richest.frame (31)[n], squares[0][n] * 0.9 / loudestPeak, 1e-5) << n;
}

// From the first drawbar alone (a pure fundamental) to all seven at full
// level: harmonics 1 to 6 and 8 alike, in sine phase, and nothing else.
TEST (WavetableBank, OrganDrawbarsRunFromTheFundamentalToAllSevenBarsFull)
{
    const auto& level = tableNamed ("Organ Drawbars").levels[0];
    for (int n = 0; n < level.size; ++n)
        ASSERT_NEAR (level.frame (0)[n], 0.9 * std::sin (2.0 * pi * n / level.size), 1e-6);

    const auto fundamental = harmonic (level, 31, 1);
    EXPECT_GT (fundamental.real(), 0.1);
    EXPECT_NEAR (fundamental.imag(), 0.0, 1e-6);
    for (int k = 2; k <= 24; ++k)
    {
        const bool drawbar = k <= 6 || k == 8;
        EXPECT_LT (std::abs (harmonic (level, 31, k) - (drawbar ? fundamental : 0.0)), 1e-6) << "harmonic " << k;
    }
}

// Bells adds two frequency-modulation series through their Bessel
// coefficients, folding negative partials back with inverted sign: each frame
// must be the modulated waves themselves, A sin(2 pi c x + beta sin(2 pi r x)),
// synthesised directly (nothing of them lies above harmonic 300), up to the
// frame's one gain.
TEST (WavetableBank, BellsFramesAreTheirTwoFrequencyModulatedWaves)
{
    const auto& level = tableNamed ("Bells").levels[0];
    for (const int frame : { 0, 12, 31 })
    {
        const double p = frame / 31.0;
        const auto modulated = [] (double x, double carrier, double ratio, double index)
        { return std::sin (2.0 * pi * carrier * x + index * std::sin (2.0 * pi * ratio * x)); };

        std::vector<double> wave (static_cast<std::size_t> (level.size));
        double product = 0.0, energy = 0.0;
        for (int n = 0; n < level.size; ++n)
        {
            const double x = static_cast<double> (n) / level.size;
            const auto i = static_cast<std::size_t> (n);
            wave[i] = (1.0 - 0.6 * p) * modulated (x, 1.0, 3.0, 1.0 + 6.0 * p)
                      + (0.2 + 0.8 * p) * modulated (x, 2.0, 7.0, 0.5 + 5.0 * p);
            product += level.frame (frame)[n] * wave[i];
            energy += wave[i] * wave[i];
        }

        const double gain = product / energy;
        EXPECT_GT (gain, 0.0) << "frame " << frame;
        for (int n = 0; n < level.size; ++n)
            ASSERT_NEAR (level.frame (frame)[n], gain * wave[static_cast<std::size_t> (n)], 1e-6)
                << "frame " << frame << " sample " << n;
    }
}

// The generators' spectra, built here from their formulas: harmonic k of a
// frame at position p as a complex amplitude a e^(i phi).
namespace
{
namespace formulas
{
double sawSign (int k) { return k % 2 == 1 ? 1.0 : -1.0; }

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

std::uint32_t harmonicKey (int k) { return static_cast<std::uint32_t> (k) * 0x9E3779B1u; }

// A saw through a low-pass closing from harmonic 604 to 4, its resonance
// rising as it closes.
std::complex<double> analogSaws (double p, int k)
{
    const double corner = 4.0 + 600.0 * std::pow (1.0 - p, 3.0);
    const double width = 1.0 + 0.15 * corner;
    const double resonance = p * 0.6 * 1.5;
    const double ratio = k / corner;
    const double peak = (k - corner) / width;
    return sawSign (k) / k / std::sqrt (1.0 + std::pow (ratio, 4.0)) * (1.0 + resonance * std::exp (-peak * peak));
}

// Three formants gliding geometrically through five vowels, 0.18 octave wide.
std::complex<double> vocalFormants (double p, int k)
{
    constexpr double vowels[5][3] = {
        { 6.1, 9.1, 20.3 }, { 4.4, 15.3, 20.7 }, { 2.25, 19.1, 25.1 }, { 4.75, 7.0, 20.1 }, { 2.5, 7.25, 18.7 }
    };
    const double x = 4.0 * p;
    const int segment = std::min (static_cast<int> (x), 3);
    const double t = x - segment;
    double peaks[3];
    for (int j = 0; j < 3; ++j)
    {
        const double formant
            = std::exp ((1.0 - t) * std::log (vowels[segment][j]) + t * std::log (vowels[segment + 1][j]));
        const double z = (std::log2 (k) - std::log2 (formant)) / 0.18;
        peaks[j] = std::exp (-z * z / 2.0);
    }
    return sawSign (k) * (peaks[0] + 0.02 + 0.6 * peaks[1] + 0.35 * peaks[2]) / std::pow (k, 0.3);
}

// One of eight hashed spectra, every third harmonic raised, the tilt flattening.
std::complex<double> digitalGrit (double p, int k)
{
    const std::uint32_t seed = static_cast<std::uint32_t> (7.999 * p) * 0x85EBCA77u + 0xC1CF3FC3u;
    const double amplitude = (0.3 + 0.7 * unitHash (seed ^ harmonicKey (k))) * (k % 3 == 0 ? 1.6 : 1.0)
                             / std::pow (k, 1.0 - 0.7 * p);
    return std::polar (amplitude, 2.0 * pi * unitHash (seed ^ (harmonicKey (k) + 0x52417D13u)));
}

// A rippled, tilted spectrum whose scattered phases are the same in every frame.
std::complex<double> spectralPads (double p, int k)
{
    const double corner = 60.0 + 260.0 * p;
    const double amplitude = std::pow (k, 0.5 * p - 1.1) * (0.55 + 0.45 * std::sin (0.9 * k + 8.0 * p))
                             / (1.0 + std::pow (k / corner, 3.0));
    return std::polar (amplitude, 2.0 * pi * unitHash (harmonicKey (k) ^ 0x09BB258Eu));
}
} // namespace formulas
} // namespace

// Perc Noises draws a new random spectrum for every frame, frame f from hash
// seed f. Level 9 holds harmonics 1 and 2 only, so their amplitude ratio
// identifies the seed: a frame reading its neighbour's seed fails.
TEST (WavetableBank, PercNoisesUsesTheFrameNumberAsItsSeed)
{
    const auto& level = tableNamed ("Perc Noises").levels[9];
    for (int frame = 0; frame < 32; ++frame)
    {
        const std::uint32_t seed = static_cast<std::uint32_t> (frame) * 0x85EBCA77u + 0xC1CF3FC3u;
        const double tilt = 0.4 * frame / 31.0 - 0.5;
        const double expected = std::pow (2.0, tilt) * formulas::unitHash (seed ^ formulas::harmonicKey (2))
                                / formulas::unitHash (seed ^ formulas::harmonicKey (1));
        EXPECT_NEAR (std::abs (harmonic (level, frame, 2)) / std::abs (harmonic (level, frame, 1)), expected, 1e-4)
            << "frame " << frame;
    }
}

// Each frame's first 160 harmonics against the formula, up to the frame's one
// gain (fitted by least squares), across the positions that pick every
// vowel segment and several of Digital Grit's eight spectra.
TEST (WavetableBank, GeneratorSpectraFollowTheirFormulas)
{
    using Generator = std::complex<double> (*) (double, int);
    const std::pair<const char*, Generator> generators[] = {
        { "Analog Saws", formulas::analogSaws },
        { "Vocal Formants", formulas::vocalFormants },
        { "Digital Grit", formulas::digitalGrit },
        { "Spectral Pads", formulas::spectralPads },
    };
    constexpr int highest = 160;

    for (const auto& [name, generator] : generators)
    {
        const auto& level = tableNamed (name).levels[0];
        for (const int frame : { 0, 5, 8, 15, 23, 31 })
        {
            const double p = frame / 31.0;
            std::vector<std::complex<double>> stored, expected;
            std::complex<double> product;
            double energy = 0.0;
            for (int k = 1; k <= highest; ++k)
            {
                stored.push_back (harmonic (level, frame, k));
                expected.push_back (generator (p, k));
                product += std::conj (expected.back()) * stored.back();
                energy += std::norm (expected.back());
            }
            const double gain = product.real() / energy;
            ASSERT_GT (gain, 0.0) << name << " frame " << frame;
            for (int k = 1; k <= highest; ++k)
            {
                const auto i = static_cast<std::size_t> (k - 1);
                ASSERT_LT (std::abs (stored[i] - gain * expected[i]), 2e-6)
                    << name << " frame " << frame << " harmonic " << k << ": " << stored[i] << " against "
                    << gain * expected[i];
            }
        }
    }
}

TEST (WavetableBank, BuildsAreBitIdenticalAlsoWhenRunConcurrently)
{
    std::unique_ptr<WavetableBank> first, second;
    std::thread other ([&first] { first = std::make_unique<WavetableBank>(); });
    second = std::make_unique<WavetableBank>();
    other.join();

    for (const auto* built : { first.get(), second.get() })
        for (size_t t = 0; t < bank().tables.size(); ++t)
            for (int level = 0; level < Wavetable::numLevels; ++level)
                ASSERT_EQ (built->tables[t].levels[level].data, bank().tables[t].levels[level].data)
                    << bank().tables[t].name << " level " << level;
}
