#pragma once

#include "plugin/QuorvaneProcessor.h"

#include <juce_data_structures/juce_data_structures.h>

#include <string_view>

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

/** A state blob holding these bytes as its text, as they stand: a juce::String would decode and
    re-encode them. */
inline juce::MemoryBlock blobOfBytes (std::string_view text)
{
    juce::MemoryBlock blob;
    blob.append ("VC2!", 4);
    const auto length = juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint32> (text.size()));
    blob.append (&length, 4);
    blob.append (text.data(), text.size());
    blob.append ("", 1);
    return blob;
}

/** The tree as a saved state brings it back: every value a string. */
inline juce::ValueTree throughXml (const juce::ValueTree& tree)
{
    return juce::ValueTree::fromXml (tree.toXmlString());
}

} // namespace quorvane::testing
