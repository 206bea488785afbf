#include "ShellSettings.h"

#include "MemoryBlockText.h"
#include "StateBlob.h"

namespace quorvane
{

namespace
{
    // The well-formedness check already bounds the size by the text's own length; this only says
    // that no state of the program comes near it (a full search is about half a megabyte).
    constexpr std::size_t largestSavedStateBytes = std::size_t { 1 } << 30;
}

bool isRestorableSavedState (const juce::String& text)
{
    const auto blob = readMemoryBlockText (text, largestSavedStateBytes);
    return blob.getSize() > 0 && treeFromStateBlob (blob.getData(), static_cast<int> (blob.getSize())).isValid();
}

} // namespace quorvane
