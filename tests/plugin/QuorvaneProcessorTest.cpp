/*
 * Checks the processor from the host's side and from its own members: how it describes itself, how
 * parameter values pass from rawValues through smoothedValues to plainValues, which tempo a block
 * runs on, how a preview's gain is applied, and what the MIDI buffer, meters and saved interface
 * hold afterwards. A typical test prepares, changes a value, runs blocks and reads the result,
 * because a host change is taken over by the next block or the next prepare, not when it is made.
 * Tests that skip prepare work on the processor as constructed. Gain is measured against a second
 * processor that is given the same notes.
 */
#include "ProcessorFixture.h"

#include "HeapCounter.h"
#include "MidiRecorder.h"
#include "support/AllocationCounter.h"

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace quorvane
{
namespace
{

using testing::ProcessorFixture;

// Adds nothing to the fixture; GoogleTest takes the suite's name from the class, so these tests
// are reported apart from the gain and meter suites below.
class ProcessorTest : public ProcessorFixture
{
};

TEST_F (ProcessorTest, AnswersAsASynthWithOneStereoOutputAndOneNamelessProgram)
{
    EXPECT_EQ (processor.getName(), "Quorvane");
    EXPECT_EQ (processor.getTailLengthSeconds(), 8.0);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // Selecting a program that does not exist and renaming the one that does must both be ignored,
    // so index and name are read again afterwards.
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "x");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "");

    EXPECT_EQ (processor.getBusCount (true), 0);
    ASSERT_EQ (processor.getBusCount (false), 1);
    const auto* output = processor.getBus (false, 0);
    EXPECT_EQ (output->getName(), "Output");
    EXPECT_TRUE (output->isEnabled());
    EXPECT_EQ (output->getCurrentLayout(), juce::AudioChannelSet::stereo());

    EXPECT_EQ (static_cast<int> (processor.parameters.state.getProperty ("stateVersion")), 2);
    EXPECT_EQ (processor.parameters.state.getType().toString(), "QuorvaneState");
    EXPECT_EQ (processor.interfaceState.getType().toString(), "Interface");
    EXPECT_EQ (processor.interfaceState.getNumProperties(), 0);
    // The fixture does not call prepare by itself, so these are the values a processor holds
    // between construction and its first prepareToPlay.
    EXPECT_EQ (processor.sampleRate, 48000.0);
    EXPECT_EQ (processor.outputGain.getCurrentValue(), 0.0f);
    EXPECT_NE (processor.controller, nullptr);
}

TEST_F (ProcessorTest, AcceptsOnlyAMonoOrStereoMainOutput)
{
    // Inputs do not decide the answer: a quadraphonic input beside a stereo output is still
    // accepted. A disabled output and a missing output bus are separate cases, and both are
    // refused.
    struct Case { std::vector<juce::AudioChannelSet> inputs, outputs; bool supported; };
    const std::vector<Case> cases {
        { {}, { juce::AudioChannelSet::mono() }, true },
        { {}, { juce::AudioChannelSet::stereo() }, true },
        { { juce::AudioChannelSet::quadraphonic() }, { juce::AudioChannelSet::stereo() }, true },
        { {}, { juce::AudioChannelSet::create5point1() }, false },
        { {}, { juce::AudioChannelSet::disabled() }, false },
        { {}, {}, false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        for (const auto& set : c.inputs)
            layout.inputBuses.add (set);
        for (const auto& set : c.outputs)
            layout.outputBuses.add (set);
        // The message falls back to "none" for the layout without outputs, where outputs[0] would
        // read past the end of an empty vector.
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.supported)
            << (c.outputs.empty() ? "none" : c.outputs[0].getDescription());
    }
}

TEST_F (ProcessorTest, SmoothsContinuousParametersAndRealGlobalsOnly)
{
    const auto& definitions = params::all();
    // These arrays run parallel to params::all(): one index, the one indexOf returns, picks the
    // same parameter in each of them. A size that differs would make the loop below read out of
    // bounds, hence the assertions.
    ASSERT_EQ (processor.rawValues.size(), definitions.size());
    ASSERT_EQ (processor.plainValues.size(), definitions.size());
    ASSERT_EQ (processor.smoothedValues.size(), definitions.size());
    ASSERT_EQ (processor.smoothing.size(), definitions.size());

    for (const auto* id : { "master_level", "voice_glide", "macro1", "macro2", "macro3", "macro4", "flt1_cutoff" })
        EXPECT_EQ (processor.smoothing[indexOf (id)], 1) << id;
    for (const auto* id : { "voice_poly", "voice_mode", "voice_bendUp", "voice_bendDown", "quality", "oscA_table",
                            "flt1_type", "mtx1_dst" })
        EXPECT_EQ (processor.smoothing[indexOf (id)], 0) << id;

    // The kind settles the smoothing flag for continuous, stepped and choice parameters. A
    // definition of another kind gets no flag check in this loop, so its expected flag has to be
    // named in one of the two id lists above.
    for (std::size_t i = 0; i < definitions.size(); ++i)
    {
        const auto& def = definitions[i];
        if (def.kind == params::Kind::Continuous)
        {
            EXPECT_EQ (processor.smoothing[i], 1) << def.id;
        }
        if (def.kind == params::Kind::Stepped || def.kind == params::Kind::Choice)
        {
            EXPECT_EQ (processor.smoothing[i], 0) << def.id;
        }
        // The two arrays hold the same default in different units: plainValues in the parameter's
        // own units, smoothedValues in the normalised form that the smoothing works in.
        EXPECT_EQ (processor.plainValues[i], def.defaultValue) << def.id;
        EXPECT_EQ (processor.smoothedValues[i], params::toNormalised (def, def.defaultValue)) << def.id;
        // This compares pointers, not numbers: the processor must read the very atomic that the
        // parameter tree writes, or host changes would not reach it.
        EXPECT_EQ (processor.rawValues[i], processor.parameters.getRawParameterValue (def.id)) << def.id;
    }
}

TEST_F (ProcessorTest, SmoothingAlphaIsAThirtyMillisecondOnePoleStep)
{
    // The step is 1 - exp (-t / 30 ms), with t the block's length. 512 samples at 48 kHz last
    // 10.667 ms, which gives 1 - exp (-0.3556) = 0.2992; 1440 samples last exactly 30 ms, and 441
    // at 44.1 kHz last 10 ms, a third of the time constant.
    EXPECT_NEAR (QuorvaneProcessor::smoothingAlpha (512, 48000.0), 0.2992160f, 1.0e-7f);
    EXPECT_NEAR (QuorvaneProcessor::smoothingAlpha (1440, 48000.0), 1.0f - std::exp (-1.0f), 1.0e-7f);
    EXPECT_NEAR (QuorvaneProcessor::smoothingAlpha (441, 44100.0), 1.0f - std::exp (-1.0f / 3.0f), 1.0e-7f);
}

TEST_F (ProcessorTest, ContinuousChangeCoversSixtyThreePercentAfterThirtyMilliseconds)
{
    prepare();
    const float start = smoothed ("flt1_cutoff");
    setPlain ("flt1_cutoff", 200.0f);
    // The target is taken from the stored host value instead of the literal 200, since setPlain
    // passes through the normalised form and may land on a neighbouring float.
    const float target = params::toNormalised (params::all()[indexOf ("flt1_cutoff")], raw ("flt1_cutoff"));

    // Each block leaves exp (-1/30) of the distance, and thirty such factors multiply to exp (-1)
    // = 0.368, so 63.2 % is covered. The product depends on the total time and not on how it is
    // cut into blocks.
    runBlocks (30, 48); // 30 blocks of 1 ms

    const float covered = (smoothed ("flt1_cutoff") - start) / (target - start);
    EXPECT_NEAR (covered, 1.0f - std::exp (-1.0f), 1.0e-4f);
    // During a glide the engine's value is computed back from the normalised one, so the glide is
    // exponential in normalised units and follows the parameter's skew in plain ones.
    EXPECT_EQ (handed ("flt1_cutoff"),
               params::fromNormalised (params::all()[indexOf ("flt1_cutoff")], smoothed ("flt1_cutoff")));
    EXPECT_NE (handed ("flt1_cutoff"), raw ("flt1_cutoff"));
}

TEST_F (ProcessorTest, SmoothedValueSnapsToTheExactHostValue)
{
    prepare();
    const auto& cutoff = params::all()[indexOf ("flt1_cutoff")];
    setPlain ("flt1_cutoff", 1234.5f);
    // 400 blocks of 512 samples are about 4.3 s, over 140 time constants, so the glide has long
    // come within the snapping distance. The comparison that follows is exact, not approximate.
    runBlocks (400, 512);
    EXPECT_EQ (handed ("flt1_cutoff"), raw ("flt1_cutoff"));

    // A change smaller than 1e-5 in normalised units takes effect at once,
    // as the exact host value even where the skewed round trip would not
    // give it back.
    auto& rawCutoff = *processor.rawValues[indexOf ("flt1_cutoff")];
    // Walks upwards one float at a time, at most 100 steps, to a value that the conversion to
    // normalised and back does not reproduce. The two assertions after the loop confirm that one
    // was found and that it still lies within the snapping distance; without them the test could
    // pass while proving nothing.
    float nudged = rawCutoff.load();
    for (int i = 0; i < 100 && params::fromNormalised (cutoff, params::toNormalised (cutoff, nudged)) == nudged; ++i)
        nudged = std::nextafter (nudged, 2000.0f);
    ASSERT_NE (params::fromNormalised (cutoff, params::toNormalised (cutoff, nudged)), nudged);
    ASSERT_LT (std::abs (params::toNormalised (cutoff, nudged) - smoothed ("flt1_cutoff")), 1.0e-5f);

    // Stored directly in the atomic, because setPlain would send the value through the normalised
    // form and could lose the very float chosen here.
    rawCutoff.store (nudged);
    runBlocks (1, 512);
    EXPECT_EQ (handed ("flt1_cutoff"), nudged);
    EXPECT_EQ (smoothed ("flt1_cutoff"), params::toNormalised (cutoff, nudged));
}

TEST_F (ProcessorTest, SteppedAndChoiceParametersJumpAtTheNextBlock)
{
    prepare();
    setPlain ("oscA_table", 5.0f);
    setPlain ("voice_poly", 8.0f);
    setPlain ("voice_mode", 2.0f);
    setPlain ("flt1_type", 6.0f);
    // The host has already set the new value, but the engine's copy still holds the old one: it
    // changes at a block, not when the parameter is set.
    EXPECT_EQ (handed ("oscA_table"), 0.0f);

    runBlocks (1, 64);

    EXPECT_EQ (handed ("oscA_table"), 5.0f);
    EXPECT_EQ (handed ("voice_poly"), 8.0f);
    EXPECT_EQ (handed ("voice_mode"), 2.0f);
    EXPECT_EQ (handed ("flt1_type"), 6.0f);
}

TEST_F (ProcessorTest, PrepareTakesTheHostValuesWithoutGliding)
{
    prepare();
    setPlain ("flt1_cutoff", 300.0f);
    setPlain ("macro2", 0.75f);
    // No block runs between the changes and this second prepare, so the values read below can have
    // come from prepare alone. It must set the smoothed state as well as the plain one, or the
    // first block would glide from the old setting.
    prepare (44100.0, 256);

    EXPECT_EQ (handed ("flt1_cutoff"), raw ("flt1_cutoff"));
    EXPECT_EQ (handed ("macro2"), raw ("macro2"));
    EXPECT_EQ (smoothed ("macro2"), params::toNormalised (params::all()[indexOf ("macro2")], raw ("macro2")));
    EXPECT_EQ (processor.sampleRate, 44100.0);
}

// Wraps a fixed tempo as a host's play head.
class FixedTempoPlayHead : public juce::AudioPlayHead
{
public:
    // An empty tempo stands for a host that reports a position but no tempo, which is a different
    // case from having no play head at all.
    explicit FixedTempoPlayHead (std::optional<double> tempo) : bpm (tempo) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        if (bpm)
            info.setBpm (*bpm);
        return info;
    }

private:
    std::optional<double> bpm;
};

TEST_F (ProcessorTest, UsesTheHostTempoOnlyWhenItIsAFiniteNumberAboveOne)
{
    EXPECT_EQ (processor.blockTempoBpm(), 120.0); // no play head: the standalone shell

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { std::optional<double> host; double used; };
    // The limit itself is excluded: 1.0 falls back to 120 while 1.5 is used as given. NaN and
    // infinity need their own rows, since infinity would pass a plain "greater than one" test.
    for (const auto& c : { Case { std::nullopt, 120.0 }, Case { 93.5, 93.5 }, Case { 1.5, 1.5 }, Case { 1.0, 120.0 },
                           Case { 0.0, 120.0 }, Case { -80.0, 120.0 }, Case { nan, 120.0 }, Case { inf, 120.0 } })
    {
        FixedTempoPlayHead head (c.host);
        processor.setPlayHead (&head);
        EXPECT_EQ (processor.blockTempoBpm(), c.used) << c.host.value_or (-1.0);
        // The processor keeps only a pointer to the play head, so it is taken away before head
        // goes out of scope at the end of this pass.
        processor.setPlayHead (nullptr);
    }
}

// The block's tempo is the one both the engine (tempo-synced LFOs and delay)
// and the preview's hit grid run on: a host at 60 bpm spaces quarter-beat hits
// 12000 samples apart at 48 kHz, where 120 bpm would give 6000.
TEST_F (ProcessorTest, HostTempoReachesTheEngineAndThePreviewHitGrid)
{
    prepare();
    FixedTempoPlayHead head (60.0);
    processor.setPlayHead (&head);
    PreviewSettings hits;
    hits.mode = 2;
    hits.hitsRate = 2;
    processor.player.start (hits);

    constexpr int blockSize = 512;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::vector<testing::TimedEvent> events;
    // The loop runs 26 blocks, 13312 samples in all. That reaches the hit at 12000, which falls in
    // the block starting at 11776, at offset 224, and stops well before the next one at 24000. At
    // 120 bpm an extra onset at 6000 would appear.
    for (long long start = 0; start < 13000; start += blockSize)
    {
        midi.clear();
        processor.processBlock (buffer, midi);
        // Event positions in the buffer count from the start of the block; adding start puts them
        // on one running time line.
        testing::appendEvents (events, midi, start);
    }
    EXPECT_EQ (processor.engine.getContext().bpm, 60.0);
    processor.setPlayHead (nullptr);

    std::vector<long long> onsets;
    for (const auto& event : events)
        if (event.isNoteOn())
            onsets.push_back (event.sample);
    EXPECT_EQ (onsets, (std::vector<long long> { 0, 12000 }));
}

// Renders the same held note through two processors, one of which plays a
// preview at half gain: the ratio of their outputs is the gain ramp.
class GainRampTest : public ProcessorFixture
{
protected:
    // 10 ms at 48 kHz, so the 50 ms ramp of 2400 samples spans exactly five blocks.
    static constexpr int blockSize = 480;

    // Both processors need the same rate and block size: the quotient of their outputs is the gain
    // only if they render the same signal. The reference never plays a preview, so its own gain
    // stays at 1.
    GainRampTest()
    {
        prepare (rate, blockSize);
        reference.setRateAndBufferSizeDetails (rate, blockSize);
        reference.prepareToPlay (rate, blockSize);
    }

    // The gains processor applied, sample by sample, over the next samples.
    std::vector<float> measureGains (int numBlocks, bool firstBlockStrikesNote)
    {
        std::vector<float> gains;
        for (int b = 0; b < numBlocks; ++b)
        {
            juce::AudioBuffer<float> scaled (2, blockSize), plain (2, blockSize);
            juce::MidiBuffer midi, referenceMidi;
            if (b == 0 && firstBlockStrikesNote)
            {
                midi.addEvent (juce::MidiMessage::noteOn (1, 57, 1.0f), 0);
                referenceMidi.addEvent (juce::MidiMessage::noteOn (1, 57, 1.0f), 0);
            }
            processor.processBlock (scaled, midi);
            reference.processBlock (plain, referenceMidi);
            // Where the reference is nearly silent the quotient would be mostly rounding error, so
            // NaN marks the sample as not measurable. Callers skip these and count the rest, so
            // that a silent render cannot pass unnoticed.
            for (int i = 0; i < blockSize; ++i)
                gains.push_back (std::abs (plain.getSample (0, i)) > 1.0e-4f ? scaled.getSample (0, i) / plain.getSample (0, i)
                                                                             : std::numeric_limits<float>::quiet_NaN());
        }
        return gains;
    }

    QuorvaneProcessor reference;
};

// A higher preview gain ramps in over 50 ms. After the preview the gain stays on its tail until a note
// of the keyboard or a MIDI input starts; then, as every lower gain, 1 takes effect at once.
TEST_F (GainRampTest, RampsUpToThePreviewGainAndKeepsItThroughTheTailUntilAnotherNote)
{
    processor.controller->previewGain = 2.0f;
    processor.player.playing = true; // a preview sounds

    // Six blocks are 2880 samples: the whole ramp and then 480 samples at the final gain.
    auto gains = measureGains (6, true);
    int checked = 0;
    for (int i = 0; i < static_cast<int> (gains.size()); ++i)
    {
        if (std::isnan (gains[static_cast<std::size_t> (i)]))
            continue;
        // The first sample already takes one step: i = 0 expects 1 + 1/2400, i = 1199 expects 1.5,
        // and i = 2399 reaches 2.
        const float expected = i < 2400 ? 1.0f + static_cast<float> (i + 1) / 2400.0f : 2.0f;
        EXPECT_NEAR (gains[static_cast<std::size_t> (i)], expected, 1.0e-4f) << i;
        ++checked;
    }
    EXPECT_GT (checked, 2000);
    EXPECT_EQ (processor.outputGain.getCurrentValue(), 2.0f);

    processor.player.playing = false; // the preview ended: its tail rings on
    // No new note is struck here, so what is measured is the note from above still sounding, at
    // the preview's gain.
    for (float gain : measureGains (3, false))
    {
        if (! std::isnan (gain))
        {
            EXPECT_NEAR (gain, 2.0f, 1.0e-4f);
        }
    }
    EXPECT_EQ (processor.outputGain.getCurrentValue(), 2.0f);

    checked = 0;
    for (float gain : measureGains (3, true)) // a key is played
    {
        if (! std::isnan (gain))
        {
            EXPECT_NEAR (gain, 1.0f, 1.0e-4f);
            ++checked;
        }
    }
    EXPECT_GT (checked, 1000);
}

// A preview whose gain lies below the present one starts at that gain: ramping down from 1 would play
// its attack, often its loudest moment, above its matched level.
TEST_F (GainRampTest, LowerPreviewGainTakesEffectFromTheFirstSample)
{
    processor.controller->previewGain = 0.5f;
    processor.player.playing = true;

    int checked = 0;
    // The note starts in the same block as the gain, so a ramp down from 1 would show up in the
    // first measurable samples as quotients above 0.5.
    for (float gain : measureGains (3, true))
    {
        if (! std::isnan (gain))
        {
            EXPECT_NEAR (gain, 0.5f, 1.0e-4f);
            ++checked;
        }
    }
    EXPECT_GT (checked, 1000);
}

TEST_F (GainRampTest, PreviewGainThatIsNotANumberLeavesTheOutputAlone)
{
    processor.controller->previewGain = std::numeric_limits<float>::quiet_NaN();
    processor.player.playing = true;

    int checked = 0;
    for (float gain : measureGains (3, true))
    {
        if (! std::isnan (gain))
        {
            EXPECT_FLOAT_EQ (gain, 1.0f);
            ++checked;
        }
    }
    // This count carries the test. If the NaN reached the output, the quotients would be NaN too,
    // and the loop would skip them all without a failure.
    EXPECT_GT (checked, 1000);
}

class MeterTest : public ProcessorFixture
{
protected:
    // Strikes one note and renders eight blocks into the same buffer, about 85 ms at 48 kHz. The
    // returned buffer holds the last block alone, the one the meter values read afterwards are
    // compared with.
    juce::AudioBuffer<float> renderNote (int numChannels)
    {
        juce::AudioBuffer<float> buffer (numChannels, 512);
        for (int b = 0; b < 8; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
            processor.processBlock (buffer, midi);
        }
        return buffer;
    }
};

TEST_F (MeterTest, StereoBlockSetsBothPeaks)
{
    prepare();
    const auto buffer = renderNote (2);
    EXPECT_GT (processor.peaks[0].load(), 0.01f);
    EXPECT_EQ (processor.peaks[0].load(), buffer.getMagnitude (0, 0, 512));
    EXPECT_EQ (processor.peaks[1].load(), buffer.getMagnitude (1, 0, 512));
}

TEST_F (MeterTest, MonoBlockUpdatesOnlyTheFirstPeak)
{
    prepare();
    // A marker value: with one channel there is nothing to measure for the second peak, and the
    // block must leave it as it was instead of clearing it.
    processor.peaks[1] = 0.25f;
    const auto buffer = renderNote (1);
    EXPECT_GT (processor.peaks[0].load(), 0.01f);
    EXPECT_EQ (processor.peaks[0].load(), buffer.getMagnitude (0, 0, 512));
    EXPECT_EQ (processor.peaks[1].load(), 0.25f);
}

// Blocks run from prepareToPlay to releaseResources; outside that span a
// preview the player waits on a block for would never end.
TEST_F (ProcessorTest, APreviewPlaysOnlyWhileBlocksCanRun)
{
    EXPECT_FALSE (processor.isAudioRunning());
    // Before prepare the start is refused outright, not kept for later.
    processor.player.start (PreviewSettings {});
    EXPECT_FALSE (processor.player.isPlaying());

    prepare();
    EXPECT_TRUE (processor.isAudioRunning());
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    processor.player.start (PreviewSettings {});
    processor.processBlock (buffer, midi);
    // While audio runs, stop is only a request: the preview counts as playing until the next block
    // has dealt with it. After releaseResources no block would come, so that call has to end the
    // preview itself.
    processor.player.stop();
    EXPECT_TRUE (processor.player.isPlaying()) << "a running block handles the stop";
    processor.processBlock (buffer, midi);
    EXPECT_FALSE (processor.player.isPlaying());

    processor.player.start (PreviewSettings {});
    processor.processBlock (buffer, midi);
    ASSERT_TRUE (processor.player.isPlaying());
    processor.releaseResources();
    EXPECT_FALSE (processor.isAudioRunning());
    EXPECT_FALSE (processor.player.isPlaying());
}

TEST_F (ProcessorTest, CallersMidiHoldsTheKeyboardAndPreviewEventsAfterTheBlock)
{
    prepare();
    processor.keyboardState.noteOn (1, 64, 0.8f);
    processor.player.start (PreviewSettings {});

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (2, 70, static_cast<juce::uint8> (90)), 10);
    processor.processBlock (buffer, midi);

    std::vector<testing::TimedEvent> events;
    testing::appendEvents (events, midi, 0);
    // Events at the same sample keep the order in which they were added, keyboard before preview.
    // The low half of the status byte is the channel less one, so 0x9f is a note-on for channel
    // 16; a velocity of 0.8 becomes 102, as 0.8 * 127 = 101.6 is rounded.
    const std::vector<testing::TimedEvent> expected {
        { 0, 0x90, 64, juce::MidiMessage::floatValueToMidiByte (0.8f) }, // on-screen keyboard, channel 1
        { 0, 0x9f, 48, 102 },                                            // preview, channel 16
        { 10, 0x91, 70, 90 },                                            // from the caller
    };
    EXPECT_EQ (events, expected);
    EXPECT_TRUE (processor.keyboardState.isNoteOn (2, 70)); // incoming notes reach the keyboard's flags

    // The next block reuses the caller's buffer as it stands.
    processor.keyboardState.noteOff (1, 64, 0.0f);
    processor.player.stop();
    // The buffer still holds the events of the last block, and without this the processor would
    // take them as new input.
    midi.clear();
    processor.processBlock (buffer, midi);
    events.clear();
    testing::appendEvents (events, midi, 0);
    const std::vector<testing::TimedEvent> released { { 0, 0x80, 64, 0 }, { 0, 0x8f, 48, 0 } };
    EXPECT_EQ (events, released);
}

TEST_F (ProcessorTest, BlockAllocatesNothing)
{
    prepare (rate, 256);
    setPlain ("voice_poly", 32.0f);
    juce::AudioBuffer<float> buffer (2, 256);
    std::size_t allocations = 0;
    std::size_t heapAllocations = 0;

    // The counters live just as long as one processBlock call, so the allocations the test makes
    // itself, when it fills the MIDI buffer or starts a preview, are not counted.
    auto runBlock = [&] (juce::MidiBuffer& midi) {
        const testing::AllocationCounter counter;
        const testing::HeapCounter heapCounter;
        processor.processBlock (buffer, midi);
        allocations += counter.count();
        heapAllocations += heapCounter.count();
    };

    // The caller's buffer starts without storage, and the first block adds
    // a keyboard note and a chord to it; then the caller reuses it, as the
    // standalone shell does.
    PreviewSettings chord;
    chord.mode = PreviewSettings::modeChord;
    chord.chord = 4;
    processor.player.start (chord);
    processor.keyboardState.noteOn (1, 40, 1.0f);
    juce::MidiBuffer midi;
    // Adding events to a buffer without storage would normally allocate. The processor has to
    // manage this with memory obtained before the block.
    runBlock (midi);
    // One keyboard note and the four notes of the chord.
    EXPECT_EQ (midi.getNumEvents(), 5);

    PreviewSettings hits;
    hits.mode = PreviewSettings::modeHits;
    hits.hitsRate = 3;
    hits.accent = true;
    // 600 blocks of 256 samples cover 3.2 s. Every fiftieth block starts a preview, hits and the
    // default one in turn, along with a new keyboard note from 50 up to 61 that is not released.
    for (int b = 0; b < 600; ++b)
    {
        midi.clear();
        if (b % 50 == 0)
        {
            processor.player.start (b % 100 == 0 ? hits : PreviewSettings {});
            processor.keyboardState.noteOn (1, 50 + b / 50, 0.7f);
        }
        // The twelve notes get no note-off, so each later round strikes keys that are still held.
        if (b % 7 == 0)
            for (int note = 0; note < 12; ++note)
                midi.addEvent (juce::MidiMessage::noteOn (3, 60 + note, 0.5f), note * 5);
        runBlock (midi);
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (heapAllocations, 0u);
}

TEST_F (ProcessorTest, InterfaceChangesReachTheSavedCopy)
{
    processor.interfaceState.setProperty ("keyboard", false, nullptr);
    {
        // The lock is given up at the end of this scope, before the tree changes again: std::mutex
        // is not recursive, so code on this thread that locked it while updating the copy would
        // hang.
        const std::lock_guard<std::mutex> hold (processor.stateLock);
        ASSERT_TRUE (processor.savedInterface.isValid());
        EXPECT_FALSE (static_cast<bool> (processor.savedInterface.getProperty ("keyboard")));
    }

    processor.interfaceState.appendChild (juce::ValueTree ("Extra"), nullptr);
    processor.interfaceState.setProperty ("keyboard", true, nullptr);
    const std::lock_guard<std::mutex> hold (processor.stateLock);
    EXPECT_EQ (processor.savedInterface.getNumChildren(), 1);
    EXPECT_TRUE (static_cast<bool> (processor.savedInterface.getProperty ("keyboard")));
    // Comparing two ValueTree objects asks whether they refer to the same underlying tree, not
    // whether their contents match, so an equal copy compares as different.
    EXPECT_FALSE (processor.savedInterface == processor.interfaceState); // a copy, not the tree itself
}

TEST (ProcessorLifetime, DestructionClearsTheLivenessFlagFirst)
{
    // Declared before the processor so that JUCE outlives it. The fixture is not used here,
    // because its processor is a member and could not be destroyed in the middle of a test.
    const juce::ScopedJuceInitialiser_GUI juce;
    auto processor = std::make_unique<QuorvaneProcessor>();
    // Taking a copy of the handle keeps the flag readable after the processor is gone, which is
    // how code that may outlive the processor can find out.
    const auto alive = processor->alive;
    EXPECT_TRUE (alive->load());
    processor.reset();
    EXPECT_FALSE (alive->load());
}

} // namespace
} // namespace quorvane
