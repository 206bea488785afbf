#pragma once

#include "engine/SynthEngine.h"
#include "plugin/EditorView.h"
#include "plugin/GuessController.h"
#include "plugin/PreviewPlayer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace quorvane
{

// The program's audio processor. It owns the host parameters (built from the
// parameter catalogue), the on-screen keyboard's state, the live synth
// engine, the preview player, the guess controller and the interface tree.
//
// Each audio block merges the on-screen keyboard's events and the preview's
// notes into the MIDI, smooths the continuous parameters once per block (a
// one-pole step with a 30 ms time constant in normalised units), renders the
// engine, ramps the output gain (towards the preview gain while a preview
// or its tail plays, until another note starts) and publishes the output
// peaks for the meters. The block allocates, waits and throws nothing, apart
// from the keyboard state's own lock, which the view holds only for single
// note events.
class QuorvaneProcessor : public juce::AudioProcessor, private juce::ValueTree::Listener
{
public:
    static constexpr int stateVersion = 2;
    static constexpr double defaultTempoBpm = 120.0;
    static constexpr double tailSeconds = 8.0;
    static constexpr double smoothingTimeSeconds = 0.03;
    static constexpr float snapDistance = 1.0e-5f;    // normalised
    static constexpr double gainRampSeconds = 0.05;

    QuorvaneProcessor();
    ~QuorvaneProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double newSampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    // setStateInformation, saying whether the blob was taken: false when it holds no state of this
    // processor's (not a blob, text the reader refuses, or none of the parameters, the search and
    // the interface settings), which then changes nothing.
    bool restoreState (const void* data, int sizeInBytes);
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Whether audio blocks run: true from prepareToPlay to releaseResources,
    // the span in which a host or the device's player calls processBlock. With
    // no audio device open, the standalone shell never prepares the processor.
    bool isAudioRunning() const noexcept { return player.isAudioRunning(); }

    // Message thread: copy the controller's "Session" tree and the interface
    // tree into the saved copies that state saving reads off the message thread.
    void refreshSavedSession();
    void refreshSavedInterface();

    // The alpha of the once-per-block smoothing step for a block of
    // numSamples at sampleRateHz: 1 - e^(-numSamples / (0.03 s * rate)).
    static float smoothingAlpha (int numSamples, double sampleRateHz) noexcept;

    // The tempo of the block: the play head's when it is finite and above 1,
    // else 120 beats per minute.
    double blockTempoBpm() const;

    std::mutex stateLock; // guards savedSession and savedInterface
    juce::ValueTree savedSession;
    juce::ValueTree savedInterface;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
    juce::AudioProcessorValueTreeState parameters;
    juce::MidiKeyboardState keyboardState;
    engine::SynthEngine engine;
    PreviewPlayer player;
    std::unique_ptr<GuessController> controller;
    juce::ValueTree interfaceState { "Interface" };
    std::vector<std::atomic<float>*> rawValues; // plain units, catalogue order
    std::vector<float> plainValues;             // handed to the engine each block
    std::vector<float> smoothedValues;          // normalised, moving towards the host values
    std::vector<std::uint8_t> smoothing;        // 1 when the parameter is smoothed
    double sampleRate = 48000.0;
    juce::LinearSmoothedValue<float> outputGain; // the preview's gain; the engine applies it ahead of its clipper
    bool previewGainHeld = false; // audio thread: a preview or its tail sounds, and no other note since
    std::array<std::atomic<float>, 2> peaks {};  // output magnitude of channels 0 and 1 in the last block

    // Makes the editor's view. The layer that holds the interface sets it
    // right after creating the processor; without it the editor shows a
    // plain canvas.
    EditorViewFactory viewFactory;

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeRedirected (juce::ValueTree&) override;

    // Message thread: ends the old search's glides, sets the parameters, then hands the search and
    // the interface settings over (each only when valid) and refreshes the saved copies.
    void applyRestoredState (const juce::ValueTree& parameterTree, const juce::ValueTree& session,
                             const juce::ValueTree& interface);
    // Replaces the parameter state with a deep copy of the tree; an invalid tree changes nothing.
    void replaceParameters (const juce::ValueTree& parameterTree);

    juce::MidiBuffer& blockMidi (juce::MidiBuffer& callerMidi) noexcept;
    void smoothParameters (int numSamples) noexcept;
    static bool startsANote (const juce::MidiBuffer& events) noexcept;
    void followPreviewGain (bool playedNote) noexcept;
    void updatePeaks (const juce::AudioBuffer<float>& buffer) noexcept;

    // The block's events are gathered in storage reserved by prepareToPlay,
    // so that adding the keyboard's and the preview's events never grows a
    // buffer on the audio thread. See blockMidi.
    juce::MidiBuffer spareMidi;
    const juce::uint8* reservedMidiStorage = nullptr;

    // Set while a restore hands its interface settings over: the copy for saving is made once, after.
    bool restoringInterface = false;
};

} // namespace quorvane
