#include "plugin/GuessController.h"

namespace quorvane
{

GuessController::GuessController (juce::AudioProcessorValueTreeState& parameterState, PreviewPlayer& previewPlayer)
    : parameters (parameterState), player (previewPlayer)
{
}

} // namespace quorvane
