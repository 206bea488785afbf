#include "StateFuzzHarness.h"

#include "../../guess/SearchSpaceFixture.h"
#include "../../guess/SyntheticDescriber.h"

#include "plugin/StateBlob.h"

#include <cmath>
#include <stdexcept>

namespace quorvane::testing
{

namespace
{
    constexpr int blocksPerInput = 4;

    const guess::testing::SyntheticDescriber& describer()
    {
        static const guess::testing::SyntheticDescriber instance (guess::testing::space());
        return instance;
    }

    void installDescriber (QuorvaneProcessor& p)
    {
        p.controller->engine.setListener ([] (const std::vector<const std::vector<float>*>& patches) {
            return describer() (patches);
        });
    }

    juce::MemoryBlock stateOf (QuorvaneProcessor& p)
    {
        juce::MemoryBlock blob;
        p.getStateInformation (blob);
        return blob;
    }

    bool allFinite (const std::vector<float>& values)
    {
        return std::all_of (values.begin(), values.end(), [] (float v) { return std::isfinite (v); });
    }

    /** Answers of every kind, as the controller hands them to the engine. */
    void answerSearch (QuorvaneProcessor& p, int proposals)
    {
        auto& c = *p.controller;
        auto& engine = c.engine;
        engine.setLocked (1, true);
        for (int k = 0; k < proposals; ++k)
        {
            if (k == proposals / 2)
                engine.setHint (guess::Archetype::Bass);
            switch (engine.nextKind())
            {
                case guess::ProposalKind::Gallery:
                    engine.proposeGallery (4);
                    engine.pickFromGallery (k % 5 == 4 ? -1 : 1);
                    break;
                case guess::ProposalKind::Line:
                    engine.commitLine (engine.proposeLine(), 0.4);
                    break;
                case guess::ProposalKind::Single:
                    engine.guessNext();
                    engine.rate (static_cast<guess::Rating> (1 + k % 5));
                    break;
            }
            engine.setFeatures (engine.current, { 0.2f, 0.4f, 0.6f, 0.8f, 0.5f }, 0.05f + 0.01f * static_cast<float> (k));
        }
        c.search = 1 + proposals / 10;
        c.hint = guess::Archetype::Lead;
        c.applyPatch (engine.history[static_cast<std::size_t> (engine.current)].patch, false);
        auto edited = c.currentParameters();
        edited[static_cast<std::size_t> (params::indexOf ("flt1_cutoff"))] = 2345.0f;
        c.applyPatch (edited, false);
        c.syncTweaks();
        p.interfaceState.setProperty ("scale", 1.25, nullptr);
        p.interfaceState.setProperty ("keyboard", false, nullptr);
        p.interfaceState.setProperty ("macroName1", "Bite", nullptr);
    }
}

StateFuzzHarness::StateFuzzHarness()
{
    installDescriber (processor);
    processor.setPlayConfigDetails (0, 2, sampleRateHz, blockSize);
    processor.prepareToPlay (sampleRateHz, blockSize);
    baseline = stateOf (processor);
    baselineFingerprint = fingerprint();
    const auto check = checkAudio() + propose() + checkAudio();
    if (! check.empty())
        throw std::runtime_error ("the baseline state does not play: " + check);
}

StateFuzzHarness::~StateFuzzHarness() = default;

StateFuzzOutcome StateFuzzHarness::run (const std::uint8_t* data, std::size_t size)
{
    if (! atBaseline)
        processor.setStateInformation (baseline.getData(), static_cast<int> (baseline.getSize()));

    StateFuzzOutcome outcome;
    const int sizeInBytes = static_cast<int> (std::min<std::size_t> (size, 1u << 30));
    outcome.accepted = treeFromStateBlob (data, sizeInBytes).isValid();
    processor.setStateInformation (data, sizeInBytes);
    atBaseline = ! outcome.accepted;

    if (! outcome.accepted)
    {
        // Audio and proposals from the baseline state were checked when it was made.
        if (! (fingerprint() == baselineFingerprint))
            outcome.fault = "a rejected blob changed the state";
        return outcome;
    }

    outcome.fault = checkParameters();
    if (outcome.fault.empty())
        outcome.fault = checkAudio();
    if (proposeEachInput && outcome.fault.empty())
        outcome.fault = propose();
    if (proposeEachInput && outcome.fault.empty())
        outcome.fault = checkAudio();
    return outcome;
}

StateFuzzHarness::Fingerprint StateFuzzHarness::fingerprint() const
{
    auto session = processor.controller->toState();
    session.removeAllChildren (nullptr);
    return { processor.controller->currentParameters(), processor.controller->engine.snapshot(), session,
             processor.interfaceState.createCopy() };
}

bool StateFuzzHarness::Fingerprint::operator== (const Fingerprint& other) const
{
    return parameters == other.parameters && search == other.search && session.isEquivalentTo (other.session)
        && interface.isEquivalentTo (other.interface);
}

std::string StateFuzzHarness::checkParameters() const
{
    for (auto* raw : processor.rawValues)
        if (! std::isfinite (raw->load()))
            return "a host parameter is not finite";
    if (! std::isfinite (processor.controller->previewGain.load()))
        return "the preview gain is not finite";
    return {};
}

std::string StateFuzzHarness::checkAudio()
{
    for (int block = 0; block < blocksPerInput; ++block)
    {
        midi.clear();
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
        processor.processBlock (buffer, midi);
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (channel, i)))
                    return "the audio output is not finite";
    }
    midi.clear();
    midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    processor.processBlock (buffer, midi);
    return {};
}

std::string StateFuzzHarness::propose()
{
    // What a proposal's result does on the message thread, without the thread hop and the
    // measurement render: the engine proposes from the restored search, the patch is applied.
    auto& c = *processor.controller;
    const auto guess = c.engine.guessNext();
    if (! allFinite (guess.patch) || guess.patch.size() != c.hostParams.size())
        return "the proposed patch is not finite";
    if (! std::isfinite (guess.confidence) || ! std::isfinite (c.engine.lastConfidence))
        return "the confidence is not finite";
    c.applyPatch (guess.patch, false);
    return checkParameters();
}

std::vector<juce::MemoryBlock> StateFuzzHarness::seedStates()
{
    std::vector<juce::MemoryBlock> seeds;
    for (int proposals : { 0, 8, 40 })
    {
        QuorvaneProcessor p;
        installDescriber (p);
        answerSearch (p, proposals);
        seeds.push_back (stateOf (p));
    }
    return seeds;
}

} // namespace quorvane::testing
