// Level dependence, drive, clamps, determinism and the state rules of the
// filter: what the voice and the filter display rely on beyond the responses.

#include "FilterFixture.h"
#include "SignalMeasures.h"

#include "engine/SoftClip.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace quorvane::engine
{
namespace
{
using testing::FilterSettings;
using testing::filterSignal;
using testing::impulseResponse;
using testing::preparedFilter;

// The tests that loop over this array cover a new type only once it is added here; nameOf needs
// its name as well.
constexpr std::array allTypes { FilterType::Clean, FilterType::Ladder, FilterType::Diode,   FilterType::Vintage,
                                FilterType::SallenKey, FilterType::Comb, FilterType::Formant, FilterType::Notch };

std::string nameOf (FilterType type)
{
    // Indexed by the enum's numeric value, so the names must stay in the enum's order.
    static const char* const names[] = { "Clean", "Ladder", "Diode", "Vintage", "SallenKey", "Comb", "Formant", "Notch" };
    return names[static_cast<int> (type)];
}

bool bitIdentical (const std::vector<float>& a, const std::vector<float>& b)
{
    // Sizes are compared first because memcmp would otherwise read past a shorter vector.
    // Comparing bytes is stricter than ==: 0.0 and -0.0 count as different.
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

std::vector<float> scaled (std::vector<float> samples, float gain)
{
    for (auto& sample : samples)
        sample *= gain;
    return samples;
}

// Scaling by a power of two commutes with float rounding, so a linear filter's
// output scales bit for bit; the saturating types instead compress their
// resonance as the level rises. Measured with a sine at the resonant peak.
TEST (FilterLevel, LinearTypesScaleExactlyWhileSaturatingTypesCompress)
{
    const auto loudSine = testing::sine (24000, 1000.0, 48000.0, 1.0f);
    // 1/512 is a power of two, so the scaling changes the exponent and leaves the rounding of the
    // samples alone.
    const auto quietSine = scaled (loudSine, 1.0f / 512.0f);

    for (const auto type : allTypes)
    {
        // The cutoff equals the sine's frequency, which puts the signal on the resonance. Drive
        // stays at 0 because it clips the input even in the linear types.
        const FilterSettings settings { type, 1000.0f, 0.9f, 0.0f, 0.0f };
        auto quietFilter = preparedFilter (settings);
        auto loudFilter = preparedFilter (settings);
        const auto quiet = filterSignal (quietFilter, quietSine);
        const auto loud = filterSignal (loudFilter, loudSine);

        const bool linear = type == FilterType::Clean || type == FilterType::Formant || type == FilterType::Notch;
        if (linear)
        {
            EXPECT_TRUE (bitIdentical (scaled (quiet, 512.0f), loud)) << nameOf (type);
        }
        else
        {
            // Steady state: the second half of the signal.
            const double quietGain = 512.0 * testing::rms (quiet, 12000, 24000);
            // By sample 12000 a quarter of a second has passed, so the build-up of the resonance
            // does not weigh on the measurement.
            const double loudGain = testing::rms (loud, 12000, 24000);
            // Without saturation both values would be equal. Staying below half means the loud
            // signal loses more than 6 dB of gain.
            EXPECT_LT (loudGain, 0.5 * quietGain) << nameOf (type);
        }
    }
}

struct DriveCase
{
    FilterType type;
    bool halvesInput; // the saturating types work at half level and double their result
};

// A DC input settles to the drive law: the input clipped after a gain of
// 1 + 6 d, then scaled by (1 + d) / (1 + 2 d); without drive it passes as is.
TEST (FilterDrive, DcSettlesToTheClippedInputTimesTheMakeUpGain)
{
    const DriveCase cases[] = {
        { FilterType::Clean, false },  { FilterType::Notch, false },   { FilterType::Ladder, true },
        { FilterType::Diode, true },   { FilterType::Vintage, true },  { FilterType::SallenKey, true },
    };
    constexpr float input = 0.3f;

    for (const auto& driveCase : cases)
        for (const float drive : { 0.0f, 0.5f, 1.0f })
        {
            auto filter = preparedFilter ({ driveCase.type, 1000.0f, 0.0f, drive, 0.0f });
            // The constant input runs for 4000 samples and the last output is compared, so the
            // filter has time to settle.
            const auto output = filterSignal (filter, std::vector<float> (4000, input));

            double expected = input;
            // With no drive the clipper is bypassed altogether; the formula at d = 0 would still
            // send the input through softClip.
            if (drive > 0.0f)
            {
                // Drive 0.5 gives a gain of 4 and a make-up factor of 1.5 / 2 = 0.75; drive 1
                // gives 7 and 2 / 3.
                const float gain = 1.0f + 6.0f * drive;
                // Working at half level makes clipping set in later: at drive 1 the clipper
                // receives 0.5 * 7 * 0.3 = 1.05 instead of 2.1.
                const float clipped = driveCase.halvesInput ? 2.0f * softClip (0.5f * gain * input)
                                                            : softClip (gain * input);
                expected = clipped * (1.0 + drive) / (1.0 + 2.0 * drive);
            }
            EXPECT_NEAR (output.back(), expected, 1e-4) << nameOf (driveCase.type) << " drive " << drive;
        }
}

// Pairs settings outside the range with the ones they must act like; the two impulse responses
// have to agree bit for bit.
struct ClampCase
{
    const char* what;
    FilterSettings given;
    FilterSettings usedAs;
    double sampleRate = 48000.0;
};

TEST (FilterClamp, OutOfRangeSettingsActAsTheirLimits)
{
    // NaN compares false with everything, so a clamp has to be arranged so that it ends at the
    // lower limit, as the last two cases expect.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The upper cutoff limit follows the sample rate: 0.45 * 48000 = 21600 and 0.45 * 96000 =
    // 43200. The diode case starts within the range at 6000 yet acts like 21600, so that type
    // raises its cutoff at least 3.6 times, and the limit must be applied after the raise.
    const ClampCase cases[] = {
        { "cutoff below 20 Hz", { FilterType::Clean, 10.0f, 0.5f }, { FilterType::Clean, 20.0f, 0.5f } },
        { "cutoff 0 on the comb", { FilterType::Comb, 0.0f, 1.0f }, { FilterType::Comb, 20.0f, 1.0f } },
        { "cutoff above 0.45 fs", { FilterType::Ladder, 30000.0f, 0.5f }, { FilterType::Ladder, 21600.0f, 0.5f } },
        { "cutoff above 0.45 fs at 96 kHz", { FilterType::Notch, 1.0e6f, 0.5f }, { FilterType::Notch, 43200.0f, 0.5f }, 96000.0 },
        { "raised diode cutoff", { FilterType::Diode, 6000.0f, 0.0f }, { FilterType::Diode, 21600.0f, 0.0f } },
        { "resonance above 1", { FilterType::Vintage, 1000.0f, 1.5f }, { FilterType::Vintage, 1000.0f, 1.0f } },
        { "resonance below 0", { FilterType::SallenKey, 1000.0f, -0.3f }, { FilterType::SallenKey, 1000.0f, 0.0f } },
        { "drive above 1", { FilterType::Ladder, 1000.0f, 0.5f, 3.0f }, { FilterType::Ladder, 1000.0f, 0.5f, 1.0f } },
        { "drive below 0", { FilterType::Clean, 1000.0f, 0.5f, -1.0f }, { FilterType::Clean, 1000.0f, 0.5f, 0.0f } },
        { "morph above 1", { FilterType::Formant, 1000.0f, 0.5f, 0.0f, 1.4f }, { FilterType::Formant, 1000.0f, 0.5f, 0.0f, 1.0f } },
        { "morph below 0", { FilterType::Notch, 1000.0f, 0.5f, 0.0f, -2.0f }, { FilterType::Notch, 1000.0f, 0.5f, 0.0f, 0.0f } },
        { "NaN cutoff", { FilterType::Clean, nan, 0.5f }, { FilterType::Clean, 20.0f, 0.5f } },
        { "NaN resonance", { FilterType::Comb, 500.0f, nan }, { FilterType::Comb, 500.0f, 0.0f } },
    };
    for (const auto& clamp : cases)
        EXPECT_TRUE (bitIdentical (impulseResponse (clamp.given, 4096, clamp.sampleRate),
                                   impulseResponse (clamp.usedAs, 4096, clamp.sampleRate)))
            << clamp.what;
}

TEST (FilterState, FreshFiltersAnswerBitForBitAlike)
{
    for (const auto type : allTypes)
    {
        const FilterSettings settings { type, 700.0f, 0.8f, 0.4f, 0.3f };
        // State left uninitialised, or shared between filters, could make the two runs differ.
        EXPECT_TRUE (bitIdentical (impulseResponse (settings, 4096), impulseResponse (settings, 4096))) << nameOf (type);
    }
}

TEST (FilterState, RepeatingTheSameConfigureChangesNothing)
{
    const auto noise = testing::whiteNoise (2048, 11);
    for (const auto type : allTypes)
    {
        const FilterSettings settings { type, 900.0f, 0.7f, 0.2f, 0.6f };
        auto once = preparedFilter (settings);
        auto repeated = preparedFilter (settings);
        const auto expected = filterSignal (once, noise);

        std::vector<float> output;
        // 2048 is a multiple of 16, so the last block ends exactly at the end of the noise; with
        // another length the iterators could run past it.
        for (std::size_t start = 0; start < noise.size(); start += 16)
        {
            // Called before each block, 128 times in all. If it cleared the state or altered the
            // coefficients, the joined output would differ from the single run.
            repeated.configure (settings.type, settings.cutoffHz, settings.resonance, settings.drive, settings.morph);
            const auto block = filterSignal (repeated, { noise.begin() + static_cast<std::ptrdiff_t> (start),
                                                         noise.begin() + static_cast<std::ptrdiff_t> (start + 16) });
            output.insert (output.end(), block.begin(), block.end());
        }
        EXPECT_TRUE (bitIdentical (output, expected)) << nameOf (type);
    }
}

TEST (FilterState, NewTypeStartsFromSilence)
{
    const auto noise = testing::whiteNoise (600, 5);
    std::vector<std::vector<FilterType>> sequences;
    // Pairs each type with the next one; the modulo wraps the last, Notch, round to Clean.
    for (std::size_t i = 0; i < allTypes.size(); ++i)
        sequences.push_back ({ allTypes[i], allTypes[(i + 1) % allTypes.size()] });
    // A comb switched away and straight back must not replay its old line.
    sequences.push_back ({ FilterType::Comb, FilterType::Clean, FilterType::Comb });

    for (const auto& sequence : sequences)
    {
        auto filter = preparedFilter ({ sequence.front(), 300.0f, 0.9f, 0.3f, 0.2f });
        filterSignal (filter, noise);
        // No samples are processed between these calls, so in the comb sequence Clean never runs.
        // The old line must be dropped by the type changes themselves.
        for (std::size_t i = 1; i < sequence.size(); ++i)
            filter.configure (sequence[i], 300.0f, 0.9f, 0.3f, 0.2f);

        std::vector<float> impulse (2048, 0.0f);
        // Saturating types answer differently at different levels, and the comparison is bit for
        // bit. The impulse height and the division below must therefore match what impulseResponse
        // does.
        impulse[0] = 0.05f;
        auto response = filterSignal (filter, impulse);
        for (auto& sample : response)
            sample /= 0.05f;
        EXPECT_TRUE (bitIdentical (response, impulseResponse ({ sequence.back(), 300.0f, 0.9f, 0.3f, 0.2f }, 2048)))
            << nameOf (sequence.front()) << " to " << nameOf (sequence.back());
    }
}

TEST (FilterState, NewSettingsKeepTheState)
{
    const auto noise = testing::whiteNoise (600, 9);
    for (const auto type : allTypes)
    {
        auto filter = preparedFilter ({ type, 300.0f, 0.5f, 0.0f, 0.0f });
        filterSignal (filter, noise);
        // Same type with other values, which must keep the stored signal, unlike the change of
        // type tested above.
        filter.configure (type, 450.0f, 0.6f, 0.1f, 0.1f);
        // The input is silent, so whatever comes out is state left from the noise. A cleared
        // filter would give an rms of 0.
        const auto tail = filterSignal (filter, std::vector<float> (8, 0.0f));
        EXPECT_GT (testing::rms (tail, 0, tail.size()), 1e-4) << nameOf (type);
    }
}

void expectPassesUnchanged (Filter& filter)
{
    // The sides differ in size and sign, so swapped or mixed channels would be noticed, and both
    // values are exact in float.
    float left = 0.25f, right = -0.75f;
    filter.process (left, right);
    EXPECT_EQ (left, 0.25f);
    EXPECT_EQ (right, -0.75f);
}

TEST (FilterState, UnknownTypeLeavesTheSignalAlone)
{
    // -1 and 8 lie just outside the valid values 0 to 7. Full drive and resonance show that
    // neither is applied for an unknown type.
    for (const int value : { -1, 8, 100 })
    {
        auto filter = preparedFilter ({ static_cast<FilterType> (value), 1000.0f, 1.0f, 1.0f, 0.5f });
        expectPassesUnchanged (filter);
    }
}

TEST (FilterState, CombBeforePrepareLeavesTheSignalAlone)
{
    // prepare is left out on purpose: the comb then has no delay line to read from and must pass
    // the input through.
    Filter filter;
    filter.configure (FilterType::Comb, 1000.0f, 1.0f, 0.0f, 0.0f);
    expectPassesUnchanged (filter);
}

// The comb's lines hold one period of 20 Hz at the highest rate they were
// prepared for: preparing again at a lower rate keeps them, so that a voice
// switching between rates allocates nothing.
TEST (FilterState, CombLinesGrowWithTheRateAndNeverShrink)
{
    Filter filter;
    // Kept outside the counted scope, because this first call is the one that may allocate.
    filter.prepare (96000.0);
    {
        quorvane::testing::AllocationCounter counter;
        filter.prepare (48000.0);
        filter.prepare (44100.0);
        // Going back up to 96 kHz is the telling step: lines that had shrunk at a lower rate would
        // have to allocate again here.
        filter.prepare (96000.0);
        EXPECT_EQ (counter.count(), 0u);
    }

    // 20 Hz at 96 kHz is 4800 samples, longer than a 48 kHz line of 4096.
    filter.configure (FilterType::Comb, 20.0f, 1.0f, 0.0f, 0.0f);
    std::vector<float> impulse (6000, 0.0f);
    impulse[0] = 1.0f;
    const auto response = filterSignal (filter, impulse);
    // Starts at index 1 to skip the impulse itself; 6000 samples leave room for an echo at 4800.
    const auto firstEcho = std::find_if (response.begin() + 1, response.end(), [] (float x) { return x != 0.0f; });
    EXPECT_EQ (firstEcho - response.begin(), 4800);
}

TEST (FilterState, ConfigureAndProcessAllocateNothingAfterPrepare)
{
    Filter filter;
    filter.prepare (48000.0);
    // Counting starts after prepare, so memory for all types, including the comb's lines, must
    // exist before any type is chosen.
    quorvane::testing::AllocationCounter counter;
    for (const auto type : allTypes)
    {
        filter.configure (type, 500.0f, 0.5f, 0.5f, 0.5f);
        float left = 0.1f, right = 0.2f;
        // process works in place, so each output is the next input, and the signal carries over
        // from one type to the next.
        for (int i = 0; i < 64; ++i)
            filter.process (left, right);
    }
    EXPECT_EQ (counter.count(), 0u);
}

} // namespace
} // namespace quorvane::engine
