/*
 * Finds embedded files by their original names and returns copies of their bytes, or the same
 * bytes decoded as UTF-8 text. An unknown name gives an empty result, not an error.
 */
#include "ui/Theme.h"

#include "QuorvaneAssets.h"

#include <cstring>

namespace quorvane::ui
{

juce::MemoryBlock Theme::asset (const juce::String& fileName)
{
    const auto* wanted = fileName.toRawUTF8();
    for (int i = 0; i < QuorvaneAssets::namedResourceListSize; ++i)
    {
        if (std::strcmp (wanted, QuorvaneAssets::originalFilenames[i]) != 0)
            continue;

        int size = 0;
        // The two name lists run in parallel, so the index found by file name also gives the
        // resource name the lookup needs.
        const auto* data = QuorvaneAssets::getNamedResource (QuorvaneAssets::namedResourceList[i], size);
        if (data == nullptr || size <= 0)
            return {};
        return juce::MemoryBlock (data, (size_t) size);
    }
    return {};
}

juce::String Theme::assetText (const juce::String& fileName)
{
    const auto block = asset (fileName);
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()), (int) block.getSize());
}

} // namespace quorvane::ui
