// One voice on its own: the matrix and its destinations, the LFOs, pitch,
// glide and gain, the sub and noise sources, the route buses and the filter
// network.

#include "EngineFixture.h"
#include "SignalMeasures.h"

#include "engine/NoiseSource.h"
#include "engine/Voice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <string>

namespace quorvane::engine
{
namespace
{
using testing::Patch;
using testing::Stereo;

constexpr double rate = 48000.0;
constexpr float noGlide = std::numeric_limits<float>::quiet_NaN();

// A voice with a fixed parameter snapshot, rendered the way the engine does.
struct VoiceRig
{
    explicit VoiceRig (const Patch& newPatch) : patch (newPatch)
    {
        for (std::size_t i = 0; i < patch.values.size(); ++i)
            normalised.push_back (params::toNormalised (params::all()[i], patch.values[i]));
        context.values = patch.values.data();
        context.normalised = normalised.data();
        context.sampleRate = rate;
        voice.prepare (rate, 1);
    }

    void start (int note, float velocity = 1.0f, float glideFrom = noGlide)
    {
        voice.start (note, velocity, glideFrom, false, 12346u, 1u, context);
    }

    Stereo render (int numSamples, int chunk = 256)
    {
        Stereo out { std::vector<float> (static_cast<std::size_t> (numSamples)),
                     std::vector<float> (static_cast<std::size_t> (numSamples)) };
        for (int position = 0; position < numSamples; position += chunk)
            voice.render (context, out.left.data() + position, out.right.data() + position,
                          std::min (chunk, numSamples - position));
        return out;
    }

    Patch patch;
    std::vector<float> normalised;
    BlockContext context;
    Voice voice;
};

Stereo play (const Patch& patch, int note, int numSamples, float velocity = 1.0f)
{
    VoiceRig rig (patch);
    rig.start (note, velocity);
    return rig.render (numSamples);
}

// Macro 1 at full scale, as the source of the matrix tests.
Patch withMacro()
{
    return Patch {}.set ("macro1", 1.0f);
}

// Only the sub, unfiltered, at full level in the centre.
Patch subAlone (float shape = 0.0f)
{
    return Patch {}.set ("oscA_on", 0.0f).set ("sub_on", 1.0f).set ("sub_oct", 0.0f).set ("sub_level", 1.0f)
                   .set ("sub_shape", shape);
}

double rms (const std::vector<float>& samples, std::size_t from, std::size_t to)
{
    return testing::rms (samples, from, to);
}

// The pitch of the left output from sample `from` on, in semitones from A4.
double semitonesFromA4 (const Stereo& out, std::size_t from)
{
    return testing::semitonesBetween (testing::frequencyOf (out.left, rate, from, out.left.size()), 440.0);
}

TEST (Voice, DestinationMapResolvesEveryDestinationChoice)
{
    const auto& ids = params::modDestinationIds();
    const auto& map = Voice::destinationMap();
    ASSERT_EQ (map.size(), ids.size());
    EXPECT_EQ (&map, &Voice::destinationMap());

    for (std::size_t d = 0; d < ids.size(); ++d)
    {
        if (ids[d].empty())
            EXPECT_EQ (map[d], Voice::noDestination);
        else if (ids[d] == "master_level")
            EXPECT_EQ (map[d], Voice::voiceGainDestination);
        else if (ids[d] == "allPitch")
            EXPECT_EQ (map[d], Voice::allPitchDestination);
        else
        {
            ASSERT_GE (map[d], 0) << ids[d];
            EXPECT_EQ (params::all()[static_cast<std::size_t> (map[d])].id, ids[d]);
        }
    }
}

TEST (Voice, RendersNothingWhenIdleOrAskedForNoSamples)
{
    VoiceRig rig (Patch {});
    std::vector<float> left (64, 0.25f), right (64, 0.25f);
    rig.voice.render (rig.context, left.data(), right.data(), 64);
    rig.start (69);
    rig.voice.render (rig.context, left.data(), right.data(), 0);
    rig.voice.render (rig.context, left.data(), right.data(), -5);
    EXPECT_EQ (left, std::vector<float> (64, 0.25f));
    EXPECT_EQ (right, std::vector<float> (64, 0.25f));
}

TEST (Voice, StopsOnceTheReleaseHasEnded)
{
    VoiceRig rig (Patch {}); // 50 ms release
    rig.start (69);
    rig.render (2400);
    rig.voice.release();
    const auto tail = rig.render (4800);

    EXPECT_FALSE (rig.voice.active);
    EXPECT_GT (testing::peakOf (tail.left, 0, 1200), 0.1f);
    EXPECT_EQ (testing::peakOf (tail.left, 2400 + 16, tail.left.size()), 0.0f);
}

TEST (Voice, AllPitchSlotsMoveEveryOscillatorAndTheSubBy24SemitonesPerUnit)
{
    for (const bool sub : { false, true })
        for (const float amount : { 0.0f, 1.0f, -0.5f, 0.25f })
        {
            auto patch = sub ? subAlone() : Patch {};
            patch.set ("macro1", 1.0f);
            testing::route (patch, 4, testing::sourceMacro1, "allPitch", amount);
            const auto out = play (patch, 69, 24000);
            const double expected = 440.0 * std::exp2 (2.0 * amount);
            EXPECT_NEAR (testing::frequencyOf (out.left, rate, 2400, out.left.size()), expected, expected * 2e-5)
                << (sub ? "sub " : "oscillator ") << amount;
        }
}

// Each pitch setting moves the source it belongs to by its own amount: an
// oscillator's octave, semitones and fine cents, the sub's octave, and the
// pitch envelope's amount with its sustain at full level.
TEST (Voice, PitchSettingsMoveTheirOwnSourceByTheirAmount)
{
    const auto only = [] (const std::string& letter)
    { return Patch {}.set ("oscA_on", 0.0f).set ("osc" + letter + "_on", 1.0f); };
    const auto pitchEnvelope = [] (Patch patch, float amount)
    { return patch.set ("env3_sustain", 1.0f).set ("env3_amount", amount); };

    struct Case
    {
        const char* name;
        Patch patch;
        double semitones;
    };
    const Case cases[] = {
        { "oscillator A octave", Patch {}.set ("oscA_oct", 1.0f), 12.0 },
        { "oscillator A semitones", Patch {}.set ("oscA_semi", -7.0f), -7.0 },
        { "oscillator A fine", Patch {}.set ("oscA_fine", 50.0f), 0.5 },
        { "oscillator B", only ("B").set ("oscB_oct", -1.0f).set ("oscB_fine", -25.0f), -12.25 },
        { "oscillator C", only ("C").set ("oscC_semi", 4.0f), 4.0 },
        { "sub octave", subAlone().set ("sub_oct", 1.0f), 12.0 },
        { "pitch envelope", pitchEnvelope (Patch {}, 7.0f), 7.0 },
        { "pitch envelope on the sub", pitchEnvelope (subAlone(), -5.0f), -5.0 },
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (semitonesFromA4 (play (c.patch, 69, 24000), 2400), c.semitones, 0.001) << c.name;
    }
}

// Where a note's LFO starts: at its phase offset when retriggered or one-shot,
// and where an LFO running freely at the current rate would be at the engine's
// running time when free, synced rates included. A square LFO on "allPitch"
// shows which half of its cycle the note starts in: +1 or -1 semitone.
TEST (Voice, LfoStartsAtItsOffsetOrWhereAFreeRunningLfoWouldBe)
{
    struct Case
    {
        const char* name;
        float mode, sync, phaseDegrees;
        double time, semitones;
    };
    const Case cases[] = {
        { "retrigger", 0.0f, 0.0f, 0.0f, 0.75, 1.0 },
        { "retrigger half a cycle on", 0.0f, 0.0f, 180.0f, 0.0, -1.0 },
        { "one-shot", 2.0f, 0.0f, 0.0f, 0.75, 1.0 },
        { "free, three quarters through a cycle", 1.0f, 0.0f, 0.0f, 0.75, -1.0 },
        { "free, a quarter through a cycle", 1.0f, 0.0f, 0.0f, 0.25, 1.0 },
        { "free, quarter notes at 120 bpm (2 Hz)", 1.0f, 1.0f, 0.0f, 0.375, -1.0 },
    };
    for (const auto& c : cases)
    {
        auto patch = Patch {}.set ("lfo1_shape", 4.0f).set ("lfo1_mode", c.mode).set ("lfo1_sync", c.sync)
                         .set ("lfo1_rateHz", 1.0f).set ("lfo1_rateSync", 9.0f).set ("lfo1_phase", c.phaseDegrees);
        testing::route (patch, 1, testing::sourceLfo1, "allPitch", 1.0f / 24.0f);
        VoiceRig rig (patch);
        rig.context.time = c.time;
        rig.start (69);
        EXPECT_NEAR (semitonesFromA4 (rig.render (4800), 480), c.semitones, 0.002) << c.name;
    }
}

// An LFO that no slot uses stands still: brought in after three quarters of a
// second, a 1 Hz square resumes at the start of its cycle (+1 semitone), not
// where it would have run to (-1).
TEST (Voice, AnUnusedLfoWaitsWhereItStopped)
{
    auto patch = Patch {}.set ("lfo1_shape", 4.0f).set ("lfo1_sync", 0.0f).set ("lfo1_rateHz", 1.0f);
    testing::route (patch, 1, testing::sourceLfo1, "allPitch", 0.0f);
    VoiceRig rig (patch);
    rig.start (69);
    rig.render (36000);

    rig.patch.set ("mtx1_amt", 1.0f / 24.0f);
    EXPECT_NEAR (semitonesFromA4 (rig.render (4800), 480), 1.0, 0.002);
}

TEST (Voice, GainFollowsVelocityAndTheVoiceLevelSlotsButNeverGoesNegative)
{
    struct Case
    {
        float velocity, sensitivity;
        std::vector<float> slots; // amounts of slots from a full-scale source to the voice level
        double gain;              // relative to full velocity without a slot
    };
    const auto reference = play (withMacro(), 69, 9600);
    const double referenceLevel = rms (reference.left, 2400, 9600);

    for (const auto& c : { Case { 0.5f, 1.0f, {}, 0.5 }, Case { 0.5f, 0.0f, {}, 1.0 }, Case { 0.25f, 0.5f, {}, 0.625 },
                           Case { 1.0f, 0.5f, { -0.5f }, 0.5 }, Case { 1.0f, 0.5f, { 0.25f, 0.25f }, 1.5 },
                           Case { 1.0f, 0.5f, { -1.0f }, 0.0 }, Case { 1.0f, 0.5f, { -1.0f, -1.0f, -1.0f }, 0.0 } })
    {
        auto patch = withMacro().set ("env1_velocity", c.sensitivity);
        for (std::size_t slot = 0; slot < c.slots.size(); ++slot)
            testing::route (patch, 4 + static_cast<int> (slot), testing::sourceMacro1, "master_level", c.slots[slot]);

        const auto out = play (patch, 69, 9600, c.velocity);
        if (c.gain == 0.0)
            EXPECT_EQ (testing::peakOf (out.left, 0, out.left.size()), 0.0f) << c.slots.size();
        else
            EXPECT_NEAR (rms (out.left, 2400, 9600) / referenceLevel, c.gain, 1e-4)
                << "velocity " << c.velocity << " sensitivity " << c.sensitivity << " slots " << c.slots.size();
    }
}

// Offsets that cancel to exactly 0 leave the parameter at its plain value,
// not at the plain value passed through its normalised form and back.
TEST (Voice, SlotsThatCancelLeaveThePlainValue)
{
    const auto base = withMacro().set ("flt1_cutoff", 1234.5f).set ("flt1_res", 0.6f);
    auto cancelling = base;
    testing::route (cancelling, 4, testing::sourceMacro1, "flt1_cutoff", 0.3f);
    testing::route (cancelling, 5, testing::sourceMacro1, "flt1_cutoff", -0.3f);
    auto single = base;
    testing::route (single, 4, testing::sourceMacro1, "flt1_cutoff", 0.3f);

    const auto plain = play (base, 57, 4800);
    EXPECT_EQ (play (cancelling, 57, 4800).left, plain.left);
    EXPECT_NE (play (single, 57, 4800).left, plain.left);
}

TEST (Voice, GlideCovers95PercentInTheGlideTimeAndAShortGlideJumps)
{
    VoiceRig gliding (Patch {}.set ("voice_glide", 0.1f));
    gliding.start (60, 1.0f, 48.0f);
    gliding.render (4800); // 0.1 s
    EXPECT_NEAR (gliding.voice.glideNote, 60.0 - 12.0 * std::exp (-3.0 * 0.1 / static_cast<double> (0.1f)), 1e-9);

    VoiceRig jumping (Patch {}.set ("voice_glide", 0.001f));
    jumping.start (60, 1.0f, 48.0f);
    jumping.render (16);
    EXPECT_EQ (jumping.voice.glideNote, 60.0);
}

TEST (Voice, NoiseFadesBy60DecibelsInItsDecayTimeOrHoldsAtTheTopOfTheRange)
{
    const auto noise = [] (float decay)
    {
        return Patch {}.set ("oscA_on", 0.0f).set ("noise_on", 1.0f).set ("noise_level", 1.0f).set ("noise_route", 3.0f)
                       .set ("noise_decay", decay);
    };
    const auto windowLevelDb = [] (const Stereo& out, double centreSeconds)
    {
        const auto centre = static_cast<std::size_t> (centreSeconds * rate);
        return testing::decibels (rms (out.left, centre - 1200, centre + 1200));
    };

    const auto fading = play (noise (0.25f), 60, 24000);
    EXPECT_NEAR (windowLevelDb (fading, 0.3) - windowLevelDb (fading, 0.05), -60.0, 1.5);

    const auto held = play (noise (5.0f), 60, 24000);
    EXPECT_NEAR (windowLevelDb (held, 0.3) - windowLevelDb (held, 0.05), 0.0, 1.0);
}

constexpr int noiseSpectrumOrder = 16;

// The spectrum (2^16 points, Hann-windowed) of noise of one colour, always
// from the same seed.
std::vector<float> noiseSpectrum (float colour)
{
    constexpr std::size_t length = std::size_t { 1 } << noiseSpectrumOrder;
    NoiseSource noise;
    noise.prepare (rate);
    noise.start (12346u);
    std::vector<float> samples (length);
    for (std::size_t n = 0; n < length; ++n)
    {
        const double hann = 0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * static_cast<double> (n) / length);
        samples[n] = noise.next (colour, 1.0f, 1.0f) * static_cast<float> (hann);
    }
    return testing::magnitudeSpectrum (samples, noiseSpectrumOrder);
}

// The colour's power response: with the one-pole low-pass
// L(z) = a / (1 - (1 - a) z^-1), a blend towards 2.5 L at 500 Hz below 0 and
// towards 1.6 (1 - L) at 4 kHz above 0.
double colourResponse (float colour, double frequencyHz)
{
    const auto lowPass = [frequencyHz] (double cornerHz)
    {
        const double a = 1.0 - std::exp (-2.0 * std::numbers::pi * cornerHz / rate);
        return a / (1.0 - (1.0 - a) * std::polar (1.0, -2.0 * std::numbers::pi * frequencyHz / rate));
    };
    const double c = colour;
    const auto response = c < 0.0 ? 1.0 - c * (2.5 * lowPass (500.0) - 1.0)
                                  : 1.0 + c * (1.6 * (1.0 - lowPass (4000.0)) - 1.0);
    return std::norm (response);
}

// From one seed the white noise underneath is the same, so each band's power
// against white is the colour's response averaged over the band.
TEST (Voice, NoiseColourLeansOnFiveHundredHertzOrFourKilohertz)
{
    const auto white = noiseSpectrum (0.0f);
    const double binHz = rate / static_cast<double> (1 << noiseSpectrumOrder);
    const std::pair<double, double> bands[] = { { 50.0, 250.0 }, { 1000.0, 2000.0 }, { 8000.0, 16000.0 } };

    for (const float colour : { -1.0f, -0.5f, 0.5f, 1.0f })
    {
        const auto tilted = noiseSpectrum (colour);
        for (const auto& [lowHz, highHz] : bands)
        {
            double measured = 0.0, reference = 0.0, expected = 0.0;
            const auto firstBin = static_cast<std::size_t> (lowHz / binHz);
            const auto endBin = static_cast<std::size_t> (highHz / binHz);
            for (auto bin = firstBin; bin < endBin; ++bin)
            {
                const double whitePower = static_cast<double> (white[bin]) * white[bin];
                measured += static_cast<double> (tilted[bin]) * tilted[bin];
                reference += whitePower;
                expected += colourResponse (colour, static_cast<double> (bin) * binHz) * whitePower;
            }
            // Power ratios in dB, to 0.05 dB.
            const double measuredDb = 0.5 * testing::decibels (measured / reference);
            EXPECT_NEAR (measuredDb, 0.5 * testing::decibels (expected / reference), 0.05)
                << "colour " << colour << ", " << lowHz << " to " << highHz << " Hz";
        }
    }
}

// Harmonic amplitudes of a 110 Hz sub over one second, Hann-windowed.
std::array<double, 3> harmonics (const std::vector<float>& samples)
{
    const std::size_t from = 4800, length = 48000;
    std::vector<float> windowed (length);
    double windowSum = 0.0;
    for (std::size_t n = 0; n < length; ++n)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * static_cast<double> (n) / length);
        windowed[n] = static_cast<float> (samples[from + n] * w);
        windowSum += w;
    }
    std::array<double, 3> amplitudes {};
    for (std::size_t k = 0; k < amplitudes.size(); ++k)
        amplitudes[k] = 2.0 * testing::magnitudeAt (windowed, 110.0 * static_cast<double> (k + 1), rate) / windowSum;
    return amplitudes;
}

TEST (Voice, SubShapesAreSineTriangleSawAndSquareAtTheirThirds)
{
    struct Case
    {
        float shape;
        double fundamental, second, third; // the first two times 0.8, the others relative to the fundamental
    };
    constexpr double pi = std::numbers::pi;
    for (const auto& c : { Case { 0.0f, 0.8, 0.0, 0.0 }, Case { 1.0f / 3.0f, 0.8 * 8.0 / (pi * pi), 0.0, 1.0 / 9.0 },
                           Case { 2.0f / 3.0f, 0.8 * 2.0 / pi, 0.5, 1.0 / 3.0 }, Case { 1.0f, 0.8 * 4.0 / pi, 0.0, 1.0 / 3.0 } })
    {
        const auto levels = harmonics (play (subAlone (c.shape), 45, 4800 + 48000).left);
        EXPECT_NEAR (levels[0], c.fundamental, 0.002) << c.shape;
        EXPECT_NEAR (levels[1] / levels[0], c.second, 0.002) << c.shape;
        EXPECT_NEAR (levels[2] / levels[0], c.third, 0.002) << c.shape;
    }
}

// The sub at 1760 Hz on each route; a filter that is on is a 100 Hz low-pass
// that all but silences it. Gains are relative to the direct route.
TEST (Voice, RouteBusesFeedTheFiltersInSeriesOrInParallel)
{
    struct Case
    {
        const char* name;
        float routing, filter1, filter2;
        std::array<double, 4> gains; // routes filter 1, filter 2, both, direct
    };
    const std::vector<Case> cases {
        { "serial, filters off", 0, 0, 0, { 1, 1, 1, 1 } },
        { "parallel, filters off", 1, 0, 0, { 1, 1, 2, 1 } },
        { "serial, filter 1", 0, 1, 0, { 0, 1, 0, 1 } },
        { "parallel, filter 1", 1, 1, 0, { 0, 1, 1, 1 } },
        { "serial, filter 2", 0, 0, 1, { 0, 0, 0, 1 } },
        { "parallel, filter 2", 1, 0, 1, { 1, 0, 1, 1 } },
    };

    for (const auto& c : cases)
    {
        const auto patch = subAlone().set ("sub_level", 0.4f).set ("flt_routing", c.routing).set ("flt1_on", c.filter1)
                               .set ("flt2_on", c.filter2).set ("flt1_cutoff", 100.0f).set ("flt2_cutoff", 100.0f)
                               .set ("flt1_res", 0.0f).set ("flt2_res", 0.0f);
        const double direct = rms (play (Patch { patch }.set ("sub_route", 3.0f), 93, 9600).left, 4800, 9600);
        for (int route = 0; route < 4; ++route)
        {
            const auto out = play (Patch { patch }.set ("sub_route", static_cast<float> (route)), 93, 9600);
            EXPECT_NEAR (rms (out.left, 4800, 9600) / direct, c.gains[static_cast<std::size_t> (route)], 0.01)
                << c.name << ", route " << route;
        }
    }
}

// Key tracking at 100 % moves the cutoff an octave per octave from note 60:
// the same as the moved cutoff set directly.
TEST (Voice, KeyTrackingMovesTheCutoffWithTheNote)
{
    const auto noiseThroughFilter = Patch {}.set ("oscA_on", 0.0f).set ("noise_on", 1.0f).set ("flt1_res", 0.5f);
    for (const auto& [note, cutoff] : { std::pair { 72, 2000.0f }, std::pair { 48, 500.0f }, std::pair { 84, 4000.0f } })
    {
        const auto tracked = play (Patch { noiseThroughFilter }.set ("flt1_cutoff", 1000.0f).set ("flt1_key", 1.0f), note, 2400);
        const auto fixed = play (Patch { noiseThroughFilter }.set ("flt1_cutoff", cutoff), note, 2400);
        EXPECT_EQ (tracked.left, fixed.left) << note;
    }
}

// The mod envelope moves the cutoff by up to eight octaves: held at its full
// level, an amount of 1/4 sounds as the cutoff two octaves up and -1/8 as one
// octave down. The first control blocks run before the envelope has risen,
// so the outputs meet once the filter has forgotten them.
TEST (Voice, ModEnvelopeMovesTheCutoffByEightOctavesAtFullAmount)
{
    const auto noiseThroughFilter = Patch {}.set ("oscA_on", 0.0f).set ("noise_on", 1.0f).set ("flt1_res", 0.5f);
    for (const auto& [amount, cutoff] : { std::pair { 0.25f, 4000.0f }, std::pair { -0.125f, 500.0f } })
    {
        const auto enveloped = play (Patch { noiseThroughFilter }.set ("flt1_cutoff", 1000.0f).set ("flt1_env", amount)
                                         .set ("env2_sustain", 1.0f), 60, 4800);
        const auto fixed = play (Patch { noiseThroughFilter }.set ("flt1_cutoff", cutoff), 60, 4800);
        for (std::size_t n = 2400; n < 4800; ++n)
            ASSERT_NEAR (enveloped.left[n], fixed.left[n], 1e-6) << "amount " << amount << ", sample " << n;
    }
}

// Each filter's mix blends its output with its input; mix 0 is the filter off.
TEST (Voice, FilterMixBlendsFilteredAndDrySignals)
{
    for (const std::string filter : { "flt1_", "flt2_" })
    {
        const auto base = Patch {}.set ("oscA_on", 0.0f).set ("noise_on", 1.0f).set ("flt1_on", 0.0f)
                              .set ("noise_route", filter == "flt1_" ? 0.0f : 1.0f).set (filter + "on", 1.0f)
                              .set (filter + "cutoff", 500.0f);
        const auto dry = play (Patch { base }.set (filter + "on", 0.0f), 60, 2400);
        const auto wet = play (Patch { base }.set (filter + "mix", 1.0f), 60, 2400);
        EXPECT_EQ (play (Patch { base }.set (filter + "mix", 0.0f), 60, 2400).left, dry.left) << filter;

        const auto blended = play (Patch { base }.set (filter + "mix", 0.3f), 60, 2400);
        for (std::size_t n = 0; n < dry.left.size(); ++n)
            ASSERT_NEAR (blended.left[n], dry.left[n] + 0.3f * (wet.left[n] - dry.left[n]), 1e-6) << filter << ", sample " << n;
    }
}

// A ring-modulated A, panned hard left, is silent unless its modulator B
// plays: A hears B, not C. B and C are panned hard right.
TEST (Voice, OscillatorAHearsOscillatorB)
{
    for (const bool bOn : { false, true })
    {
        const auto patch = Patch {}
                               .set ("oscA_warpMode", 11.0f)
                               .set ("oscA_warp", 1.0f)
                               .set ("oscA_pan", -1.0f)
                               .set ("oscB_on", bOn ? 1.0f : 0.0f)
                               .set ("oscC_on", bOn ? 0.0f : 1.0f)
                               .set ("oscB_pan", 1.0f)
                               .set ("oscC_pan", 1.0f)
                               .set ("oscB_semi", 7.0f);
        const auto out = play (patch, 60, 4800);
        EXPECT_GT (testing::peakOf (out.right, 0, 4800), 0.1f);
        if (bOn)
            EXPECT_GT (testing::peakOf (out.left, 0, 4800), 0.05f);
        else
            EXPECT_EQ (testing::peakOf (out.left, 0, 4800), 0.0f);
    }
}

// A source switched on during a note starts at that note's pitch, whatever
// the voice played before: after note 108 has rung out, note 36 with the
// source switched on half way sounds as on a voice that never played. A
// stale increment would sweep its first control block from four octaves up.
TEST (Voice, ASourceSwitchedOnMidNoteStartsAtTheNotesPitch)
{
    for (const std::string source : { "oscB_on", "oscC_on", "sub_on" })
    {
        const auto switchedOnMidNote = [&source] (bool afterAnotherNote)
        {
            VoiceRig rig (Patch {}.set (source, 1.0f));
            if (afterAnotherNote)
            {
                rig.start (108);
                rig.render (2400);
                rig.voice.release();
                rig.render (4800);
            }
            rig.patch.set (source, 0.0f);
            rig.start (36);
            rig.render (1000);
            rig.patch.set (source, 1.0f);
            return rig.render (2400);
        };

        const auto fresh = switchedOnMidNote (false);
        EXPECT_EQ (switchedOnMidNote (true).left, fresh.left) << source;
    }
}

// Each matrix source drives a slot on "allPitch" at 1/24, so the note sounds
// the source's value in semitones sharp: the envelopes at their sustain
// levels, the note's distance from 60 in units of 48 (clamped to -1..1), and
// the per-note random value drawn from the note seed.
TEST (Voice, MatrixSourcesGiveTheEnvelopesTheNoteAndTheNotesRandomValue)
{
    enum Source
    {
        ampEnv = 1,
        modEnv = 2,
        pitchEnv = 3,
        noteSource = 7,
        randomSource = 10
    };
    const auto sustaining = [] (const char* envelope, float level)
    {
        const std::string prefix = envelope;
        return Patch {}.set (prefix + "attack", 0.001f).set (prefix + "decay", 0.01f).set (prefix + "sustain", level);
    };
    // The bipolar value of x = seed 93762557 + 1015568748 (mod 2^32) for the rig's seed 12346.
    const std::uint32_t randomState = 12346u * 93762557u + 1015568748u;
    const double randomValue = static_cast<double> (randomState >> 8) / 8388607.5 - 1.0;

    struct Case
    {
        const char* name;
        int source;
        Patch patch;
        int note;
        double semitonesSharp;
    };
    const Case cases[] = {
        { "Env 1 (amp) at its sustain", ampEnv, sustaining ("env1_", 0.7f), 69, 0.7 },
        { "Env 2 (mod) at its sustain", modEnv, sustaining ("env2_", 0.45f), 69, 0.45 },
        { "Env 3 (pitch) at its sustain", pitchEnv, sustaining ("env3_", 0.3f), 69, 0.3 },
        { "note 93", noteSource, Patch {}, 93, 33.0 / 48.0 },
        { "note 36", noteSource, Patch {}, 36, -0.5 },
        { "note 6, clamped", noteSource, Patch {}, 6, -1.0 },
        { "random", randomSource, Patch {}, 69, randomValue },
    };
    for (const auto& c : cases)
    {
        auto patch = c.patch;
        testing::route (patch, 2, c.source, "allPitch", 1.0f / 24.0f);
        const auto out = play (patch, c.note, 48000);
        EXPECT_NEAR (semitonesFromA4 (out, 4800) - (c.note - 69), c.semitonesSharp, 0.002) << c.name;
    }
}

// A voice's filters keep their state from one note to the next while it
// sounds, and start clean when an idle voice starts. With every envelope
// fallen to a silent sustain, a retriggered note starts from the same levels
// as on a fresh voice, so only a carried filter state tells them apart.
TEST (Voice, FiltersCarryTheirStateToTheNextNoteUnlessTheVoiceWasIdle)
{
    auto patch = Patch {}.set ("flt1_cutoff", 300.0f).set ("flt1_res", 0.9f);
    for (const std::string envelope : { "env1_", "env2_", "env3_" })
        patch.set (envelope + "decay", 0.005f).set (envelope + "sustain", 0.0f);

    VoiceRig fresh (patch);
    fresh.start (48);
    const auto clean = fresh.render (2400);

    VoiceRig retriggered (patch);
    retriggered.start (60);
    retriggered.render (2400);
    ASSERT_TRUE (retriggered.voice.active);
    ASSERT_EQ (retriggered.voice.ampEnv.level, 0.0f);
    retriggered.start (48);
    EXPECT_NE (retriggered.render (2400).left, clean.left);

    VoiceRig restarted (patch);
    restarted.start (60);
    restarted.render (2400);
    restarted.voice.release();
    restarted.render (2400);
    ASSERT_FALSE (restarted.voice.active);
    restarted.start (48);
    EXPECT_EQ (restarted.render (2400).left, clean.left);
}

} // namespace
} // namespace quorvane::engine
