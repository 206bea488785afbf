#include "plugin/GroundView.h"

namespace quorvane
{

void GroundView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (groundArgb));
}

} // namespace quorvane
