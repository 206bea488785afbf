#pragma once

#include "plugin/EditorView.h"

namespace quorvane
{

// The view the editor holds when no interface is provided: the canvas in the
// theme's ground colour, nothing else.
class GroundView : public EditorView
{
public:
    void paint (juce::Graphics& g) override;
};

} // namespace quorvane
