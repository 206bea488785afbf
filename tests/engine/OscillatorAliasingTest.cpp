#include "engine/WavetableOscillator.h"

#include "engine/support/OscillatorSpectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using quorvane::engine::WavetableBank;
using quorvane::engine::WavetableOscillator;
namespace measure = quorvane::engine::measure;

namespace
{
constexpr double sampleRate = 48000.0;
} // namespace

// Everything that is not a harmonic is aliasing (or interpolation noise):
// one copy of the saw-like region, 2 s at 48 kHz, must keep it 50 dB below
// the harmonics at every note of the playing range and 65 dB below at the
// top, where a single table would alias worst.
TEST (OscillatorAliasing, SawRegionStaysBelowTheLimitsAcrossThePlayingRange)
{
    double worst = -1000.0;
    int worstNote = 0;
    for (int note = 36; note <= 108; ++note)
    {
        const double db = measure::nonHarmonicEnergyDb (measure::renderSawRegion (note, sampleRate, 2.0), sampleRate,
                                                         measure::midiNoteHz (note));
        EXPECT_LE (db, -50.0) << "MIDI note " << note;
        if (note == 96 || note == 108)
        {
            EXPECT_LE (db, -65.0) << "MIDI note " << note;
        }
        if (db > worst)
        {
            worst = db;
            worstNote = note;
        }
    }
    RecordProperty ("worstNonHarmonicDb", std::to_string (worst));
    RecordProperty ("worstNote", worstNote);
}

// The measurement itself must see aliasing: the same saw read from the
// richest level at a high note folds many harmonics back.
TEST (OscillatorAliasing, MeasurementSeesTheAliasingOfAnUnfilteredTable)
{
    const auto& level = WavetableBank::factory().tables[0].levels[0];
    const double hz = measure::midiNoteHz (96);
    std::vector<float> naive (96000);
    double phase = 0.0;
    for (auto& sample : naive)
    {
        const float* frame = level.frame (21);
        sample = frame[static_cast<int> (phase * level.size)];
        phase += hz / sampleRate;
        phase -= std::floor (phase);
    }
    EXPECT_GT (measure::nonHarmonicEnergyDb (naive, sampleRate, hz), -30.0);
}

// A pitch sweep crosses every level boundary. Where the level changes, the
// step from one sample to the next must be no larger than the steps the
// waveform itself takes over the cycle before: no click.
TEST (OscillatorAliasing, PitchSweepChangesLevelWithoutClicks)
{
    const auto& bank = WavetableBank::factory();
    const struct { int table; float position; } sounds[] = {
        { 0, 2.0f / 3.0f },  // saw-like
        { 0, 10.0f / 31.0f }, // triangle-like
        { 3, 0.5f },          // scattered phases
    };
    for (const auto& sound : sounds)
    {
        WavetableOscillator oscillator;
        oscillator.setTable (&bank.tables[static_cast<size_t> (sound.table)], sound.position);
        oscillator.configureUnison (1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f);
        oscillator.start (0.0f, 0.0f, 1u);

        const int length = static_cast<int> (3.0 * sampleRate);
        std::vector<float> output (static_cast<size_t> (length));
        std::vector<int> levels (static_cast<size_t> (length));
        std::vector<double> periods (static_cast<size_t> (length));
        for (int n = 0; n < length; ++n)
        {
            const double note = 12.0 + 114.0 * n / length;
            const double increment = measure::midiNoteHz (note) / sampleRate;
            float left = 0.0f, right = 0.0f;
            output[static_cast<size_t> (n)] = oscillator.process (increment, 0.0f, left, right);
            levels[static_cast<size_t> (n)] = oscillator.getMipLevel();
            periods[static_cast<size_t> (n)] = 1.0 / increment;
        }

        const auto step = [&output] (int n)
        { return std::abs (output[static_cast<size_t> (n)] - output[static_cast<size_t> (n - 1)]); };

        int changes = 0;
        for (int n = 1; n < length; ++n)
        {
            if (levels[static_cast<size_t> (n)] == levels[static_cast<size_t> (n - 1)])
                continue;
            ++changes;
            // A few cycles on either side, so that the samples land on every
            // part of the waveform, its steepest included.
            const int span = 4 * static_cast<int> (std::ceil (periods[static_cast<size_t> (n)]));
            float natural = 0.0f;
            for (int m = std::max (1, n - span); m < std::min (length, n + span); ++m)
                if (m != n)
                    natural = std::max (natural, step (m));
            EXPECT_LE (step (n), natural) << "table " << sound.table << " level " << levels[static_cast<size_t> (n)]
                                          << " at sample " << n;
        }
        EXPECT_EQ (changes, 10) << "the sweep crosses every boundary once";
    }
}
