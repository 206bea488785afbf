// What reset promises (a render after it depends on nothing before it) and
// what render promises the audio thread (no allocation once prepared).

#include "EngineFixture.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace quorvane::engine
{
namespace
{
using testing::controller;
using testing::noteOff;
using testing::noteOn;
using testing::Patch;
using testing::raw;
using testing::Step;

// A patch whose sound depends on every piece of running state: a
// free-running LFO (the running time), noise (its filter memories), every
// effect (their tails) and a master level that differs from the histories'.
Patch statefulPatch()
{
    auto patch = Patch {}
                     .set ("noise_on", 1.0f)
                     .set ("noise_level", 0.3f)
                     .set ("noise_color", -0.7f)
                     .set ("lfo1_mode", 1.0f)
                     .set ("lfo1_sync", 0.0f)
                     .set ("lfo1_rateHz", 3.0f)
                     .set ("fxDist_on", 1.0f)
                     .set ("fxChorus_on", 1.0f)
                     .set ("fxDelay_on", 1.0f)
                     .set ("fxReverb_on", 1.0f)
                     .set ("master_level", 0.8f);
    // The LFO reaches the sound through this slot alone; without it the LFO's phase would leave no
    // trace in the output.
    testing::route (patch, 1, testing::sourceLfo1, "oscA_fine", 0.5f);
    return patch;
}

const std::vector<Step> statefulNotes { noteOn (0, 57, 90), noteOn (700, 64, 70), noteOff (6000, 57), noteOff (6100, 64) };

TEST (SynthEngineState, ResetThenRenderIsBitIdenticalWhateverCameBefore)
{
    constexpr double rate = 24000.0;
    // The lambda runs at once and its engine is gone afterwards, so the reference comes from an
    // engine with no history.
    const auto fresh = [&]
    {
        SynthEngine engine;
        engine.prepare (rate, 256);
        return testing::renderScript (engine, statefulPatch(), statefulNotes, 12000, 256);
    }();

    auto loud = statefulPatch().set ("master_level", 1.9f).set ("quality", 2.0f).set ("noise_color", 0.8f);
    // Ends with the pedal down, notes 47 and 80 unreleased, and the wheel, bend and channel
    // pressure away from rest, all of which reset has to clear.
    const std::vector<Step> busyHistory { noteOn (0, 40), noteOn (0, 47), controller (10, 64, 127), controller (20, 1, 90),
                                          testing::pitchBend (30, 3000), raw (40, { 0xD0, 100 }), noteOff (500, 40),
                                          noteOn (900, 80) };
    auto quiet = statefulPatch().set ("master_level", 0.05f).set ("quality", 0.0f).set ("voice_mode", 1.0f);
    const std::vector<Step> shortHistory { noteOn (0, 90), noteOn (100, 30) };

    SynthEngine afterLoud, afterQuiet;
    afterLoud.prepare (rate, 256);
    afterQuiet.prepare (rate, 256);
    testing::renderScript (afterLoud, loud, busyHistory, 30000, 256);
    // The shorter run stops this engine at a different running time from the other, so a clock
    // that reset left running would show in the free LFO.
    testing::renderScript (afterQuiet, quiet, shortHistory, 7000, 100);

    for (auto* engine : { &afterLoud, &afterQuiet })
    {
        for (int sound = 0; sound < 2; ++sound) // an analyser renders sound after sound
        {
            // The second round resets after the very sound it then repeats, which finds state that
            // this patch itself leaves behind.
            engine->reset();
            const auto again = testing::renderScript (*engine, statefulPatch(), statefulNotes, 12000, 256);
            ASSERT_EQ (again.left, fresh.left) << "sound " << sound;
            ASSERT_EQ (again.right, fresh.right) << "sound " << sound;
        }
    }
}

TEST (SynthEngineState, AllSoundOffRestoresTheStateOfAReset)
{
    constexpr double rate = 48000.0;
    SynthEngine reference, withController;
    reference.prepare (rate, 512);
    withController.prepare (rate, 512);

    // Leaves a held note and a pressed pedal behind, which the controller has to silence and
    // release.
    testing::renderScript (withController, statefulPatch(), { noteOn (0, 50), controller (10, 64, 127) }, 5000, 512);
    // Controller 120 at the very start of a block, then the same sound.
    auto steps = statefulNotes;
    // Moves the notes one block later, so the controller at 512 falls on the first sample of the
    // second block.
    for (auto& step : steps)
        step.sample += 512;
    // Goes in front because the first note now also starts at 512: handled after that note, the
    // controller would cut it off.
    steps.insert (steps.begin(), controller (512, 120, 0));

    const auto afterController = testing::renderScript (withController, statefulPatch(), steps, 512 + 12000, 512);
    const auto afterPrepare = testing::renderScript (reference, statefulPatch(), statefulNotes, 12000, 512);
    // Drops the first block, which still sounds the old note. Equality after it also shows that
    // the free LFO's running time went back to zero with the controller.
    ASSERT_EQ (std::vector<float> (afterController.left.begin() + 512, afterController.left.end()), afterPrepare.left);
}

// Patch and MIDI for every path render can take: stealing, both mono modes,
// the pedal, all controllers, a system-exclusive message, blocks longer than
// prepared, and each quality with the switches between them.
TEST (SynthEngineState, RenderAllocatesNothingAfterPrepare)
{
    SynthEngine engine;
    engine.prepare (44100.0, 256);

    auto patch = statefulPatch().set ("voice_poly", 6.0f).set ("sub_on", 1.0f).set ("flt2_on", 1.0f)
                     .set ("flt1_type", 5.0f).set ("flt2_type", 2.0f).set ("oscB_on", 1.0f).set ("oscC_on", 1.0f)
                     .set ("oscA_uniVoices", 16.0f).set ("oscB_warpMode", 9.0f);
    testing::route (patch, 2, testing::sourceLfo2, "fxReverb_decay", 0.4f);
    testing::route (patch, 3, testing::sourceModWheel, "allPitch", 0.2f);

    std::vector<juce::MidiBuffer> blocks (8);
    for (int note = 40; note < 60; ++note)
        blocks[0].addEvent (juce::MidiMessage::noteOn (1 + note % 16, note, 0.7f), note);
    blocks[1].addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 3);
    blocks[1].addEvent (juce::MidiMessage::noteOff (1, 45), 10);
    // A JUCE MidiMessage keeps a message this long on the heap, so turning the event into one
    // while rendering would be counted.
    const juce::uint8 sysex[] = { 0xF0, 0x7E, 0x00, 0x06, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xF7 };
    blocks[1].addEvent (sysex, static_cast<int> (sizeof (sysex)), 20);
    blocks[2].addEvent (juce::MidiMessage::pitchWheel (1, 12000), 0);
    blocks[2].addEvent (juce::MidiMessage::channelPressureChange (1, 90), 5);
    blocks[2].addEvent (juce::MidiMessage::aftertouchChange (1, 50, 60), 9);
    blocks[3].addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), 100);
    blocks[4].addEvent (juce::MidiMessage::noteOn (1, 70, 0.5f), 0);
    blocks[4].addEvent (juce::MidiMessage::noteOn (1, 72, 0.5f), 300);
    blocks[4].addEvent (juce::MidiMessage::noteOff (1, 72), 700);
    blocks[5].addEvent (juce::MidiMessage::controllerEvent (1, 120, 0), 50);
    blocks[5].addEvent (juce::MidiMessage::noteOn (1, 64, 0.5f), 60);

    // 1000 samples need at least four sub-blocks of the 256 prepared, the last of 232, so events
    // such as the note-on at 300 fall into later ones.
    juce::AudioBuffer<float> stereo (2, 1000), mono (1, 1000);
    std::vector<Patch> patches;
    // Quality 0 brings voice mode 2 with it, in blocks 0 and 5; the other six blocks play in mode
    // 0.
    for (const float quality : { 0.0f, 1.0f, 2.0f, 1.0f, 2.0f, 0.0f, 2.0f, 1.0f })
        patches.push_back (Patch { patch }.set ("quality", quality).set ("voice_mode", quality == 0.0f ? 2.0f : 0.0f));

    // Counting starts here because filling MIDI buffers and building patches allocates; the loop
    // below must hold nothing but render calls.
    const quorvane::testing::AllocationCounter counter;
    for (std::size_t block = 0; block < blocks.size(); ++block)
        engine.render (block % 2 == 0 ? stereo : mono, blocks[block], patches[block].values.data(), { 140.0 });
    EXPECT_EQ (counter.count(), 0u);
}

} // namespace
} // namespace quorvane::engine
