#include "plugin/QuorvaneProcessor.h"
#include "ui/QuorvaneView.h"

#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>

// The standalone shell creates the processor through this function, at
// start-up and again after "Reset to default state". The interface is handed
// in here, so that the processor's library never depends on it.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new quorvane::QuorvaneProcessor();
    processor->viewFactory = [] (quorvane::QuorvaneProcessor& owner) -> std::unique_ptr<quorvane::EditorView> {
        return std::make_unique<quorvane::ui::QuorvaneView> (owner);
    };
    return processor;
}
