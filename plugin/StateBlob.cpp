#include "StateBlob.h"

#include "StateText.h"

#include "params/Catalogue.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quorvane
{

namespace
{
    constexpr int headerBytes = 8;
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

    // A copy with zero bytes after it: JUCE's UTF-8 check decodes a multi-byte character cut at the
    // end by reading on, and must find zeros there rather than whatever follows the blob.
    const auto textBytes = static_cast<std::size_t> (std::min (storedLength, sizeInBytes - headerBytes));
    juce::MemoryBlock text (textBytes + 4, true);
    text.copyFrom (bytes + headerBytes, 0, textBytes);
    const auto* textData = static_cast<const char*> (text.getData());

    // The text ends at its first zero byte. JUCE's string and XML readers assume valid UTF-8 and read
    // past the end of the text on some invalid sequences, so anything else is refused.
    const auto textLength = static_cast<int> (std::find (textData, textData + textBytes, '\0') - textData);
    if (! juce::CharPointer_UTF8::isValidString (textData, textLength)
        || ! isReadableStateText (textData, static_cast<std::size_t> (textLength), maxNestingDepth))
        return {};

    const auto xml = juce::parseXML (juce::String::fromUTF8 (textData, textLength));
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
