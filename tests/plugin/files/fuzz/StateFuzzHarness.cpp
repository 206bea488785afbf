#include "StateFuzzHarness.h"

#include "../../../guess/SearchSpaceFixture.h"
#include "../../../guess/SyntheticDescriber.h"
#include "../../StateTestSupport.h"

#include "plugin/files/StateBlob.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

namespace quorvane::testing
{

namespace
{
    constexpr int blocksPerInput = 4;

    // Inputs from 1 MB on may take longer than a second to restore; below that, a restore is bounded.
    constexpr std::size_t boundedInputBytes = 1u << 20;

    // Generous for a proposal measured by rendering, on a loaded machine with sanitizers.
    constexpr double longestProposalMs = 120000.0;

    // Glides as a proposal leaves them: continuous parameters on their way to new values.
    const char* const glidingIds[] = { "flt1_cutoff", "oscA_pos", "env1_release" };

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

    /** Finite, and a whole number wherever the catalogue allows only whole numbers. */
    bool isPlayable (const std::vector<float>& patch)
    {
        const auto& defs = params::all();
        if (patch.size() != defs.size() || ! allFinite (patch))
            return false;
        for (std::size_t i = 0; i < patch.size(); ++i)
            if (defs[i].integer && patch[i] != std::round (patch[i]))
                return false;
        return true;
    }

    juce::MemoryBlock blobOf (const juce::String& xmlText)
    {
        return blobOfBytes ({ xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8() });
    }

    std::string xmlTextOf (const juce::MemoryBlock& blob)
    {
        return { static_cast<const char*> (blob.getData()) + 8, blob.getSize() - 9 };
    }

    bool isAccepted (const juce::MemoryBlock& blob)
    {
        return treeFromStateBlob (blob.getData(), static_cast<int> (blob.getSize())).isValid();
    }

    /** Runs every message posted so far: the queue is first in, first out. */
    void runPostedMessages()
    {
        auto done = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([done] { *done = true; });
        while (! *done)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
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
    processor.controller->clockMs = [] { return 0.0; }; // glides stay where they are between inputs
    processor.setPlayConfigDetails (0, 2, sampleRateHz, blockSize);
    processor.prepareToPlay (sampleRateHz, blockSize);
    processor.interfaceState.addListener (this);
    baseline = stateOf (processor);
    const auto check = checkAudio() + propose() + checkAudio();
    if (! check.empty())
        throw std::runtime_error ("the baseline state does not play: " + check);

    restoreBaseline();
    baselineFingerprint = fingerprint();
    atBaseline = true;
    if (baselineFingerprint.glideTargets.empty())
        throw std::runtime_error ("the baseline state has no glide running");
}

StateFuzzHarness::~StateFuzzHarness()
{
    processor.interfaceState.removeListener (this);
}

void StateFuzzHarness::restoreBaseline()
{
    auto& c = *processor.controller;
    processor.setStateInformation (baseline.getData(), static_cast<int> (baseline.getSize()));
    auto target = c.currentParameters();
    for (const char* id : glidingIds)
    {
        const auto& def = params::all()[static_cast<std::size_t> (params::indexOf (id))];
        target[static_cast<std::size_t> (params::indexOf (id))] = def.minValue + 0.37f * (def.maxValue - def.minValue);
    }
    c.applyPatch (target, true);
}

StateFuzzOutcome StateFuzzHarness::run (const std::uint8_t* data, std::size_t size)
{
    if (! atBaseline)
        restoreBaseline();

    StateFuzzOutcome outcome;
    const int sizeInBytes = static_cast<int> (std::min<std::size_t> (size, 1u << 30));
    const auto root = treeFromStateBlob (data, sizeInBytes);
    outcome.accepted = root.isValid();
    interfaceChanges = 0;
    processor.setStateInformation (data, sizeInBytes);
    atBaseline = ! outcome.accepted;

    if (! outcome.accepted)
    {
        // Audio and proposals from the baseline state were checked when it was made.
        if (! (fingerprint() == baselineFingerprint))
            outcome.fault = "a rejected blob changed the state";
        return outcome;
    }

    ++acceptedInputs;
    for (const auto& check : { std::function<std::string()> ([&] { return checkWork (size); }),
                               std::function<std::string()> ([&] { return checkUntouchedParts (root); }),
                               std::function<std::string()> ([&] { return checkParameters(); }),
                               std::function<std::string()> ([&] { return checkSaveLoadSave(); }),
                               std::function<std::string()> ([&] { return checkAudio(); }) })
    {
        outcome.fault = check();
        if (! outcome.fault.empty())
            return outcome;
    }

    if (proposeEachInput)
    {
        outcome.fault = acceptedInputs % inputsPerPipelineProposal == 0 ? proposeThroughPipeline() : propose();
        if (outcome.fault.empty())
            outcome.fault = checkAudio();
    }
    // Last, as it lets the controller's own messages run: the next input starts from the baseline.
    if (outcome.fault.empty())
        outcome.fault = checkSavedFromAHostThread (data, sizeInBytes);
    return outcome;
}

StateFuzzHarness::Fingerprint StateFuzzHarness::fingerprint() const
{
    const auto& c = *processor.controller;
    auto session = c.toState();
    session.removeAllChildren (nullptr);
    std::vector<std::pair<int, float>> glideTargets;
    for (const auto& g : c.glides)
        glideTargets.emplace_back (g.param, g.to);
    return { c.currentParameters(), std::move (glideTargets), c.engine.snapshot(), session,
             processor.interfaceState.createCopy() };
}

bool StateFuzzHarness::Fingerprint::operator== (const Fingerprint& other) const
{
    return parameters == other.parameters && glideTargets == other.glideTargets && search == other.search
        && session.isEquivalentTo (other.session) && interface.isEquivalentTo (other.interface);
}

std::string StateFuzzHarness::checkWork (std::size_t inputBytes) const
{
    // Counted rather than timed: a time limit would fail on a loaded machine.
    if (inputBytes < boundedInputBytes && interfaceChanges > mostInterfaceChanges)
        return "restoring the interface settings made " + std::to_string (interfaceChanges) + " changes";

    // The engine lists each of the six kinds once, and one twice only to make up two.
    const auto& engine = processor.controller->engine;
    if (engine.shownArchetypes.size() > guess::SearchSpace::openingOrder().size() + 1)
        return "the restored search keeps " + std::to_string (engine.shownArchetypes.size()) + " shown archetypes";
    if (engine.pendingTweak && ! isPlayable (*engine.pendingTweak))
        return "the restored pending edit is not a playable patch";
    return {};
}

std::string StateFuzzHarness::checkUntouchedParts (const juce::ValueTree& root) const
{
    const bool holdsParameters = root.hasType ("QuorvaneState") || root.getChildWithName ("QuorvaneState").isValid();
    const bool holdsSession = root.getChildWithName ("Session").isValid();
    const bool holdsInterface = root.getChildWithName ("Interface").isValid();
    const auto now = fingerprint();
    const auto& before = baselineFingerprint;

    if (! holdsSession && ! (now.search == before.search && now.session.isEquivalentTo (before.session)))
        return "a blob without a search changed the search";
    if (! holdsInterface && ! now.interface.isEquivalentTo (before.interface))
        return "a blob without interface settings changed them";
    if (holdsParameters)
        return {};

    if (! holdsSession)
    {
        if (now.parameters != before.parameters || now.glideTargets != before.glideTargets)
            return "a blob without parameters or search changed the parameters or their glides";
        return {};
    }

    // A search alone: the glides arrive, so that the sound is the one the old search left.
    const auto& hostParams = processor.controller->hostParams;
    for (const auto& [param, target] : before.glideTargets)
        if (hostParams[static_cast<std::size_t> (param)]->getValue() != target)
            return "a blob with a search but no parameters left a glide short of its target";
    return {};
}

std::string StateFuzzHarness::checkSaveLoadSave()
{
    const auto first = stateOf (processor);
    if (! isAccepted (first))
        return "what an accepted blob saved (" + std::to_string (first.getSize()) + " bytes) is refused at the next load";
    processor.setStateInformation (first.getData(), static_cast<int> (first.getSize()));
    if (stateOf (processor) != first)
        return "saving, restoring and saving again gave other bytes";
    return {};
}

std::string StateFuzzHarness::checkSavedFromAHostThread (const std::uint8_t* data, int sizeInBytes)
{
    // A host's thread sets the parameters at once and posts the rest; a save in between answers
    // from the saved copies, which then hold the restored search and interface settings.
    std::thread host ([&] { processor.setStateInformation (data, sizeInBytes); });
    host.join();
    juce::MemoryBlock meanwhile;
    std::thread asker ([&] { processor.getStateInformation (meanwhile); });
    asker.join();
    runPostedMessages();
    if (! isAccepted (meanwhile))
        return "what a blob restored from a host thread saved meanwhile (" + std::to_string (meanwhile.getSize())
             + " bytes) is refused at the next load";
    return {};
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
    if (! isPlayable (guess.patch))
        return "the proposed patch is not playable";
    if (! std::isfinite (guess.confidence) || ! std::isfinite (c.engine.lastConfidence))
        return "the confidence is not finite";
    c.applyPatch (guess.patch, false);
    return checkParameters();
}

std::string StateFuzzHarness::proposeThroughPipeline()
{
    // Every other time with a hint, which asks for a gallery; otherwise the search asks for what it
    // needs, a line once the opening is over. The second proposal answers what the first showed.
    auto& c = *processor.controller;
    if ((acceptedInputs / inputsPerPipelineProposal) % 2 == 1)
    {
        c.hint = guess::Archetype::Pluck;
        c.hintApplied = false;
    }
    for (int proposal = 0; proposal < 2; ++proposal)
    {
        c.proposeNext (false);
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + longestProposalMs;
        while (c.busy && juce::Time::getMillisecondCounterHiRes() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        if (c.busy)
            return "a proposal through the controller never came back";

        const auto fault = checkShownProposal();
        if (! fault.empty())
            return fault;
        linesShown += c.line ? 1 : 0;
        galleriesShown += c.gallery ? 1 : 0;
        if (c.line)
            c.setLinePosition (0.4);
        else if (c.gallery)
            c.auditionTile (1);
    }
    return checkParameters();
}

std::string StateFuzzHarness::checkShownProposal() const
{
    const auto& c = *processor.controller;
    if (c.line && (! isPlayable (c.line->line.farEnd.patch) || ! std::isfinite (c.line->line.farEnd.confidence)))
        return "the proposed line's far end is not playable";
    if (c.gallery)
        for (const auto& tile : c.gallery->tiles)
            if (! isPlayable (tile.patch) || ! std::isfinite (tile.confidence))
                return "a proposed gallery tile is not playable";
    if (! std::isfinite (c.engine.lastConfidence))
        return "the confidence is not finite";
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

std::vector<juce::MemoryBlock> StateFuzzHarness::structuredSeeds()
{
    QuorvaneProcessor p;
    installDescriber (p);
    answerSearch (p, 3);
    const auto root = juce::ValueTree::fromXml (juce::String::fromUTF8 (static_cast<const char*> (stateOf (p).getData()) + 8));
    auto part = [&root] (const char* type) {
        return root.getChildWithName (type).createXml()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    };
    const auto parameters = part ("QuorvaneState");
    const auto session = part ("Session");
    const auto interface = part ("Interface");

    std::string shownList, manyAttributes;
    for (int k = 0; k < 2000; ++k)
    {
        shownList += std::to_string (k % 7) + ",";
        manyAttributes += " a" + std::to_string (k) + "=\"" + std::to_string (k) + "\"";
    }
    auto withShown = session.replace ("shown=\"", "shown=\"" + juce::String (shownList));

    const juce::String texts[] = {
        "<Quorvane stateVersion=\"2\">" + interface + "</Quorvane>",
        "<Quorvane>" + session + "</Quorvane>",
        parameters,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- saved --><?pi </Quorvane>?><Quorvane <!-- in a tag --> stateVersion='2'>"
            "<Interface scale=\"1.5\"><![CDATA[ </Interface> <a> ]]><!-- </Interface> \" --></Interface>text &amp; &#65;</Quorvane>",
        "<Quorvane><Interface macroName1=\"&lt;&#x42;&quot;&apos;&gt;&#233;\" keyboard=\"0\"/></Quorvane>",
        "<!DOCTYPE x [<!ENTITY e \"&e;\">]><Quorvane a=\"1\">&e;</Quorvane>",
        "<Quorvane>" + withShown + "</Quorvane>",
        "<Quorvane><Interface" + juce::String (manyAttributes) + "/></Quorvane>",
        "<Quorvane><Interface>" + juce::String::repeatedString ("<a/>", 2000) + "</Interface></Quorvane>",
        "<r>" + juce::String::repeatedString ("<a>", 60) + "<!-- </a> -->" + juce::String::repeatedString ("</a>", 60) + "</r>",
    };

    std::vector<juce::MemoryBlock> seeds;
    for (const auto& text : texts)
        seeds.push_back (blobOf (text));

    // Values that JUCE's writer spells six times longer than they were read (a quote in single
    // quotes), long enough to take a save past the reader's bounds and short enough for the fuzzer's
    // longest input.
    const auto whole = xmlTextOf (stateOf (p));
    const std::string quotes (360000, '"');
    const auto replaced = [&quotes] (const std::string&) { return quotes; };
    const auto followed = [&quotes] (const std::string& own) { return own + quotes; };
    for (const auto& text : { withAttributeValue (whole, "keyboard", replaced), withAttributeValue (whole, "scale", followed),
                              withAttributeValue (whole, "value", followed), withAttributeValue (whole, "rng", replaced) })
        seeds.push_back (blobOfBytes (text));
    return seeds;
}

} // namespace quorvane::testing
