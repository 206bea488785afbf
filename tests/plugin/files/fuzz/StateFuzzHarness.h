#pragma once

#include "plugin/QuorvaneProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quorvane::testing
{

/** What one input did to the processor. An empty `fault` means it behaved. */
struct StateFuzzOutcome
{
    bool accepted = false; // the blob held a tree; a rejected one must leave the state untouched
    std::string fault;
};

/** One processor that takes state blobs from a fuzzer: each input is restored over the same
    baseline state, with glides running as after a proposal, a few audio blocks are played and a
    proposal is made. The harness checks
    - that a rejected blob changed nothing, and that an accepted one left every part it does not
      hold (parameters, search, interface settings) as it was, running glides included;
    - that the restore did a bounded amount of work: a few changes of the interface tree, a few
      shown archetypes, whatever the blob holds;
    - that what an accepted blob saves is accepted at the next load (so within every bound of the
      reader, however much longer JUCE's writer spells what was read), and that restoring it and
      saving again gives the same bytes; and that what is saved while the blob, restored from a
      host's thread, waits for the message thread is accepted too;
    - that no parameter and no sample is NaN or infinite, and that proposals come back finite, with
      whole numbers for every choice and stepped parameter. Now and then the proposal goes through
      the controller's own pipeline (its proposal thread, a line or a gallery, and the answer to it)
      instead of the engine alone.

    It describes sounds with a fixed projection of their parameters instead of rendering them (the
    analyser's own tests cover the analysis), so that a proposal costs milliseconds; the proposal's
    measurement and every audio block still render with the real synth engine.

    Runs on the message thread, which the caller's MessageManager must belong to. */
class StateFuzzHarness : private juce::ValueTree::Listener
{
public:
    StateFuzzHarness();
    ~StateFuzzHarness();

    StateFuzzOutcome run (const std::uint8_t* data, std::size_t size);

    /** The answer forms that proposals through the pipeline have shown so far. */
    int linesShown = 0;
    int galleriesShown = 0;

    /** The processor as the last input left it. */
    const QuorvaneProcessor& state() const { return processor; }

    /** Inputs accepted so far; every `inputsPerPipelineProposal`-th one is proposed from through the
        controller's pipeline. */
    int inputsPerPipelineProposal = 16;

    /** Off, an accepted input is played but not proposed from. A proposal refits the preference
        model, which takes a hundred times longer than the rest, so a long fuzz run also runs
        without it to reach the inputs that only the readers and the audio see. */
    bool proposeEachInput = true;

    /** Real states to start fuzzing from: a fresh start, a search with answers of every kind, lines,
        a gallery, locks, a hint, a pending edit and interface settings, and a long search. */
    static std::vector<juce::MemoryBlock> seedStates();

    /** Small states of the shapes that byte mutation rarely builds: each part alone, comments, CDATA
        and processing instructions around and inside elements, references, long lists; and real
        states with values that JUCE's writer spells several times longer than they were read. */
    static std::vector<juce::MemoryBlock> structuredSeeds();

    /** Changes of the interface tree that one restore may make: every property the view reads,
        removed and set. */
    static constexpr int mostInterfaceChanges = 16;

    static constexpr int blockSize = 256;
    static constexpr double sampleRateHz = 48000.0;

private:
    /** Everything a restore can change, cheaper to compare than a saved blob. */
    struct Fingerprint
    {
        std::vector<float> parameters;
        std::vector<std::pair<int, float>> glideTargets; // parameter, normalised target
        guess::GuessEngine::Snapshot search;
        juce::ValueTree session; // the controller's own settings, without the engine
        juce::ValueTree interface;

        bool operator== (const Fingerprint& other) const;
    };
    Fingerprint fingerprint() const;

    void restoreBaseline();
    std::string checkUntouchedParts (const juce::ValueTree& root) const;
    std::string checkWork (std::size_t inputBytes) const;
    std::string checkSaveLoadSave();
    std::string checkSavedFromAHostThread (const std::uint8_t* data, int sizeInBytes);
    std::string checkAudio();
    std::string checkParameters() const;
    std::string propose();
    std::string proposeThroughPipeline();
    std::string checkShownProposal() const;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++interfaceChanges; }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { ++interfaceChanges; }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { ++interfaceChanges; }
    void valueTreeRedirected (juce::ValueTree&) override { ++interfaceChanges; }

    QuorvaneProcessor processor;
    juce::MemoryBlock baseline;
    Fingerprint baselineFingerprint;
    bool atBaseline = false; // the last input was rejected, so the state is still the baseline
    int interfaceChanges = 0;
    int acceptedInputs = 0;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
};

} // namespace quorvane::testing
