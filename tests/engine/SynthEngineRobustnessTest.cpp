// Random patches over every parameter's whole range, with random automation
// and MIDI: the output must stay finite, normal (no subnormals) and within
// the clipper's bound at every quality and at two sample rates.

#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace quorvane::engine
{
namespace
{
using testing::Patch;

constexpr int numPatches = 200;
constexpr int automationInterval = 32; // samples
// Has to be a whole multiple of automationInterval, because the block loop divides the two as
// integers: 2048 / 32 gives 64 blocks, and a remainder would go unrendered.
constexpr int renderLength = 2048;     // samples per patch, quality and rate
constexpr int changesPerInterval = 6;

// A normalised position: a fifth of the draws land on either end of the range,
// where the extreme settings are.
float drawPosition (std::mt19937& random)
{
    const float u = std::uniform_real_distribution<float> (0.0f, 1.0f) (random);
    if (u < 0.1f)
        return 0.0f;
    if (u > 0.9f)
        return 1.0f;
    // Stretches the middle four fifths back over the whole range, meeting the two ends without a
    // gap: 0.1 gives 0, 0.3 gives 0.25 and 0.9 gives 1.
    return (u - 0.1f) / 0.8f;
}

float drawValue (std::size_t index, std::mt19937& random)
{
    const auto& definition = params::all()[index];
    return params::fromNormalised (definition, drawPosition (random));
}

Patch drawPatch (std::mt19937& random)
{
    Patch patch;
    for (std::size_t i = 0; i < patch.values.size(); ++i)
        patch.values[i] = drawValue (i, random);
    return patch;
}

// Notes at the start, then a random event every few intervals.
juce::MidiBuffer drawEvents (std::mt19937& random, int block)
{
    juce::MidiBuffer midi;
    std::uniform_int_distribution<int> byte (0, 127), position (0, automationInterval - 1), kind (0, 9);
    if (block == 0)
    {
        // Velocities come out as 1 to 127, since MIDI reads a note-on with velocity 0 as a
        // note-off: a byte of 126 gives 127, and 127 wraps to 1.
        for (int n = 0; n < 5; ++n)
            midi.addEvent (juce::MidiMessage::noteOn (1, byte (random), static_cast<juce::uint8> (1 + byte (random) % 127)),
                           position (random));
        return midi;
    }

    const auto data1 = static_cast<juce::uint8> (byte (random));
    const auto data2 = static_cast<juce::uint8> (byte (random));
    // Kinds 6 to 9 reach the default, so about four in ten of the later blocks carry no event.
    switch (kind (random))
    {
        case 0: midi.addEvent (juce::MidiMessage::noteOn (1, data1, static_cast<juce::uint8> (data2 | 1)), position (random)); break;
        case 1: midi.addEvent (juce::MidiMessage::noteOff (1, data1), position (random)); break;
        // Two 7-bit values make the 14-bit wheel position: 64 and 0 give 8192, the centre, and 127
        // and 127 give 16383, the top.
        case 2: midi.addEvent (juce::MidiMessage::pitchWheel (1, data1 * 128 + data2), position (random)); break;
        case 3: midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, data2), position (random)); break;
        case 4: midi.addEvent (juce::MidiMessage::channelPressureChange (1, data2), position (random)); break;
        case 5: midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, data2), position (random)); break;
        default: break;
    }
    return midi;
}

void expectClean (const juce::AudioBuffer<float>& buffer, const std::string& where)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
        {
            const float x = buffer.getSample (channel, n);
            // Accepting just these two classes rejects NaN, infinities and subnormals in one test;
            // zero has to pass because silence is a valid output.
            const int kind = std::fpclassify (x);
            // A failed ASSERT leaves this helper alone, not the test that called it, so the caller
            // has to ask for a fatal failure itself.
            ASSERT_TRUE ((kind == FP_NORMAL || kind == FP_ZERO) && std::abs (x) <= 0.999f)
                << where << ", channel " << channel << ", sample " << n << ": " << x;
        }
}

TEST (SynthEngineRobustness, RandomPatchesWithAutomationStayFiniteNormalAndBounded)
{
    const int qualityIndex = Patch::indexOf ("quality");
    for (const double rate : { 44100.0, 96000.0 })
    {
        SynthEngine engine;
        engine.prepare (rate, 512);
        juce::AudioBuffer<float> buffer (2, automationInterval);

        // The fixed seed makes a failure repeatable, and adding the rate gives the two rates
        // different patches.
        std::mt19937 random (20240611u + static_cast<unsigned> (rate));
        for (int patchNumber = 0; patchNumber < numPatches; ++patchNumber)
        {
            const Patch drawn = drawPatch (random);
            for (const float quality : { 0.0f, 1.0f, 2.0f })
            {
                // Automation overwrites this copy, so the three qualities start from the same
                // drawn values.
                auto patch = drawn;
                patch.values[static_cast<std::size_t> (qualityIndex)] = quality;
                engine.reset();

                for (int block = 0; block < renderLength / automationInterval; ++block)
                {
                    for (int change = 0; change < changesPerInterval; ++change)
                    {
                        const auto index = std::uniform_int_distribution<std::size_t> (0, patch.values.size() - 1) (random);
                        // Quality keeps the value under test; a draw that hits it is dropped, so a
                        // block can change fewer than six parameters, as it also does when an
                        // index comes up twice.
                        if (index != static_cast<std::size_t> (qualityIndex))
                            patch.values[index] = drawValue (index, random);
                    }
                    engine.render (buffer, drawEvents (random, block), patch.values.data(),
                                   { 40.0 + 200.0 * drawPosition (random) });
                    expectClean (buffer, "rate " + std::to_string (rate) + ", patch " + std::to_string (patchNumber)
                                             + ", quality " + std::to_string (quality) + ", block " + std::to_string (block));
                    if (HasFatalFailure())
                        return;
                }
            }
        }
    }
}

} // namespace
} // namespace quorvane::engine
