/*
 * Holds the sound analyser to fixed numbers: what it renders from a patch, and the descriptor,
 * loudness, features and preview level it derives from the render. Some tests run a whole
 * analysis; others hand over synthetic stereo, for which the expected values can be worked out by
 * hand. One analyser is shared between tests and keeps its last render, so a test that reads its
 * buffer has to render first. Many results are compared for exact equality, which holds only while
 * a render depends on nothing but its patch.
 */
#include "plugin/SoundAnalyser.h"
#include "plugin/ScopedFloatMode.h"
#include "tests/plugin/AnalyserPatches.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <functional>
#include <thread>

namespace quorvane
{
namespace
{
using testing::PatchValues;

constexpr int N = SoundAnalyser::renderLength;

// Built on the first call and kept for the rest of the run. Every test that uses it inherits
// whatever the one before left in its buffer.
SoundAnalyser& sharedAnalyser()
{
    static SoundAnalyser analyser;
    return analyser;
}

// Fills both channels from functions of the sample index, over exactly the length of a render.
// descriptorOf needs both channels: it throws on a buffer with one.
juce::AudioBuffer<float> stereo (const std::function<float (int)>& left, const std::function<float (int)>& right)
{
    juce::AudioBuffer<float> sound (2, N);
    for (int n = 0; n < N; ++n)
    {
        sound.setSample (0, n, left (n));
        sound.setSample (1, n, right (n));
    }
    return sound;
}

// 440 Hz at the analyser's rate of 24 kHz with a peak of 0.3, so one period is about 54.5 samples.
float tone (int n) { return 0.3f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * n / 24000.0)); }

TEST (SoundAnalyser, SilentPatchGivesTheDocumentedDescriptorAndNoFeatures)
{
    auto& analyser = sharedAnalyser();
    const auto analysis = analyser.analyse (testing::silentPatch());

    // Values 32 to 41 are the level contour, where -1 stands for 60 dB below the reference. Value
    // 46 is the width, (side over mid in dB + 40) / 40: two equal floors give 0 dB and therefore
    // 1.
    std::vector<float> expected (50, 0.0f);
    std::fill (expected.begin() + 32, expected.begin() + 42, -1.0f);
    expected[46] = 1.0f; // side and mid both sit at the 1e-12 floor
    EXPECT_EQ (analysis.descriptor.values, expected);
    EXPECT_EQ (analysis.loudness, 0.0f);
    EXPECT_EQ (analysis.features, (guess::SearchSpace::Features {}));
}

TEST (SoundAnalyser, MelBandsCoverTheirDocumentedBins)
{
    const auto& bands = sharedAnalyser().getBands();
    ASSERT_EQ (bands.size(), 24u);
    // Inclusive: ten weights from bin 2 end at bin 11, and a hundred from bin 371 end at bin 470.
    const auto lastBin = [] (const SoundAnalyser::MelBand& band) { return band.firstBin + static_cast<int> (band.weights.size()) - 1; };
    EXPECT_EQ (bands.front().firstBin, 2);
    EXPECT_EQ (lastBin (bands.front()), 11);
    EXPECT_EQ (bands.back().firstBin, 371);
    EXPECT_EQ (lastBin (bands.back()), 470);
    for (const auto& band : bands)
    {
        EXPECT_GE (band.firstBin, 1);
        EXPECT_LE (lastBin (band), 512);
        EXPECT_GT (*std::max_element (band.weights.begin(), band.weights.end()), 0.5f); // a peak near the centre
        for (float weight : band.weights)
            EXPECT_TRUE (weight >= 0.0f && weight <= 1.0f);
    }
}

TEST (SoundAnalyser, ContourWindowsStartFiveMillisecondsBeforeTheirTimes)
{
    // Each window is 120 samples long, 5 ms at 24 kHz: the first covers samples 180 to 299. The
    // seventh ends at 11819, while a rendered note is still held, and the eighth starts at 13140,
    // after its release at 12000.
    const std::array<int, 10> starts { 180, 660, 1380, 2820, 5220, 8340, 11700, 13140, 15540, 18660 };
    for (int point = 0; point < 10; ++point)
        EXPECT_EQ (SoundAnalyser::contourWindowStart (point), starts[(std::size_t) point]) << "point " << point;

    // A burst filling exactly one point's window: that point is at the reference, every other at -60 dB.
    for (int point = 0; point < 10; ++point)
    {
        const int start = starts[(std::size_t) point];
        const auto burst = [start] (int n) { return n >= start && n < start + 120 ? 0.5f : 0.0f; };
        const auto values = sharedAnalyser().descriptorOf (stereo (burst, burst)).values;
        // The loudest point is the reference and scores 0; a silent window stops at the -60 dB
        // floor and scores -1. The windows do not overlap, so the burst reaches just one of them.
        for (int other = 0; other < 10; ++other)
            EXPECT_FLOAT_EQ (values[(std::size_t) (32 + other)], other == point ? 0.0f : -1.0f) << point << " " << other;
    }
}

TEST (SoundAnalyser, WidthAndDecorrelationOfSyntheticStereo)
{
    struct Case
    {
        const char* name;
        std::function<float (int)> right;
        float width;
        float decorrelation;
    };
    // With mid as half the sum and side as half the difference, R = L / 2 gives 3/4 and 1/4 of L:
    // an energy ratio of 1/9, or -9.54 dB, and a width of (-9.54 + 40) / 40 = 0.76. R = 0 makes
    // them equal, 0 dB and width 1. R = -L leaves no mid at all, and the width is held at 1.
    const std::vector<Case> cases {
        { "R = L", tone, 0.0f, 0.0f },
        { "R = -L", [] (int n) { return -tone (n); }, 1.0f, 1.0f },
        { "R = 0", [] (int) { return 0.0f; }, 1.0f, 0.0f },
        { "R = L / 2", [] (int n) { return 0.5f * tone (n); }, static_cast<float> ((10.0 * std::log10 (1.0 / 9.0) + 40.0) / 40.0), 0.0f },
    };
    for (const auto& c : cases)
    {
        const auto values = sharedAnalyser().descriptorOf (stereo (tone, c.right)).values;
        EXPECT_NEAR (values[46], c.width, 1e-6) << c.name;
        EXPECT_NEAR (values[47], c.decorrelation, 1e-6) << c.name;
    }
}

TEST (SoundAnalyser, SilenceDuringTheFirstThreeFramesGivesNoAttackSpectrum)
{
    // The tone starts at sample 2048, about 85 ms in. Values 24 to 31 describe the attack alone
    // and stay zero, while value 0 belongs to the spectrum of the whole sound.
    const auto late = [] (int n) { return n >= 2048 ? tone (n) : 0.0f; };
    const auto values = sharedAnalyser().descriptorOf (stereo (late, late)).values;
    for (int channel = 24; channel < 32; ++channel)
        EXPECT_EQ (values[(std::size_t) channel], 0.0f) << channel;
    EXPECT_NE (values[0], 0.0f); // the held sound still has a shape
}

TEST (SoundAnalyser, NoteSoundsUntilSample12000AndThenReleases)
{
    auto& analyser = sharedAnalyser();
    // Release 1 ms: the sound ends right after the note-off.
    analyser.render (testing::withValues (testing::defaultPatch(), { { "env1_release", 0.001f } }));
    const auto rms = [&] (int from, int to)
    {
        const auto range = juce::Range<int> (from, to);
        return analyser.getBuffer().getRMSLevel (0, range.getStart(), range.getLength());
    };
    // The first stretch is the last 200 samples before the note-off. The second starts 600 samples
    // after it, 25 ms later, by when a 1 ms release has long faded.
    EXPECT_GT (rms (11800, 12000), 0.01f);
    EXPECT_LT (rms (12600, N), 1e-4f);
}

// The render is note 48 at velocity 102 from sample 0, released at exactly sample 12000 (offset 224
// of the block at 11776), in blocks of 256 at 24 kHz: a reference engine driven that way gives the
// same samples, where a release one block edge or a few samples off would not.
TEST (SoundAnalyser, RenderReleasesTheNoteAtExactlySample12000)
{
    auto& analyser = sharedAnalyser();
    const auto patch = testing::withValues (testing::defaultPatch(), { { "env1_release", 0.001f } });
    analyser.render (patch);

    // The samples below are compared for equality, so the reference must not run in whatever
    // rounding or denormal mode the test thread happens to have.
    const ScopedFloatMode floatMode;
    engine::SynthEngine reference;
    reference.prepare (24000.0, 256);
    juce::AudioBuffer<float> expected (2, N);
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;
    for (int offset = 0; offset < N; offset += 256)
    {
        midi.clear();
        if (offset == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 48, static_cast<juce::uint8> (102)), 0);
        if (offset == 11776)
            midi.addEvent (juce::MidiMessage::noteOff (1, 48, static_cast<juce::uint8> (0)), 224);
        // The last block is cut to what is left of the render, so that the copy into expected
        // stays in bounds. The final flag lets the buffer shrink without reallocating.
        block.setSize (2, std::min (256, N - offset), false, false, true);
        reference.render (block, midi, patch.data(), engine::SynthEngine::Transport { 120.0 });
        for (int channel = 0; channel < 2; ++channel)
            expected.copyFrom (channel, offset, block, channel, 0, block.getNumSamples());
    }

    const auto& rendered = analyser.getBuffer();
    for (int channel = 0; channel < 2; ++channel)
        for (int n = 0; n < N; ++n)
            ASSERT_EQ (rendered.getSample (channel, n), expected.getSample (channel, n)) << "channel " << channel << ", sample " << n;
}

// A preview holds its note three times as long as the descriptor's render: a slow attack keeps growing
// after the held half second, and the preview's level is its loudest half second. The peak counts
// either channel: here the sound is on the right one alone.
TEST (SoundAnalyser, PreviewLevelIsTheLoudestHalfSecondOfThePreviewNoteAndThePeakOfEitherChannel)
{
    SoundAnalyser analyser;
    // Panned hard right, so the peak can come from one channel only. With full sustain and an
    // attack of 1 s, the level is still rising when the descriptor's note ends at 0.5 s.
    const auto analysis = analyser.analyse (testing::withValues (testing::defaultPatch(), { { "oscA_pan", 1.0f },
                                                                                           { "env1_attack", 1.0f },
                                                                                           { "env1_sustain", 1.0f } }));
    const auto& sound = analyser.getPreviewBuffer();
    // Two seconds at 24 kHz: the note held for 36000 samples, then half a second of release.
    ASSERT_EQ (sound.getNumSamples(), 48000);

    // Running sums make each window's energy a single subtraction: entry k holds the energy of
    // samples 0 to k - 1, so there is one entry more than there are samples.
    std::vector<double> energyBefore (1, 0.0); // energy of the mono mix before each sample
    float right = 0.0f;
    for (int n = 0; n < sound.getNumSamples(); ++n)
    {
        const double mono = 0.5 * (static_cast<double> (sound.getSample (0, n)) + sound.getSample (1, n));
        energyBefore.push_back (energyBefore.back() + mono * mono);
        right = std::max (right, std::abs (sound.getSample (1, n)));
    }
    double loudest = 0.0;
    // Tries every start from 0 to 36000; the last window ends with the buffer's final sample.
    for (std::size_t start = 0; start + 12000 < energyBefore.size(); ++start)
        loudest = std::max (loudest, energyBefore[start + 12000] - energyBefore[start]);

    EXPECT_NEAR (analysis.previewRms, std::sqrt (loudest / 12000.0), 1e-4 * analysis.previewRms);
    EXPECT_LT (sound.getMagnitude (0, 0, sound.getNumSamples()), 0.5f * right);
    EXPECT_EQ (analysis.previewPeak, right);
    EXPECT_GT (analysis.previewRms, 2.0f * analysis.loudness) << "the attack still grows after the held half second";
}

// Left for later, the preview note of a growing sound leaves its level unknown and nothing else
// changed; a settled sound's level is known from its first render either way.
TEST (SoundAnalyser, SkippingThePreviewNoteLeavesOnlyAGrowingSoundsLevelUnknown)
{
    auto& analyser = sharedAnalyser();
    struct Case { const char* name; testing::PatchValues patch; bool grows; };
    const Case cases[] = {
        { "the default patch", testing::defaultPatch(), false },
        { "a pad with a 1 s attack", testing::withValues (testing::defaultPatch(), { { "env1_attack", 1.0f }, { "env1_sustain", 1.0f } }), true },
    };
    for (const auto& c : cases)
    {
        const auto whole = analyser.analyse (c.patch);
        // Without the preview note the level can come only from the first render, which is enough
        // unless the sound is still growing at the end of it.
        const auto quick = analyser.analyse (c.patch, SoundAnalyser::PreviewNote::skip);
        EXPECT_TRUE (whole.previewLevelKnown) << c.name;
        EXPECT_EQ (quick.previewLevelKnown, ! c.grows) << c.name;
        EXPECT_EQ (quick.loudness, whole.loudness) << c.name;
        EXPECT_EQ (quick.features, whole.features) << c.name;
        EXPECT_EQ (quick.descriptor, whole.descriptor) << c.name;
        // A growing sound's quick level is unknown, so its numbers are not compared with the full
        // ones.
        if (! c.grows)
        {
            EXPECT_EQ (quick.previewRms, whole.previewRms) << c.name;
            EXPECT_EQ (quick.previewPeak, whole.previewPeak) << c.name;
        }
    }
}

TEST (SoundAnalyser, ARenderDoesNotDependOnTheOneBefore)
{
    auto& analyser = sharedAnalyser();
    const auto first = analyser.analyse (testing::wideChorusPatch());
    // A heavy patch goes in between, so that voices, effect tails or smoothing left over from it
    // would show in the second render.
    analyser.analyse (testing::fullLoadPatch());
    const auto again = analyser.analyse (testing::wideChorusPatch());
    EXPECT_EQ (first.descriptor, again.descriptor);
    EXPECT_EQ (first.loudness, again.loudness);
    EXPECT_EQ (first.features, again.features);
}

TEST (SoundAnalyser, DescriptorDoesNotDependOnTheCallersFloatingPointMode)
{
    const auto patch = testing::fullLoadPatch();
    const auto reference = sharedAnalyser().analyse (patch);

    guess::Descriptor other;
    // The rounding mode belongs to a thread, so changing it here leaves the other tests alone. The
    // analyser is also constructed under it, which covers tables computed in the constructor. The
    // join comes before other is read.
    std::thread ([&] {
        std::fesetround (FE_TOWARDZERO);
        SoundAnalyser analyser;
        other = analyser.analyse (patch).descriptor;
    }).join();
    EXPECT_EQ (reference.descriptor, other);
}

TEST (SoundAnalyser, FeaturesOrderSoundsAsTheirNamesSay)
{
    auto& analyser = sharedAnalyser();
    const auto saw = analyser.analyse (testing::defaultPatch());
    const auto noise = analyser.analyse (testing::noisePatch());
    const auto slow = analyser.analyse (testing::withValues (testing::defaultPatch(), { { "env1_attack", 0.3f } }));

    EXPECT_GT (noise.features[SoundAnalyser::noisiness], saw.features[SoundAnalyser::noisiness]);
    EXPECT_GT (saw.features[SoundAnalyser::periodicity], 0.9f);
    EXPECT_LT (noise.features[SoundAnalyser::periodicity], 0.5f);
    // The attack feature is higher for a faster attack, so the slowed patch scores lower.
    EXPECT_GT (saw.features[SoundAnalyser::attack], slow.features[SoundAnalyser::attack]);
    EXPECT_GT (noise.descriptor.values[49], saw.descriptor.values[49]); // flatter above 2 kHz
    EXPECT_GT (saw.loudness, 0.01f);
}

TEST (SoundAnalyser, RejectsPatchesOfTheWrongSizeAndKeepsTheLastRender)
{
    auto& analyser = sharedAnalyser();
    analyser.render (testing::defaultPatch());
    // descriptor() describes the last render. It has to be taken before the refused call, since
    // the check is that a patch of three values is turned away before anything of that render is
    // overwritten.
    const auto before = analyser.descriptor();
    EXPECT_THROW (analyser.render (PatchValues (3, 0.0f)), std::invalid_argument);
    EXPECT_EQ (analyser.descriptor(), before);
    EXPECT_THROW (analyser.descriptorOf (juce::AudioBuffer<float> (1, N)), std::invalid_argument);
}

} // namespace
} // namespace quorvane
