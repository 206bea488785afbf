#include "plugin/QuorvaneProcessor.h"

#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>

// The standalone shell creates the processor through this function, at
// start-up and again after "Reset to default state".
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new quorvane::QuorvaneProcessor();
}
