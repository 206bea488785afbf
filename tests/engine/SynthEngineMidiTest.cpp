// How MIDI plays the voices: allocation and stealing, the monophonic modes,
// the pedal and the controllers, pitch bend and pressure, and where in a block
// an event takes effect.

#include "EngineFixture.h"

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
using testing::setParameter;
using testing::Step;

constexpr double rate = 48000.0;

// Stages that show at a glance what happened: a 10 ms attack (480 samples), a
// 10 ms decay to 0.5 and a 1 s release, with events 1000 samples apart.
Patch scriptPatch()
{
    return Patch {}
        .set ("env1_attack", 0.01f)
        .set ("env1_decay", 0.01f)
        .set ("env1_sustain", 0.5f)
        .set ("env1_release", 1.0f);
}

struct Script
{
    const char* name;
    std::vector<std::pair<const char*, float>> settings;
    std::vector<Step> steps;
    const char* sounding; // the voices 200 samples after the last step
};

const std::vector<Script> scripts {
    { "one voice per note", {}, { noteOn (0, 60), noteOn (1000, 64) }, "60 sustain v100 #1, 64 attack v100 #2" },
    { "at the limit the oldest voice is stolen",
      { { "voice_poly", 4.0f } },
      { noteOn (0, 60), noteOn (1000, 62), noteOn (2000, 64), noteOn (3000, 65), noteOn (4000, 67) },
      "67 attack v100 #5, 62 sustain v100 #2, 64 sustain v100 #3, 65 sustain v100 #4" },
    { "a releasing voice is stolen before an older held one",
      { { "voice_poly", 4.0f } },
      { noteOn (0, 60), noteOn (1000, 62), noteOn (2000, 64), noteOn (3000, 65), noteOff (3500, 64), noteOn (4000, 67) },
      "60 sustain v100 #1, 62 sustain v100 #2, 67 attack v100 #5, 65 sustain v100 #4" },
    { "a lowered limit steals among all sounding voices although a low voice is free",
      { { "env1_release", 0.01f } },
      { noteOn (0, 60), noteOn (100, 61), noteOn (200, 62), noteOn (300, 63), noteOn (400, 64), noteOn (500, 65),
        noteOn (600, 66), noteOn (700, 67), noteOff (800, 60), setParameter (2000, "voice_poly", 4.0f),
        noteOn (2000, 70) },
      "70 attack v100 #9, 62 sustain v100 #3, 63 sustain v100 #4, 64 sustain v100 #5, 65 sustain v100 #6, "
      "66 sustain v100 #7, 67 sustain v100 #8" },
    { "velocity 0 is a note-off", {}, { noteOn (0, 60), raw (1000, { 0x90, 60, 0 }) }, "60 release v100 #1" },
    { "a note-off's velocity is ignored", {}, { noteOn (0, 60), raw (1000, { 0x80, 60, 127 }) }, "60 release v100 #1" },
    { "on every channel", {}, { raw (0, { 0x9F, 60, 100 }), raw (1000, { 0x93, 62, 100 }), raw (2000, { 0x8F, 60, 0 }) },
      "60 release v100 #1, 62 sustain v100 #2" },
    { "mono returns to the previous key with its own velocity, retriggered",
      { { "voice_mode", 1.0f } },
      { noteOn (0, 60, 30), noteOn (1000, 64), noteOff (2000, 64) },
      "60 attack v30 #3" },
    { "legato slides back to the previous key without a retrigger",
      { { "voice_mode", 2.0f } },
      { noteOn (0, 60, 30), noteOn (1000, 64), noteOff (2000, 64) },
      "60 sustain v30 #3" },
    { "legato plays a second key on the held voice",
      { { "voice_mode", 2.0f } },
      { noteOn (0, 60), noteOn (1000, 64, 50) },
      "64 sustain v50 #2" },
    { "mono keeps the newer key when the older one comes up",
      { { "voice_mode", 1.0f } },
      { noteOn (0, 60), noteOn (1000, 64), noteOff (2000, 60) },
      "64 sustain v100 #2" },
    { "mono releases when the last key comes up",
      { { "voice_mode", 1.0f } },
      { noteOn (0, 60), noteOn (1000, 64), noteOff (2000, 60), noteOff (3000, 64) },
      "64 release v100 #2" },
    { "legato retriggers a releasing voice",
      { { "voice_mode", 2.0f } },
      { noteOn (0, 60), noteOff (1000, 60), noteOn (2000, 64) },
      "64 attack v100 #2" },
    { "the first mono note cuts the other voices",
      {},
      { noteOn (0, 60), noteOn (100, 64), setParameter (1000, "voice_mode", 1.0f), noteOn (1000, 67) },
      "67 attack v100 #3" },
    { "a switch from poly to mono releases the voices that mono does not play",
      {},
      { noteOn (0, 60), noteOn (100, 64), setParameter (1000, "voice_mode", 1.0f), noteOff (2000, 60),
        noteOff (3000, 64) },
      "64 release v100 #3, 64 release v100 #2" },
    { "a switch from poly to legato releases them too",
      {},
      { noteOn (0, 64), noteOn (100, 60), setParameter (1000, "voice_mode", 2.0f) },
      "64 sustain v100 #1, 60 release v100 #2" },
    { "the pedal holds a released key", {}, { controller (0, 64, 127), noteOn (0, 60), noteOff (1000, 60) },
      "60 sustain v100 #1" },
    { "lifting the pedal releases it",
      {},
      { controller (0, 64, 127), noteOn (0, 60), noteOff (1000, 60), controller (2000, 64, 0) },
      "60 release v100 #1" },
    { "a key struck again under the pedal sounds until it comes up",
      {},
      { controller (0, 64, 127), noteOn (0, 60), noteOff (1000, 60), noteOn (2000, 60), controller (3000, 64, 0) },
      "60 sustain v100 #1, 60 sustain v100 #2" },
    { "all notes off releases everything and forgets sustained keys, the pedal stays down",
      {},
      { controller (0, 64, 127), noteOn (0, 60), noteOn (100, 62), noteOff (500, 62), controller (1000, 123, 0),
        noteOn (2000, 64), noteOff (3000, 64) },
      "60 release v100 #1, 62 release v100 #2, 64 sustain v100 #3" },
    { "all sound off silences at once and restarts the counters",
      {},
      { noteOn (0, 60), noteOn (100, 64), controller (1000, 120, 0), noteOn (2000, 67) },
      "67 attack v100 #1" },
    { "a switch to High quality silences sounding notes", {}, { noteOn (0, 60), setParameter (1000, "quality", 2.0f) }, "" },
    { "a switch from Eco to Standard keeps them",
      { { "quality", 0.0f } },
      { noteOn (0, 60), setParameter (1000, "quality", 1.0f) },
      "60 sustain v100 #1" },
    { "events at one sample play in order: on, off", {}, { noteOn (1000, 60), noteOff (1000, 60) }, "60 release v100 #1" },
    { "events at one sample play in order: off, on", {}, { noteOff (1000, 60), noteOn (1000, 60) }, "60 attack v100 #1" },
    { "data bytes above 127 and short messages are ignored",
      {},
      { raw (0, { 0x90, 200, 100 }), raw (0, { 0x90, 60, 200 }), raw (0, { 0x90, 61 }), raw (0, { 0xB0, 64, 200 }),
        raw (0, { 0xE0, 0, 255 }), noteOn (1000, 62), noteOff (2000, 62) },
      "62 release v100 #1" },
};

TEST (SynthEngineMidi, ScriptsPlayTheVoicesAsExpected)
{
    SynthEngine engine;
    engine.prepare (rate, 512);
    for (const auto& script : scripts)
    {
        auto patch = scriptPatch();
        for (const auto& [id, value] : script.settings)
            patch.set (id, value);

        engine.reset();
        testing::renderScript (engine, patch, script.steps, script.steps.back().sample + 200, 64);
        EXPECT_EQ (testing::describeVoices (engine), script.sounding) << script.name;
    }
}

// Keys held in Poly and released after a switch to Mono or Legato, in
// either order: two seconds on, nothing sounds.
TEST (SynthEngineMidi, NoNoteHangsAfterASwitchFromPolyToAMonophonicMode)
{
    for (const float mode : { 1.0f, 2.0f })
        for (const auto& [first, second] : { std::pair { 60, 64 }, std::pair { 64, 60 } })
        {
            SynthEngine engine;
            engine.prepare (rate, 512);
            const std::vector<Step> steps { noteOn (0, 60), noteOn (100, 64), setParameter (4800, "voice_mode", mode),
                                            noteOff (9600, first), noteOff (14400, second) };
            const auto out = testing::renderScript (engine, Patch {}, steps, 14400 + 2 * 48000, 512);
            EXPECT_GT (testing::peakOf (out.left, 2400, 4800), 0.1f);
            EXPECT_EQ (testing::peakOf (out.left, 14400 + 48000, out.left.size()), 0.0f)
                << "mode " << mode << ", " << first << " released first";
            EXPECT_EQ (testing::describeVoices (engine), "") << "mode " << mode << ", " << first << " released first";
        }
}

// Where a note's glide starts, 16 samples (one control block) after it:
// from the last note in poly, from the sounding pitch in mono, and nowhere
// for the first note after a reset or with the glide at 1 ms or less.
TEST (SynthEngineMidi, GlideStartsFromTheLastNoteOrTheSoundingPitch)
{
    struct Case
    {
        const char* name;
        float mode, glide;
        std::vector<Step> steps;
        int voice;
        double lowest, highest; // the voice's pitch in note units
    };
    const std::vector<Case> cases {
        { "first note after a reset", 0, 0.1f, { noteOn (0, 60) }, 0, 60.0, 60.0 },
        { "poly, from the last note", 0, 0.1f, { noteOn (0, 60), noteOn (2400, 72) }, 1, 60.01, 60.5 },
        { "poly, glide off", 0, 0.001f, { noteOn (0, 60), noteOn (2400, 72) }, 1, 72.0, 72.0 },
        { "mono, from the sounding pitch half way up", 1, 0.1f, { noteOn (0, 60), noteOn (2400, 72), noteOn (2880, 64) },
          0, 62.5, 63.99 },
        { "legato, from the sounding pitch half way up", 2, 0.1f,
          { noteOn (0, 60), noteOn (2400, 72), noteOn (2880, 64) }, 0, 62.5, 63.99 },
        { "mono, glide off", 1, 0.0f, { noteOn (0, 60), noteOn (2400, 72), noteOn (2880, 64) }, 0, 64.0, 64.0 },
    };

    for (const auto& c : cases)
    {
        SynthEngine engine;
        engine.prepare (rate, 512);
        const auto patch = Patch {}.set ("voice_mode", c.mode).set ("voice_glide", c.glide);
        testing::renderScript (engine, patch, c.steps, c.steps.back().sample + 16, 16);
        const double pitch = engine.getVoice (c.voice).glideNote;
        EXPECT_GE (pitch, c.lowest) << c.name;
        EXPECT_LE (pitch, c.highest) << c.name;
    }
}

// Where the first sound of a note lands: sub-blocks of at most 512 samples
// inside one 1100-sample block. A note at 90 degrees starts at its peak, so
// the first sample of the note is the first non-zero one.
TEST (SynthEngineMidi, EventsPlayAtTheirSampleAcrossSubBlocksAndNeverBeyondTheBlock)
{
    struct Case
    {
        int position;
        int firstSound; // -1: never
    };
    const Patch patch = Patch {}.set ("oscA_phase", 90.0f).set ("oscA_phaseRand", 0.0f);

    for (const auto& c : { Case { 0, 0 }, Case { -20, 0 }, Case { 511, 511 }, Case { 512, 512 }, Case { 1024, 1024 },
                           Case { 1099, 1099 }, Case { 1100, -1 }, Case { 5000, -1 } })
    {
        SynthEngine engine;
        engine.prepare (rate, 512);
        juce::AudioBuffer<float> buffer (2, 1100);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), c.position);
        engine.render (buffer, midi, patch.values.data(), {});

        int first = -1;
        for (int n = 0; n < buffer.getNumSamples() && first < 0; ++n)
            if (buffer.getSample (0, n) != 0.0f)
                first = n;
        EXPECT_EQ (first, c.firstSound) << "event at " << c.position;

        // An event beyond the block is gone: the next block starts silent too.
        if (c.firstSound < 0)
        {
            engine.render (buffer, {}, patch.values.data(), {});
            EXPECT_EQ (buffer.getMagnitude (0, 0, 1100), 0.0f);
        }
    }
}

TEST (SynthEngineMidi, PitchBendFollowsTheRangesHeldWhenItArrives)
{
    struct Case
    {
        float up, down;
        int bend;
        double semitones;
        float upAfterwards; // the up range changed after the bend arrived
    };
    const auto played = [] (const Case& c)
    {
        SynthEngine engine;
        engine.prepare (rate, 256);
        const Patch patch = Patch {}.set ("voice_bendUp", c.up).set ("voice_bendDown", c.down);
        const std::vector<Step> steps { noteOn (0, 69), testing::pitchBend (0, c.bend),
                                        setParameter (256, "voice_bendUp", c.upAfterwards) };
        const auto out = testing::renderScript (engine, patch, steps, 24000, 256);
        return testing::semitonesBetween (testing::frequencyOf (out.left, rate, 2400, out.left.size()), 440.0);
    };

    for (const auto& c : { Case { 2, 2, 8192, 0.0, 2 }, Case { 2, 2, 0, -2.0, 2 }, Case { 7, 12, 0, -12.0, 7 },
                           Case { 12, 2, 16383, 12.0 * 8191.0 / 8192.0, 12 }, Case { 2, 2, 12288, 1.0, 2 },
                           Case { 0, 48, 16383, 0.0, 0 }, Case { 2, 2, 16383, 2.0 * 8191.0 / 8192.0, 24 } })
        EXPECT_NEAR (played (c), c.semitones, 0.002) << "bend " << c.bend << " up " << c.up << " down " << c.down;
}

// Slot 1 turns the voice down by the source; each message either reaches the
// held note 60 or not.
TEST (SynthEngineMidi, PressureAndModWheelReachTheMatrix)
{
    struct Case
    {
        const char* name;
        int source;
        Step message;
        bool silences;
    };
    const std::vector<Case> cases {
        { "key pressure on the note", testing::sourceAftertouch, raw (2400, { 0xA0, 60, 127 }), true },
        { "key pressure on another note", testing::sourceAftertouch, raw (2400, { 0xA0, 61, 127 }), false },
        { "channel pressure", testing::sourceAftertouch, raw (2400, { 0xD0, 127 }), true },
        { "mod wheel", testing::sourceModWheel, controller (2400, 1, 127), true },
        { "another controller", testing::sourceModWheel, controller (2400, 2, 127), false },
    };

    for (const auto& c : cases)
    {
        auto patch = Patch {};
        testing::route (patch, 1, c.source, "master_level", -1.0f);
        SynthEngine engine;
        engine.prepare (rate, 256);
        const auto out = testing::renderScript (engine, patch, { noteOn (0, 60), c.message }, 4800, 256);

        EXPECT_GT (testing::peakOf (out.left, 1200, 2400), 0.1f) << c.name;
        const float after = testing::peakOf (out.left, 2400 + 32, 4800);
        if (c.silences)
            EXPECT_EQ (after, 0.0f) << c.name;
        else
            EXPECT_GT (after, 0.1f) << c.name;
    }
}

// Each effect setting that the matrix reaches follows the newest voice's
// offset, and keeps it after the last voice has ended, so that the tail goes
// on as it sounded: rendering with the value that velocity makes, set plainly
// and switched when the newer note arrives, gives the same samples.
TEST (SynthEngineMidi, EffectsFollowTheNewestVoiceAndKeepItsOffsetInTheTail)
{
    struct Case
    {
        const char* destination;
        float base, amount;
        std::vector<std::pair<const char*, float>> settings;
    };
    const std::pair<const char*, float> delayOn[] = { { "fxDelay_on", 1.0f }, { "fxDelay_sync", 0.0f },
                                                      { "fxDelay_timeMs", 30.0f } };
    const std::vector<Case> cases {
        { "fxDist_drive", 0.2f, 0.5f, { { "fxDist_on", 1.0f } } },
        { "fxDist_mix", 0.2f, 0.6f, { { "fxDist_on", 1.0f }, { "fxDist_drive", 0.8f } } },
        { "fxChorus_depth", 0.2f, 0.6f, { { "fxChorus_on", 1.0f } } },
        { "fxChorus_mix", 0.1f, 0.5f, { { "fxChorus_on", 1.0f } } },
        { "fxDelay_feedback", 0.2f, 0.6f, { delayOn[0], delayOn[1], delayOn[2] } },
        { "fxDelay_mix", 0.0f, 0.5f, { delayOn[0], delayOn[1], delayOn[2], { "fxDelay_feedback", 0.8f } } },
        { "fxReverb_decay", 1.0f, 0.3f, { { "fxReverb_on", 1.0f } } },
        { "fxReverb_mix", 0.1f, 0.5f, { { "fxReverb_on", 1.0f } } },
    };
    // The value a velocity's offset makes of the base, as the engine computes it.
    const auto modulatedValue = [] (const Case& c, int velocity)
    {
        const auto& definition = params::all()[static_cast<std::size_t> (Patch::indexOf (c.destination))];
        const float offset = c.amount * (static_cast<float> (velocity) * (1.0f / 127.0f));
        const float normalised = std::clamp (params::toNormalised (definition, c.base) + offset, 0.0f, 1.0f);
        return params::fromNormalised (definition, normalised);
    };

    const std::vector<Step> notes { noteOn (0, 60, 127), noteOn (4096, 67, 50), noteOff (6144, 60),
                                    noteOff (6144, 67) };
    for (const auto& c : cases)
    {
        Patch modulated;
        for (const auto& [id, value] : c.settings)
            modulated.set (id, value);
        modulated.set (c.destination, c.base);
        auto plain = modulated;
        testing::route (modulated, 1, testing::sourceVelocity, c.destination, c.amount);
        plain.set (c.destination, modulatedValue (c, 127));
        auto plainSteps = notes;
        plainSteps.push_back (setParameter (4096, c.destination, modulatedValue (c, 50)));

        SynthEngine a, b;
        a.prepare (rate, 256);
        b.prepare (rate, 256);
        const auto viaMatrix = testing::renderScript (a, modulated, notes, 24000, 256);
        const auto viaPlainValue = testing::renderScript (b, plain, plainSteps, 24000, 256);
        EXPECT_EQ (testing::describeVoices (a), "") << c.destination;
        EXPECT_EQ (viaMatrix.left, viaPlainValue.left) << c.destination;
        EXPECT_EQ (viaMatrix.right, viaPlainValue.right) << c.destination;
    }
}

// The tail keeps the offset the last voice had when it ended, whatever the
// host's block size: in the block where the voice dies it no longer counts as
// active, but it sounded there, and its final offset is the one to hold. The
// longest pre-delay keeps the sound out of the reverb's network until the voice
// has ended, so the tail depends on the held decay alone: it must be the tail
// of an engine whose decay is set to that value without any modulation.
TEST (SynthEngineMidi, HeldEffectOffsetIsTheLastVoicesFinalOneAtEveryBlockSize)
{
    constexpr int ampEnvelopeSource = 1;
    const auto patch = Patch {}
                           .set ("fxReverb_on", 1.0f)
                           .set ("fxReverb_decay", 1.0f)
                           .set ("fxReverb_predelay", 250.0f)
                           .set ("env1_release", 0.02f);
    auto modulated = patch;
    testing::route (modulated, 1, ampEnvelopeSource, "fxReverb_decay", 1.0f);
    const int decay = Patch::indexOf ("fxReverb_decay");
    const auto& definition = params::all()[static_cast<std::size_t> (decay)];
    const std::vector<Step> script { noteOn (0, 60), noteOff (static_cast<int> (0.1 * rate), 60) };
    const int length = static_cast<int> (rate);

    for (const int blockSize : { 1, 7, 64, 256, 500, 512, 1024, 2048, 4096 })
    {
        SynthEngine engine;
        engine.prepare (rate, blockSize);
        const auto tail = testing::renderScript (engine, modulated, script, length, blockSize);
        ASSERT_EQ (testing::describeVoices (engine), "") << "block " << blockSize;

        const Voice* played = &engine.getVoice (0);
        for (int i = 1; i < SynthEngine::numVoices; ++i)
            if (engine.getVoice (i).order > played->order)
                played = &engine.getVoice (i);
        const float finalOffset = played->modOffsets[static_cast<std::size_t> (decay)];
        const float held = params::fromNormalised (definition, std::clamp (params::toNormalised (definition, 1.0f) + finalOffset, 0.0f, 1.0f));

        SynthEngine unmodulated;
        unmodulated.prepare (rate, blockSize);
        const auto expected = testing::renderScript (unmodulated, Patch (patch).set ("fxReverb_decay", held), script, length, blockSize);
        EXPECT_EQ (tail.left, expected.left) << "block " << blockSize;
        EXPECT_EQ (tail.right, expected.right) << "block " << blockSize;
    }
}

} // namespace
} // namespace quorvane::engine
