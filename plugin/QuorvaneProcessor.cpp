#include "plugin/QuorvaneProcessor.h"

#include "params/Catalogue.h"
#include "params/ParameterFactory.h"
#include "plugin/QuorvaneEditor.h"

#include <cmath>
#include <stdexcept>

namespace quorvane
{

namespace
{

// Continuous parameters glide; so do the globals that are real numbers
// (master level, glide time, macros). Whole numbers and choices jump.
bool isSmoothed (const params::ParamDef& def)
{
    if (def.kind == params::Kind::Continuous)
        return true;
    return def.kind == params::Kind::Global && def.choices.empty() && ! def.integer;
}

bool onMessageThread()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager == nullptr || messageManager->isThisTheMessageThread();
}

// Room for the events one block adds to the caller's MIDI (the on-screen
// keyboard's and the preview's) on top of what a busy MIDI input brings.
constexpr int reservedMidiBytes = 16384 + PreviewPlayer::maxMidiBytesPerBlock;

} // namespace

QuorvaneProcessor::QuorvaneProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "QuorvaneState", createParameterLayout())
{
    parameters.state.setProperty ("stateVersion", stateVersion, nullptr);

    const auto& definitions = params::all();
    rawValues.reserve (definitions.size());
    plainValues.reserve (definitions.size());
    smoothedValues.reserve (definitions.size());
    smoothing.reserve (definitions.size());
    for (const auto& def : definitions)
    {
        auto* raw = parameters.getRawParameterValue (def.id);
        if (raw == nullptr)
            throw std::logic_error ("QuorvaneProcessor: no host parameter for catalogue entry " + def.id);

        rawValues.push_back (raw);
        plainValues.push_back (def.defaultValue);
        smoothedValues.push_back (params::toNormalised (def, def.defaultValue));
        smoothing.push_back (isSmoothed (def) ? 1 : 0);
    }

    controller = std::make_unique<GuessController> (parameters, player);
    controller->onSessionChange = [this] { refreshSavedSession(); };
    interfaceState.addListener (this);

    refreshSavedSession();
    refreshSavedInterface();
}

QuorvaneProcessor::~QuorvaneProcessor()
{
    alive->store (false);
    interfaceState.removeListener (this);

    // The controller goes first, while everything it refers to still exists.
    controller->onSessionChange = nullptr;
    controller.reset();
}

const juce::String QuorvaneProcessor::getName() const
{
    return "Quorvane";
}

void QuorvaneProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    engine.prepare (newSampleRate, maximumBlockSize);

    outputGain.reset (newSampleRate, gainRampSeconds);
    outputGain.setCurrentAndTargetValue (1.0f);
    previewGainHeld = false;

    // A restart of audio never glides from stale values.
    const auto& definitions = params::all();
    for (std::size_t i = 0; i < definitions.size(); ++i)
    {
        const float raw = rawValues[i]->load();
        plainValues[i] = raw;
        smoothedValues[i] = params::toNormalised (definitions[i], raw);
    }

    spareMidi.ensureSize (reservedMidiBytes);
    reservedMidiStorage = spareMidi.data.getRawDataPointer();
    player.audioStarted();
}

void QuorvaneProcessor::releaseResources()
{
    player.audioStopped();
}

void QuorvaneProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();
    const double tempoBpm = blockTempoBpm();

    auto& events = blockMidi (midi);
    keyboardState.processNextMidiBuffer (events, 0, numSamples, true);
    const bool playedNote = startsANote (events); // before the preview adds its own notes
    player.processBlock (events, numSamples, sampleRate, tempoBpm);

    smoothParameters (numSamples);
    followPreviewGain (playedNote);
    engine.render (buffer, events, plainValues.data(), engine::SynthEngine::Transport { tempoBpm }, outputGain);
    updatePeaks (buffer);

    if (&events != &midi)
        midi.swapWith (events);
}

// The caller's buffer is used as it is when it holds the reserved storage
// (every block after the first one with the same buffer). Otherwise its
// events are copied into the reserved spare, which processBlock then swaps
// into the caller's buffer, so that the caller holds the reserved storage
// from then on, and the spare holds the caller's former storage. A caller
// that switches between buffers can make that copy grow the spare, until
// every buffer it uses has grown large enough.
juce::MidiBuffer& QuorvaneProcessor::blockMidi (juce::MidiBuffer& callerMidi) noexcept
{
    if (callerMidi.data.getRawDataPointer() == reservedMidiStorage)
        return callerMidi;

    spareMidi.clear();
    spareMidi.addEvents (callerMidi, 0, -1, 0);
    reservedMidiStorage = spareMidi.data.getRawDataPointer();
    return spareMidi;
}

bool QuorvaneProcessor::startsANote (const juce::MidiBuffer& events) noexcept
{
    for (const auto metadata : events)
        if (metadata.numBytes >= 3 && (metadata.data[0] & 0xf0) == 0x90 && metadata.data[2] > 0)
            return true;
    return false;
}

double QuorvaneProcessor::blockTempoBpm() const
{
    if (auto* playHead = getPlayHead())
        if (const auto position = playHead->getPosition())
            if (const auto bpm = position->getBpm())
                if (std::isfinite (*bpm) && *bpm > 1.0)
                    return *bpm;

    return defaultTempoBpm;
}

float QuorvaneProcessor::smoothingAlpha (int numSamples, double sampleRateHz) noexcept
{
    const float timeConstantSamples = static_cast<float> (smoothingTimeSeconds * sampleRateHz);
    return 1.0f - std::exp (static_cast<float> (numSamples) / -timeConstantSamples);
}

void QuorvaneProcessor::smoothParameters (int numSamples) noexcept
{
    const float alpha = smoothingAlpha (numSamples, sampleRate);
    const auto& definitions = params::all();

    for (std::size_t i = 0; i < definitions.size(); ++i)
    {
        const float raw = rawValues[i]->load (std::memory_order_relaxed);
        if (smoothing[i] == 0)
        {
            plainValues[i] = raw;
            continue;
        }

        const float target = params::toNormalised (definitions[i], raw);
        const float distance = target - smoothedValues[i];
        if (std::abs (distance) < snapDistance)
        {
            smoothedValues[i] = target;
            plainValues[i] = raw;
        }
        else
        {
            smoothedValues[i] += distance * alpha;
            plainValues[i] = params::fromNormalised (definitions[i], smoothedValues[i]);
        }
    }
}

// The preview's gain stays on after its notes end, so that their release and the effects' tails sound
// at the level the preview was matched at (at unity gain the tail of a loud sound would jump up by as
// much as 12 dB), until a note from the keyboard or a MIDI input starts. The engine applies it with the
// master level, ahead of its clipper: a gain raised to match a quiet sound, times a raised master, would
// otherwise carry the clipped output past full scale.
void QuorvaneProcessor::followPreviewGain (bool playedNote) noexcept
{
    if (player.playing.load())
        previewGainHeld = true;
    else if (playedNote)
        previewGainHeld = false;

    float target = 1.0f;
    if (previewGainHeld)
    {
        const float previewGain = controller->previewGain.load();
        if (std::isfinite (previewGain) && previewGain >= 0.0f)
            target = previewGain;
    }

    // A lower gain takes effect at once: the block that lowers it is the one where the next sound
    // starts, and a ramp down would play that sound's attack, often its peak, above its matched gain.
    // A higher gain ramps up, so nothing jumps up in level.
    if (target < outputGain.getCurrentValue())
        outputGain.setCurrentAndTargetValue (target);
    else if (target != outputGain.getTargetValue())
        outputGain.setTargetValue (target);
}

void QuorvaneProcessor::updatePeaks (const juce::AudioBuffer<float>& buffer) noexcept
{
    const int numChannels = std::min (buffer.getNumChannels(), static_cast<int> (peaks.size()));
    for (int channel = 0; channel < numChannels; ++channel)
        peaks[static_cast<std::size_t> (channel)].store (buffer.getMagnitude (channel, 0, buffer.getNumSamples()));
}

double QuorvaneProcessor::getTailLengthSeconds() const
{
    return tailSeconds;
}

bool QuorvaneProcessor::acceptsMidi() const
{
    return true;
}

bool QuorvaneProcessor::producesMidi() const
{
    return false;
}

bool QuorvaneProcessor::isMidiEffect() const
{
    return false;
}

juce::AudioProcessorEditor* QuorvaneProcessor::createEditor()
{
    return new QuorvaneEditor (*this);
}

bool QuorvaneProcessor::hasEditor() const
{
    return true;
}

int QuorvaneProcessor::getNumPrograms()
{
    return 1;
}

int QuorvaneProcessor::getCurrentProgram()
{
    return 0;
}

void QuorvaneProcessor::setCurrentProgram (int)
{
}

const juce::String QuorvaneProcessor::getProgramName (int)
{
    return {};
}

void QuorvaneProcessor::changeProgramName (int, const juce::String&)
{
}

bool QuorvaneProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

void QuorvaneProcessor::refreshSavedSession()
{
    if (controller == nullptr || ! onMessageThread())
        return;

    auto session = controller->toState();
    const std::lock_guard<std::mutex> hold (stateLock);
    savedSession = std::move (session);
}

void QuorvaneProcessor::refreshSavedInterface()
{
    if (restoringInterface || ! onMessageThread())
        return;

    auto copy = interfaceState.createCopy();
    const std::lock_guard<std::mutex> hold (stateLock);
    savedInterface = std::move (copy);
}

void QuorvaneProcessor::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    refreshSavedInterface();
}

void QuorvaneProcessor::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&)
{
    refreshSavedInterface();
}

void QuorvaneProcessor::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)
{
    refreshSavedInterface();
}

void QuorvaneProcessor::valueTreeRedirected (juce::ValueTree&)
{
    refreshSavedInterface();
}

} // namespace quorvane
