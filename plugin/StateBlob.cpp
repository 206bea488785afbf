#include "StateBlob.h"

#include "params/Catalogue.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace quorvane
{

namespace
{
    constexpr int headerBytes = 8;

    /** Whether the XML text nests elements no deeper than `limit`. Counts opening tags outside quotes
        and closes them at an end tag or "/>", so a comment or a stray "<" can only make the estimate
        deeper than the parser would go, never shallower. */
    bool nestsNoDeeperThan (const char* text, std::size_t length, int limit)
    {
        int depth = 0;
        bool inTag = false;
        char quote = 0;
        for (std::size_t i = 0; i < length; ++i)
        {
            const char c = text[i];
            if (quote != 0)
            {
                quote = c == quote ? 0 : quote;
            }
            else if (inTag)
            {
                if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                {
                    inTag = false;
                    if (i > 0 && text[i - 1] == '/')
                        --depth;
                }
            }
            else if (c == '<')
            {
                inTag = true;
                const char next = i + 1 < length ? text[i + 1] : 0;
                if (next == '/')
                    --depth;
                else if (next != '!' && next != '?' && ++depth > limit)
                    return false;
            }
        }
        return true;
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
    if (data == nullptr || sizeInBytes <= headerBytes)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    if (std::memcmp (bytes, "VC2!", 4) != 0)
        return {};

    const auto storedLength = static_cast<int> (juce::ByteOrder::littleEndianInt (bytes + 4));
    if (storedLength <= 0)
        return {};

    // A copy with zero bytes after it: JUCE's UTF-8 reader finishes a multi-byte character cut at
    // the end by reading on, and must find zeros there rather than whatever follows the blob.
    const auto textBytes = static_cast<std::size_t> (std::min (storedLength, sizeInBytes - headerBytes));
    juce::MemoryBlock text (textBytes + 4, true);
    text.copyFrom (bytes + headerBytes, 0, textBytes);
    const auto* textData = static_cast<const char*> (text.getData());

    if (! nestsNoDeeperThan (textData, textBytes, maxNestingDepth))
        return {};

    const auto xml = juce::parseXML (juce::String::fromUTF8 (textData, static_cast<int> (textBytes)));
    if (xml == nullptr)
        return {};
    return juce::ValueTree::fromXml (*xml);
}

void resetNonFiniteParameterValues (juce::ValueTree& parameterTree)
{
    static const juce::Identifier paramType { "PARAM" };
    const auto& definitions = params::all();
    for (auto child : parameterTree)
    {
        if (! child.hasType (paramType) || ! child.hasProperty ("value"))
            continue;
        const auto value = static_cast<double> (child["value"]);
        if (std::isfinite (value))
            continue;
        const int index = params::indexOf (child["id"].toString().toStdString());
        if (index >= 0)
            child.setProperty ("value", definitions[static_cast<std::size_t> (index)].defaultValue, nullptr);
    }
}

} // namespace quorvane
