#pragma once

#include "plugin/QuorvaneProcessor.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <string>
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

/** The text with its first attribute of that name given the value `valueFor` makes of its own, in
    single quotes, so that the value may hold double quotes as they stand; empty when there is no
    such attribute. */
inline std::string withAttributeValue (std::string text, const std::string& name,
                                       const std::function<std::string (const std::string&)>& valueFor)
{
    const auto at = text.find (" " + name + "=\"");
    if (at == std::string::npos)
        return {};
    const auto valueStart = at + name.size() + 3;
    const auto valueEnd = text.find ('"', valueStart);
    const auto value = valueFor (text.substr (valueStart, valueEnd - valueStart));
    return text.replace (at + 1, valueEnd + 1 - (at + 1), name + "='" + value + "'");
}

/** The tree as a saved state brings it back: every value a string. */
inline juce::ValueTree throughXml (const juce::ValueTree& tree)
{
    return juce::ValueTree::fromXml (tree.toXmlString());
}

} // namespace quorvane::testing
