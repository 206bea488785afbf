// The engine's sound path: the default patch, qualities, output layouts, the
// master stage, the tempo and the floating-point mode.

#include "EngineFixture.h"

#include "engine/MasterClip.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvane::engine
{
namespace
{
using testing::Patch;
using testing::noteOff;
using testing::noteOn;
using testing::renderScript;

constexpr double rate = 48000.0;

// Oscillator A's first frame is a sine peaking at 0.9; its level is 0.75, the
// velocity gain at full velocity 1 and the master level 0.5012.
constexpr float defaultPatchPeak = 0.9f * 0.75f * 0.5012f;

TEST (SynthEngine, DefaultPatchPlaysA440OnBothChannelsThenFallsExactlySilent)
{
    SynthEngine engine;
    engine.prepare (rate, 512);
    const int second = static_cast<int> (rate);
    const auto out = renderScript (engine, Patch {}, { noteOn (0, 69, 127), noteOff (second, 69) }, 2 * second, 480);

    EXPECT_EQ (out.left, out.right);
    EXPECT_NEAR (testing::frequencyOf (out.left, rate, 4800, static_cast<std::size_t> (second)), 440.0, 0.01);
    // The expected peak is 0.9 * 0.75 * 0.5012, about 0.338, far enough below 0.8 for the clipper
    // to pass it unchanged.
    EXPECT_NEAR (testing::peakOf (out.left, 4800, static_cast<std::size_t> (second)), defaultPatchPeak, 0.002f);

    // The 50 ms release has ended well within 100 ms; effects are off, so
    // nothing is left but zeros.
    const auto silentFrom = static_cast<std::size_t> (second + 4800);
    EXPECT_EQ (testing::peakOf (out.left, silentFrom, out.left.size()), 0.0f);
    // Silence alone would not show that the voice has been freed for another note.
    EXPECT_FALSE (engine.getVoice (0).active);
}

TEST (SynthEngine, EveryQualityPlaysTheDefaultPatchInTuneAndAtItsLevel)
{
    for (const float quality : { 0.0f, 1.0f, 2.0f })
    {
        SynthEngine engine;
        engine.prepare (rate, 256);
        const auto out = renderScript (engine, Patch {}.set ("quality", quality), { noteOn (0, 69, 127) }, 24000, 256);

        EXPECT_NEAR (testing::frequencyOf (out.left, rate, 4800, out.left.size()), 440.0, 0.02) << quality;
        EXPECT_NEAR (testing::peakOf (out.left, 4800, out.left.size()), defaultPatchPeak, 0.003f) << quality;
        // The factor and the interval are what the last render left in the engine: quality 2 runs
        // the voices at twice the rate, and quality 0 halves how often control values are updated.
        EXPECT_EQ (engine.getVoiceFactor(), quality == 2.0f ? 2 : 1);
        EXPECT_EQ (engine.getContext().controlInterval, quality == 0.0f ? 32 : 16) << quality;
    }
}

TEST (SynthEngine, PrepareSetsTheBlockLimitTheMasterRampAndFactorOne)
{
    SynthEngine engine;
    // A block size of 0 is raised to 1. With that limit, the 64-sample blocks rendered below have
    // to be split into single samples.
    engine.prepare (48000.0, 0);
    EXPECT_EQ (engine.getMaxBlockSize(), 1);
    EXPECT_EQ (engine.getMasterRampLength(), 960);

    // Rendered one sample at a time, oversampled, the note still plays in
    // tune and at its level.
    const auto out = renderScript (engine, Patch {}.set ("quality", 2.0f), { noteOn (0, 69, 127) }, 9600, 64);
    EXPECT_NEAR (testing::frequencyOf (out.left, rate, 2400, out.left.size()), 440.0, 0.05);
    EXPECT_NEAR (testing::peakOf (out.left, 2400, out.left.size()), defaultPatchPeak, 0.003f);
    EXPECT_EQ (engine.getVoiceFactor(), 2);

    // Preparing again while the note is still held has to drop the voice, the factor of 2 left by
    // quality 2 and the running time; the ramp is 20 ms again, 0.02 * 24000 = 480 samples.
    engine.prepare (24000.0, 256);
    EXPECT_EQ (engine.getMasterRampLength(), 480);
    EXPECT_EQ (engine.getVoiceFactor(), 1);
    EXPECT_FALSE (engine.getVoice (0).active);
    EXPECT_EQ (engine.getContext().time, 0.0);
}

TEST (SynthEngine, MonoIsTheAverageOfStereoAndExtraChannelsAreCleared)
{
    const std::vector<testing::Step> steps { noteOn (0, 60), noteOn (100, 67), noteOff (3000, 60) };
    // Panning and reverb make the channels differ; with equal channels the average would also hold
    // for a mono output that copied the left.
    const Patch panned = Patch {}.set ("oscA_pan", -0.6f).set ("fxReverb_on", 1.0f);

    SynthEngine stereoEngine, monoEngine;
    stereoEngine.prepare (rate, 512);
    monoEngine.prepare (rate, 512);
    const auto stereo = renderScript (stereoEngine, panned, steps, 6000, 512);
    const auto mono = renderScript (monoEngine, panned, steps, 6000, 512, 120.0, 1);

    ASSERT_NE (stereo.left, stereo.right);
    for (std::size_t n = 0; n < stereo.left.size(); ++n)
        ASSERT_EQ (mono.left[n], (stereo.left[n] + stereo.right[n]) * 0.5f) << n;

    SynthEngine wideEngine;
    wideEngine.prepare (rate, 512);
    juce::AudioBuffer<float> wide (4, 1024);
    // Filling with 0.5 first means channels 2 and 3 can read zero only if render cleared them, and
    // over all 1024 samples, twice the prepared block.
    for (int channel = 0; channel < 4; ++channel)
        juce::FloatVectorOperations::fill (wide.getWritePointer (channel), 0.5f, 1024);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    wideEngine.render (wide, midi, Patch {}.values.data(), {});
    EXPECT_GT (wide.getMagnitude (0, 0, 1024), 0.1f);
    EXPECT_EQ (wide.getMagnitude (2, 0, 1024), 0.0f);
    EXPECT_EQ (wide.getMagnitude (3, 0, 1024), 0.0f);

    juce::AudioBuffer<float> none (0, 256);
    wideEngine.render (none, {}, Patch {}.values.data(), {}); // renders nothing and does not crash
}

TEST (SynthEngine, MasterLevelChangesRampLinearlyOverTwentyMilliseconds)
{
    for (const double sampleRate : { 48000.0, 24000.0 })
    {
        const int changeAt = 1024;
        const int ramp = static_cast<int> (0.02 * sampleRate);
        const Patch quiet = Patch {}.set ("master_level", 0.25f);
        const std::vector<testing::Step> notes { noteOn (0, 57) };
        auto louder = notes;
        // Doubling 0.25 to 0.5 keeps the peak near 0.34, below the clipper's knee, so the ratio of
        // the two outputs is the gain itself.
        louder.push_back (testing::setParameter (changeAt, "master_level", 0.5f));

        SynthEngine steady, changed;
        steady.prepare (sampleRate, 256);
        changed.prepare (sampleRate, 256);
        const auto a = renderScript (steady, quiet, notes, changeAt + ramp + 512, 256);
        const auto b = renderScript (changed, quiet, louder, changeAt + ramp + 512, 256);

        for (int j = -10; j < ramp + 500; ++j)
        {
            const auto n = static_cast<std::size_t> (changeAt + j);
            if (std::abs (a.left[n]) < 0.01f)
                continue;
            // The first sample after the change already has one step: at 48 kHz, j = 0 expects 1 +
            // 1/960, j = 479 expects 1.5 and j = 959 reaches 2.
            const double expectedGain = j < 0 ? 1.0 : j >= ramp ? 2.0 : 1.0 + (j + 1.0) / ramp;
            ASSERT_NEAR (b.left[n] / a.left[n], expectedGain, 1e-4) << sampleRate << " Hz, sample " << j;
        }
    }
}

// The owner's gain joins the master level ahead of the clipper: its ramp advances one step per sample
// through the sub-blocks of one long render, and a gain that would carry the sound past full scale is
// clipped like a raised master.
TEST (SynthEngine, OwnersGainRampsWithTheMasterAheadOfTheClipper)
{
    constexpr int length = 4096;
    constexpr int ramp = 1000;
    const auto renderWith = [] (juce::LinearSmoothedValue<float>* gain) {
        SynthEngine engine;
        engine.prepare (rate, 256); // a render of `length` samples runs in sub-blocks of 256
        juce::AudioBuffer<float> buffer (2, length);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 69, static_cast<juce::uint8> (127)), 0);
        if (gain != nullptr)
            engine.render (buffer, midi, Patch {}.values.data(), {}, *gain);
        else
            engine.render (buffer, midi, Patch {}.values.data(), {});
        return std::vector<float> (buffer.getReadPointer (0), buffer.getReadPointer (0) + length);
    };
    const auto unity = renderWith (nullptr);

    juce::LinearSmoothedValue<float> rising;
    // reset fixes the number of steps and setCurrentAndTargetValue the start; setTargetValue comes
    // last because it begins the ramp, here 0.001 per sample.
    rising.reset (ramp);
    rising.setCurrentAndTargetValue (1.0f);
    rising.setTargetValue (2.0f);
    const auto ramped = renderWith (&rising);
    int checked = 0;
    for (int n = 0; n < length; ++n)
    {
        const auto i = static_cast<std::size_t> (n);
        if (std::abs (unity[i]) < 0.01f)
            continue;
        // Sample 0 already has the first step, 1.001, and sample 999 the last, 2. The ramp crosses
        // sub-blocks at 256, 512 and 768, where one restarted or advanced once per sub-block would
        // depart from this line.
        const float expected = n < ramp ? 1.0f + static_cast<float> (n + 1) / ramp : 2.0f;
        ASSERT_NEAR (ramped[i] / unity[i], expected, 1e-4f) << n;
        ++checked;
    }
    // Guards against a loop that passes by skipping: a silent reference would leave nothing
    // checked.
    EXPECT_GT (checked, length / 2);

    // Built with current and target equal, so the gain is 8 from the first sample, taking the peak
    // of about 0.34 to 2.7.
    juce::LinearSmoothedValue<float> loud { 8.0f };
    const auto clipped = renderWith (&loud);
    for (std::size_t i = 0; i < unity.size(); ++i)
    {
        ASSERT_LE (std::abs (clipped[i]), 0.999f) << i;
        // unity stays below 0.8 and so comes through the clipper unchanged, which lets it stand
        // for the clipper's input divided by 8.
        ASSERT_NEAR (clipped[i], masterClip (unity[i] * 8.0f), 1e-5f) << i;
    }
    EXPECT_GT (testing::peakOf (clipped, 0, clipped.size()), 0.99f) << "8 times the default patch passes the clipper's knee";
}

TEST (SynthEngine, MasterClipperPassesUpToPointEightAndNeverExceedsPoint999)
{
    struct Case
    {
        float in, out;
    };
    // The inputs lie below the knee, at its start, inside it and on the flat top, with negative
    // ones for symmetry. Inside, 1.0 expects 0.8 + 0.199 * 28 / 36, about 0.955.
    for (const auto& c : { Case { 0.5f, 0.5f }, Case { 0.8f, 0.8f }, Case { -0.8f, -0.8f }, Case { 1.4f, 0.999f },
                           Case { 2.0f, 0.999f }, Case { -7.0f, -0.999f },
                           Case { 1.0f, 0.8f + 0.199f * (28.0f / 36.0f) } })
        EXPECT_NEAR (masterClip (c.in), c.out, 1e-6f) << c.in;

    // Continuous and rising through the knee.
    float previous = masterClip (0.79f);
    for (float y = 0.79f; y < 1.5f; y += 0.001f)
    {
        const float clipped = masterClip (y);
        ASSERT_GE (clipped, previous - 1e-6f) << y; // rounding at the flat top
        // A step of 0.001 has to raise the output by less than 0.0011, so the slope stays under
        // 1.1 and a jump would fail.
        ASSERT_LT (clipped - previous, 0.0011f) << y;
        previous = clipped;
    }
}

// A synced LFO bends the pitch and a synced delay echoes: both follow the
// tempo, which a value not above 1 or not finite replaces by 120.
TEST (SynthEngine, TempoOutsideItsRangeCountsAs120)
{
    struct Case
    {
        double bpm, used;
    };
    auto patch = Patch {}.set ("lfo1_rateSync", 3.0f).set ("fxDelay_on", 1.0f).set ("fxDelay_timeSync", 0.0f);
    testing::route (patch, 1, testing::sourceLfo1, "allPitch", 0.1f);
    const auto played = [&] (double bpm)
    {
        SynthEngine engine;
        engine.prepare (rate, 256);
        // Braces evaluate their elements from left to right, so the tempo is read from the context
        // after the render has set it.
        return std::pair { renderScript (engine, patch, { noteOn (0, 60) }, 9600, 256, bpm), engine.getContext().bpm };
    };

    // The lower bound is exclusive: 1.0 is replaced while 1.5 is kept. NaN and infinity cover the
    // values that are not finite.
    for (const auto& c : { Case { 0.0, 120.0 }, Case { 1.0, 120.0 }, Case { 1.5, 1.5 }, Case { -90.0, 120.0 },
                           Case { std::nan (""), 120.0 }, Case { HUGE_VAL, 120.0 }, Case { 174.0, 174.0 } })
    {
        const auto [out, bpm] = played (c.bpm);
        EXPECT_EQ (bpm, c.used) << c.bpm;
        // The output has to match too, since the context could report 120 while the LFO or the
        // delay used the raw value.
        EXPECT_EQ (out.left, played (c.used).first.left) << c.bpm;
    }
}

TEST (SynthEngine, RenderRestoresTheCallersFloatingPointMode)
{
    SynthEngine engine;
    engine.prepare (rate, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 0);

    for (const bool flushing : { false, true })
    {
        juce::FloatVectorOperations::enableFlushToZeroMode (flushing);
        juce::FloatVectorOperations::disableDenormalisedNumberSupport (flushing);
        engine.render (buffer, midi, Patch {}.values.data(), {});
        EXPECT_EQ (juce::FloatVectorOperations::areDenormalsDisabled(), flushing);
    }
    // The mode belongs to the thread and outlives the test; left on, it would change the
    // arithmetic of tests run after this one.
    juce::FloatVectorOperations::enableFlushToZeroMode (false);
    juce::FloatVectorOperations::disableDenormalisedNumberSupport (false);
}

TEST (SynthEngine, ValuesOutsideTheirRangesAreClampedAndNaNTakesTheDefault)
{
    const std::vector<testing::Step> notes { noteOn (0, 60) };
    auto wild = Patch {};
    for (auto& value : wild.values)
        value = std::nan ("");
    // Set after the fill, or NaN would overwrite them. Infinity counts as too large and is clamped
    // to 1.995, unlike NaN, which takes the default.
    wild.set ("oscA_fine", 1e30f).set ("flt1_cutoff", -1e30f).set ("master_level", HUGE_VALF);

    auto tame = Patch {};
    tame.set ("oscA_fine", 100.0f).set ("flt1_cutoff", 20.0f).set ("master_level", 1.995f);

    SynthEngine a, b;
    a.prepare (rate, 256);
    b.prepare (rate, 256);
    const auto wildOut = renderScript (a, wild, notes, 4096, 256);
    const auto tameOut = renderScript (b, tame, notes, 4096, 256);
    EXPECT_EQ (wildOut.left, tameOut.left);
    EXPECT_EQ (wildOut.right, tameOut.right);
}

} // namespace
} // namespace quorvane::engine
