#include "StateBlob.h"

#include "params/Catalogue.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

namespace quorvane
{

namespace
{
    const juce::Identifier paramType { "PARAM" };
    const juce::Identifier idName { "id" };
    const juce::Identifier valueName { "value" };

    /** The elements as trees, their attributes as text properties; depth is bounded by the reader. */
    juce::ValueTree treeOf (const juce::XmlElement& element)
    {
        juce::ValueTree tree (element.getTagName());
        for (int i = 0; i < element.getNumAttributes(); ++i)
            tree.setProperty (element.getAttributeName (i), element.getAttributeValue (i), nullptr);
        for (const auto* child : element.getChildIterator())
            if (! child->isTextElement())
                tree.appendChild (treeOf (*child), nullptr);
        return tree;
    }

    juce::var finiteValueOr (const juce::var& value, float fallback)
    {
        return std::isfinite (static_cast<double> (value)) ? value : juce::var (static_cast<double> (fallback));
    }
}

juce::MemoryBlock stateBlobFromTree (const juce::ValueTree& root)
{
    juce::MemoryBlock blob;
    if (const auto xml = root.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, blob);
    return blob;
}

juce::ValueTree treeFromStateBlob (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= stateBlobHeaderBytes)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    if (std::memcmp (bytes, "VC2!", 4) != 0)
        return {};

    const auto storedLength = static_cast<int> (juce::ByteOrder::littleEndianInt (bytes + 4));
    if (storedLength <= 0)
        return {};

    const auto textBytes = std::min (storedLength, sizeInBytes - stateBlobHeaderBytes);
    std::string_view text (bytes + stateBlobHeaderBytes, static_cast<std::size_t> (textBytes));
    text = text.substr (0, text.find ('\0'));
    const auto xml = readOutsideXml (text, stateTextLimits);
    return xml != nullptr ? treeOf (*xml) : juce::ValueTree();
}

juce::ValueTree knownParameters (const juce::ValueTree& parameterTree)
{
    const auto& definitions = params::all();
    std::vector<bool> found (definitions.size(), false);
    juce::ValueTree known (parameterTree.getType());
    for (const auto& child : parameterTree)
    {
        const int index = child.hasType (paramType) ? params::indexOf (child[idName].toString().toStdString()) : -1;
        if (index < 0 || found[static_cast<std::size_t> (index)])
            continue;
        found[static_cast<std::size_t> (index)] = true;

        juce::ValueTree param (paramType);
        param.setProperty (idName, child[idName], nullptr);
        if (child.hasProperty (valueName))
            param.setProperty (valueName, finiteValueOr (child[valueName], definitions[static_cast<std::size_t> (index)].defaultValue), nullptr);
        known.appendChild (param, nullptr);
    }
    return known;
}

} // namespace quorvane
