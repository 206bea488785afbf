/*
 * Fills the whole drawing area with one colour, asked for anew at each paint.
 */
#include "plugin/GroundView.h"

namespace quorvane
{

void GroundView::paint (juce::Graphics& g)
{
    g.fillAll (groundColour());
}

} // namespace quorvane
