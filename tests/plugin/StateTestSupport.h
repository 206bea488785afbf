#pragma once

#include "plugin/QuorvaneProcessor.h"

#include <juce_data_structures/juce_data_structures.h>

namespace quorvane::testing
{

inline float plainValue (QuorvaneProcessor& p, const char* id)
{
    auto* parameter = p.parameters.getParameter (id);
    return parameter->convertFrom0to1 (parameter->getValue());
}

inline void setPlainValue (QuorvaneProcessor& p, const char* id, float value)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** The property names in the order they were set, which is the order of the saved attributes. */
inline juce::StringArray propertyNames (const juce::ValueTree& tree)
{
    juce::StringArray names;
    for (int i = 0; i < tree.getNumProperties(); ++i)
        names.add (tree.getPropertyName (i).toString());
    return names;
}

/** The tree as a saved state brings it back: every value a string. */
inline juce::ValueTree throughXml (const juce::ValueTree& tree)
{
    return juce::ValueTree::fromXml (tree.toXmlString());
}

} // namespace quorvane::testing
