#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace quorvane
{

class PreviewPlayer;

// Runs the guess engine for the user beside the processor. This form holds
// only what the processor reads of it: the loudness-matching gain for
// previews and the hook that tells the processor the search has changed.
class GuessController
{
public:
    GuessController (juce::AudioProcessorValueTreeState& parameterState, PreviewPlayer& previewPlayer);

    GuessController (const GuessController&) = delete;
    GuessController& operator= (const GuessController&) = delete;

    // Message thread; called after every change of the search.
    std::function<void()> onSessionChange;

    juce::AudioProcessorValueTreeState& parameters;
    PreviewPlayer& player;

    // Linear output gain while a preview plays, so that previews of quiet and
    // loud sounds are heard at a like loudness. Written on the message
    // thread, read by the audio thread.
    std::atomic<float> previewGain { 1.0f };
};

} // namespace quorvane
