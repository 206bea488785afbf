// What the four effects share: the skip rule that leaves their state alone,
// no allocation after prepare, and the guard for blocks longer than prepared.

#include "EffectsFixture.h"
#include "SignalMeasures.h"

#include "engine/Chorus.h"
#include "engine/Delay.h"
#include "engine/Distortion.h"
#include "engine/Reverb.h"
#include "engine/SoftClip.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace quorvane::engine
{
namespace
{
using testing::StereoSignal;

constexpr double rate = 48000.0;
// Both the longest block that the distortion is prepared for and the length of the blocks most
// tests feed.
constexpr int blockSize = 256;

// Holds the four effects ready to run. All preparing happens in the constructor, so a test can
// start counting allocations once the object exists.
struct Chain
{
    Chain()
    {
        distortion.prepare (rate, blockSize);
        chorus.prepare (rate);
        delay.prepare (rate);
        reverb.prepare (rate);
    }

    Distortion distortion;
    Chorus chorus;
    Delay delay;
    Reverb reverb;
};

// Fields not set here keep the defaults of the record. Quality 2 selects the 4x oversampling, so
// the tests that use this also cover its filters.
Distortion::Settings distortionOn()
{
    Distortion::Settings settings;
    settings.on = 1.0f;
    settings.type = 3.0f;
    settings.quality = 2.0f;
    return settings;
}

// The mix stays at its default, which has to be above 0: the fade-out check needs a level to fade
// from.
Chorus::Settings chorusOn()
{
    Chorus::Settings settings;
    settings.on = 1.0f;
    return settings;
}

// 3 ms is 144 samples, shorter than a block of 256, so the echo and its feedback are already
// running when the first block ends.
Delay::Settings delayOn()
{
    Delay::Settings settings;
    settings.on = 1.0f;
    settings.sync = 0.0f;
    settings.timeMs = 3.0f;
    settings.feedback = 0.6f;
    return settings;
}

Reverb::Settings reverbOn()
{
    Reverb::Settings settings;
    settings.on = 1.0f;
    return settings;
}

// Runs one effect on its blocks, one of them with the given settings, and
// checks that it behaves as if that block had never been there whenever those
// settings skip it. A mix brought to 0 fades the effect out over one block
// first: both runs go through that block before the pause.
template <typename Effect, typename Settings, typename Prepare>
void expectSkipLeavesStateAlone (const char* name, Prepare prepare, Settings on, Settings skipped, bool fadesOutFirst)
{
    // Four blocks of noise: 0 brings both effects to the same state, 1 is the fade-out, 2 the
    // pause and 3 the comparison.
    const auto noise = testing::whiteNoise (4 * blockSize, 4);
    // Gives a new copy on each call because the effects overwrite their input. The right side
    // reads the same noise from its end backwards, so the two sides differ.
    const auto block = [&] (int index)
    {
        StereoSignal signal (blockSize);
        std::copy_n (noise.begin() + index * blockSize, blockSize, signal.left.begin());
        std::copy_n (noise.rbegin() + index * blockSize, blockSize, signal.right.begin());
        return signal;
    };
    // Gives both effects identical input and settings, so a later difference between them can come
    // only from the pause.
    const auto runBoth = [&] (Effect& a, Effect& b, int index, const Settings& settings)
    {
        auto first = block (index);
        testing::processInBlocks (a, first, settings);
        auto second = block (index);
        testing::processInBlocks (b, second, settings);
        return std::pair { first, second };
    };

    Effect withPause, without;
    prepare (withPause);
    prepare (without);
    runBoth (withPause, without, 0, on);
    // Switching off takes effect at once, but a mix of 0 is first reached at the end of a ramp.
    // That block still changes the effect's state, so the effect without a pause has to run it
    // too.
    if (fadesOutFirst)
    {
        const auto [faded, alsoFaded] = runBoth (withPause, without, 1, skipped);
        // If the effect already skipped here, the mix would have dropped abruptly instead of
        // fading.
        EXPECT_NE (faded.left, block (1).left) << name << ": the fade-out block still runs";
    }

    // Block 2 goes to one effect alone. The other never sees it and serves as the reference for a
    // state left untouched.
    auto paused = block (2);
    testing::processInBlocks (withPause, paused, skipped);
    EXPECT_EQ (paused.left, block (2).left) << name << ": a skipped block passes unchanged";

    // Had the pause moved an LFO, written to a delay line or let a tail decay, block 3 would come
    // out differently. The comparison is exact, since equal state and input must give equal
    // samples.
    const auto [afterPause, next] = runBoth (withPause, without, 3, on);
    EXPECT_EQ (afterPause.left, next.left) << name;
    EXPECT_EQ (afterPause.right, next.right) << name;
}

void prepareDistortion (Distortion& effect) { effect.prepare (rate, blockSize); }
// A generic lambda serves the three effects whose prepare takes just the rate; the distortion
// needs its longest block as well and has its own function.
constexpr auto prepareAtRate = [] (auto& effect) { effect.prepare (rate); };

template <typename Settings>
Settings switchedOff (Settings settings)
{
    settings.on = 0.0f;
    return settings;
}

// Changes a copy and leaves the effect switched on, so what gets tested is the mix reaching 0 and
// not the switch.
template <typename Settings>
Settings mixedOut (Settings settings)
{
    settings.mix = 0.0f;
    return settings;
}

TEST (Effects, OffOrFadedOutSkipsWithoutTouchingTheState)
{
    // The effect type has to be spelled out because no parameter mentions it. The last argument is
    // false for the switch and true for the mix, which needs its fade-out block first.
    expectSkipLeavesStateAlone<Distortion> ("distortion off", prepareDistortion, distortionOn(),
                                            switchedOff (distortionOn()), false);
    expectSkipLeavesStateAlone<Distortion> ("distortion mix 0", prepareDistortion, distortionOn(),
                                            mixedOut (distortionOn()), true);
    expectSkipLeavesStateAlone<Chorus> ("chorus off", prepareAtRate, chorusOn(),
                                        switchedOff (chorusOn()), false);
    expectSkipLeavesStateAlone<Chorus> ("chorus mix 0", prepareAtRate, chorusOn(),
                                        mixedOut (chorusOn()), true);
    expectSkipLeavesStateAlone<Delay> ("delay off", prepareAtRate, delayOn(),
                                       switchedOff (delayOn()), false);
    expectSkipLeavesStateAlone<Delay> ("delay mix 0", prepareAtRate, delayOn(),
                                       mixedOut (delayOn()), true);
    expectSkipLeavesStateAlone<Reverb> ("reverb off", prepareAtRate, reverbOn(),
                                        switchedOff (reverbOn()), false);
    expectSkipLeavesStateAlone<Reverb> ("reverb mix 0", prepareAtRate, reverbOn(),
                                        mixedOut (reverbOn()), true);
}

// An effect switched off and on again starts at its settings instead of
// gliding from those it had: switched on at mix 0 it stays out of the signal.
template <typename Effect, typename Settings, typename Prepare>
void expectSwitchedOnAtMixZeroToPass (const char* name, Prepare prepare, Settings on)
{
    // One effect runs three blocks: on at the default mix, off, then on at mix 0. If it remembered
    // the mix from the first block, the third would fade down from there and let some wet signal
    // through.
    Effect effect;
    prepare (effect);
    const auto noise = testing::whiteNoise (blockSize, 6);
    StereoSignal signal (blockSize);
    signal.left = signal.right = noise;
    testing::processInBlocks (effect, signal, on);
    testing::processInBlocks (effect, signal, switchedOff (on));

    // The noise is put back because the first block was processed in place.
    signal.left = signal.right = noise;
    testing::processInBlocks (effect, signal, mixedOut (on));
    EXPECT_EQ (signal.left, noise) << name;
}

TEST (Effects, SwitchedOnAtMixZeroStaysOut)
{
    expectSwitchedOnAtMixZeroToPass<Distortion> ("distortion", prepareDistortion, distortionOn());
    expectSwitchedOnAtMixZeroToPass<Chorus> ("chorus", prepareAtRate, chorusOn());
    expectSwitchedOnAtMixZeroToPass<Delay> ("delay", prepareAtRate, delayOn());
    expectSwitchedOnAtMixZeroToPass<Reverb> ("reverb", prepareAtRate, reverbOn());
}

TEST (Effects, UnpreparedEffectsPassTheSignal)
{
    // None of the four is prepared, yet all are switched on. They run in series on one signal, so
    // a change made by any of them would have to be undone by a later one to go unnoticed.
    Distortion distortion;
    Chorus chorus;
    Delay delay;
    Reverb reverb;
    auto signal = StereoSignal::impulse (64);
    const auto input = signal;
    testing::processInBlocks (distortion, signal, distortionOn());
    testing::processInBlocks (chorus, signal, chorusOn());
    testing::processInBlocks (delay, signal, delayOn());
    testing::processInBlocks (reverb, signal, reverbOn());
    EXPECT_EQ (signal.left, input.left);
    EXPECT_EQ (signal.right, input.right);
}

// A block longer than prepared runs in prepared-size chunks: the same result
// as the engine's own splitting into sub-blocks.
TEST (Effects, DistortionSplitsBlocksLongerThanPrepared)
{
    for (const float type : { 0.0f, 4.0f })
    {
        auto settings = distortionOn();
        settings.type = type;
        // 5 * 256 + 17 = 1297 samples, so the split ends in a short chunk of 17 and not on a block
        // boundary.
        const auto noise = testing::whiteNoise (5 * blockSize + 17, 8);
        StereoSignal whole (noise.size()), split (noise.size());
        whole.left = whole.right = split.left = split.right = noise;

        Distortion once, inChunks;
        once.prepare (rate, blockSize);
        inChunks.prepare (rate, blockSize);
        // Hands over all 1297 samples in a single call, five times the prepared length and more.
        // The settings stay constant, so where a block ends must not be audible.
        testing::processInBlocks (once, whole, settings, static_cast<int> (noise.size()));
        testing::processInBlocks (inChunks, split, settings, blockSize);
        EXPECT_EQ (whole.left, split.left) << "type " << type;
    }
}

TEST (Effects, ProcessingAllocatesNothingAfterPrepare)
{
    Chain chain;
    auto signal = StereoSignal (blockSize);
    signal.left = testing::whiteNoise (blockSize, 1);
    signal.right = testing::whiteNoise (blockSize, 2);

    // The counter comes after the chain and the noise, whose buffers are allocated while setting
    // up.
    quorvane::testing::AllocationCounter counter;
    for (int type = 0; type <= 4; ++type)
        for (int quality = 0; quality <= 2; ++quality)
        {
            // The 15 rounds vary the other effects along with type and quality: ping-pong is on at
            // quality 1, sync at odd types, the reverb size goes from 0 to 1 in quarters and the
            // decay from 1 to 3 s. Settings thus change between blocks, and the code that follows
            // such changes is counted too.
            auto distortion = distortionOn();
            distortion.type = static_cast<float> (type);
            distortion.quality = static_cast<float> (quality);
            auto delay = delayOn();
            delay.pingPong = static_cast<float> (quality % 2);
            delay.sync = static_cast<float> (type % 2);
            auto reverb = reverbOn();
            reverb.size = 0.25f * static_cast<float> (type);
            reverb.decaySeconds = 1.0f + static_cast<float> (quality);

            chain.distortion.process (signal.left.data(), signal.right.data(), blockSize, distortion);
            chain.chorus.process (signal.left.data(), signal.right.data(), blockSize, chorusOn());
            chain.delay.process (signal.left.data(), signal.right.data(), blockSize, delay);
            chain.reverb.process (signal.left.data(), signal.right.data(), blockSize, reverb);
        }
    // The resets come before the count is read, so clearing the state must do without allocating
    // as well.
    chain.distortion.reset();
    chain.chorus.reset();
    chain.delay.reset();
    chain.reverb.reset();
    EXPECT_EQ (counter.count(), 0u);
}

TEST (SoftClip, IsARationalTanhReachingExactlyOneAtThree)
{
    // Zero and the limits are compared exactly: beyond 3 the curve must stay at 1 and not
    // overshoot, however large the input.
    EXPECT_EQ (softClip (0.0f), 0.0f);
    EXPECT_EQ (softClip (3.0f), 1.0f);
    EXPECT_EQ (softClip (-3.0f), -1.0f);
    EXPECT_EQ (softClip (50.0f), 1.0f);
    EXPECT_EQ (softClip (-50.0f), -1.0f);

    // Starts at the curve's value for -3, so the first comparison of the rising sequence already
    // holds.
    float previous = -1.0f;
    for (float x = -3.0f; x <= 3.0f; x += 0.01f)
    {
        const float y = softClip (x);
        ASSERT_GE (y, previous - 1.0e-6f) << x; // flat at +-3, up to float rounding
        ASSERT_NEAR (y, std::tanh (x), 0.025) << x;
        // Odd symmetry has to be exact, without a tolerance, so both halves of a wave are shaped
        // alike.
        ASSERT_EQ (softClip (-x), -y) << x;
        previous = y;
    }
}

} // namespace
} // namespace quorvane::engine
