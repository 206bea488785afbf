#pragma once

#include "plugin/QuorvaneProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>
#include <cstdint>
#include <string>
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
    baseline state, a few audio blocks are played and a proposal is made, and the harness checks
    that a rejected blob changed nothing, that no parameter and no sample is NaN or infinite, and
    that the proposal came back with a finite patch.

    It describes sounds with a fixed projection of their parameters instead of rendering them (the
    analyser's own tests cover the analysis), so that a proposal costs milliseconds; the proposal's
    measurement and every audio block still render with the real synth engine.

    Runs on the message thread, which the caller's MessageManager must belong to. */
class StateFuzzHarness
{
public:
    StateFuzzHarness();
    ~StateFuzzHarness();

    StateFuzzOutcome run (const std::uint8_t* data, std::size_t size);

    /** Off, an accepted input is played but not proposed from. A proposal refits the preference
        model, which takes a hundred times longer than the rest, so a long fuzz run also runs
        without it to reach the inputs that only the readers and the audio see. */
    bool proposeEachInput = true;

    /** Real states to start fuzzing from: a fresh start, a search with answers of every kind, lines,
        a gallery, locks, a hint, a pending edit and interface settings, and a long search. */
    static std::vector<juce::MemoryBlock> seedStates();

    static constexpr int blockSize = 256;
    static constexpr double sampleRateHz = 48000.0;

private:
    /** Everything a restore can change, cheaper to compare than a saved blob. */
    struct Fingerprint
    {
        std::vector<float> parameters;
        guess::GuessEngine::Snapshot search;
        juce::ValueTree session; // the controller's own settings, without the engine
        juce::ValueTree interface;

        bool operator== (const Fingerprint& other) const;
    };
    Fingerprint fingerprint() const;

    std::string checkAudio();
    std::string checkParameters() const;
    std::string propose();

    QuorvaneProcessor processor;
    juce::MemoryBlock baseline;
    Fingerprint baselineFingerprint;
    bool atBaseline = false; // the last input was rejected, so the state is still the baseline
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
};

} // namespace quorvane::testing
